#pragma once
// The power control dialog; for now a placeholder that opens and closes.

#include "PlaceholderFrm.h"

namespace tessel {

class PowControlFrm : public PlaceholderFrm {
    Q_OBJECT
public:
    explicit PowControlFrm(QWidget* parent = nullptr)
        : PlaceholderFrm(
              "PowControlFrm", "Power Control",
              "Power mode, low-power conversion delay and software reset of PWR_CONTROL (0x000).",
              parent) {}
};

}  // namespace tessel
