#pragma once
// The status dialog; for now a placeholder that opens and closes.

#include "PlaceholderFrm.h"

namespace tessel {

class IntStatFrm : public PlaceholderFrm {
    Q_OBJECT
public:
    explicit IntStatFrm(QWidget* parent = nullptr)
        : PlaceholderFrm("IntStatFrm", " CDC Status",
                         "The interrupt status registers 0x008 to 0x00A, polled while open.",
                         parent) {}
};

}  // namespace tessel
