#pragma once
// The excitation source dialog: edits the excitation source disable and floating mode bits of
// PWR_CONTROL and shows the register. The floating mode bit also names pin 8 of the open block
// diagram ("SRC - 8" or "ACSHIELD - 8"). It has no ready guard: ticking a box while loading
// writes the register back as read.

#include <QCheckBox>
#include <QDialog>

#include "LcButton.h"
#include "RegisterDisplay.h"

namespace tessel {

class ExcitSourceFrm : public QDialog {
    Q_OBJECT
public:
    explicit ExcitSourceFrm(QWidget* parent = nullptr);

    void Form_Load();

    // Event procedures.
    void SrcDisChk_Click();
    void FloatModeChk_Click();
    void cmdClose_Click();

    QCheckBox* SrcDisChk;
    QCheckBox* FloatModeChk;
    platform::LcButton* cmdClose;

protected:
    // Only "Close" and the close box end the dialog; Escape does not.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowPowControlReg() { powControl_->Refresh(); }
    // Pin 8 of the block diagram beneath, when one is open.
    static void ShowPin8(bool floating);

    RegisterDisplay* powControl_;
};

}  // namespace tessel
