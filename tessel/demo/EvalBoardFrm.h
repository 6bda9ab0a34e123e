#pragma once
// The demonstration window, one class for the three board firmware variants; each variant
// keeps its own class name (EvalBoard2Frm, EvalBoard3Frm, EvalBoard4Frm), by which the main
// window opens it. Its tabs are the Demo, Control, Slider and JoyPad pages. Nothing is written
// to the board by its change procedures until the ready timer has fired 250 ms after the
// window was shown; that timer then runs the page of the tab shown.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include "ControlTab.h"
#include "DemoFlags.h"
#include "DemoPageView.h"
#include "FirmwareOptions.h"
#include "JoyPadPageView.h"
#include "LcButton.h"
#include "PageEngine.h"
#include "ReadyGuard.h"
#include "SSTab.h"
#include "ShapeLamp.h"
#include "SliderPageView.h"
#include "SliderParameters.h"

namespace tessel {

class EvalBoardFrm : public QDialog {
    Q_OBJECT
public:
    EvalBoardFrm(int boardType, const char* objectName, QWidget* parent);

    // The load step, run by the opener before the window is shown modally.
    void Form_Load();
    void Form_Resize();
    void Timer1_Timer();
    void EvalBoardDemoTab_Click(int previousTab);
    void cmdClose_Click();
    void Form_Unload();
    void PlaySoundEnableChk_Click();
    void BtnIntEnModeChk_Click();
    void RelMovementTxt_Change();

    int BoardType() const { return boardType_; }
    const DemoFlags& Flags() const { return flags_; }
    const OneShotTimer& Timer1() const { return timer1_; }
    bool PageLoopRunning() const { return engine_.Looping(); }

    platform::SSTab* EvalBoardDemoTab;
    platform::LcButton* cmdClose;
    QCheckBox* PlaySoundEnableChk;
    QLabel* PlaySoundEnableLbl;
    QCheckBox* BtnIntEnModeChk;
    QLabel* BtnIntEnModeLbl;
    // The Demo page's "Interface Active" lamp.
    ShapeLamp* InterrruptModeStatusShp;
    // Firmware 1 only.
    QLineEdit* RelMovementTxt = nullptr;
    DemoPageView* DemoView;
    ControlTab* Control;
    SliderPageView* SliderView;
    JoyPadPageView* JoyPadView;
    // Firmware 58 and 70 only.
    FirmwareOptions* Options = nullptr;
    // Firmware 58 only.
    SliderParameters* Parameters = nullptr;

protected:
    void done(int result) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* BuildDemoTab();
    QWidget* BuildSliderTab();
    QWidget* BuildJoyPadTab();
    QWidget* BuildAudibleFeedbackFrame();
    QWidget* BuildInterruptModeFrame();
    QWidget* BuildRelativeMovementFrame();
    void LoadCaptureMode();
    void ShowCaptureMode(bool threshold);
    void LoadRelativeMovement();
    void ResetShapeColors();
    void SetPageLamp(DemoPage page, std::uint32_t bgr);
    PageEngine::Hooks EngineHooks();

    int boardType_;
    DemoFlags flags_;
    OneShotTimer timer1_{250, [this] { Timer1_Timer(); }};
    bool unloaded_ = false;
    PageEngine engine_;
};

}  // namespace tessel
