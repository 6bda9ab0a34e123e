#pragma once
// The input connection window of one stage: how the stage uses the thirteen sensor inputs (two
// connection registers edited as thirty-two boxes), its two AFE offsets with their swap bits,
// and its conversion result. "Get Offset" calibrates the offsets. The stage is CurrentStage and
// its registers are those in StageMuxInfo, both set by the opener before the load step.

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <array>
#include <cstdint>

#include "ChipRegisters.h"
#include "FieldControls.h"
#include "LcButton.h"
#include "Led.h"
#include "ReadyGuard.h"
#include "RegisterDialog.h"
#include "RegisterDisplay.h"
#include "UpDown.h"

namespace tessel {

class InputMuxFrm : public RegisterDialog {
    Q_OBJECT
public:
    explicit InputMuxFrm(QWidget* parent = nullptr);

    void Form_Load();
    bool FormReady() const { return ready_.FormReady(); }

    // Event procedures.
    void IpPathChk_Click(int index);
    void NegOffTxt_KeyPress(int& keyAscii);
    void PosOffTxt_KeyPress(int& keyAscii);
    void NegOffUpDown_Change();
    void PosOffUpDown_Change();
    void NegDacInChk_Click();
    void PosDacInChk_Click();
    void CmdCalcOffset_Click();
    void cmdClose_Click();
    void Timer2_Timer();
    void Timer3_Timer();
    void Form_Unload() override;

    std::array<QCheckBox*, 32> IpPathChk{};
    std::array<QLabel*, 13> XPinLbl{};
    std::array<QLabel*, 15> ValLbl{};
    QLabel* Label1;
    QLabel* Label2;
    NumberBox* NegOffTxt;
    NumberBox* PosOffTxt;
    platform::UpDown* NegOffUpDown;
    platform::UpDown* PosOffUpDown;
    QLabel* NegAfeLbl;
    QLabel* PosAfeLbl;
    QCheckBox* NegDacInChk;
    QCheckBox* PosDacInChk;
    QFrame* NegDacLine1;
    QFrame* NegDacLine2;
    QFrame* PosDacLine1;
    QFrame* PosDacLine2;
    QLineEdit* Text1;
    platform::LcButton* CmdCalcOffset;
    platform::LcButton* cmdClose;
    platform::Led* LoadLed;

private:
    QWidget* BuildConnectionGroup(int first, QLabel*& title, const QString& titleName);
    QWidget* BuildRegisterPanel();
    QWidget* BuildOffsetPanel();
    void ConnectHandlers();

    void ShowConnMem0();
    void ShowConnMem1();
    void ShowInputStates();
    void ShowOffsetReg();
    // The sixteen boxes of one connection register from its value.
    void SetConnectionBoxes(int first, std::int32_t value);
    std::int32_t ConnectionValue(int first) const;
    void ShowOffsetFields(std::int32_t value);
    void ShowDacLines();
    void CommitOffset(int& keyAscii, NumberBox* box, Field field, QLabel* capacitance);
    void WriteSwapBit(Field bit, bool ticked);

    RegisterDisplay* connMem0_;
    RegisterDisplay* connMem1_;
    RegisterDisplay* offSetMem_;
    ReadyGuard ready_{100};
    OneShotTimer timer2_{1000, [this] { Timer2_Timer(); }};
    OneShotTimer timer3_{1000, [this] { Timer3_Timer(); }};
};

}  // namespace tessel
