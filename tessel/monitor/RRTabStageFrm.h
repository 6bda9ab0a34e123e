#pragma once
// The results window of one conversion stage: edits the stage's offsets, clamps, sensitivities
// and peak-detect levels, computes its two adaptive thresholds and draws them, sets the board
// firmware's capture mode, and streams the stage's records into result boxes, a strip chart,
// three status rows and, while "Save Results" is ticked, a results file.
//
// The reading loop is a StageReadingEngine: it runs inside the click of "Read Continuously" and
// reaches the window through the StageReadingView hooks that the window implements.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <array>
#include <cstdint>

#include "CommonDialog.h"
#include "FieldControls.h"
#include "FilledShape.h"
#include "LcButton.h"
#include "Led.h"
#include "ReadyGuard.h"
#include "RegisterDialog.h"
#include "SSTab.h"
#include "StageReadingEngine.h"
#include "StageRecords.h"
#include "StageResultsFile.h"
#include "StripChart.h"
#include "ThresholdDiagram.h"
#include "UpDown.h"

namespace tessel {

class RRTabStageFrm : public RegisterDialog, private StageReadingView {
    Q_OBJECT
public:
    explicit RRTabStageFrm(QWidget* parent = nullptr);

    void Form_Load();
    bool FormReady() const { return ready_.FormReady(); }
    bool Reading() const { return engine_.Reading(); }

    // Event procedures.
    void HighClampTxt_KeyPress(int& keyAscii);
    void LowClampTxt_KeyPress(int& keyAscii);
    void OffsetHighTxt_KeyPress(int& keyAscii);
    void OffsetLowTxt_KeyPress(int& keyAscii);
    void HighClampUpDown_Change();
    void LowClampUpDown_Change();
    void OffsetHighUpDown_Change();
    void OffsetLowUpDown_Change();
    void NegSensCmb_Click();
    void PosSensCmb_Click();
    void NegMaxSensCmb_Click();
    void PosMaxSensCmb_Click();
    void BtnIntEnModeChk_Click();
    void CmdForceCal_Click();
    void CmdClearGraph_Click();
    void SSTab1_Click(int previousTab);
    void ReadContQM4720Cmd_Click();
    void ChkSaveResults_Click();
    void ShowFormulaPos_Click();
    void ShowFormulaNeg_Click();
    void cmdClose_Click();
    void Form_Unload() override;

    // What RefreshThresholds last took and computed; the formula window and the diagram
    // read these.
    std::int32_t SensitivityCopy = 0;
    int NegSensIndex = 0;
    int PosSensIndex = 0;
    std::int32_t OffsetLowValue = 0;
    std::int32_t OffsetHighValue = 0;
    std::int32_t HighClampValue = 0;
    std::int32_t LowClampValue = 0;
    std::int32_t AmbientValue = 0;
    std::int32_t PosThresh = 0;
    std::int32_t NegThresh = 0;
    std::int32_t LastAmbient = 0;
    bool ChipPowered = false;

    platform::SSTab* SSTab1;
    // Tab 0 "Initial Setup".
    NumberBox* HighClampTxt;
    NumberBox* OffsetHighTxt;
    NumberBox* LowClampTxt;
    NumberBox* OffsetLowTxt;
    platform::UpDown* HighClampUpDown;
    platform::UpDown* OffsetHighUpDown;
    platform::UpDown* LowClampUpDown;
    platform::UpDown* OffsetLowUpDown;
    FieldList* PosSensCmb;
    FieldList* NegSensCmb;
    FieldList* PosMaxSensCmb;
    FieldList* NegMaxSensCmb;
    QLineEdit* AmbTxt;
    QLineEdit* PosThreshTxt;
    QLineEdit* NegThreshTxt;
    platform::LcButton* ShowFormulaPos;
    platform::LcButton* ShowFormulaNeg;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label15;
    QLabel* Label17;
    QLabel* Label19;
    ThresholdDiagram* Diagram;
    // Tab 1 "RAM Data": the stage's 36 result registers.
    QLineEdit* CurValTxt;
    std::array<QLineEdit*, 8> FastFifoTxt{};
    std::array<QLineEdit*, 8> SlowFifoTxt{};
    QLineEdit* AmbientTxt;
    QLineEdit* FastAvgTxt;
    std::array<QLineEdit*, 2> CdcStoreTxt{};
    std::array<QLineEdit*, 4> MaxAvgFifoTxt{};
    QLineEdit* MaxAvgTxt;
    QLineEdit* MaxTreshTxt;
    QLineEdit* MaxTmpValTxt;
    std::array<QLineEdit*, 4> MinAvgFifoTxt{};
    QLineEdit* MinAvgTxt;
    QLineEdit* MinTreshTxt;
    QLineEdit* MinTmpValTxt;
    QLineEdit* SpareTxt;
    QLabel* CurValLbl;
    QLabel* FastFifoLbl;
    QLabel* SlowFifoLbl;
    QLabel* AmbientLbl;
    QLabel* FastAvgLbl;
    QLabel* CdcStoreLbl;
    QLabel* MaxAvgFifoLbl;
    QLabel* MaxAvgLbl;
    QLabel* MaxTreshLbl;
    QLabel* MaxTmpValLbl;
    QLabel* MinAvgFifoLbl;
    QLabel* MinAvgLbl;
    QLabel* MinTreshLbl;
    QLabel* MinTmpValLbl;
    QLabel* SpareLbl;
    // Outside the tabs.
    platform::StripChart* RegisterPlot;
    std::array<platform::Led*, 6> GraphLed{};
    std::array<QLineEdit*, 6> TxtReg{};
    std::array<platform::Led*, 3> LED1{};
    std::array<QLabel*, 16> IntStat1Lbl{};
    std::array<QLabel*, 16> IntStat2Lbl{};
    std::array<QLabel*, 16> IntStat3Lbl{};
    QLineEdit* IntStat1Txt;
    QLineEdit* IntStat2Txt;
    QLineEdit* IntStat3Txt;
    QLabel* LowLmtIntLbl;
    QLabel* HighLimIntLbl;
    QLabel* CmpltIntLbl;
    platform::LcButton* ReadContQM4720Cmd;
    QCheckBox* ChkSaveResults;
    QCheckBox* BtnIntEnModeChk;
    QLabel* BtnIntEnModeLbl;
    FilledShape* InterrruptModeStatusShp;
    QLabel* InterrruptModeStatusLbl;
    platform::LcButton* CmdForceCal;
    platform::LcButton* CmdClearGraph;
    platform::LcButton* cmdClose;
    platform::CommonDialog* RegisterFileDialog;

private:
    QWidget* BuildSetupTab();
    QWidget* BuildSettingsFrame();
    QWidget* BuildDataTab();
    QWidget* BuildChartPanel();
    QWidget* BuildStatusRows();
    QWidget* BuildInterruptFrame();
    QWidget* BuildButtonColumn();
    void ConnectHandlers();
    void CaptionLabels();
    void ShowSensitivity();

    // Threshold computation and its diagram.
    bool RefreshThresholds() override;
    bool TakeSetupBoxes();
    void ComputeDiagramScale();
    void DrawThresholdDiagram();
    void PlaceMaxLines();

    // Commits of the setup boxes and lists.
    void CommitSetupBox(int& keyAscii, QLineEdit* box, int address, bool settleBeforePlacing);
    void RefuseSetupBox(QLineEdit* box, int address);
    void RefillSetupBox(QLineEdit* box, int address);
    void PauseStream();
    bool EditSensitivity(Field field, int index);

    // What the reading loop shows (StageReadingDisplay.cpp).
    int ShownTab() const override;
    bool ChipIsPowered() const override;
    ChartOffsets Offsets() const override;
    void ShowRunCaption(const char* caption) override;
    void EnableRunControls(bool enabled) override;
    void ShowActivity(std::uint32_t bgr) override;
    void ShowResultWords(const StageRecord& record, int first, int last) override;
    void ShowStatusWords(const StatusWords& words) override;
    void RangeChartTop(std::int32_t scaleMax, std::int32_t viewMax) override;
    void RangeChartBottom(std::int32_t scaleMin, std::int32_t viewMin) override;
    void ShowTraces(const TracedValues& values, bool shown) override;
    void KeepRecord(const TracedValues& values) override;
    void TakeAmbient(std::int32_t ambient) override;
    void ShowEstimates(std::int32_t offsetLow, std::int32_t offsetHigh,
                       std::int32_t ambient) override;
    void SaveResultsLine(const TracedValues& values);
    void RefuseResultsFile();

    std::array<QLineEdit*, StageRecord::kResultWords> resultBoxes_{};
    ReadyGuard ready_{150};
    StageResultsFile resultsFile_;
    StageReadingEngine engine_{*this};
    // The sensitivity copy came from the chip: only then may a list edit write it whole.
    bool sensitivityRead_ = false;
    bool unloaded_ = false;
};

}  // namespace tessel
