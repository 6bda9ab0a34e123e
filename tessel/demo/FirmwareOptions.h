#pragma once
// The firmware options frame "Controls" of the 58 and 70 firmware: how the firmware turns the
// slider into menu commands (autoscroll time, item resolution, acceleration, autoscroll).
// Boxes write on every change and show what the board read back in their tool tip; the text
// stays as typed. An item resolution beyond the register's 16 bits is refused with a message.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <cstdint>

#include "DemoFlags.h"

namespace tessel {

class FirmwareOptions : public QGroupBox {
public:
    FirmwareOptions(const DemoFlags& flags, QWidget* parent = nullptr);

    // Load step 4: the two check boxes from BOARD_CONTROL as read at load.
    void ShowBoardControl(std::int32_t boardControl);
    // Load step 11: the autoscroll time and the item resolution from the board.
    void ReadSettings();

    void AutoscrollTxt_Change();
    void ItemResolutionTxt_Change();
    void FastScrollChk_Click();
    void AutoscrollEnableChk_Click();

    QGroupBox* ItemResolutionFrm;
    QLineEdit* ItemResolutionTxt;
    QCheckBox* FastScrollChk;
    QGroupBox* AutoscrollFrm;
    QLineEdit* AutoscrollTxt;
    QLabel* AutoscrollUnitLbl;
    QCheckBox* AutoscrollEnableChk;

private:
    void EnableAutoscrollTime(bool enabled);
    void WriteAndShowReadBack(QLineEdit* box, int address, std::int32_t value);

    const DemoFlags& flags_;
};

}  // namespace tessel
