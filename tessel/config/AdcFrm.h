#pragma once
// The CDC converter dialog; for now a placeholder that opens and closes.

#include "PlaceholderFrm.h"

namespace tessel {

class AdcFrm : public PlaceholderFrm {
    Q_OBJECT
public:
    explicit AdcFrm(QWidget* parent = nullptr)
        : PlaceholderFrm("AdcFrm", "CDC Converter ",
                         "Decimation, sequence length and converter bias of PWR_CONTROL, and the "
                         "streamed conversion results of all stages.",
                         parent) {}
};

}  // namespace tessel
