/*
 * Builds and runs the input configuration dialog for the stage described by StageMuxInfo.
 * Thirty-two check boxes mirror the bits of the stage's two connection registers: boxes 0–15 are
 * CinLowReg and boxes 16–31 are CinHighReg. An offset panel edits the two 6-bit offset fields and
 * the two swap bits of AfeOffsetReg, and three register displays show the raw words. Form_Load
 * fills everything under the ready guard, so the connection boxes do not write while loading.
 * After that, each edit writes a whole register, then rereads it and the current stage's converter
 * result for display.
 */
#include "InputMuxFrm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

#include "FieldEdit.h"
#include "GeneralFormDef.h"
#include "Label.h"
#include "NumberText.h"
#include "OffsetCalibration.h"
#include "Platform.h"
#include "RegMap.h"
#include "USB_Utils.h"

namespace tessel {

using namespace chip;

namespace {

using platform::MakeLabel;

// The limit matches kMaxOffset below: an offset field is 6 bits wide, so 0 to 63.
constexpr const char* kOffsetMessage = "Value must be a decimal number under 64";
constexpr const char* kOffsetTip = "Type a value, then press Enter, or use the arrows";
constexpr int kMaxOffset = 63;
// Each connection register is 16 bits, one box per bit, drawn as eight "-"/"+" pairs in one group.
constexpr int kBoxesPerRegister = 16;
constexpr int kPairsPerColumn = 4;
// Pairs 0 to 14 get a state label; pair 15 (boxes 30 and 31) holds the offset disable bits and has
// none.
constexpr int kStatePairs = 15;

// What box i stands for: the two bits of an input, a spare bit or an offset disable bit.
QString BoxCaption(int box) {
    if (box == 30) return "Neg AFE Offset Disable";
    if (box == 31) return "Pos AFE Ofset Disable";
    if (box == 14 || box == 15 || box == 28 || box == 29) return "Not Used";
    return box % 2 == 0 ? "- input path" : "+ input path";
}

// The input whose pair of boxes starts at box 2 * pair; none for the spare and disable pairs.
int PairInput(int pair) {
    // Pairs 0–6 are CIN0–CIN6 in the low register. Pair 7 is spare. Pairs 8–13 are CIN7–CIN12, so
    // pair 10 gives input 9 at boxes 20 and 21. Those are bits 4 and 5 of the high register,
    // matching CinFieldNames(7, 6).
    if (pair < 7) return pair;
    if (pair >= 8 && pair < 14) return pair - 1;
    return -1;
}

QString Capacitance(std::int32_t offset) {
    // Each offset step is 0.32 pF, so 63 shows as "20.16pF". The C locale keeps the decimal point
    // a dot whatever the system locale is.
    return QLocale::c().toString(offset * 0.32, 'f', 2) + "pF";
}

QString Plain(std::int32_t value) {
    return QString::fromStdString(PlainForm(value));
}

QFrame* MakeLine(const QString& name, QFrame::Shape shape, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(shape);
    line->setLineWidth(2);
    return line;
}

// Wide enough for the widest state, "+ Input".
int StateLabelWidth(const QLabel* label) {
    // The 8 pixels are margin beyond the text's advance.
    return label->fontMetrics().horizontalAdvance("+ Input") + 8;
}

RegisterDisplayNames DisplayNames(const QString& cells, const QString& value,
                                  const QString& title) {
    // The last two names are derived from the cells name with "High" and "Low" appended, so each
    // display's objects get distinct names.
    return {cells, value, title, cells + "High", cells + "Low"};
}

std::vector<FieldName> CinFieldNames(int firstInput, int inputs) {
    std::vector<FieldName> fields;
    for (int k = 0; k < inputs; ++k) {
        // Input firstInput + k occupies bits 2k+1 down to 2k, the same bit order
        // SetConnectionBoxes uses for the boxes.
        fields.push_back({QString("CIN%1").arg(firstInput + k), 2 * k + 1, 2 * k});
    }
    return fields;
}

}  // namespace

InputMuxFrm::InputMuxFrm(QWidget* parent) : RegisterDialog(parent) {
    setObjectName("InputMuxFrm");
    setWindowTitle("Input Configuration");

    // Each group as tall as its boxes; the column beside them is taller.
    auto* connections = new QHBoxLayout;
    // The first group covers the low register (boxes 0–15), the second the high register (boxes
    // 16–31). Label1 and Label2 are assigned through the reference parameter.
    connections->addWidget(BuildConnectionGroup(0, Label1, "Label1"), 0, Qt::AlignTop);
    connections->addWidget(BuildConnectionGroup(kBoxesPerRegister, Label2, "Label2"), 0,
                           Qt::AlignTop);

    CmdCalcOffset = MakeDialogButton("Get Offset", "CmdCalcOffset", this);
    cmdClose = MakeDialogButton("&Close", "cmdClose", this);
    LoadLed = new platform::Led(this);
    LoadLed->setObjectName("LoadLed");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CmdCalcOffset);
    buttons->addWidget(LoadLed);
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);

    auto* right = new QVBoxLayout;
    right->addWidget(BuildOffsetPanel());
    right->addWidget(BuildRegisterPanel());
    right->addStretch(1);
    right->addLayout(buttons);

    auto* top = new QHBoxLayout(this);
    top->addLayout(connections);
    top->addLayout(right);
    ConnectHandlers();
}

QWidget* InputMuxFrm::BuildConnectionGroup(int first, QLabel*& title, const QString& titleName) {
    auto* group = new QFrame(this);
    group->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(group);
    title = MakeLabel({}, titleName, group);
    layout->addWidget(title);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    // Two columns of four pairs; each pair is the "-" box above the "+" box.
    for (int box = first; box < first + kBoxesPerRegister; ++box) {
        auto* check = new QCheckBox(BoxCaption(box), group);
        check->setObjectName(QString("IpPathChk_%1").arg(box));
        IpPathChk[box] = check;
        // pair is global (box / 2) and picks the labels. local counts pairs within this group and
        // picks the grid cell.
        const int pair = box / 2;
        const int local = (box - first) / 2;
        // Example: box 21 in the group starting at 16 has local 2, so row 4 + 1 = 5, column 0. Its
        // box goes to grid cell (5, 1), and its even partner box 20 goes to (4, 1).
        const int row = 2 * (local % kPairsPerColumn) + box % 2;
        const int column = 3 * (local / kPairsPerColumn);
        grid->addWidget(check, row, column + 1);
        // The odd box of a pair stops here: the even box has already placed the pair's labels,
        // spanning both rows.
        if (box % 2 == 1) continue;
        if (const int input = PairInput(pair); input >= 0) {
            XPinLbl[input] =
                MakeLabel(QString("CIN %1").arg(input), QString("XPinLbl_%1").arg(input), group);
            grid->addWidget(XPinLbl[input], row, column, 2, 1);
        }
        if (pair < kStatePairs) {
            ValLbl[pair] = MakeLabel("Bias", QString("ValLbl_%1").arg(pair), group);
            ValLbl[pair]->setMinimumWidth(StateLabelWidth(ValLbl[pair]));
            grid->addWidget(ValLbl[pair], row, column + 2, 2, 1);
        }
    }
    return group;
}

QWidget* InputMuxFrm::BuildOffsetPanel() {
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(panel);

    NegOffTxt = new NumberBox("NegOffTxt", panel);
    PosOffTxt = new NumberBox("PosOffTxt", panel);
    NegOffUpDown = new platform::UpDown(panel);
    PosOffUpDown = new platform::UpDown(panel);
    NegOffUpDown->setObjectName("NegOffUpDown");
    PosOffUpDown->setObjectName("PosOffUpDown");
    const std::pair<NumberBox*, platform::UpDown*> pairs[] = {{NegOffTxt, NegOffUpDown},
                                                              {PosOffTxt, PosOffUpDown}};
    for (const auto& [box, arrows] : pairs) {
        box->setToolTip(kOffsetTip);
        box->setMaximumWidth(50);
        // The arrows are paired with their box, and a change of the arrows commits through the
        // same path as Enter in that box.
        arrows->setBuddy(box);
        arrows->setIncrement(1);
        arrows->setMin(0);
        arrows->setMax(127);
    }
    NegAfeLbl = MakeLabel("0.00pF", "NegAfeLbl", panel);
    PosAfeLbl = MakeLabel("0.00pF", "PosAfeLbl", panel);
    NegDacInChk = new QCheckBox("NEG_AFE_OFFSET_SWAP", panel);
    NegDacInChk->setObjectName("NegDacInChk");
    PosDacInChk = new QCheckBox("POS_AFE_OFFSET_SWAP", panel);
    PosDacInChk->setObjectName("PosDacInChk");
    // The converter's drawing: line 1 feeds a DAC to its own side, line 2 crosses over.
    PosDacLine1 = MakeLine("PosDacLine1", QFrame::HLine, panel);
    PosDacLine2 = MakeLine("PosDacLine2", QFrame::VLine, panel);
    NegDacLine1 = MakeLine("NegDacLine1", QFrame::HLine, panel);
    NegDacLine2 = MakeLine("NegDacLine2", QFrame::VLine, panel);
    Text1 = new QLineEdit(panel);
    Text1->setObjectName("Text1");
    // Read-only: this box only shows the converter result that ShowOffsetReg reads.
    Text1->setReadOnly(true);
    Text1->setMaximumWidth(80);

    grid->addWidget(new QLabel("POS_AFE_OFFSET", panel), 0, 0);
    grid->addWidget(PosOffTxt, 0, 1);
    grid->addWidget(PosOffUpDown, 0, 2);
    grid->addWidget(PosAfeLbl, 0, 3);
    grid->addWidget(new QLabel("+DAC", panel), 0, 4);
    grid->addWidget(PosDacLine1, 0, 5);
    grid->addWidget(PosDacLine2, 0, 6);
    grid->addWidget(PosDacInChk, 1, 0, 1, 4);
    grid->addWidget(new QLabel("16-BIT CDC", panel), 1, 4);
    grid->addWidget(Text1, 1, 5, 1, 2);
    grid->addWidget(NegDacInChk, 2, 0, 1, 4);
    grid->addWidget(new QLabel("NEG_AFE_OFFSET", panel), 3, 0);
    grid->addWidget(NegOffTxt, 3, 1);
    grid->addWidget(NegOffUpDown, 3, 2);
    grid->addWidget(NegAfeLbl, 3, 3);
    grid->addWidget(new QLabel("-DAC", panel), 3, 4);
    grid->addWidget(NegDacLine1, 3, 5);
    grid->addWidget(NegDacLine2, 3, 6);
    return panel;
}

QWidget* InputMuxFrm::BuildRegisterPanel() {
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    // The displays are built with stage 0 register addresses. The values they show come from the
    // StageMuxInfo registers passed to ShowValue.
    connMem0_ =
        new RegisterDisplay(STAGE0_CIN0_6_SETUP, {}, DisplayNames("ConnMem0Lbl", "Lab1", "Label3"),
                            CinFieldNames(0, 7), panel);
    connMem1_ =
        new RegisterDisplay(STAGE0_CIN7_13_SETUP, {}, DisplayNames("ConnMem1Lbl", "Lab2", "Label4"),
                            CinFieldNames(7, 6), panel);
    offSetMem_ = new RegisterDisplay(
        STAGE0_AFE_OFFSET, {}, DisplayNames("OffSetMemLbl", "Lab3", "Label5"),
        {{"NEG_AFE_OFFSET", 6, 0}, {"SWAP", 7, 7}, {"POS_AFE_OFFSET", 14, 8}, {"SWAP", 15, 15}},
        panel);
    layout->addWidget(connMem0_);
    layout->addWidget(connMem1_);
    layout->addWidget(offSetMem_);
    return panel;
}

void InputMuxFrm::ConnectHandlers() {
    for (int box = 0; box < 2 * kBoxesPerRegister; ++box) {
        // toggled also fires for programmatic setChecked, which is why IpPathChk_Click tests
        // FormReady before writing.
        connect(IpPathChk[box], &QCheckBox::toggled, this, [this, box] { IpPathChk_Click(box); });
    }
    NegOffTxt->KeyPress = [this](int& key) { NegOffTxt_KeyPress(key); };
    PosOffTxt->KeyPress = [this](int& key) { PosOffTxt_KeyPress(key); };
    connect(NegOffUpDown, &platform::UpDown::Change, this, [this] { NegOffUpDown_Change(); });
    connect(PosOffUpDown, &platform::UpDown::Change, this, [this] { PosOffUpDown_Change(); });
    connect(NegDacInChk, &QCheckBox::toggled, this, [this] { NegDacInChk_Click(); });
    connect(PosDacInChk, &QCheckBox::toggled, this, [this] { PosDacInChk_Click(); });
    connect(CmdCalcOffset, &platform::LcButton::Click, this, [this] { CmdCalcOffset_Click(); });
    connect(cmdClose, &platform::LcButton::Click, this, [this] { cmdClose_Click(); });
}

void InputMuxFrm::Form_Load() {
    // While the guard is loading, IpPathChk_Click returns early, so filling the connection boxes
    // here writes nothing.
    ready_.BeginLoad();
    Label1->setText(QString::fromStdString(StageMuxInfo.Captions[0]));
    Label2->setText(QString::fromStdString(StageMuxInfo.Captions[1]));
    // These captions belong to labels created inside the register displays, so they are found by
    // the object names given in DisplayNames.
    findChild<QLabel*>("Label3")->setText(QString::fromStdString(StageMuxInfo.Captions[2]));
    findChild<QLabel*>("Label4")->setText(QString::fromStdString(StageMuxInfo.Captions[3]));
    findChild<QLabel*>("Label5")->setText(QString::fromStdString(StageMuxInfo.Captions[4]));

    if (const auto low = ReadChipRegister(StageMuxInfo.CinLowReg)) {
        connMem0_->ShowValue(*low);
        SetConnectionBoxes(0, *low);
    }
    if (const auto high = ReadChipRegister(StageMuxInfo.CinHighReg)) {
        connMem1_->ShowValue(*high);
        SetConnectionBoxes(kBoxesPerRegister, *high);
    }
    if (const auto v = ReadChipRegister(StageMuxInfo.AfeOffsetReg)) {
        offSetMem_->ShowValue(*v);
        // No ready guard on the swap boxes: ticking one writes the register back as read.
        NegDacInChk->setChecked(GetField(*v, NEG_AFE_OFFSET_SWAP) != 0);
        PosDacInChk->setChecked(GetField(*v, POS_AFE_OFFSET_SWAP) != 0);
        ShowOffsetFields(*v);
    }
    // The Show calls below read the registers again; the display ends up showing the second read.
    ShowDacLines();
    ShowInputStates();
    ShowConnMem0();
    ShowConnMem1();
    ShowOffsetReg();
    ready_.EndLoad();
}

void InputMuxFrm::SetConnectionBoxes(int first, std::int32_t value) {
    // Box first + bit mirrors bit "bit". Example: a value of 3 ticks boxes first and first + 1,
    // pair 0 of that register.
    for (int bit = kBoxesPerRegister - 1; bit >= 0; --bit) {
        IpPathChk[first + bit]->setChecked(((value >> bit) & 1) != 0);
    }
}

std::int32_t InputMuxFrm::ConnectionValue(int first) const {
    // All 16 boxes are gathered, box first + i at index i, so the whole register word is rebuilt
    // from the boxes rather than patched one bit at a time.
    std::array<std::int16_t, 16> bits{};
    for (int bit = 0; bit < kBoxesPerRegister; ++bit) {
        bits[bit] = IpPathChk[first + bit]->isChecked() ? 1 : 0;
    }
    return BitsToWord(bits);
}

void InputMuxFrm::ShowOffsetFields(std::int32_t value) {
    const std::int32_t pos = GetField(value, POS_AFE_OFFSET);
    const std::int32_t neg = GetField(value, NEG_AFE_OFFSET);
    PosOffTxt->setText(Plain(pos));
    NegOffTxt->setText(Plain(neg));
    PosAfeLbl->setText(Capacitance(pos));
    NegAfeLbl->setText(Capacitance(neg));
}

void InputMuxFrm::ShowDacLines() {
    NegDacLine1->setVisible(!NegDacInChk->isChecked());
    NegDacLine2->setVisible(NegDacInChk->isChecked());
    PosDacLine1->setVisible(!PosDacInChk->isChecked());
    PosDacLine2->setVisible(PosDacInChk->isChecked());
}

void InputMuxFrm::ShowConnMem0() {
    if (const auto value = ReadChipRegister(StageMuxInfo.CinLowReg)) connMem0_->ShowValue(*value);
}

void InputMuxFrm::ShowConnMem1() {
    if (const auto value = ReadChipRegister(StageMuxInfo.CinHighReg)) connMem1_->ShowValue(*value);
}

void InputMuxFrm::ShowInputStates() {
    for (int pair = 0; pair < kStatePairs; ++pair) {
        const bool minus = IpPathChk[2 * pair]->isChecked();
        const bool plus = IpPathChk[2 * pair + 1]->isChecked();
        // The index is plus * 2 + minus: only "-" gives 1, only "+" gives 2, both give 3, neither
        // gives 0.
        ValLbl[pair]->setText(kCinConnectionNames[(plus ? 2 : 0) | (minus ? 1 : 0)]);
    }
}

void InputMuxFrm::ShowOffsetReg() {
    if (const auto v = ReadChipRegister(StageMuxInfo.AfeOffsetReg)) {
        offSetMem_->ShowValue(*v);
        ShowOffsetFields(*v);
        // A box that changes here runs its click: a write of the same value and a redisplay.
        PosDacInChk->setChecked(GetField(*v, POS_AFE_OFFSET_SWAP) != 0);
        NegDacInChk->setChecked(GetField(*v, NEG_AFE_OFFSET_SWAP) != 0);
    }
    // The 40 ms pause comes before reading the stage's result register, so the result is read
    // after the register writes and not in the same instant.
    platform::Sleep(40);
    // The result shown is for CurrentStage's result register, with a leading space.
    if (const auto result = ReadChipRegister(CdcResultReg(CurrentStage))) {
        Text1->setText(" " + Plain(*result));
    }
}

void InputMuxFrm::IpPathChk_Click(int index) {
    if (!FormReady()) return;
    if (index < kBoxesPerRegister) {
        // Only the register holding the clicked box is written; the other register keeps its
        // value.
        WriteRegister(StageMuxInfo.CinLowReg, ConnectionValue(0), ChipSpace);
        ShowConnMem0();
    } else {
        WriteRegister(StageMuxInfo.CinHighReg, ConnectionValue(kBoxesPerRegister), ChipSpace);
        ShowConnMem1();
    }
    ShowInputStates();
    // The pause and the reread of the offset register refresh the converter result, which the new
    // connections may change.
    platform::Sleep(40);
    ShowOffsetReg();
}

void InputMuxFrm::CommitOffset(int& keyAscii, NumberBox* box, Field field, QLabel* capacitance) {
    const QString text = box->text();
    const auto n =
        text.isEmpty() ? std::optional<std::int32_t>{0} : LeadingInteger(text.toStdString());
    if (!n || *n < 0 || *n > kMaxOffset) {
        platform::MsgBox(kOffsetMessage, platform::kOkOnly);
        // The whole field, as every other redisplay shows it: a part of it would be a value
        // the register does not hold, which the next Enter would write.
        if (const auto v = ReadChipRegister(StageMuxInfo.AfeOffsetReg)) {
            // The rejected text is replaced with the register's current field, and keyAscii is
            // left untouched.
            box->setText(Plain(GetField(*v, field)));
        }
        return;
    }
    // Zeroing keyAscii consumes the accepted Enter key for the caller.
    keyAscii = 0;
    // Nothing is merged into a value the board did not give.
    const auto v = ReadChipRegister(StageMuxInfo.AfeOffsetReg);
    // If the read fails, the label is left unchanged and nothing is written.
    if (!v) return;
    capacitance->setText(Capacitance(*n));
    // This is a read-modify-write: PutField puts the new value into its own field of the word just
    // read, so the other offset and the swap bits keep their board values.
    WriteRegister(StageMuxInfo.AfeOffsetReg, PutField(*v, field, *n), ChipSpace);
    // The 80 ms pause comes before the redisplay; ShowOffsetReg then rewrites both offset boxes
    // from the register.
    platform::Sleep(80);
    ShowOffsetReg();
}

void InputMuxFrm::NegOffTxt_KeyPress(int& keyAscii) {
    if (keyAscii != kEnterKey) return;
    // A copy is passed on, so the caller's keyAscii stays Enter whatever CommitOffset does with
    // it.
    int passedOn = keyAscii;
    CommitOffset(passedOn, NegOffTxt, NEG_AFE_OFFSET, NegAfeLbl);
}

void InputMuxFrm::PosOffTxt_KeyPress(int& keyAscii) {
    if (keyAscii != kEnterKey) return;
    CommitOffset(keyAscii, PosOffTxt, POS_AFE_OFFSET, PosAfeLbl);
}

void InputMuxFrm::NegOffUpDown_Change() {
    // The arrows commit whatever text the box holds, exactly as if Enter had been pressed in it.
    int keyAscii = kEnterKey;
    NegOffTxt_KeyPress(keyAscii);
}

void InputMuxFrm::PosOffUpDown_Change() {
    int keyAscii = kEnterKey;
    PosOffTxt_KeyPress(keyAscii);
}

void InputMuxFrm::WriteSwapBit(Field bit, bool ticked) {
    const auto v = ReadChipRegister(StageMuxInfo.AfeOffsetReg);
    // The drawing follows the box even when the register read fails and nothing is written.
    ShowDacLines();
    if (!v) return;
    // Only the one swap bit changes; the offsets read with it are written back as they were.
    WriteRegister(StageMuxInfo.AfeOffsetReg, PutField(*v, bit, ticked ? 1 : 0), ChipSpace);
    platform::Sleep(40);
    ShowOffsetReg();
}

void InputMuxFrm::NegDacInChk_Click() {
    WriteSwapBit(NEG_AFE_OFFSET_SWAP, NegDacInChk->isChecked());
}

void InputMuxFrm::PosDacInChk_Click() {
    WriteSwapBit(POS_AFE_OFFSET_SWAP, PosDacInChk->isChecked());
}

void InputMuxFrm::CmdCalcOffset_Click() {
    // Timer3_Timer lights LoadLed and Timer2_Timer puts it out. Each timer disarms itself when it
    // fires, so each acts once per click.
    timer3_.SetEnabled(true);
    // Each calibration step reports through ShowOffsetReg, so the offset fields and converter
    // result follow the run.
    CalibrateStageOffset(kGetOffsetWindows, [this] { ShowOffsetReg(); });
    // timer2_ is only armed after CalibrateStageOffset returns, so the lamp goes out a timer
    // interval after the run.
    timer2_.SetEnabled(true);
}

void InputMuxFrm::Timer2_Timer() {
    timer2_.SetEnabled(false);
    LoadLed->setValue(0);
}

void InputMuxFrm::Timer3_Timer() {
    timer3_.SetEnabled(false);
    LoadLed->setValue(1);
}

void InputMuxFrm::cmdClose_Click() {
    close();
}

void InputMuxFrm::Form_Unload() {
    // Both timers are disarmed so that neither can touch LoadLed after the dialog is closed.
    ready_.Stop();
    timer2_.SetEnabled(false);
    timer3_.SetEnabled(false);
}

}  // namespace tessel
