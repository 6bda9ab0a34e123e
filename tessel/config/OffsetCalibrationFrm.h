#pragma once
// The offset calibration of all stages; for now a placeholder that opens and closes.

#include "PlaceholderFrm.h"

namespace tessel {

class OffsetCalibrationFrm : public PlaceholderFrm {
    Q_OBJECT
public:
    explicit OffsetCalibrationFrm(QWidget* parent = nullptr)
        : PlaceholderFrm(
              "OffsetCalibrationFrm", "Get all offsets",
              "Calibrates the AFE offsets of stages 0 to 11 in turn, then forces a recalibration.",
              parent) {}
};

}  // namespace tessel
