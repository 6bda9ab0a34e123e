#pragma once
// The ambient compensation dialog: edits STAGE_CAL_EN and AMB_COMP_CTRL0 to AMB_COMP_CTRL2
// field by field, sets the FORCE_CAL and CONV_RESET command bits, and shows the timing figures
// that those registers and PWR_CONTROL give. It keeps no copy of a register: everything it
// shows is read from the chip at load and after every edit.

#include <QCheckBox>
#include <QLineEdit>
#include <array>

#include "AmbCompFields.h"
#include "FieldControls.h"
#include "LcButton.h"
#include "ReadyGuard.h"
#include "RegisterDialog.h"
#include "RegisterDisplay.h"

namespace tessel {

class AmbCompFrm : public RegisterDialog, public AmbCompFields {
    Q_OBJECT
public:
    explicit AmbCompFrm(QWidget* parent = nullptr);

    void Form_Load();
    // Reads registers 0x000-0x004 and fills the nine timing boxes.
    void Update_Values();
    bool FormReady() const { return ready_.FormReady(); }

    // Event procedures; the lists' _Click procedures come with AmbCompFields.
    void RRDataPathChk_Click(int index);
    void FastRateTxt_KeyPress(int& keyAscii);
    void FiltCompTxt_KeyPress(int& keyAscii);
    void FullPowCtrlTxt_KeyPress(int& keyAscii);
    void LowPowCtrlTxt_KeyPress(int& keyAscii);
    void CmdForceCal_Click();
    void CmdResetConv_Click();
    void cmdClose_Click();
    void Timer2_Timer();
    void Form_Unload() override;

    // Controls of this dialog alone; the lists, the command buttons and the timing boxes come
    // with AmbCompFields.
    std::array<QCheckBox*, 12> RRDataPathChk{};
    NumberBox* FastRateTxt;
    NumberBox* FiltCompTxt;
    NumberBox* FullPowCtrlTxt;
    NumberBox* LowPowCtrlTxt;
    platform::LcButton* cmdClose;

protected:
    // A list's choice, once the dialog is ready: the field takes the chosen index, the
    // register's display and the timing figures are shown afresh.
    void ListChosen(const FieldList* list, const ListField& field) override;

private:
    QWidget* BuildStageCalEnGroup();
    QWidget* BuildCtrl0Group();
    QWidget* BuildCtrl1Group();
    QWidget* BuildCtrl2Group();
    QWidget* BuildTimingPanel();
    void ConnectHandlers();
    void ShowLoadedValues(const std::array<std::int32_t, 4>& registers);

    void ShowStageCalEnReg() { stageCalEn_->Refresh(); }
    void ShowAmbCompCtrl0Reg() { ctrl0_->Refresh(); }
    void ShowAmbCompCtrl1Reg() { ctrl1_->Refresh(); }
    void ShowAmbCompCtrl2Reg() { ctrl2_->Refresh(); }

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
