#pragma once
// The ambient compensation dialog: edits STAGE_CAL_EN and AMB_COMP_CTRL0 to AMB_COMP_CTRL2
// field by field, sets the FORCE_CAL and CONV_RESET command bits, and shows the timing figures
// that those registers and PWR_CONTROL give. It keeps no copy of a register: everything it
// shows is read from the chip at load and after every edit.

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <array>

#include "FieldControls.h"
#include "LcButton.h"
#include "ReadyGuard.h"
#include "RegisterDisplay.h"

namespace tessel {

class AmbCompFrm : public QDialog {
    Q_OBJECT
public:
    explicit AmbCompFrm(QWidget* parent = nullptr);

    void Form_Load();
    // Reads registers 0x000-0x004 and fills the nine timing boxes.
    void Update_Values();
    bool FormReady() const { return ready_.FormReady(); }

    // Event procedures.
    void RRDataPathChk_Click(int index);
    void FullPowSkipCmb_Click();
    void LowPowSkipCmb_Click();
    void SkipCtrlCmb_Click();
    void FullProxTimeCmb_Click();
    void LowProxTimeCmb_Click();
    void PowDownCmb_Click();
    void SlowFifoCmb_Click();
    void FastRateTxt_KeyPress(int& keyAscii);
    void FiltCompTxt_KeyPress(int& keyAscii);
    void FullPowCtrlTxt_KeyPress(int& keyAscii);
    void LowPowCtrlTxt_KeyPress(int& keyAscii);
    void CmdForceCal_Click();
    void CmdResetConv_Click();
    void cmdClose_Click();
    void Timer2_Timer();

    std::array<QCheckBox*, 12> RRDataPathChk{};
    FieldList* FullPowSkipCmb;
    FieldList* LowPowSkipCmb;
    FieldList* SkipCtrlCmb;
    FieldList* FullProxTimeCmb;
    FieldList* LowProxTimeCmb;
    FieldList* PowDownCmb;
    FieldList* SlowFifoCmb;
    NumberBox* FastRateTxt;
    NumberBox* FiltCompTxt;
    NumberBox* FullPowCtrlTxt;
    NumberBox* LowPowCtrlTxt;
    platform::LcButton* CmdForceCal;
    platform::LcButton* CmdResetConv;
    platform::LcButton* cmdClose;
    QLineEdit* NMFastUpTxt;
    QLineEdit* NMSlowUpTxt;
    QLineEdit* NMProxTimTxt;
    QLineEdit* NMRecalTimTxt;
    QLineEdit* NMPowDownTxt;
    QLineEdit* LPFastUpTxt;
    QLineEdit* LPSlowUpTxt;
    QLineEdit* LPProxTimTxt;
    QLineEdit* LPRecalTimTxt;

protected:
    void done(int result) override;
    // Only "Close" and the close box end the dialog; Escape does not.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* BuildStageCalEnGroup();
    QWidget* BuildCtrl0Group();
    QWidget* BuildCtrl1Group();
    QWidget* BuildCtrl2Group();
    QWidget* BuildTimingPanel();
    void ConnectHandlers();
    void FillLists();
    void ShowLoadedValues(const std::array<std::int32_t, 4>& registers);

    void ShowStageCalEnReg() { stageCalEn_->Refresh(); }
    void ShowAmbCompCtrl0Reg() { ctrl0_->Refresh(); }
    void ShowAmbCompCtrl1Reg() { ctrl1_->Refresh(); }
    void ShowAmbCompCtrl2Reg() { ctrl2_->Refresh(); }

    // A list's click: the field takes the chosen index.
    void EditListField(const FieldList* list, int address, Field field, RegisterDisplay* display);
    void CommitBox(int& keyAscii, NumberBox* box, const NumberBoxRule& rule,
                   RegisterDisplay* display);
    void SetCommandBit(Field bit);

    RegisterDisplay* stageCalEn_;
    RegisterDisplay* ctrl0_;
    RegisterDisplay* ctrl1_;
    RegisterDisplay* ctrl2_;
    ReadyGuard ready_{250};
    OneShotTimer timer2_{500, [this] { Timer2_Timer(); }};
};

}  // namespace tessel
