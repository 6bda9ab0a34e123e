/*
 * Builds and runs one stage's register dialog: a setup tab of offset and clamp boxes, sensitivity
 * lists and a threshold diagram, a data tab of result words, a strip chart with legend boxes,
 * three status rows of sixteen bit labels, and mode and command buttons. Form_Load fills the
 * lists, selects the stage's record, reads sensitivity and the setup registers, then computes
 * thresholds and draws the diagram. Every edit takes one path: pause the stream, write the chip
 * register, RefreshThresholds, then PlaceMaxLines, which rebuilds the scale only when
 * ScaleNeedsRedo says so. AmbientValue, the offsets, clamps, sensitivity indices and
 * PosThresh/NegThresh are the state these steps share.
 */
#include "RRTabStageFrm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "BoardRegisters.h"
#include "ChipRegisters.h"
#include "FieldEdit.h"
#include "FormulaFrm.h"
#include "GeneralFormDef.h"
#include "Label.h"
#include "NumberText.h"
#include "Platform.h"
#include "RegMap.h"
#include "Thresholds.h"
#include "USB_Utils.h"

namespace tessel {

namespace {

using platform::MakeLabel;

// Both texts serve the four offset and clamp boxes: the tip on each box, and the message
// RefuseSetupBox shows for a refused value.
constexpr const char* kBoxTip =
    "Type Number. Then Press \"Enter\" Or use Arrows to move Up/Down by 50";
constexpr const char* kBoxRangeMessage = "Value must be a decimal number under 65,535";

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// Its size is fixed, so a new text never asks for a layout pass.
QLineEdit* MakeShowBox(const QString& name, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setAlignment(Qt::AlignRight);
    // The width is measured on a space and six zeros in the box's own font, plus 14 pixels; the
    // height stays the box's preferred one.
    box->setFixedSize(box->fontMetrics().horizontalAdvance(" 000000") + 14,
                      box->sizeHint().height());
    return box;
}

platform::UpDown* MakeArrows(const QString& name, QLineEdit* buddy, QWidget* parent) {
    auto* arrows = new platform::UpDown(parent);
    arrows->setObjectName(name);
    arrows->setBuddy(buddy);
    // Each arrow step is 50, within 0 to 65535, as the box tip says; a change reaches the register
    // through the UpDown_Change handlers.
    arrows->setIncrement(50);
    arrows->setMin(0);
    arrows->setMax(65535);
    return arrows;
}

QStringList SensitivityEntries() {
    // There are sixteen entries. ShowSensitivity selects an entry by the field's value, so entry i
    // must stand for field value i.
    return {"25.00% ", "29.73% ", "34.40% ", "39.08% ", "43.79% ", "48.47% ", "53.15% ", "57.83% ",
            "62.51% ", "67.22% ", "71.90% ", "76.58% ", "81.28% ", "85.96% ", "90.64% ", "95.32% "};
}

QStringList PeakDetectEntries() {
    // There are eight entries, for peak-detect values 0 to 7; values 5, 6 and 7 all read 90%.
    return {"40% ", "50% ", "60% ", "70% ", "80% ", "90% ", "90% ", "90% "};
}

std::optional<std::int32_t> InSetupRange(std::optional<std::int32_t> value) {
    // An empty value stays empty, and a value outside kSetupBoxMin..kSetupBoxMax becomes empty,
    // which every caller treats as a refusal.
    if (value && *value >= kSetupBoxMin && *value <= kSetupBoxMax) return value;
    return std::nullopt;
}

// An offset or clamp box's number as Enter and the refresh while reading both take it: the
// dialogs' lenient reading, to the nearest whole number, from 1 to 65535.
std::optional<std::int32_t> SetupBoxNumber(const QLineEdit* box) {
    return InSetupRange(LeadingInteger(box->text().toStdString()));
}

}  // namespace

RRTabStageFrm::RRTabStageFrm(QWidget* parent) : RegisterDialog(parent) {
    setObjectName("RRTabStageFrm");
    SSTab1 = new platform::SSTab(this);
    SSTab1->setObjectName("SSTab1");
    // Tab 0 must be the setup tab: SSTab1_Click picks the compact record and the focus box by
    // CurrentTab() == 0.
    SSTab1->addTab(BuildSetupTab(), "Initial Setup");
    SSTab1->addTab(BuildDataTab(), "RAM Data");
    RegisterFileDialog = new platform::CommonDialog(this);
    RegisterFileDialog->setObjectName("RegisterFileDialog");

    auto* right = new QVBoxLayout;
    // The chart panel takes the right column's spare height; the status rows and controls keep
    // their own.
    right->addWidget(BuildChartPanel(), 1);
    right->addWidget(BuildStatusRows());
    auto* controls = new QHBoxLayout;
    controls->addWidget(BuildInterruptFrame());
    controls->addStretch(1);
    controls->addWidget(BuildButtonColumn());
    right->addLayout(controls);

    auto* top = new QHBoxLayout(this);
    top->addWidget(SSTab1);
    top->addLayout(right, 1);
    // This runs last because every handler it wires dereferences a widget that the Build functions
    // have just created.
    ConnectHandlers();
}

QWidget* RRTabStageFrm::BuildSetupTab() {
    auto* tab = new QWidget;
    auto* layout = new QHBoxLayout(tab);
    auto* frame = new QGroupBox("Adaptive Threshold Setup", tab);
    auto* inner = new QHBoxLayout(frame);
    inner->addWidget(BuildSettingsFrame());
    Diagram = new ThresholdDiagram(frame);
    inner->addWidget(Diagram, 0, Qt::AlignTop);
    layout->addWidget(frame);
    return tab;
}

QWidget* RRTabStageFrm::BuildSettingsFrame() {
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    // Each call takes two grid rows: the caption across three columns, then the box with its
    // arrows beside it.
    const auto addBox = [&](QLabel*& label, const char* labelName, NumberBox*& box,
                            const char* boxName, platform::UpDown*& arrows,
                            const char* arrowsName) {
        label = MakeLabel({}, labelName, panel);
        box = new NumberBox(boxName, panel);
        box->setToolTip(kBoxTip);
        box->setMaximumWidth(80);
        arrows = MakeArrows(arrowsName, box, panel);
        grid->addWidget(label, row++, 0, 1, 3);
        grid->addWidget(box, row, 0);
        grid->addWidget(arrows, row++, 1, Qt::AlignLeft);
    };
    addBox(Label1, "Label1", HighClampTxt, "HighClampTxt", HighClampUpDown, "HighClampUpDown");
    addBox(Label2, "Label2", OffsetHighTxt, "OffsetHighTxt", OffsetHighUpDown, "OffsetHighUpDown");
    addBox(Label5, "Label5", LowClampTxt, "LowClampTxt", LowClampUpDown, "LowClampUpDown");
    addBox(Label6, "Label6", OffsetLowTxt, "OffsetLowTxt", OffsetLowUpDown, "OffsetLowUpDown");

    // Unlike addBox, this is handed a finished label. Label3 and Label7 are made just before as
    // members for CaptionLabels to caption, while the peak-detect labels keep fixed text and no
    // member.
    const auto addList = [&](QLabel* label, FieldList*& list, const char* name) {
        list = new FieldList(name, panel);
        grid->addWidget(label, row++, 0, 1, 3);
        grid->addWidget(list, row++, 0, 1, 2);
    };
    Label3 = MakeLabel({}, "Label3", panel);
    Label7 = MakeLabel({}, "Label7", panel);
    addList(Label3, PosSensCmb, "PosSensCmb");
    addList(MakeLabel("POS_PEAK_DETECT", "PosMaxSensLbl", panel), PosMaxSensCmb, "PosMaxSensCmb");
    addList(Label7, NegSensCmb, "NegSensCmb");
    addList(MakeLabel("NEG_PEAK_DETECT", "NegMaxSensLbl", panel), NegMaxSensCmb, "NegMaxSensCmb");

    const auto addShown = [&](QLabel*& label, const char* labelName, QLineEdit*& box,
                              const char* boxName, platform::LcButton** formula,
                              const char* formulaName) {
        label = MakeLabel({}, labelName, panel);
        box = MakeShowBox(boxName, panel);
        grid->addWidget(label, row++, 0, 1, 3);
        grid->addWidget(box, row, 0);
        // Only the two threshold rows get a Calc Thresh button beside the box; the ambient row
        // passes nullptr and leaves those columns empty.
        if (formula != nullptr) {
            *formula = MakeDialogButton("Calc Thresh", formulaName, panel);
            grid->addWidget(*formula, row, 1, 1, 2);
        }
        ++row;
    };
    addShown(Label15, "Label15", AmbTxt, "AmbTxt", nullptr, nullptr);
    addShown(Label17, "Label17", PosThreshTxt, "PosThreshTxt", &ShowFormulaPos, "ShowFormulaPos");
    addShown(Label19, "Label19", NegThreshTxt, "NegThreshTxt", &ShowFormulaNeg, "ShowFormulaNeg");
    // Takes up spare height below the last row, so the rows stay packed at the top.
    grid->setRowStretch(row, 1);
    return panel;
}

QWidget* RRTabStageFrm::BuildDataTab() {
    auto* tab = new QWidget;
    auto* grid = new QGridLayout(tab);
    int row = 0;
    // A label and its row of boxes; the boxes take the record's next words in order.
    int word = 0;
    const auto addRow = [&](QLabel*& label, const char* labelName, std::span<QLineEdit*> boxes,
                            const char* boxName, bool array) {
        label = MakeLabel({}, labelName, tab);
        grid->addWidget(label, row++, 0, 1, 8);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            // Array rows name their boxes with an index suffix, so FastFifoTxt's first box is
            // FastFifoTxt_0; single rows keep the plain name.
            const QString name = array ? QString("%1_%2").arg(boxName).arg(i) : boxName;
            boxes[i] = MakeShowBox(name, tab);
            boxes[i]->setReadOnly(true);
            grid->addWidget(boxes[i], row, static_cast<int>(i));
            // The counter maps boxes to slots of resultBoxes_ in creation order, so the addRow
            // calls below must follow the record's word order. Reordering them puts every later
            // word in the wrong box.
            resultBoxes_[word++] = boxes[i];
        }
        ++row;
    };
    const auto one = [](QLineEdit*& box) { return std::span<QLineEdit*>(&box, 1); };
    addRow(CurValLbl, "CurValLbl", one(CurValTxt), "CurValTxt", false);
    addRow(FastFifoLbl, "FastFifoLbl", FastFifoTxt, "FastFifoTxt", true);
    addRow(SlowFifoLbl, "SlowFifoLbl", SlowFifoTxt, "SlowFifoTxt", true);
    addRow(AmbientLbl, "AmbientLbl", one(AmbientTxt), "AmbientTxt", false);
    addRow(FastAvgLbl, "FastAvgLbl", one(FastAvgTxt), "FastAvgTxt", false);
    addRow(CdcStoreLbl, "CdcStoreLbl", CdcStoreTxt, "CdcStoreTxt", true);
    addRow(MaxAvgFifoLbl, "MaxAvgFifoLbl", MaxAvgFifoTxt, "MaxAvgFifoTxt", true);
    addRow(MaxAvgLbl, "MaxAvgLbl", one(MaxAvgTxt), "MaxAvgTxt", false);
    addRow(MaxTreshLbl, "MaxTreshLbl", one(MaxTreshTxt), "MaxTreshTxt", false);
    addRow(MaxTmpValLbl, "MaxTmpValLbl", one(MaxTmpValTxt), "MaxTmpValTxt", false);
    addRow(MinAvgFifoLbl, "MinAvgFifoLbl", MinAvgFifoTxt, "MinAvgFifoTxt", true);
    addRow(MinAvgLbl, "MinAvgLbl", one(MinAvgTxt), "MinAvgTxt", false);
    addRow(MinTreshLbl, "MinTreshLbl", one(MinTreshTxt), "MinTreshTxt", false);
    addRow(MinTmpValLbl, "MinTmpValLbl", one(MinTmpValTxt), "MinTmpValTxt", false);
    addRow(SpareLbl, "SpareLbl", one(SpareTxt), "SpareTxt", false);
    grid->setRowStretch(row, 1);
    return tab;
}

QWidget* RRTabStageFrm::BuildChartPanel() {
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    RegisterPlot = new platform::StripChart(panel);
    RegisterPlot->setObjectName("RegisterPlot");
    RegisterPlot->setMinimumSize(420, 220);
    layout->addWidget(RegisterPlot, 1);

    struct Legend {
        std::uint32_t color;
        const char* caption;
    };
    // There is one legend entry per chart trace; GraphLed[i] and TxtReg[i] below take entry i's
    // colour and caption.
    const std::array<Legend, 6> legends{{{0x000000FF, " CDC Value"},
                                         {0x00FF00FF, "Ambient Value "},
                                         {0x00FF0000, "Max Average"},
                                         {0x0000FF00, "MaxThreshold"},
                                         {0x00FF0000, "Min Average"},
                                         {0x0000FF00, "Min Threshold"}}};
    auto* grid = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        GraphLed[i] = new platform::Led(panel);
        GraphLed[i]->setObjectName(QString("GraphLed_%1").arg(i));
        GraphLed[i]->setLampColor(legends[i].color);
        GraphLed[i]->setValue(1);
        TxtReg[i] = MakeShowBox(QString("TxtReg_%1").arg(i), panel);
        TxtReg[i]->setReadOnly(true);
        // Each grid row holds three entries of three columns each (LED, caption, value box): entry
        // 4 lands in row 1, columns 3 to 5.
        const int column = (i % 3) * 3;
        grid->addWidget(GraphLed[i], i / 3, column);
        grid->addWidget(new QLabel(legends[i].caption, panel), i / 3, column + 1);
        grid->addWidget(TxtReg[i], i / 3, column + 2);
    }
    layout->addLayout(grid);
    return panel;
}

QWidget* RRTabStageFrm::BuildStatusRows() {
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(3);
    struct Row {
        const char* title;
        std::array<QLabel*, 16>* bits;
        const char* bitName;
        QLineEdit** hex;
        const char* hexName;
        QLabel** lampLabel;
        const char* lampLabelName;
    };
    // Each row names the members it fills, so one loop builds all three status words with their
    // hex box, lamp and caption.
    const std::array<Row, 3> rows{{
        {"CDC Low Limit Status 0x08", &IntStat1Lbl, "IntStat1Lbl", &IntStat1Txt, "IntStat1Txt",
         &LowLmtIntLbl, "LowLmtIntLbl"},
        {"CDC High Limit Status 0x09", &IntStat2Lbl, "IntStat2Lbl", &IntStat2Txt, "IntStat2Txt",
         &HighLimIntLbl, "HighLimIntLbl"},
        {"Current Proximity Status 0x42", &IntStat3Lbl, "IntStat3Lbl", &IntStat3Txt, "IntStat3Txt",
         &CmpltIntLbl, "CmpltIntLbl"},
    }};
    for (int r = 0; r < 3; ++r) {
        const Row& row = rows[r];
        // Row r's title sits on grid row 2r and its bits on row 2r + 1: the third word's title is
        // on row 4 and its bits on row 5.
        grid->addWidget(new QLabel(row.title, panel), 2 * r, 0, 1, 16);
        for (int k = 0; k < 16; ++k) {
            auto* bit = MakeLabel("0", QString("%1_%2").arg(row.bitName).arg(k), panel);
            bit->setAlignment(Qt::AlignCenter);
            bit->setFixedSize(bit->sizeHint());
            (*row.bits)[k] = bit;
            // Bit k goes to column 15 - k, so bit 15 stands leftmost and bit 0 rightmost, as the
            // binary number is written. Columns 16 to 18 then hold the hex box, the lamp and its
            // caption.
            grid->addWidget(bit, 2 * r + 1, 15 - k, Qt::AlignCenter);
        }
        *row.hex = MakeShowBox(row.hexName, panel);
        (*row.hex)->setReadOnly(true);
        grid->addWidget(*row.hex, 2 * r + 1, 16);
        LED1[r] = new platform::Led(panel);
        LED1[r]->setObjectName(QString("LED1_%1").arg(r));
        LED1[r]->setLampColor(0x000000FF);
        grid->addWidget(LED1[r], 2 * r + 1, 17);
        *row.lampLabel = MakeLabel({}, row.lampLabelName, panel);
        grid->addWidget(*row.lampLabel, 2 * r + 1, 18);
    }
    // The bits of a word share what room the row has, each label keeping its own size.
    for (int k = 0; k < 16; ++k) grid->setColumnStretch(k, 1);
    return panel;
}

QWidget* RRTabStageFrm::BuildInterruptFrame() {
    auto* frame = new QGroupBox("Interrupt Mode");
    auto* grid = new QGridLayout(frame);
    BtnIntEnModeChk = new QCheckBox(frame);
    BtnIntEnModeChk->setObjectName("BtnIntEnModeChk");
    BtnIntEnModeLbl = MakeLabel({}, "BtnIntEnModeLbl", frame);
    InterrruptModeStatusShp = new FilledShape("InterrruptModeStatusShp", frame);
    // The shape fills all of itself: its change of colour at every record repaints nothing
    // beneath it.
    InterrruptModeStatusShp->setAttribute(Qt::WA_OpaquePaintEvent);
    InterrruptModeStatusLbl = MakeLabel("Interface Active", "InterrruptModeStatusLbl", frame);
    grid->addWidget(BtnIntEnModeChk, 0, 0);
    grid->addWidget(BtnIntEnModeLbl, 0, 1);
    grid->addWidget(InterrruptModeStatusShp, 1, 0);
    grid->addWidget(InterrruptModeStatusLbl, 1, 1);
    return frame;
}

QWidget* RRTabStageFrm::BuildButtonColumn() {
    auto* panel = new QWidget;
    auto* layout = new QGridLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    ReadContQM4720Cmd = MakeDialogButton("Read Continuously", "ReadContQM4720Cmd", panel);
    ChkSaveResults = new QCheckBox("Save Results", panel);
    ChkSaveResults->setObjectName("ChkSaveResults");
    CmdForceCal = MakeDialogButton("Force Calibration", "CmdForceCal", panel);
    CmdClearGraph = MakeDialogButton("Clear Graph", "CmdClearGraph", panel);
    cmdClose = MakeDialogButton("&Close", "cmdClose", panel);
    // Read and save share row 0, calibration and clearing row 1, and Close sits alone under save
    // on row 2.
    layout->addWidget(ReadContQM4720Cmd, 0, 0);
    layout->addWidget(ChkSaveResults, 0, 1);
    layout->addWidget(CmdForceCal, 1, 0);
    layout->addWidget(CmdClearGraph, 1, 1);
    layout->addWidget(cmdClose, 2, 1);
    return panel;
}

void RRTabStageFrm::ConnectHandlers() {
    // The key travels by reference so a handler can change it; CommitSetupBox sets Enter to 0 once
    // it has acted on it.
    HighClampTxt->KeyPress = [this](int& key) { HighClampTxt_KeyPress(key); };
    LowClampTxt->KeyPress = [this](int& key) { LowClampTxt_KeyPress(key); };
    OffsetHighTxt->KeyPress = [this](int& key) { OffsetHighTxt_KeyPress(key); };
    OffsetLowTxt->KeyPress = [this](int& key) { OffsetLowTxt_KeyPress(key); };
    // Each arrow change goes to the matching UpDown_Change, which replays Enter on the box.
    connect(HighClampUpDown, &platform::UpDown::Change, this, [this] { HighClampUpDown_Change(); });
    connect(LowClampUpDown, &platform::UpDown::Change, this, [this] { LowClampUpDown_Change(); });
    connect(OffsetHighUpDown, &platform::UpDown::Change, this,
            [this] { OffsetHighUpDown_Change(); });
    connect(OffsetLowUpDown, &platform::UpDown::Change, this, [this] { OffsetLowUpDown_Change(); });
    const std::pair<FieldList*, void (RRTabStageFrm::*)()> lists[] = {
        {NegSensCmb, &RRTabStageFrm::NegSensCmb_Click},
        {PosSensCmb, &RRTabStageFrm::PosSensCmb_Click},
        {NegMaxSensCmb, &RRTabStageFrm::NegMaxSensCmb_Click},
        {PosMaxSensCmb, &RRTabStageFrm::PosMaxSensCmb_Click},
    };
    for (const auto& [list, handler] : lists) {
        connect(list, &QComboBox::currentIndexChanged, this, [this, handler](int index) {
            // Qt reports index -1 when a combo box has no current item, for instance after
            // clearing; that index never reaches the Click handlers.
            if (index >= 0) (this->*handler)();
        });
    }
    connect(BtnIntEnModeChk, &QCheckBox::toggled, this, [this] { BtnIntEnModeChk_Click(); });
    connect(ChkSaveResults, &QCheckBox::toggled, this, [this] { ChkSaveResults_Click(); });
    connect(SSTab1, &platform::SSTab::Click, this, [this](int tab) { SSTab1_Click(tab); });
    connect(ReadContQM4720Cmd, &platform::LcButton::Click, this,
            [this] { ReadContQM4720Cmd_Click(); });
    connect(ShowFormulaPos, &platform::LcButton::Click, this, [this] { ShowFormulaPos_Click(); });
    connect(ShowFormulaNeg, &platform::LcButton::Click, this, [this] { ShowFormulaNeg_Click(); });
    connect(CmdForceCal, &platform::LcButton::Click, this, [this] { CmdForceCal_Click(); });
    connect(CmdClearGraph, &platform::LcButton::Click, this, [this] { CmdClearGraph_Click(); });
    connect(cmdClose, &platform::LcButton::Click, this, [this] { cmdClose_Click(); });
}

void RRTabStageFrm::Form_Load() {
    // The list selections and checkbox change below fire their handlers during the load. Those
    // handlers test FormReady() before writing anything.
    ready_.BeginLoad();
    // The lists are filled before ShowSensitivity selects in them, since each selection needs its
    // entry to exist.
    NegSensCmb->Fill(SensitivityEntries());
    PosSensCmb->Fill(SensitivityEntries());
    NegMaxSensCmb->Fill(PeakDetectEntries());
    PosMaxSensCmb->Fill(PeakDetectEntries());
    CaptionLabels();

    RegisterPlot->setCurrentAxis(0);
    // The chart's scale and view both cover 0 to 65535, the range of an unsigned 16-bit word.
    RegisterPlot->setScaleMax(65535);
    RegisterPlot->setScaleMin(0);
    RegisterPlot->setViewMax(65535);
    RegisterPlot->setViewMin(0);

    // Selects this stage's compact record, as SSTab1_Click does for tab 0.
    WriteRegister(board::MODE_SELECT, board::STAGE_SELECT(CurrentStage) | board::COMPACT_RECORD,
                  BoardSpace);
    ShowSensitivity();
    // A failed read counts as 0 for the shutdown test.
    ChipPowered = !chip::IsShutdown(ReadChipRegister(chip::PWR_CONTROL).value_or(0));
    // The firmware captures every sequence ("Continuous").
    WriteBoardField(board::BOARD_CONTROL, board::THRESHOLD_MODE, 0);
    // The checkbox, label and shape are set to match the 0 just written. Unchecking fires no
    // toggle when the box is already unchecked.
    BtnIntEnModeChk->setChecked(false);
    InterrruptModeStatusShp->setFillColor(kActivityRed);
    BtnIntEnModeLbl->setText("Continuous");

    // Runs before the scale and the drawings, which use the AmbientValue, offsets and
    // PosThresh/NegThresh it sets.
    RefreshThresholds();
    // Until a run's second record, an edit while reading takes the chip's ambient read here.
    LastAmbient = AmbientValue;
    ComputeDiagramScale();
    // The first drawing starts every level at the bottom edge; the second joins them.
    DrawThresholdDiagram();
    DrawThresholdDiagram();
    ready_.EndLoad();
}

void RRTabStageFrm::CaptionLabels() {
    const auto& captions = StageSeqInfo.Captions;
    const auto caption = [&captions](int slot) { return Text(captions[slot]); };
    // Caption slots: 0 serves both sensitivity labels, 1 to 4 serve offset low, offset high, high
    // clamp and low clamp, and 5 to 19 serve the fifteen result rows in the data tab's order.
    Label3->setText(caption(0));
    Label7->setText(caption(0));
    Label6->setText(caption(1));
    Label2->setText(caption(2));
    Label1->setText(caption(3));
    Label5->setText(caption(4));
    const std::array<QLabel*, 15> results{CurValLbl,   FastFifoLbl,  SlowFifoLbl,   AmbientLbl,
                                          FastAvgLbl,  CdcStoreLbl,  MaxAvgFifoLbl, MaxAvgLbl,
                                          MaxTreshLbl, MaxTmpValLbl, MinAvgFifoLbl, MinAvgLbl,
                                          MinTreshLbl, MinTmpValLbl, SpareLbl};
    for (int i = 0; i < 15; ++i) results[i]->setText(caption(5 + i));
    // Slot 8 is also AmbientLbl's caption (5 + 3), so the setup tab's ambient carries the same
    // name as on the data tab.
    Label15->setText(caption(8));

    const int stage = CurrentStage;
    // The shown numbers step by 36 per stage: stage 2 gives 322 and 329, written by HexForm after
    // 0x.
    Label17->setText("Max Thresh 0x" + Text(HexForm(36 * stage + 250)));
    Label19->setText("Min Thresh 0x" + Text(HexForm(36 * stage + 257)));
    // The status captions use StageSeqInfo.Stage, while the numbers above use CurrentStage.
    const QString s = Text(SignedForm(StageSeqInfo.Stage));
    LowLmtIntLbl->setText("Stage " + s + "  Low Limit Status");
    HighLimIntLbl->setText("Stage " + s + " High Limit Status");
    CmpltIntLbl->setText("Stage " + s + " Proximity Status");
}

void RRTabStageFrm::ShowSensitivity() {
    const auto value = ReadChipRegister(StageSeqInfo.SensitivityReg);
    // A failed read is remembered. SensitivityCopy becomes 0 and all four lists go to entry 0, and
    // EditSensitivity then refuses every write, so those zeros never reach the chip.
    sensitivityRead_ = value.has_value();
    SensitivityCopy = value.value_or(0);
    // The two indices are kept apart from the lists because ComputeThresholds and the formula
    // dialogs read them.
    NegSensIndex = GetField(SensitivityCopy, chip::NEG_SENSITIVITY);
    PosSensIndex = GetField(SensitivityCopy, chip::POS_SENSITIVITY);
    NegSensCmb->setCurrentIndex(NegSensIndex);
    PosSensCmb->setCurrentIndex(PosSensIndex);
    NegMaxSensCmb->setCurrentIndex(GetField(SensitivityCopy, chip::NEG_PEAK_DETECT));
    PosMaxSensCmb->setCurrentIndex(GetField(SensitivityCopy, chip::POS_PEAK_DETECT));
}

bool RRTabStageFrm::RefreshThresholds() {
    // While engine_ reads, values come from the four boxes and ambient from LastAmbient, and a
    // refused box ends the refresh with nothing changed. Otherwise each register is read, and a
    // failed read keeps the member's old value.
    if (engine_.Reading()) {
        if (!TakeSetupBoxes()) return false;
        AmbientValue = LastAmbient;
    } else {
        const auto read = [](int address, std::int32_t& member) {
            member = ReadChipRegister(address).value_or(member);
        };
        read(StageSeqInfo.OffsetLowReg, OffsetLowValue);
        read(StageSeqInfo.OffsetHighReg, OffsetHighValue);
        read(StageSeqInfo.OffsetHighClampReg, HighClampValue);
        read(StageSeqInfo.OffsetLowClampReg, LowClampValue);
        read(StageSeqInfo.SfAmbReg, AmbientValue);
    }
    // Each taken value is written back in PlainForm, so a box typed while reading is rewritten in
    // that form too.
    OffsetLowTxt->setText(Text(PlainForm(OffsetLowValue)));
    OffsetHighTxt->setText(Text(PlainForm(OffsetHighValue)));
    HighClampTxt->setText(Text(PlainForm(HighClampValue)));
    LowClampTxt->setText(Text(PlainForm(LowClampValue)));
    // The clamps play no part in the thresholds; only ambient, both offsets and the two
    // sensitivity indices do.
    const Thresholds t = ComputeThresholds(
        {AmbientValue, OffsetHighValue, OffsetLowValue, PosSensIndex, NegSensIndex});
    PosThresh = t.pos;
    NegThresh = t.neg;
    PosThreshTxt->setText(Text(SignedForm(PosThresh)));
    NegThreshTxt->setText(Text(SignedForm(NegThresh)));
    AmbTxt->setText(Text(SignedForm(AmbientValue)));
    return true;
}

// While reading, the offsets and clamps come from the four boxes, each held to 1-65535 as on
// Enter: a box outside gets Enter's message and its register's value back, and nothing is
// taken.
bool RRTabStageFrm::TakeSetupBoxes() {
    struct SetupBox {
        QLineEdit* box;
        int address;
        std::int32_t* member;
    };
    const std::array<SetupBox, 4> boxes{{
        {OffsetLowTxt, StageSeqInfo.OffsetLowReg, &OffsetLowValue},
        {OffsetHighTxt, StageSeqInfo.OffsetHighReg, &OffsetHighValue},
        {HighClampTxt, StageSeqInfo.OffsetHighClampReg, &HighClampValue},
        {LowClampTxt, StageSeqInfo.OffsetLowClampReg, &LowClampValue},
    }};
    // Two passes: every box is checked before any member is written, so a refusal at the third box
    // still leaves all four members as they were.
    std::array<std::int32_t, 4> values{};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto value = SetupBoxNumber(boxes[i].box);
        if (!value) {
            RefuseSetupBox(boxes[i].box, boxes[i].address);
            return false;
        }
        values[i] = *value;
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) *boxes[i].member = values[i];
    return true;
}

void RRTabStageFrm::ComputeDiagramScale() {
    // The name is qualified because unqualified lookup here would find this member, which takes no
    // arguments, instead of the scale builder.
    Diagram->SetScale(tessel::ComputeDiagramScale(AmbientValue, OffsetHighValue, OffsetLowValue));
    AmbTxt->setText(Text(SignedForm(AmbientValue)));
}

void RRTabStageFrm::DrawThresholdDiagram() {
    Diagram->Draw({AmbientValue, OffsetHighValue, OffsetLowValue, PosThresh, NegThresh});
}

void RRTabStageFrm::PlaceMaxLines() {
    // A rebuilt scale is drawn twice, as in Form_Load, since the first drawing starts every level
    // at the bottom edge; an unchanged scale is drawn once.
    if (ScaleNeedsRedo(Diagram->Scale(), AmbientValue, OffsetHighValue, OffsetLowValue)) {
        ComputeDiagramScale();
        DrawThresholdDiagram();
        DrawThresholdDiagram();
    } else {
        DrawThresholdDiagram();
    }
}

void RRTabStageFrm::PauseStream() {
    // Only a running stream is broken, and the 100 ms pause follows the break only then.
    if (!engine_.Reading()) return;
    StreamBreak();
    platform::Sleep(100);
}

void RRTabStageFrm::CommitSetupBox(int& keyAscii, QLineEdit* box, int address,
                                   bool settleBeforePlacing) {
    // Any key but Enter passes through untouched, for ordinary typing.
    if (keyAscii != kEnterKey) return;
    // The stream is paused before the value is checked, so even a refused value breaks a running
    // stream.
    PauseStream();
    // The key is zeroed before any check, so the caller gets 0 whether the value is then taken or
    // refused.
    keyAscii = 0;
    // Before the ready timer an empty box stands for the register's own value.
    const auto value = !FormReady() && box->text().trimmed().isEmpty()
                           ? InSetupRange(ReadChipRegister(address))
                           : SetupBoxNumber(box);
    // An empty result covers a blank box whose register read failed or lies out of range, and any
    // text SetupBoxNumber refuses.
    if (!value) {
        RefuseSetupBox(box, address);
        return;
    }
    // The value goes to the chip before the refresh, so an idle refresh reads it back from the
    // register.
    WriteRegister(address, *value, ChipSpace);
    // While reading, the refresh checks all four boxes and can refuse another one; when idle it
    // always succeeds.
    if (!RefreshThresholds()) {
        // The refresh refused another box with the message; this one shows what was written.
        RefillSetupBox(box, address);
        return;
    }
    // Only the offset-high box waits 50 ms here before the diagram is placed.
    if (settleBeforePlacing) platform::Sleep(50);
    PlaceMaxLines();
}

void RRTabStageFrm::RefuseSetupBox(QLineEdit* box, int address) {
    platform::MsgBox(kBoxRangeMessage);
    // If the register read fails, the refused text stays in the box.
    RefillSetupBox(box, address);
}

void RRTabStageFrm::RefillSetupBox(QLineEdit* box, int address) {
    if (const auto value = ReadChipRegister(address)) box->setText(Text(PlainForm(*value)));
}

void RRTabStageFrm::HighClampTxt_KeyPress(int& keyAscii) {
    CommitSetupBox(keyAscii, HighClampTxt, StageSeqInfo.OffsetHighClampReg, false);
}

void RRTabStageFrm::LowClampTxt_KeyPress(int& keyAscii) {
    CommitSetupBox(keyAscii, LowClampTxt, StageSeqInfo.OffsetLowClampReg, false);
}

void RRTabStageFrm::OffsetHighTxt_KeyPress(int& keyAscii) {
    CommitSetupBox(keyAscii, OffsetHighTxt, StageSeqInfo.OffsetHighReg, true);
}

void RRTabStageFrm::OffsetLowTxt_KeyPress(int& keyAscii) {
    CommitSetupBox(keyAscii, OffsetLowTxt, StageSeqInfo.OffsetLowReg, false);
}

void RRTabStageFrm::HighClampUpDown_Change() {
    // Replays Enter through the key handler, so an arrow change goes through the same checks,
    // write and redraw as typing a value and pressing Enter. The replayed key is a local, so its
    // zeroing goes nowhere.
    int key = kEnterKey;
    HighClampTxt_KeyPress(key);
}

void RRTabStageFrm::LowClampUpDown_Change() {
    int key = kEnterKey;
    LowClampTxt_KeyPress(key);
}

void RRTabStageFrm::OffsetHighUpDown_Change() {
    int key = kEnterKey;
    OffsetHighTxt_KeyPress(key);
}

void RRTabStageFrm::OffsetLowUpDown_Change() {
    int key = kEnterKey;
    OffsetLowTxt_KeyPress(key);
}

bool RRTabStageFrm::EditSensitivity(Field field, int index) {
    // This is checked first, so a call before FormReady() neither pauses the stream nor writes.
    if (!FormReady()) return false;
    PauseStream();
    // The copy carries the other fields: never write one the chip did not give.
    if (!sensitivityRead_) return false;
    // Read-modify-write on the cached copy: PutField replaces only this field, and the copy keeps
    // the new word for the next edit without another read.
    SensitivityCopy = PutField(SensitivityCopy, field, index);
    WriteRegister(StageSeqInfo.SensitivityReg, SensitivityCopy, ChipSpace);
    return true;
}

void RRTabStageFrm::NegSensCmb_Click() {
    if (!EditSensitivity(chip::NEG_SENSITIVITY, NegSensCmb->currentIndex())) return;
    // The index is taken only once the write has been made.
    NegSensIndex = NegSensCmb->currentIndex();
    // While reading, a box the refresh refuses leaves thresholds and diagram as they were.
    if (RefreshThresholds()) PlaceMaxLines();
}

void RRTabStageFrm::PosSensCmb_Click() {
    if (!EditSensitivity(chip::POS_SENSITIVITY, PosSensCmb->currentIndex())) return;
    PosSensIndex = PosSensCmb->currentIndex();
    if (RefreshThresholds()) PlaceMaxLines();
}

void RRTabStageFrm::NegMaxSensCmb_Click() {
    // Peak detect does not enter the thresholds, so only the register is written, with no refresh
    // or redraw.
    EditSensitivity(chip::NEG_PEAK_DETECT, NegMaxSensCmb->currentIndex());
}

void RRTabStageFrm::PosMaxSensCmb_Click() {
    EditSensitivity(chip::POS_PEAK_DETECT, PosMaxSensCmb->currentIndex());
}

void RRTabStageFrm::BtnIntEnModeChk_Click() {
    const auto control = ReadBoardRegister(board::BOARD_CONTROL);
    if (!FormReady()) return;
    const bool threshold = BtnIntEnModeChk->isChecked();
    // When the read fails the register is left unwritten, but the label and shape still follow the
    // checkbox.
    if (control) {
        // The checkbox's bool goes in as the THRESHOLD_MODE value: checked means threshold mode,
        // and unchecked means the continuous capture Form_Load sets with 0.
        WriteRegister(board::BOARD_CONTROL, PutField(*control, board::THRESHOLD_MODE, threshold),
                      BoardSpace);
    }
    BtnIntEnModeLbl->setText(threshold ? "Threshold" : "Continuous");
    InterrruptModeStatusShp->setFillColor(threshold ? kActivityWhite : kActivityRed);
}

void RRTabStageFrm::CmdForceCal_Click() {
    WriteChipField(chip::AMB_COMP_CTRL0, chip::FORCE_CAL, 1);
}

void RRTabStageFrm::CmdClearGraph_Click() {
    RegisterPlot->ClearChart();
    RegisterPlot->setViewPoints(100);
}

void RRTabStageFrm::SSTab1_Click(int) {
    // The lambda handed to ChangeRecord picks the record by the current tab: tab 0 adds
    // COMPACT_RECORD and the other tab leaves it out. Focus moves to each tab's first box.
    engine_.ChangeRecord([this] {
        int word = board::STAGE_SELECT(CurrentStage);
        if (SSTab1->CurrentTab() == 0) {
            HighClampTxt->setFocus();
            word |= board::COMPACT_RECORD;
        } else {
            CurValTxt->setFocus();
        }
        WriteRegister(board::MODE_SELECT, word, BoardSpace);
    });
}

void RRTabStageFrm::ReadContQM4720Cmd_Click() {
    engine_.Toggle();
}

void RRTabStageFrm::ShowFormulaPos_Click() {
    // The dialog shows the members as the last refresh left them; nothing is read from the chip
    // here.
    const auto texts = MaxThresholdFormula(
        {AmbientValue, OffsetHighValue, OffsetLowValue, PosSensIndex, NegSensIndex}, PosThresh);
    // Modal and on the stack: exec blocks until the dialog is closed, and the dialog is destroyed
    // when this handler returns.
    FormulaFrm formula(this);
    formula.setWindowTitle(Text(texts.caption));
    formula.FormulaTxt->setText(Text(texts.formula));
    formula.ResultTxt->setText(Text(texts.worked));
    formula.exec();
}

void RRTabStageFrm::ShowFormulaNeg_Click() {
    const auto texts = MinThresholdFormula(
        {AmbientValue, OffsetHighValue, OffsetLowValue, PosSensIndex, NegSensIndex}, NegThresh);
    FormulaFrm formula(this);
    formula.setWindowTitle(Text(texts.caption));
    formula.FormulaTxt->setText(Text(texts.formula));
    formula.ResultTxt->setText(Text(texts.worked));
    formula.exec();
}

void RRTabStageFrm::cmdClose_Click() {
    engine_.Halt();
    resultsFile_.Close();
    // Unloads the window also when it is not shown.
    reject();
}

void RRTabStageFrm::Form_Unload() {
    // The teardown runs once; a second call returns at once, so closing the file and unloading the
    // engine never repeat.
    if (unloaded_) return;
    resultsFile_.Close();
    engine_.Unload();
    ready_.Stop();
    unloaded_ = true;
}

}  // namespace tessel
