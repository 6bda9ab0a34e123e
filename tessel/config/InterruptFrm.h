#pragma once
// The interrupt configuration dialog: edits the stage interrupt enables (0x005 to 0x007), the
// GPIO set-up fields that share those registers, and INT_POL of PWR_CONTROL. Filling its
// controls while it loads writes nothing: the ready timer lets the handlers act 200 ms later.

#include <QCheckBox>
#include <QLabel>
#include <array>

#include "ChipRegisters.h"
#include "FieldControls.h"
#include "FieldLists.h"
#include "LcButton.h"
#include "ReadyGuard.h"
#include "RegisterDialog.h"
#include "RegisterDisplay.h"

namespace tessel {

class InterruptFrm : public RegisterDialog {
    Q_OBJECT
public:
    explicit InterruptFrm(QWidget* parent = nullptr);

    void Form_Load();
    bool FormReady() const { return ready_.FormReady(); }

    // Event procedures.
    void LowLimIntChk_Click(int index);
    void HighLimIntChk_Click(int index);
    void CompIntChk_Click(int index);
    void GpioSetupCmb_Click();
    void GpiSetupCmb_Click();
    void GpiIntChk_Click();
    void IntPolChk_Click();
    void cmdClose_Click();
    void Form_Unload() override;

    using StageBoxes = std::array<QCheckBox*, chip::STAGE_COUNT>;
    StageBoxes LowLimIntChk{};
    StageBoxes HighLimIntChk{};
    StageBoxes CompIntChk{};
    FieldList* GpioSetupCmb;
    FieldList* GpiSetupCmb;
    QCheckBox* GpiIntChk;
    QCheckBox* IntPolChk;
    platform::LcButton* cmdClose;

private:
    QWidget* BuildLowIntGroup();
    QWidget* BuildHighIntGroup();
    QWidget* BuildCompleteIntGroup();
    QWidget* BuildPowControlGroup();
    void ConnectHandlers();
    void LoadStageLowIntEn();
    void LoadStageHighIntEn();
    void LoadStageCompleteIntEn();
    void LoadPowControl();

    void ShowStageLowIntEnReg() { lowIntEn_->Refresh(); }
    void ShowStageHighIntEnReg() { highIntEn_->Refresh(); }
    void ShowStageCompleteIntEnReg() { completeIntEn_->Refresh(); }
    void ShowPowControlReg() { powControl_->Refresh(); }

    // A stage box's click: bits 11-0 of the register take the states of all twelve boxes.
    void WriteStageBoxes(const StageBoxes& boxes, int address, RegisterDisplay* display);
    void EditField(int address, Field field, std::int32_t value, RegisterDisplay* display);
    void EditList(FieldList* InterruptFrm::* list);

    RegisterDisplay* lowIntEn_;
    RegisterDisplay* highIntEn_;
    RegisterDisplay* completeIntEn_;
    RegisterDisplay* powControl_;
    ReadyGuard ready_{200};
};

}  // namespace tessel
