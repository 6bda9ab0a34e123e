/*
 * Edits the board's slider parameters: four integer registers, each with a box and arrows, and the
 * position ratio, kept in hundredths. Every edit made while FormReady is set writes the register,
 * waits 50 ms and reads it back, and only the value read back is shown. A read-back number of
 * positions, weight factor or displacement factor also recomputes SliderScales and hands them to
 * Rescaled. ReadParameters fills every control from one five-register read. Boxes act on each text
 * change, arrows on each Change, and the ratio box only on Enter.
 */
#include "SliderParameters.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <functional>
#include <optional>

#include "BoardRegisters.h"
#include "NumberText.h"
#include "Platform.h"
#include "USB_Utils.h"

namespace tessel {

using namespace board;

namespace {

// Time the board gets to take a written value before it is read back.
constexpr int kParameterSettleMs = 50;
// Upper bound for the arrows; a typed value at or above it is not written.
constexpr int kArrowsMax = 65000;
constexpr int kEnterKey = 13;
// The ratio is written only between 0.01 and 99.99 (1 to 9999 hundredths).
constexpr int kRatioMin = 1;
constexpr int kRatioMax = 9999;

QString Plain(std::int32_t v) {
    return QString::fromStdString(PlainForm(v));
}

// The ratio is kept in hundredths; shown in its shortest decimal form (150 as 1.5).
QString Ratio(std::int32_t hundredths) {
    // Uses up to fifteen significant digits: 150 shows as 1.5 and 100 as 1.
    return QString::number(hundredths / 100.0, 'g', 15);
}

// Hands a box's typed keys to a procedure with their character code (13 for Enter).
class KeyHook : public QObject {
public:
    // The hook is a child of its box, so it is deleted together with the box.
    KeyHook(QLineEdit* box, std::function<void(int&)> keyPress)
        : QObject(box), keyPress_(std::move(keyPress)) {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Return and keypad Enter both become 13. Other keys give the first character they type.
        int keyAscii = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                           ? kEnterKey
                           : (key->text().isEmpty() ? 0 : key->text().at(0).unicode());
        // Keys that type nothing, such as the arrow keys, reach the box untouched.
        if (keyAscii == 0) return false;
        keyPress_(keyAscii);
        // The procedure may set the code to 0, and the key is then swallowed. Any other code lets
        // the box take the key.
        return keyAscii == 0;
    }

private:
    std::function<void(int&)> keyPress_;
};

QLineEdit* MakeBox(const char* name, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaximumWidth(80);
    return box;
}

platform::UpDown* MakeArrows(const char* name, QWidget* parent) {
    auto* arrows = new platform::UpDown(parent);
    arrows->setObjectName(name);
    arrows->setIncrement(1);
    arrows->setMin(0);
    arrows->setMax(kArrowsMax);
    return arrows;
}

QGroupBox* MakeFrame(const QString& caption, QWidget* parent) {
    auto* frame = new QGroupBox(caption, parent);
    auto* grid = new QGridLayout(frame);
    // The labels take what room is left; boxes and arrows keep their own width.
    grid->setColumnStretch(2, 1);
    return frame;
}

void AddRow(QGroupBox* frame, int row, QLineEdit* box, platform::UpDown* arrows,
            const char* label) {
    // The frame must come from MakeFrame, whose layout is the grid.
    auto* grid = static_cast<QGridLayout*>(frame->layout());
    grid->addWidget(box, row, 0);
    grid->addWidget(arrows, row, 1);
    grid->addWidget(new QLabel(label), row, 2);
}

}  // namespace

SliderParameters::SliderParameters(const DemoFlags& flags, QWidget* parent)
    : QWidget(parent), flags_(flags) {
    setObjectName("SliderParameters");
    auto* means = MakeFrame("Mean Values", this);
    auto* displacement = MakeFrame("Unscaled Displacement", this);
    auto* position = MakeFrame("Absolute Position", this);
    NbOfPositionsTxt = MakeBox("NbOfPositionsTxt", means);
    NbOfPositionsUpDown = MakeArrows("NbOfPositionsUpDown", means);
    WeightFactorTxt = MakeBox("WeightFactorTxt", means);
    WeightFactorUpDown = MakeArrows("WeightFactorUpDown", means);
    DispFactorTxt = MakeBox("DispFactorTxt", displacement);
    DispFactorUpDown = MakeArrows("DispFactorUpDown", displacement);
    DispOffsetTxt = MakeBox("DispOffsetTxt", displacement);
    DispOffsetUpDown = MakeArrows("DispOffsetUpDown", displacement);
    PosRatioTxt = MakeBox("PosRatioTxt", position);
    PosRatioUpDown = MakeArrows("PosRatioUpDown", position);
    AddRow(means, 0, NbOfPositionsTxt, NbOfPositionsUpDown, "NUMBER_OF_POSITIONS");
    AddRow(means, 1, WeightFactorTxt, WeightFactorUpDown, "WEIGHT_FACTOR");
    AddRow(displacement, 0, DispFactorTxt, DispFactorUpDown, "DISPLACEMENT_FACTOR");
    AddRow(displacement, 1, DispOffsetTxt, DispOffsetUpDown, "DISPLACEMENT_OFFSET");
    // Row 0 of the position frame holds the Slider page's absolute position.
    AddRow(position, 1, PosRatioTxt, PosRatioUpDown, "POSITION_RATIO");
    positionFrame_ = position;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(means);
    layout->addWidget(displacement);
    layout->addWidget(position);

    // Each entry holds the address, box, arrows, whether it sets the gauge's full scale, and its
    // chart group, with -1 for none. At finds an entry by its address minus NUMBER_OF_POSITIONS,
    // so the entries must follow consecutive addresses in this order.
    parameters_ = {{{NUMBER_OF_POSITIONS, NbOfPositionsTxt, NbOfPositionsUpDown, true, 2},
                    {WEIGHT_FACTOR, WeightFactorTxt, WeightFactorUpDown, false, 0},
                    {DISPLACEMENT_FACTOR, DispFactorTxt, DispFactorUpDown, false, 1},
                    {DISPLACEMENT_OFFSET, DispOffsetTxt, DispOffsetUpDown, false, -1}}};
    // textChanged fires for text set by code as well as typed text. Boxes filled by ReadParameters
    // or ArrowsChange therefore also pass through BoxChange whenever FormReady is set.
    connect(NbOfPositionsTxt, &QLineEdit::textChanged, this, [this] { NbOfPositionsTxt_Change(); });
    connect(WeightFactorTxt, &QLineEdit::textChanged, this, [this] { WeightFactorTxt_Change(); });
    connect(DispFactorTxt, &QLineEdit::textChanged, this, [this] { DispFactorTxt_Change(); });
    connect(DispOffsetTxt, &QLineEdit::textChanged, this, [this] { DispOffsetTxt_Change(); });
    connect(NbOfPositionsUpDown, &platform::UpDown::Change, this,
            [this] { NbOfPositionsUpDown_Change(); });
    connect(WeightFactorUpDown, &platform::UpDown::Change, this,
            [this] { WeightFactorUpDown_Change(); });
    connect(DispFactorUpDown, &platform::UpDown::Change, this,
            [this] { DispFactorUpDown_Change(); });
    connect(DispOffsetUpDown, &platform::UpDown::Change, this,
            [this] { DispOffsetUpDown_Change(); });
    connect(PosRatioUpDown, &platform::UpDown::Change, this, [this] { PosRatioUpDown_Change(); });
    // The ratio box has no textChanged connection: typing writes nothing until Enter.
    new KeyHook(PosRatioTxt, [this](int& key) { PosRatioTxt_KeyPress(key); });
}

void SliderParameters::HoldAbsolutePosition(QLineEdit* box) {
    // Adding the box to the grid moves it into the position frame, into row 0 that the constructor
    // left free.
    static_cast<QGridLayout*>(positionFrame_->layout())->addWidget(box, 0, 0);
}

SliderParameters::Parameter& SliderParameters::At(int address) {
    // DISPLACEMENT_FACTOR sits two addresses after NUMBER_OF_POSITIONS, so it maps to the third
    // entry.
    return parameters_[static_cast<std::size_t>(address - NUMBER_OF_POSITIONS)];
}

void SliderParameters::ReadParameters() {
    std::array<std::int32_t, 5> values{};
    // If the block read fails, every control keeps what it showed.
    if (!ReadRegisters(NUMBER_OF_POSITIONS, BoardSpace, values)) return;
    for (Parameter& p : parameters_) {
        const std::int32_t v = values[static_cast<std::size_t>(p.address - NUMBER_OF_POSITIONS)];
        p.box->setText(Plain(v));
        SetArrows(p.arrows, v);
        Rescale(p, v);
    }
    // The fifth register read is the ratio, shown in hundredths.
    PosRatioTxt->setText(Ratio(values[4]));
    SetArrows(PosRatioUpDown, values[4]);
}

// A value read back beyond the arrows' range (a negative one comes back as 65536 plus it)
// leaves the arrows where they were: clamping it would write the clamped value to the board.
void SliderParameters::SetArrows(platform::UpDown* arrows, std::int32_t value) {
    if (value >= arrows->Min() && value <= arrows->Max()) arrows->setValue(value);
}

void SliderParameters::Rescale(const Parameter& p, std::int32_t v) {
    // The weight factor and the number of positions rescale. The displacement offset changes
    // nothing, and Rescaled is not called for it.
    if (!p.setsFullScale && p.group < 0) return;
    if (p.setsFullScale) scales_.PosFullScale = v;
    if (p.group >= 0) RescaleGroup(p.group, v);
    if (Rescaled) Rescaled(scales_);
}

void SliderParameters::RescaleGroup(int group, std::int32_t v) {
    AxisRange& range = scales_.Groups[static_cast<std::size_t>(group)];
    // With 100 positions, group 2 gets scale 110 and view 125. A weight factor of 5 gives group 0
    // scale 100 and view 50. A displacement factor of 10 fills group 1 with 30, -20, 20 and -10 in
    // AxisRange's field order.
    switch (group) {
        case 2:
            range.ScaleMax = v + 10;
            range.ViewMax = v + 25;
            break;
        case 0:
            range.ScaleMax = v * 20;
            range.ViewMax = v * 10;
            break;
        default:
            range = {v * 3, -(v * 2), v * 2, -v};
            break;
    }
}

std::optional<std::int32_t> SliderParameters::WriteAndReadBack(int address, std::int32_t v) {
    WriteRegister(address, v, BoardSpace);
    // The read-back follows only after the board has had time to take the value.
    platform::Sleep(kParameterSettleMs);
    return ReadRegister(address, BoardSpace);
}

// A single-line box has nothing to scroll; showing the end of its text is the same intent.
void SliderParameters::ScrollToBottom(QLineEdit* box) {
    // Moves the cursor to the end without selecting text.
    box->end(false);
}

void SliderParameters::BoxChange(Parameter& p) {
    if (!flags_.FormReady) return;
    const auto v = LeadingInteger(p.box->text().toStdString());
    // The box must start with an integer below 65000, so a cleared box or a half-typed value
    // writes nothing.
    if (!v || *v >= kArrowsMax) return;
    const auto r = WriteAndReadBack(p.address, *v);
    if (!r) return;
    // The box text stays as typed; the tooltip shows what the board kept.
    p.box->setToolTip(Plain(*r));
    SetArrows(p.arrows, *r);
    ScrollToBottom(p.box);
    Rescale(p, *r);
}

void SliderParameters::ArrowsChange(Parameter& p) {
    if (!flags_.FormReady) return;
    const auto r = WriteAndReadBack(p.address, p.arrows->Value());
    if (!r) return;
    p.box->setToolTip(Plain(*r));
    // Setting the text raises the box's textChanged, so BoxChange runs with the read-back value.
    p.box->setText(Plain(*r));
    Rescale(p, *r);
}

void SliderParameters::NbOfPositionsTxt_Change() {
    BoxChange(At(NUMBER_OF_POSITIONS));
}
void SliderParameters::WeightFactorTxt_Change() {
    BoxChange(At(WEIGHT_FACTOR));
}
void SliderParameters::DispFactorTxt_Change() {
    BoxChange(At(DISPLACEMENT_FACTOR));
}
void SliderParameters::DispOffsetTxt_Change() {
    BoxChange(At(DISPLACEMENT_OFFSET));
}
void SliderParameters::NbOfPositionsUpDown_Change() {
    ArrowsChange(At(NUMBER_OF_POSITIONS));
}
void SliderParameters::WeightFactorUpDown_Change() {
    ArrowsChange(At(WEIGHT_FACTOR));
}
void SliderParameters::DispFactorUpDown_Change() {
    ArrowsChange(At(DISPLACEMENT_FACTOR));
}
void SliderParameters::DispOffsetUpDown_Change() {
    ArrowsChange(At(DISPLACEMENT_OFFSET));
}

void SliderParameters::PosRatioUpDown_Change() {
    if (!flags_.FormReady) return;
    // The arrows hold hundredths, so 150 is shown as 1.5.
    const auto r = WriteAndReadBack(POSITION_RATIO, PosRatioUpDown->Value());
    if (!r) return;
    PosRatioTxt->setToolTip(Ratio(*r));
    PosRatioTxt->setText(Ratio(*r));
}

void SliderParameters::PosRatioTxt_KeyPress(int& keyAscii) {
    if (keyAscii != kEnterKey || !flags_.FormReady) return;
    // The typed decimal is turned into hundredths, so 1.5 becomes 150 and is checked against 1 to
    // 9999.
    const auto v = RoundToInt32(LeadingNumber(PosRatioTxt->text().toStdString()) * 100);
    if (!v || *v < kRatioMin || *v > kRatioMax) return;
    const auto r = WriteAndReadBack(POSITION_RATIO, *v);
    if (!r) return;
    PosRatioTxt->setToolTip(Ratio(*r));
    // The arrows follow the read-back value; the box keeps its typed text.
    SetArrows(PosRatioUpDown, *r);
    ScrollToBottom(PosRatioTxt);
}

}  // namespace tessel
