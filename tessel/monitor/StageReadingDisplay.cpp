// RRTabStageFrm's side of the reading loop: what the engine's hooks show in the window, and the
// stage results file that shown records go to while "Save Results" is ticked.

#include "GeneralFormDef.h"
#include "NumberText.h"
#include "Platform.h"
#include "RRTabStageFrm.h"
#include "USB_Utils.h"

namespace tessel {

namespace {

QString Signed(std::int32_t value) {
    return QString::fromStdString(SignedForm(value));
}

}  // namespace

int RRTabStageFrm::ShownTab() const {
    return SSTab1->CurrentTab();
}

bool RRTabStageFrm::ChipIsPowered() const {
    return ChipPowered;
}

ChartOffsets RRTabStageFrm::Offsets() const {
    return {OffsetHighValue, OffsetLowValue};
}

void RRTabStageFrm::ShowRunCaption(const char* caption) {
    ReadContQM4720Cmd->setCaption(caption);
}

void RRTabStageFrm::EnableRunControls(bool enabled) {
    CmdForceCal->setEnabled(enabled);
    BtnIntEnModeChk->setEnabled(enabled);
    BtnIntEnModeLbl->setEnabled(enabled);
}

void RRTabStageFrm::ShowActivity(std::uint32_t bgr) {
    InterrruptModeStatusShp->setFillColor(bgr);
}

void RRTabStageFrm::ShowResultWords(const StageRecord& record, int first, int last) {
    for (int k = first; k <= last; ++k) resultBoxes_[k]->setText(Signed(record.words[k]));
}

void RRTabStageFrm::ShowStatusWords(const StatusWords& words) {
    const int stage = StageSeqInfo.Stage;
    const std::array<std::array<QLabel*, 16>*, 3> rows{&IntStat1Lbl, &IntStat2Lbl, &IntStat3Lbl};
    const std::array<QLineEdit*, 3> hexBoxes{IntStat1Txt, IntStat2Txt, IntStat3Txt};
    for (int r = 0; r < 3; ++r) {
        std::array<std::int16_t, 16> bits{};
        WordToBits(words[r], bits);
        LED1[r]->setValue(bits[stage]);
        for (int k = 0; k < 12; ++k) (*rows[r])[k]->setText(bits[k] != 0 ? "1" : "0");
        hexBoxes[r]->setText(QString::fromStdString(HexForm(words[r] & 0x0FFF)));
    }
}

void RRTabStageFrm::RangeChartTop(std::int32_t scaleMax, std::int32_t viewMax) {
    RegisterPlot->setCurrentAxis(0);
    RegisterPlot->setScaleMax(scaleMax);
    RegisterPlot->setViewMax(viewMax);
}

void RRTabStageFrm::RangeChartBottom(std::int32_t scaleMin, std::int32_t viewMin) {
    RegisterPlot->setCurrentAxis(0);
    RegisterPlot->setScaleMin(scaleMin);
    RegisterPlot->setViewMin(viewMin);
}

// Every trace takes its legend lamp's colour on every record, shown or not.
void RRTabStageFrm::ShowTraces(const TracedValues& values, bool shown) {
    for (int i = 0; i < 6; ++i) {
        RegisterPlot->setCurrentAxis(0);
        RegisterPlot->setCurrentTrace(i);
        RegisterPlot->setTraceColor(GraphLed[i]->LampColor());
        if (!shown) continue;
        RegisterPlot->AddPoint(i, static_cast<double>(values[i]));
        TxtReg[i]->setText(Signed(values[i]));
    }
}

void RRTabStageFrm::KeepRecord(const TracedValues& values) {
    if (ChkSaveResults->isChecked()) SaveResultsLine(values);
}

void RRTabStageFrm::TakeAmbient(std::int32_t ambient) {
    LastAmbient = ambient;
}

void RRTabStageFrm::ShowEstimates(std::int32_t offsetLow, std::int32_t offsetHigh,
                                  std::int32_t ambient) {
    OffsetLowTxt->setText(Signed(offsetLow));
    OffsetHighTxt->setText(Signed(offsetHigh));
    AmbTxt->setText(Signed(ambient));
}

void RRTabStageFrm::ChkSaveResults_Click() {
    if (!ChkSaveResults->isChecked()) {
        resultsFile_.Close();
        return;
    }
    RegisterFileDialog->setCancelError(true);
    RegisterFileDialog->setFlags(4);
    RegisterFileDialog->setFilter("QM4720 Register Files(*.txt)|*.txt|All Files (*.*)|*.*");
    RegisterFileDialog->setFilterIndex(1);
    if (!RegisterFileDialog->ShowSave() ||
        !resultsFile_.Create(RegisterFileDialog->FileName().toStdString())) {
        RefuseResultsFile();
    }
}

void RRTabStageFrm::SaveResultsLine(const TracedValues& values) {
    // A line that does not reach the file (disk full, file gone) ends the recording as a
    // failed start would, so the box never claims a file that is not being written.
    if (!resultsFile_.WriteRecord(values)) RefuseResultsFile();
}

void RRTabStageFrm::RefuseResultsFile() {
    platform::MsgBox("Error: Cannot Save Values to File");
    ChkSaveResults->setChecked(false);
    resultsFile_.Close();
}

}  // namespace tessel
