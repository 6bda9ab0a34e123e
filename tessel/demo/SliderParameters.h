#pragma once
// The five slider algorithm parameters of the 58 firmware (board registers 60 to 64), each a
// box and a pair of arrows kept in step by their procedures: every edit writes the register,
// waits, reads it back and shows the value read. The number of positions, the weight factor
// and the displacement factor also set the ranges of the Slider page's gauge and chart.

#include <QGroupBox>
#include <QLineEdit>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "DemoFlags.h"
#include "UpDown.h"

namespace tessel {

// The ranges of one axis group of the slider chart.
struct AxisRange {
    std::int32_t ScaleMax = 0;
    std::int32_t ScaleMin = 0;
    std::int32_t ViewMax = 0;
    std::int32_t ViewMin = 0;
    bool operator==(const AxisRange&) const = default;
};

// What the parameters make of the Slider page's gauge (full scale) and chart (three groups).
struct SliderScales {
    std::int32_t PosFullScale = 0;
    std::array<AxisRange, 3> Groups{};
};

class SliderParameters : public QWidget {
public:
    SliderParameters(const DemoFlags& flags, QWidget* parent = nullptr);

    // Load step 11: reads registers 60 to 64 in one read and shows them.
    void ReadParameters();
    const SliderScales& Scales() const { return scales_; }
    // Called whenever a parameter changed the scales.
    std::function<void(const SliderScales&)> Rescaled;
    // The Slider page's box of the absolute position sits in the frame "Absolute Position",
    // above the position ratio.
    void HoldAbsolutePosition(QLineEdit* box);

    void NbOfPositionsTxt_Change();
    void WeightFactorTxt_Change();
    void DispFactorTxt_Change();
    void DispOffsetTxt_Change();
    void NbOfPositionsUpDown_Change();
    void WeightFactorUpDown_Change();
    void DispFactorUpDown_Change();
    void DispOffsetUpDown_Change();
    void PosRatioUpDown_Change();
    void PosRatioTxt_KeyPress(int& keyAscii);

    QLineEdit* NbOfPositionsTxt;
    QLineEdit* WeightFactorTxt;
    QLineEdit* DispFactorTxt;
    QLineEdit* DispOffsetTxt;
    QLineEdit* PosRatioTxt;
    platform::UpDown* NbOfPositionsUpDown;
    platform::UpDown* WeightFactorUpDown;
    platform::UpDown* DispFactorUpDown;
    platform::UpDown* DispOffsetUpDown;
    platform::UpDown* PosRatioUpDown;

private:
    // One parameter: its register, box, arrows and what its value rescales.
    struct Parameter {
        int address;
        QLineEdit* box;
        platform::UpDown* arrows;
        bool setsFullScale;
        int group;  // the chart's axis group, -1 for none
    };

    Parameter& At(int address);
    void BoxChange(Parameter& p);
    void ArrowsChange(Parameter& p);
    // Writes v, waits and reads the register back; nothing when the board delivered no value.
    std::optional<std::int32_t> WriteAndReadBack(int address, std::int32_t v);
    void Rescale(const Parameter& p, std::int32_t value);
    void RescaleGroup(int group, std::int32_t value);
    void SetArrows(platform::UpDown* arrows, std::int32_t value);
    void ScrollToBottom(QLineEdit* box);

    const DemoFlags& flags_;
    QGroupBox* positionFrame_;
    std::array<Parameter, 4> parameters_{};
    SliderScales scales_;
};

}  // namespace tessel
