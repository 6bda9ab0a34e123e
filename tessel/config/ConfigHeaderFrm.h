#pragma once
// The configuration header step; for now a placeholder that opens and closes.

#include "PlaceholderFrm.h"

namespace tessel {

class ConfigHeaderFrm : public PlaceholderFrm {
    Q_OBJECT
public:
    explicit ConfigHeaderFrm(QWidget* parent = nullptr)
        : PlaceholderFrm("ConfigHeaderFrm", "Create Config File",
                         "Writes the chip's current setup as a C header for a host controller.",
                         parent) {}
};

}  // namespace tessel
