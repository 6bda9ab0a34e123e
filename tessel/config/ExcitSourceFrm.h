#pragma once
// The excitation source dialog: edits the excitation source disable and floating mode bits of
// PWR_CONTROL and shows the register. The floating mode bit also names pin 8 of the block
// diagram that opened it ("SRC - 8" or "ACSHIELD - 8"). It has no ready guard: ticking a box while
// loading writes the register back as read.

#include <QCheckBox>
#include <QLabel>

#include "LcButton.h"
#include "RegisterDialog.h"
#include "RegisterDisplay.h"

namespace tessel {

class ExcitSourceFrm : public RegisterDialog {
    Q_OBJECT
public:
    // pin8 is the caption of pin 8 on the block diagram beneath, if there is one.
    explicit ExcitSourceFrm(QLabel* pin8 = nullptr, QWidget* parent = nullptr);

    void Form_Load();

    // Event procedures.
    void SrcDisChk_Click();
    void FloatModeChk_Click();
    void cmdClose_Click();

    QCheckBox* SrcDisChk;
    QCheckBox* FloatModeChk;
    platform::LcButton* cmdClose;

private:
    void ShowPowControlReg() { powControl_->Refresh(); }
    void ShowPin8(bool floating);

    RegisterDisplay* powControl_;
    QLabel* pin8_;
};

}  // namespace tessel
