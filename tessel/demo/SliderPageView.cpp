/*
 * Builds the Slider page once, for the board type given at construction. That type picks firmware
 * 1's layout, 58's, or, for any other type, 70's. ShowRecord makes the same choice, so each record
 * touches only the widgets its layout built; the members of the other layouts stay null.
 * ResetShapeColors and ApplyScales may be called for any layout, so they check each member for
 * null. Figure rows go into figures_, which the build step must create before AddFigure runs.
 */
#include "SliderPageView.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "BoardRegisters.h"
#include "DemoRecords.h"
#include "NumberText.h"

namespace tessel {

namespace {

// Colours are 0x00BBGGRR, so 0x0000FF is red and 0xFF0000 is blue.
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlue = 0xFF0000;
constexpr int kTwipsPerPixel = 15;
constexpr int kMarkerRows = 10;
// Firmware 1 sends the sensors' raw conversion results.
constexpr int kSensorFullScale = 65535;
// A segment value is how far the segment's result stands above its ambient level; a full touch
// raises it by some 3000.
constexpr int kSegmentFullScale = 4000;
// Firmware 1's absolute position: eight bits.
constexpr int kPositionFullScale = 255;
// Firmware 70: the unscaled position runs in 128 steps from one segment to the next over the
// eight segments, and the absolute position up to its number of positions, 100 unless changed.
constexpr int kUnscaledPositionMax = 7 * 128;
// PosSlider's full scale and the second chart axis start from this value until ApplyScales brings
// the value read from the board.
constexpr int kNumberOfPositions = 100;

QString Decimal(std::int32_t v) {
    return QString::fromStdString(PlainForm(v));
}

QString Hex(std::int32_t v) {
    return QString::fromStdString(HexForm(v));
}

QLineEdit* ReadOnlyBox(const QString& name, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setMaximumWidth(90);
    return box;
}

// Red for each set bit of the low eight, white for a clear one.
void ShowBitLamps(const std::array<ShapeLamp*, 8>& lamps, std::int32_t word) {
    for (int i = 0; i < 8; ++i)
        lamps[static_cast<std::size_t>(i)]->setBackColor(((word >> i) & 1) != 0 ? kRed : kWhite);
}

// Fills the caller's array and names each lamp after its bit, as in IntShp_3. The lamps are
// back-coloured, so a white fill set on them does not hide their state.
QWidget* LampRow(const QString& title, const char* name, std::array<ShapeLamp*, 8>& lamps,
                 QWidget* parent) {
    auto* frame = new QGroupBox(title, parent);
    auto* row = new QHBoxLayout(frame);
    for (int i = 0; i < 8; ++i) {
        lamps[static_cast<std::size_t>(i)] =
            new ShapeLamp(QString("%1_%2").arg(name).arg(i), frame, ShapeLamp::Colouring::Back);
        row->addWidget(lamps[static_cast<std::size_t>(i)]);
    }
    row->addStretch(1);
    return frame;
}

}  // namespace

SliderMarker::SliderMarker(QWidget* parent) : QWidget(parent) {
    setObjectName("SliderPic_0");
    // 315 by 2000 twips becomes 21 by 133 pixels after integer division.
    setFixedSize(315 / kTwipsPerPixel, 2000 / kTwipsPerPixel);
}

void SliderMarker::DrawSliderMarker(int position) {
    // Position 100 gives 1400 twips, which is 93.3 pixels and rounds to row 93. The marker then
    // covers rows 93 to 102.
    top_ = static_cast<int>(std::nearbyint(position * 14 / static_cast<double>(kTwipsPerPixel)));
    update();
}

void SliderMarker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Each paint whitens the whole picture first, so the marker drawn before disappears. While
    // top_ is still -1 the picture stays blank.
    painter.fillRect(rect(), Qt::white);
    if (top_ >= 0) painter.fillRect(QRect(0, top_, width(), kMarkerRows), QColor(0, 0, 255));
}

QString Thousandths(std::int32_t value) {
    // Uses a float printed with up to seven significant digits, so 500 shows as 0.5 with no
    // trailing zeros.
    return QString::number(static_cast<float>(value) / 1000.0f, 'g', 7);
}

SliderPageView::SliderPageView(int boardType, QWidget* parent)
    : QWidget(parent), boardType_(boardType) {
    setObjectName("SliderPage");
    // Any board type other than 1 or 58 gets firmware 70's layout.
    if (boardType_ == board::kBoardType1) {
        BuildVariant1();
    } else if (boardType_ == board::kBoardType58) {
        BuildVariant58();
    } else {
        BuildVariant70();
    }
}

QLineEdit* SliderPageView::AddFigure(const char* name, const QString& caption) {
    auto* box = ReadOnlyBox(name, this);
    // Each figure takes the next grid row, with its box in column 0 and its caption in column 1.
    const int row = figures_->rowCount();
    figures_->addWidget(box, row, 0);
    figures_->addWidget(new QLabel(caption, this), row, 1);
    return box;
}

void SliderPageView::BuildVariant1() {
    auto* sensors = new QGroupBox("Slider Sensors", this);
    auto* grid = new QGridLayout(sensors);
    for (int i = 0; i < 8; ++i) {
        const auto k = static_cast<std::size_t>(i);
        SensorSlider[k] = new Gauge(QString("SensorSlider_%1").arg(i), kSensorFullScale, sensors);
        SensorValueLbl[k] = new QLabel("0", sensors);
        SensorValueLbl[k]->setObjectName(QString("SensorValueLbl_%1").arg(i));
        grid->addWidget(SensorSlider[k], 0, i, Qt::AlignHCenter);
        grid->addWidget(SensorValueLbl[k], 1, i, Qt::AlignHCenter);
    }
    figures_ = new QGridLayout;
    LwrThresStatRegTxt = AddFigure("LwrThresStatRegTxt_0", "Lower Threshold Status Register");
    UppThresStatRegTxt = AddFigure("UppThresStatRegTxt_0", "Upper Threshold Status Register");
    ProxStatRegTxt = AddFigure("ProxStatRegTxt_0", "Proximity Status Register");
    auto* position = new QGroupBox("Absolute Position", this);
    AbsPositionTxt = ReadOnlyBox("AbsPositionTxt", position);
    auto* positionRow = new QHBoxLayout(position);
    positionRow->addWidget(AbsPositionTxt);
    positionRow->addStretch(1);
    // The Interface Active lamp is back-coloured and the Tap lamp is filled. A white fill on every
    // shape therefore leaves the active lamp's red showing and blanks only the tap.
    Shape2 = new ShapeLamp("Shape2", this, ShapeLamp::Colouring::Back);
    TapShp = new ShapeLamp("TapShp_1", this);
    auto* lamps = new QHBoxLayout;
    lamps->addWidget(new QLabel("Interface Active", this));
    lamps->addWidget(Shape2);
    lamps->addSpacing(16);
    lamps->addWidget(new QLabel("Tap", this));
    lamps->addWidget(TapShp);
    lamps->addStretch(1);

    AbsolutePosPlot = new platform::StripChart(this);
    AbsolutePosPlot->setObjectName("AbsolutePosPlot");
    // The chart's view and scale both run to 255, the full eight-bit position.
    AbsolutePosPlot->setViewMax(kPositionFullScale);
    AbsolutePosPlot->setScaleMax(kPositionFullScale);
    SliderPic = new SliderMarker(this);

    auto* left = new QVBoxLayout;
    left->addWidget(sensors);
    left->addWidget(LampRow("Upper Threshold Status", "IntShp", IntShp, this));
    left->addLayout(figures_);
    left->addWidget(position);
    left->addLayout(lamps);
    left->addWidget(AbsolutePosPlot, 1);
    auto* sliderFrame = new QGroupBox("Slider", this);
    (new QVBoxLayout(sliderFrame))->addWidget(SliderPic);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(sliderFrame, 0, Qt::AlignTop);
}

// Shared by firmware 58 and 70. It creates the empty figures_ grid, and the variant then adds its
// own rows.
void SliderPageView::BuildSegments() {
    auto* sensors = new QGroupBox("Slider Sensors", this);
    auto* row = new QHBoxLayout(sensors);
    for (int i = 0; i < 8; ++i) {
        SegmentSlider[static_cast<std::size_t>(i)] =
            new Gauge(QString("SegmentSlider_%1").arg(i), kSegmentFullScale, sensors);
        row->addWidget(SegmentSlider[static_cast<std::size_t>(i)]);
    }
    PosSlider = new Gauge("PosSlider", kNumberOfPositions, sensors);
    row->addSpacing(16);
    row->addWidget(PosSlider);
    SliderPlot = new platform::StripChart(this);
    SliderPlot->setObjectName("SliderPlot");
    figures_ = new QGridLayout;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sensors);
    layout->addWidget(LampRow("Touched Segments", "Int2ShpX", Int2ShpX, this));
    layout->addLayout(figures_);
    layout->addWidget(SliderPlot, 1);
}

void SliderPageView::BuildVariant58() {
    BuildSegments();
    MeanTxt = AddFigure("MeanTxt", "Mean Value");
    ReverseMeanTxt = AddFigure("ReverseMeanTxt", "Reverse Mean Value");
    PositionRatioTxt = AddFigure("PositionRatioTxt", "Displacement ratio");
    UnscaledDispTxt = AddFigure("UnscaledDispTxt", "Unscaled Displacement");
    PosDispTxt = AddFigure("PosDispTxt", "Positive Displacement");
    // Shown in the slider parameters' frame "Absolute Position", above the position ratio.
    AbsolutePosTxt = ReadOnlyBox("AbsolutePosTxt", this);
}

void SliderPageView::BuildVariant70() {
    BuildSegments();
    AbsolutePos = AddFigure("AbsolutePos", "Absolute Slider Position");
    DisplacementTxt = AddFigure("DisplacementTxt", "DISPLACEMENT_OFFSET");
    NbOfPositionsTxt = AddFigure("NbOfPositionsTxt", "NUMBER_OF_POSITIONS");
    UnScaledTxt = AddFigure("UnScaledTxt", "Unscaled Slider Position");
    // Axis 0 shows the unscaled position from 0 to 896 (seven segment gaps of 128 steps). Axis 1
    // shows the absolute position from 0 to 100.
    const int axisMax[] = {kUnscaledPositionMax, kNumberOfPositions};
    for (int axis = 0; axis < 2; ++axis) {
        SliderPlot->setCurrentAxis(axis);
        SliderPlot->setViewMax(axisMax[axis]);
        SliderPlot->setScaleMax(axisMax[axis]);
    }
    // The absolute position runs over its own range: its scale stands on the other side.
    SliderPlot->setRightScaleAxis(1);
}

void SliderPageView::ApplyScales(const SliderScales& scales) {
    // PosSlider is null on firmware 1, so only the chart, if any, is rescaled.
    if (PosSlider != nullptr) PosSlider->setFullScale(scales.PosFullScale);
    if (SliderPlot == nullptr) return;
    // Scale group k goes to chart axis k. These are the axes ShowVariant58 plots on: means on 0,
    // displacements on 1, position on 2.
    for (int axis = 0; axis < 3; ++axis) {
        const AxisRange& range = scales.Groups[static_cast<std::size_t>(axis)];
        SliderPlot->setCurrentAxis(axis);
        SliderPlot->setScaleMax(range.ScaleMax);
        SliderPlot->setScaleMin(range.ScaleMin);
        SliderPlot->setViewMax(range.ViewMax);
        SliderPlot->setViewMin(range.ViewMin);
    }
}

void SliderPageView::ResetShapeColors() {
    // All lamps get a white fill, but only filled lamps such as TapShp show it; back-coloured
    // lamps keep their red or white back colour.
    for (ShapeLamp* lamp : {Shape2, TapShp})
        if (lamp != nullptr) lamp->setFillColor(kWhite);
    for (auto* lamps : {&IntShp, &Int2ShpX})
        for (ShapeLamp* lamp : *lamps)
            if (lamp != nullptr) lamp->setFillColor(kWhite);
}

void SliderPageView::ShowRecord(std::span<const std::int32_t> record) {
    if (boardType_ == board::kBoardType1) {
        ShowVariant1(record);
    } else if (boardType_ == board::kBoardType58) {
        ShowVariant58(record);
    } else {
        ShowVariant70(record);
    }
}

void SliderPageView::Plot(int axis, int trace, std::uint32_t bgr, double value) {
    // Trace numbers count across the whole chart, not per axis. The colour is set again before
    // each point, on the trace just selected.
    SliderPlot->setCurrentAxis(axis);
    SliderPlot->setCurrentTrace(trace);
    SliderPlot->setTraceColor(bgr);
    SliderPlot->AddPoint(SliderPlot->CurrentTrace(), value);
}

void SliderPageView::ShowVariant1(std::span<const std::int32_t> w) {
    const SliderRecord1 r = DecodeSliderRecord1(w);
    const int position = r.Slider.AbsolutePosition;
    // The lamp turns red on every record, to show that records are arriving.
    Shape2->setBackColor(kRed);
    ProxStatRegTxt->setText(Hex(r.ProximityStatus));
    LwrThresStatRegTxt->setText(Hex(r.LowerStatus));
    UppThresStatRegTxt->setText(Hex(r.UpperStatus));
    TapShp->setFillColor(r.Slider.Tap ? kRed : kWhite);
    AbsolutePosPlot->setTraceColor(kBlue);
    AbsolutePosPlot->setCurrentTrace(0);
    // Firmware 1 plots a single blue trace, trace 0.
    AbsolutePosPlot->AddPoint(0, position);
    AbsPositionTxt->setText(Decimal(position));
    SliderPic->DrawSliderMarker(position);
    // Each lit lamp is a set bit of the upper threshold status word.
    ShowBitLamps(IntShp, r.UpperStatus);
    for (std::size_t i = 0; i < 8; ++i) {
        SensorSlider[i]->setValue(r.Sensors[i]);
        SensorValueLbl[i]->setText(Decimal(r.Sensors[i]));
    }
}

void SliderPageView::ShowSegments(std::span<const std::int32_t> w) {
    // Reads the first eight words without a bounds check, so the span must hold at least eight
    // values. Firmware 70 passes its undecoded record here, so its first eight words are taken as
    // the segments.
    for (std::size_t i = 0; i < 8; ++i) SegmentSlider[i]->setValue(w[i]);
}

void SliderPageView::ShowVariant58(std::span<const std::int32_t> w) {
    const SliderRecord58 r = DecodeSliderRecord58(w);
    ShowSegments(r.Segments);
    MeanTxt->setText(Decimal(r.Mean));
    ReverseMeanTxt->setText(Decimal(r.ReverseMean));
    // The ratio arrives in thousandths: 1500 shows as 1.5.
    PositionRatioTxt->setText(Thousandths(r.DisplacementRatio));
    UnscaledDispTxt->setText(Decimal(r.UnscaledDisplacement));
    PosDispTxt->setText(Decimal(r.PositiveDisplacement));
    AbsolutePosTxt->setText(Decimal(r.AbsolutePosition));
    PosSlider->setValue(r.AbsolutePosition);
    ShowBitLamps(Int2ShpX, r.TouchFlags);
    // Five traces over three axes, blue for the first of each pair and red for the second: the two
    // means on axis 0, the two displacements on axis 1, the absolute position on axis 2.
    Plot(0, 0, kBlue, r.Mean);
    Plot(0, 1, kRed, r.ReverseMean);
    Plot(1, 2, kBlue, r.UnscaledDisplacement);
    Plot(1, 3, kRed, r.PositiveDisplacement);
    Plot(2, 4, kBlue, r.AbsolutePosition);
}

void SliderPageView::ShowVariant70(std::span<const std::int32_t> w) {
    const SliderRecord70 r = DecodeSliderRecord70(w);
    ShowSegments(w);
    NbOfPositionsTxt->setText(Decimal(r.NumberOfPositions));
    UnScaledTxt->setText(Decimal(r.UnscaledPosition));
    DisplacementTxt->setText(Decimal(r.DisplacementOffset));
    AbsolutePos->setText(Decimal(r.AbsolutePosition));
    PosSlider->setValue(r.AbsolutePosition);
    ShowBitLamps(Int2ShpX, r.TouchFlags);
    // The unscaled position is drawn against the left scale and the absolute position against the
    // right scale set up in BuildVariant70.
    Plot(0, 0, kBlue, r.UnscaledPosition);
    Plot(1, 1, kRed, r.AbsolutePosition);
}

}  // namespace tessel
