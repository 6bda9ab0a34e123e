#pragma once
// The demonstration window's "Control" page: the power, averaging and ambient-compensation
// fields of chip registers 0x000 to 0x004 and the timing figures they give. It keeps no copy of
// a register: every display reads the chip, every edit is one read-modify-write followed by a
// fresh display. Showing a value raises the control's change, which commits once the window is
// ready, so a display can correct a field the lists cannot show (FF_SKIP_CNT above 11).

#include <QGroupBox>
#include <QLineEdit>
#include <QWidget>
#include <array>
#include <cstdint>

#include "AmbCompFields.h"
#include "DemoFlags.h"
#include "FieldControls.h"
#include "LcButton.h"
#include "ReadyGuard.h"

namespace tessel {

class ControlTab : public QWidget, public AmbCompFields {
public:
    ControlTab(DemoFlags& flags, QWidget* parent = nullptr);

    // Load steps: fills the lists, reads registers 0x000 to 0x007 and shows them; sets
    // ChipPowered from POWER_MODE.
    void Load();
    // Entry to the page: stops a running page loop, then reads and shows the registers.
    void Enter();
    // Clears the text selection of each list's edit field.
    void ClearEditSelections();
    // Reads registers 0x000 to 0x004 and shows them.
    void RefreshControlTab();
    // Fills the nine timing boxes from registers 0x000 to 0x004 (r3 plays no part).
    void Update_Values(std::int32_t r0, std::int32_t r1, std::int32_t r2, std::int32_t r3,
                       std::int32_t r4);

    // Event procedures; the other lists' _Click procedures come with AmbCompFields.
    void PowModeCmb_Click();
    void ConvStartCmb_Click();
    void FastRateTxt_Change();
    void FiltCompTxt_Change();
    void FullPowCtrlTxt_Change();
    void LowPowCtrlTxt_Change();
    void CmdForceCal_Click();
    void CmdResetConv_Click();
    void Timer2_Timer();
    void StopTimer() { timer2_.SetEnabled(false); }
    const OneShotTimer& Timer2() const { return timer2_; }

    QGroupBox* ControlRegFrm;
    QGroupBox* ConversionCtrl0Frm;
    QGroupBox* ConversionCtrl1Frm;
    QGroupBox* ConversionCtrl2Frm;
    QGroupBox* ConversionCtrl3Frm;
    // Controls of this page alone; the other lists, the command buttons and the timing boxes
    // come with AmbCompFields.
    FieldList* PowModeCmb;
    FieldList* ConvStartCmb;
    QLineEdit* FastRateTxt;
    QLineEdit* FiltCompTxt;
    QLineEdit* FullPowCtrlTxt;
    QLineEdit* LowPowCtrlTxt;

    // The nine lists in the order the window clears their edit selections.
    std::array<FieldList*, 9> Lists() const;

protected:
    // A list's choice: CommitList.
    void ListChosen(const FieldList* list, const ListField& field) override;

private:
    void BuildRegisterFrames();
    QWidget* BuildTimingFrames();
    void ConnectHandlers();
    void FillLists();
    // Display steps; the load sets ChipPowered right after the power mode is shown.
    void ShowRegisters(const std::array<std::int32_t, 8>& r, bool setChipPowered);
    void CommitList(const FieldList* list, int address, Field field);
    void CommitBox(const QLineEdit* box, const NumberBoxRule& rule);
    void SetCommandBit(std::int32_t bit);

    DemoFlags& flags_;
    OneShotTimer timer2_{500, [this] { Timer2_Timer(); }};
};

}  // namespace tessel
