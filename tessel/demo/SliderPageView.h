#pragma once
// The Slider page: what the firmware computes from the eight-segment slider, one layout per
// firmware variant. Firmware 1 shows the raw sensor values, the three status words, the tap
// and the position on a chart and a marker; 58 the intermediate results of its slider
// algorithm on five traces; 70 the segment values, the position and three further figures.

#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <array>
#include <span>

#include "Gauge.h"
#include "ShapeLamp.h"
#include "SliderParameters.h"
#include "StripChart.h"

class QGridLayout;

namespace tessel {

// The narrow picture on which a marker follows the finger (firmware 1).
class SliderMarker : public QWidget {
public:
    explicit SliderMarker(QWidget* parent = nullptr);
    // Erases the marker and draws it anew: ten pixel rows from position x 14 twips down.
    void DrawSliderMarker(int position);
    int MarkerTop() const { return top_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int top_ = -1;
};

// The thousandths of a signed value as a plain decimal fraction: 500 as 0.5, -1234 as -1.234.
QString Thousandths(std::int32_t value);

class SliderPageView : public QWidget {
public:
    SliderPageView(int boardType, QWidget* parent = nullptr);

    void ShowRecord(std::span<const std::int32_t> record);
    void ResetShapeColors();
    // The ranges that the slider parameters give the gauge and the chart (firmware 58).
    void ApplyScales(const SliderScales& scales);

    // Firmware 1.
    ShapeLamp* Shape2 = nullptr;
    ShapeLamp* TapShp = nullptr;  // element 1
    QLineEdit* AbsPositionTxt = nullptr;
    QLineEdit* LwrThresStatRegTxt = nullptr;
    QLineEdit* UppThresStatRegTxt = nullptr;
    QLineEdit* ProxStatRegTxt = nullptr;
    platform::StripChart* AbsolutePosPlot = nullptr;
    SliderMarker* SliderPic = nullptr;
    std::array<ShapeLamp*, 8> IntShp{};
    std::array<Gauge*, 8> SensorSlider{};
    std::array<QLabel*, 8> SensorValueLbl{};
    // Firmware 58 and 70.
    std::array<Gauge*, 8> SegmentSlider{};
    std::array<ShapeLamp*, 8> Int2ShpX{};
    Gauge* PosSlider = nullptr;
    platform::StripChart* SliderPlot = nullptr;
    // Firmware 58.
    QLineEdit* MeanTxt = nullptr;
    QLineEdit* ReverseMeanTxt = nullptr;
    QLineEdit* PositionRatioTxt = nullptr;
    QLineEdit* UnscaledDispTxt = nullptr;
    QLineEdit* PosDispTxt = nullptr;
    QLineEdit* AbsolutePosTxt = nullptr;
    // Firmware 70.
    QLineEdit* AbsolutePos = nullptr;
    QLineEdit* DisplacementTxt = nullptr;
    QLineEdit* NbOfPositionsTxt = nullptr;
    QLineEdit* UnScaledTxt = nullptr;

private:
    void BuildVariant1();
    void BuildSegments();
    void BuildVariant58();
    void BuildVariant70();
    QLineEdit* AddFigure(const char* name, const QString& caption);
    void ShowVariant1(std::span<const std::int32_t> w);
    void ShowVariant58(std::span<const std::int32_t> w);
    void ShowVariant70(std::span<const std::int32_t> w);
    void ShowSegments(std::span<const std::int32_t> w);
    void Plot(int axis, int trace, std::uint32_t bgr, double value);

    int boardType_;
    QGridLayout* figures_ = nullptr;
};

}  // namespace tessel
