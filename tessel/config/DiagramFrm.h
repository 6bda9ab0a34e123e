#pragma once
// The chip's configuration window: the QM4730 drawn as a block diagram with its pins, the
// 24 stage buttons, the converter, the serial interface the board uses, and the buttons that
// open the chip dialogs and run the whole-chip actions. It reads what it shows from the board
// when it loads and keeps no copy of the chip's registers.

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <array>
#include <cstdint>

#include "CommonDialog.h"
#include "LcButton.h"
#include "Led.h"
#include "ReadyGuard.h"
#include "RegisterDialog.h"

namespace tessel {

class DiagramFrm : public RegisterDialog {
    Q_OBJECT
public:
    explicit DiagramFrm(QWidget* parent = nullptr);

    void Form_Load();

    // Event procedures.
    void AddressCmb_Click();
    void CmdInitReg_Click();
    void CmdEasySetup_Click();
    void AdcCmd_Click();
    void CmdAmbComp_Click();
    void CmdInt_Click();
    void CmdPowerControl_Click();
    void ExciteSourceCmd_Click();
    void CmdIntStat_Click();
    void RegValCmd_Click();
    void CmdCreateConfig_Click();
    void GetAllOffsetsCmd_Click();
    // The input and sequencer buttons of stage N.
    void MuxStage_Click(int stage);
    void RRStage_Click(int stage);
    void CmdExit_Click();
    // Puts GetOffsetsLed out a second after "Get all offsets" has forced the recalibration.
    void Timer1_Timer();
    // Closing ends a calibration run at its next yield and puts the lamp out.
    void Form_Unload() override;

    // Board register SERIAL_INTERFACE as last read (or, failing a read-back, as last written).
    std::int32_t SerialInterfaceCopy = 0;

    // One label per chip pin; elements 15 and 16 do not exist.
    std::array<QLabel*, 23> CinLbl{};
    QGroupBox* SpiFrm;
    QGroupBox* I2cFrm;
    QComboBox* AddressCmb;
    QLineEdit* Add1Txt;
    QLineEdit* Add0Txt;
    std::array<platform::LcButton*, 12> MuxStage{};
    std::array<platform::LcButton*, 12> RRStage{};
    platform::LcButton* AdcCmd;
    platform::LcButton* CmdAmbComp;
    platform::LcButton* CmdInt;
    platform::LcButton* CmdPowerControl;
    platform::LcButton* ExciteSourceCmd;
    platform::LcButton* CmdIntStat;
    platform::LcButton* RegValCmd;
    platform::LcButton* CmdEasySetup;
    platform::LcButton* CmdInitReg;
    platform::LcButton* CmdCreateConfig;
    platform::LcButton* GetAllOffsetsCmd;
    platform::Led* GetOffsetsLed;
    platform::LcButton* CmdExit;
    platform::CommonDialog* RegisterFileDialog;

private:
    QWidget* BuildDiagram();
    QWidget* BuildInterfaceFrames();
    QWidget* BuildButtonRow();
    void ConnectHandlers();
    void ShowInterface();
    void ShowAddressPins();
    void ShowPin8();
    // The offset calibration of CurrentStage with the block diagram's acceptance windows.
    void GetStageOffset();
    // Calibrates stages 0 to 11, answering the window between stages; false when the window
    // was closed meanwhile.
    bool CalibrateAllStages();

    template <typename Window, typename... Args>
    void OpenDialog(Args... args);

    OneShotTimer timer1_{1000, [this] { Timer1_Timer(); }};
    // "Get all offsets" runs under way: a second click between stages starts one inside the first.
    int offsetRuns_ = 0;
    // Set once "Close" or the close box ended the window; handlers still on the stack stop.
    bool closed_ = false;
    bool converterHandshake_ = false;
};

}  // namespace tessel
