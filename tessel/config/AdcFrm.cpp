#include "AdcFrm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Bgr.h"
#include "BoardRegisters.h"
#include "FieldEdit.h"
#include "Platform.h"
#include "USB_Utils.h"

namespace tessel {

using namespace chip;

namespace {

constexpr std::uint32_t Rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return blue << 16 | green << 8 | red;
}

constexpr std::array<std::uint32_t, STAGE_COUNT> kTraceColors{
    Rgb(255, 192, 192), Rgb(255, 0, 0),   Rgb(128, 0, 0), Rgb(255, 192, 128),
    Rgb(255, 128, 0),   Rgb(192, 192, 0), Rgb(0, 128, 0), Rgb(0, 128, 128),
    Rgb(192, 192, 255), Rgb(0, 0, 255),   Rgb(0, 0, 192), Rgb(128, 0, 128),
};

constexpr const char* kShutdownMessage = "QM4720 is in Shutdown Mode. No Results Available";

// A sequence length beyond the last stage chooses the last entry, as the chip runs it.
const BoundList<AdcFrm> kLists[] = {
    {&AdcFrm::DecCmb, "DecCmb", {PWR_CONTROL, DECIMATION}, &AdcFrm::DecCmb_Click},
    {&AdcFrm::SeqStgCmb, "SeqStgCmb", {PWR_CONTROL, SEQUENCE_STAGE_NUM},
     &AdcFrm::SeqStgCmb_Click},
    {&AdcFrm::BiasCtrlCmb, "BiasCtrlCmb", {PWR_CONTROL, CDC_BIAS}, &AdcFrm::BiasCtrlCmb_Click},
};

constexpr const char* kFileErrorMessage = "Error: Cannot Save Values to File";
constexpr const char* kResultsFilter = "QM4730 Register Files(*.txt)|*.txt|All Files (*.*)|*.*";
constexpr int kHideReadOnly = 4;

constexpr int kIdleWaitMs = 50;
constexpr int kBreakWaitMs = 100;
constexpr int kEditWaitMs = 40;
constexpr int kStopWaitMs = 20;
constexpr int kChartPoints = 200;
// The first two passes after a start never show their record.
constexpr int kWarmUpPasses = 2;

constexpr std::array<int, 1> kRecordPieces{kConverterRecordWords};

// One RecordRead of the converter record. A reply that delivered no words leaves the record
// as preset, which no delivered word can be, so a record the board did not send is never shown
// as if it were the one before.
bool ReadConverterRecord(ConverterRecord& record, std::int16_t& replyStatus) {
    record.fill(-1);
    replyStatus = RecordRead(kRecordPieces, record);
    return record[0] >= 0;
}

}  // namespace

LegendLine::LegendLine(std::uint32_t bgr, const QString& objectName, QWidget* parent)
    : QWidget(parent), color_(bgr) {
    setObjectName(objectName);
    setFixedSize(sizeHint());
}

void LegendLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(platform::FromBgr(color_), 3));
    painter.drawLine(2, height() / 2, width() - 3, height() / 2);
}

AdcFrm::AdcFrm(QWidget* parent) : RegisterDialog(parent) {
    setObjectName("AdcFrm");
    setWindowTitle("CDC Converter ");
    RegisterFileDialog = new platform::CommonDialog(this);
    RegisterFileDialog->setObjectName("RegisterFileDialog");

    AdcPlot = new platform::StripChart(this);
    AdcPlot->setObjectName("AdcPlot");
    AdcPlot->setMinimumSize(560, 280);

    auto* left = new QVBoxLayout;
    left->addWidget(BuildRegisterPanel());
    left->addWidget(AdcPlot, 1);
    left->addWidget(BuildButtonRow());

    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addWidget(BuildStagePanel());
    SetDesignSettings();
    ConnectHandlers();
}

QWidget* AdcFrm::BuildRegisterPanel() {
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(frame);
    powControl_ = new RegisterDisplay(
        PWR_CONTROL, "Power Control Register 0x00",
        {"PowContRegLbl", "Lab1", "PowControlLbl", "Label2", "Label3"},
        {{"CDC_BIAS", 15, 14}, {"DECIMATION", 9, 8}, {"SEQUENCE_STAGE_NUM", 7, 4}}, frame);
    layout->addWidget(powControl_);

    CreateBoundLists(*this, kLists, PWR_CONTROL, frame);
    auto* fields = new QHBoxLayout;
    const std::pair<const char*, FieldList*> rows[] = {
        {"Decimation", DecCmb}, {"Sequencer Stage Num", SeqStgCmb}, {"CDC Bias ", BiasCtrlCmb}};
    for (const auto& [caption, list] : rows) {
        list->setMinimumContentsLength(4);
        fields->addWidget(new QLabel(caption, frame));
        fields->addWidget(list);
        fields->addSpacing(12);
    }
    fields->addStretch(1);
    layout->addLayout(fields);
    return frame;
}

QWidget* AdcFrm::BuildStagePanel() {
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* stages = new QGroupBox("Stages", panel);
    auto* grid = new QGridLayout(stages);
    for (int i = 0; i < STAGE_COUNT; ++i) {
        StageChk[i] = new QCheckBox(QString("Stage %1").arg(i), stages);
        StageChk[i]->setObjectName(QString("StageChk_%1").arg(i));
        StageLine[i] = new LegendLine(kTraceColors[i], QString("StageLine_%1").arg(i), stages);
        grid->addWidget(StageChk[i], i, 0);
        grid->addWidget(StageLine[i], i, 1);
    }
    layout->addWidget(stages);
    layout->addStretch(1);
    cmdClose = MakeDialogButton("&Close", "cmdClose", panel);
    layout->addWidget(cmdClose);
    return panel;
}

QWidget* AdcFrm::BuildButtonRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    ReadContQM4720Cmd = MakeDialogButton("Read Graph", "ReadContQM4720Cmd", row);
    // Wide enough for both of its captions, so the row does not move when it changes.
    ReadContQM4720Cmd->setMinimumWidth(
        ReadContQM4720Cmd->fontMetrics().horizontalAdvance("Stop Reading") + 24);
    ClearBtn = MakeDialogButton("Clear", "ClearBtn", row);
    ChkSaveResults = new QCheckBox("Save Results", row);
    ChkSaveResults->setObjectName("ChkSaveResults");
    layout->addWidget(ReadContQM4720Cmd);
    layout->addWidget(ClearBtn);
    layout->addSpacing(16);
    layout->addWidget(ChkSaveResults);
    layout->addStretch(1);
    return row;
}

// What the dialog holds when it opens: every stage plotted, no results file, and the chart's
// own view of the converter's range around mid-scale.
void AdcFrm::SetDesignSettings() {
    for (auto* box : StageChk) box->setChecked(true);
    ChkSaveResults->setChecked(false);
    AdcPlot->setCurrentAxis(0);
    AdcPlot->setScaleMax(65000);
    AdcPlot->setViewMin(30000);
    AdcPlot->setViewMax(36000);
    AdcPlot->setViewPoints(kChartPoints);
    AdcPlot->setBufferPoints(kChartPoints);
}

void AdcFrm::ConnectHandlers() {
    ConnectBoundLists(*this, kLists, this);
    for (int i = 0; i < STAGE_COUNT; ++i) {
        connect(StageChk[i], &QCheckBox::toggled, this, [this, i] { StageChk_Click(i); });
    }
    connect(ChkSaveResults, &QCheckBox::toggled, this, [this] { ChkSaveResults_Click(); });
    connect(ReadContQM4720Cmd, &platform::LcButton::Click, this,
            [this] { ReadContQM4720Cmd_Click(); });
    connect(ClearBtn, &platform::LcButton::Click, this, [this] { ClearBtn_Click(); });
    connect(cmdClose, &platform::LcButton::Click, this, [this] { cmdClose_Click(); });
}

void AdcFrm::Form_Load() {
    // A dialog opened again must not write while it fills its lists, so the flag is cleared
    // here as well as at construction.
    ready_.BeginLoad();
    unloaded_ = false;
    FillLists();
    const auto pwrControl = ReadChipRegister(PWR_CONTROL);
    if (pwrControl) SelectFields(*pwrControl);
    // A second read that delivers nothing leaves the power mode as the first read gave it.
    chipPowered_ = !IsShutdown(ReadChipRegister(PWR_CONTROL).value_or(pwrControl.value_or(0)));
    // The firmware captures every conversion sequence while this dialog is open.
    WriteBoardField(board::BOARD_CONTROL, board::THRESHOLD_MODE, 0);
    reading_ = false;
    ShowPowControlReg();
    ready_.EndLoad();
}

void AdcFrm::FillLists() {
    DecCmb->Fill({"256", "128", "64", "64"});
    SeqStgCmb->Fill(SignedNumberEntries(STAGE_COUNT - 1));
    BiasCtrlCmb->Fill({"100%", "120%", "135%", "150%"});
}

void AdcFrm::SelectFields(std::int32_t pwrControl) {
    ShowBoundLists(*this, kLists, PWR_CONTROL, pwrControl);
}

void AdcFrm::EditList(FieldList* AdcFrm::* list) {
    if (!FormReady()) return;
    if (reading_) {
        StreamBreak();
        platform::Sleep(kBreakWaitMs);
    }
    const ListField& edited = BoundField<AdcFrm>(kLists, list);
    WriteChipField(edited.address, edited.field, (this->*list)->currentIndex());
    platform::Sleep(kEditWaitMs);
    ShowPowControlReg();
}

void AdcFrm::DecCmb_Click() {
    EditList(&AdcFrm::DecCmb);
}

void AdcFrm::SeqStgCmb_Click() {
    EditList(&AdcFrm::SeqStgCmb);
}

void AdcFrm::BiasCtrlCmb_Click() {
    EditList(&AdcFrm::BiasCtrlCmb);
}

void AdcFrm::StageChk_Click(int) {
    AdcPlot->ClearChart();
    AdcPlot->setViewPoints(kChartPoints);
    AdcPlot->setBufferPoints(kChartPoints);
}

void AdcFrm::ClearBtn_Click() {
    AdcPlot->ClearChart();
}

void AdcFrm::ReadContQM4720Cmd_Click() {
    if (reading_) {
        StopReading();
        return;
    }
    if (!chipPowered_) {
        platform::MsgBox(kShutdownMessage);
        return;
    }
    reading_ = true;
    warmUp_ = 0;
    ReadContQM4720Cmd->setCaption("Stop Reading");
    const std::optional<std::int16_t> handshake = ModeHandshake(board::MODE_CDC_CONVERTER);
    // A board that did not take the mode word has nothing to read.
    if (!handshake) {
        reading_ = false;
        ReadContQM4720Cmd->setCaption("Read Graph");
        return;
    }
    lastStatus_ = *handshake;
    // Stopped and started again within one yield: the loop still on the stack goes on with the
    // new start, so that only one loop ever polls.
    if (loopRunning_) return;
    RunReadingLoop();
}

void AdcFrm::StopReading() {
    reading_ = false;
    StreamBreak();
    platform::Sleep(kStopWaitMs);
    ReadContQM4720Cmd->setCaption("Read Graph");
}

void AdcFrm::RunReadingLoop() {
    loopRunning_ = true;
    for (;;) {
        platform::DoEvents();
        if (!reading_) break;
        ReadingPass();
    }
    loopRunning_ = false;
    StreamBreak();
    if (!unloaded_) ReadContQM4720Cmd->setCaption("Read Graph");
}

void AdcFrm::ReadingPass() {
    if (lastStatus_ == 1) {
        ConverterRecord record{};
        const bool delivered = ReadConverterRecord(record, lastStatus_);
        if (delivered && warmUp_ >= kWarmUpPasses) ShowRecord(record);
    } else {
        lastStatus_ = StatusPoll(board::RESULT_WINDOW, 1);
        platform::Sleep(kIdleWaitMs);
    }
    if (warmUp_ <= kWarmUpPasses) ++warmUp_;
}

void AdcFrm::ShowRecord(const ConverterRecord& record) {
    if (!AdcPlot->Paused()) PlotRecord(record);
    if (ChkSaveResults->isChecked() && !resultsFile_.Write(record)) ResultsFileFailed();
}

void AdcFrm::PlotRecord(const ConverterRecord& record) {
    AdcPlot->setCurrentAxis(0);
    for (int i = 0; i < STAGE_COUNT; ++i) {
        if (!StageChk[i]->isChecked()) continue;
        AdcPlot->setCurrentTrace(i);
        AdcPlot->setTraceColor(StageLine[i]->BorderColor());
        AdcPlot->AddPoint(AdcPlot->CurrentTrace(), record[i]);
    }
}

void AdcFrm::ChkSaveResults_Click() {
    if (ChkSaveResults->isChecked()) {
        OpenResultsFile();
    } else {
        resultsFile_.Close();
    }
}

void AdcFrm::OpenResultsFile() {
    RegisterFileDialog->setCancelError(true);
    RegisterFileDialog->setFlags(kHideReadOnly);
    RegisterFileDialog->setFilter(kResultsFilter);
    RegisterFileDialog->setFilterIndex(1);
    if (!RegisterFileDialog->ShowSave() ||
        !resultsFile_.Open(RegisterFileDialog->FileName().toStdString())) {
        ResultsFileFailed();
    }
}

// Also where a record line does not reach the file: the user hears of it once, logging stops
// with the box unticked, and reading goes on.
void AdcFrm::ResultsFileFailed() {
    resultsFile_.Close();
    platform::MsgBox(kFileErrorMessage);
    ChkSaveResults->setChecked(false);
}

void AdcFrm::cmdClose_Click() {
    close();
}

void AdcFrm::Form_Unload() {
    unloaded_ = true;
    ready_.Stop();
    if (reading_) {
        reading_ = false;
        StreamBreak();
    }
    resultsFile_.Close();
}

}  // namespace tessel
