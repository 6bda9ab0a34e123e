#pragma once
// The excitation source dialog; for now a placeholder that opens and closes.

#include "PlaceholderFrm.h"

namespace tessel {

class ExcitSourceFrm : public PlaceholderFrm {
    Q_OBJECT
public:
    explicit ExcitSourceFrm(QWidget* parent = nullptr)
        : PlaceholderFrm("ExcitSourceFrm", "Excitation Source",
                         "Excitation source and floating mode bits of PWR_CONTROL (0x000).",
                         parent) {}
};

}  // namespace tessel
