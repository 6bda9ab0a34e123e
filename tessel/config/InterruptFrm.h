#pragma once
// The interrupt configuration dialog; for now a placeholder that opens and closes.

#include "PlaceholderFrm.h"

namespace tessel {

class InterruptFrm : public PlaceholderFrm {
    Q_OBJECT
public:
    explicit InterruptFrm(QWidget* parent = nullptr)
        : PlaceholderFrm("InterruptFrm", "Interrupt Configuration Registers",
                         "Interrupt enables of registers 0x005 to 0x007 and the GPIO set-up.",
                         parent) {}
};

}  // namespace tessel
