#pragma once
// The power control dialog: edits POWER_MODE and LP_CONV_DELAY of PWR_CONTROL and issues the
// chip's software reset. It has no ready guard: choosing the list entries while it loads runs
// their handlers, which write the fields just read back into the chip.

#include <QLabel>
#include <array>
#include <vector>

#include "FieldControls.h"
#include "FieldLists.h"
#include "LcButton.h"
#include "ReadyGuard.h"
#include "RegisterDialog.h"
#include "RegisterDisplay.h"

namespace tessel {

// The display of PWR_CONTROL (0x000) that the power control, interrupt, converter and
// excitation source dialogs each carry: title "Power Control Register 0x00" (PowControlLbl),
// cells PowContRegLbl_0 .. PowContRegLbl_15, and the window's own value and end labels.
// Its Refresh is the window's ShowPowControlReg.
RegisterDisplay* MakePowControlDisplay(const QString& valueLabel, const QString& highEndLabel,
                                       const QString& lowEndLabel, std::vector<FieldName> fields,
                                       QWidget* parent);

class PowControlFrm : public RegisterDialog {
    Q_OBJECT
public:
    explicit PowControlFrm(QWidget* parent = nullptr);

    void Form_Load();

    // Event procedures.
    void PowModeCmb_Click();
    void ConvStartCmb_Click();
    void CmdSWReset_Click();
    void cmdClose_Click();
    void Timer1_Timer();
    void Form_Unload() override;

    FieldList* PowModeCmb;
    FieldList* ConvStartCmb;
    platform::LcButton* CmdSWReset;
    platform::LcButton* cmdClose;
    std::array<QLabel*, 16> PowContRegLbl{};
    QLabel* Lab1;

private:
    QWidget* BuildRegisterGroup();
    void ConnectHandlers();
    void ShowPowControlReg() { powControl_->Refresh(); }
    // Writes the list's chosen index into its field.
    void EditList(FieldList* PowControlFrm::* list);
    // Chooses the list entries of the two power fields of a PWR_CONTROL value.
    void SelectFieldEntries(std::int32_t pwrControl);

    RegisterDisplay* powControl_;
    OneShotTimer timer1_{250, [this] { Timer1_Timer(); }};
};

}  // namespace tessel
