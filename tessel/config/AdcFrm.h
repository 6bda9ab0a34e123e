#pragma once
// The CDC converter dialog: edits the converter fields of PWR_CONTROL (decimation, length of
// the conversion sequence, converter bias), streams the converter records of all twelve stages
// onto a strip chart and, while "Save Results" is ticked, into the CDC results file.
//
// The reading loop runs inside the click of the reading button and yields to the event loop on
// every pass; a second click, or closing the dialog, clears Reading and the loop ends at its
// next pass. Once the dialog has closed the loop touches none of its controls.

#include <QCheckBox>
#include <array>
#include <cstdint>

#include "CdcResultsFile.h"
#include "ChipRegisters.h"
#include "CommonDialog.h"
#include "FieldControls.h"
#include "FieldLists.h"
#include "LcButton.h"
#include "ReadyGuard.h"
#include "RegisterDialog.h"
#include "RegisterDisplay.h"
#include "StripChart.h"

namespace tessel {

// The coloured line beside a stage box: the legend of the stage's trace, whose colour is
// taken from it at every plotted point.
class LegendLine : public QWidget {
public:
    LegendLine(std::uint32_t bgr, const QString& objectName, QWidget* parent);
    std::uint32_t BorderColor() const { return color_; }
    QSize sizeHint() const override { return {28, 12}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::uint32_t color_;
};

class AdcFrm : public RegisterDialog {
    Q_OBJECT
public:
    explicit AdcFrm(QWidget* parent = nullptr);

    void Form_Load();
    bool FormReady() const { return ready_.FormReady(); }
    bool Reading() const { return reading_; }
    bool ChipPowered() const { return chipPowered_; }
    bool ResultsFileOpen() const { return resultsFile_.IsOpen(); }

    // Event procedures.
    void DecCmb_Click();
    void SeqStgCmb_Click();
    void BiasCtrlCmb_Click();
    void StageChk_Click(int index);
    void ClearBtn_Click();
    void ChkSaveResults_Click();
    void ReadContQM4720Cmd_Click();
    void cmdClose_Click();
    void Form_Unload() override;

    FieldList* DecCmb;
    FieldList* SeqStgCmb;
    FieldList* BiasCtrlCmb;
    std::array<QCheckBox*, chip::STAGE_COUNT> StageChk{};
    std::array<LegendLine*, chip::STAGE_COUNT> StageLine{};
    platform::StripChart* AdcPlot;
    platform::LcButton* ReadContQM4720Cmd;
    platform::LcButton* ClearBtn;
    QCheckBox* ChkSaveResults;
    platform::LcButton* cmdClose;
    platform::CommonDialog* RegisterFileDialog;

private:
    QWidget* BuildRegisterPanel();
    QWidget* BuildStagePanel();
    QWidget* BuildButtonRow();
    void SetDesignSettings();
    void ConnectHandlers();
    void FillLists();
    void SelectFields(std::int32_t pwrControl);

    void ShowPowControlReg() { powControl_->Refresh(); }
    void EditList(FieldList* AdcFrm::* list);

    void StopReading();
    void RunReadingLoop();
    void ReadingPass();
    void ShowRecord(const ConverterRecord& record);
    void PlotRecord(const ConverterRecord& record);
    void OpenResultsFile();
    void ResultsFileFailed();

    RegisterDisplay* powControl_;
    ReadyGuard ready_{400};
    bool reading_ = false;
    bool chipPowered_ = false;
    CdcResultsFile resultsFile_;

    // The reading loop: whether one is on the stack, the ReplyStatus its next pass acts on,
    // and the passes since reading started (counted up to 3; records show from the third).
    bool loopRunning_ = false;
    std::int16_t lastStatus_ = 0;
    int warmUp_ = 0;
    bool unloaded_ = false;
};

}  // namespace tessel
