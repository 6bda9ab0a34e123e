#pragma once
// The program's start-up window. Its load step brings the board up: it searches the program
// folder for firmware images and hands the rest to BoardBringUp (connecting the board,
// downloading the image, checking the board's ID EEPROM), showing what that reports. Every
// resize identifies the board again and fills the three identification labels.

#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>

#include "BoardBringUp.h"

class QFrame;
class QLabel;

namespace tessel::platform {
class CommonDialog;
class LcButton;
}  // namespace tessel::platform

namespace tessel {

class QM4730TopLevelFrm : public QWidget {
    Q_OBJECT
public:
    // programFolder: where the firmware search starts and where the image to download lies.
    explicit QM4730TopLevelFrm(std::string programFolder, QWidget* parent = nullptr);

    // The board bring-up, run before the window is first shown. Ends the program on failure.
    void Form_Load();
    // Runs on every resize of the window, its first showing, minimising and restoring
    // included.
    void Form_Resize();
    void Form_Unload();
    void CmdBlockDiagram_Click();
    void CmdDemo_Click();
    void CmdExit_Click();

    // The name shown while the progress bar runs.
    std::string FirmwareFileName;
    // BOARD_TYPE as the last resize step read it; 0 until one has.
    std::int32_t BoardType = 0;

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* ManIDLbl;
    QLabel* SilRevLbl;
    QLabel* FwRevLbl;
    QLabel* DwnStatusLbl;
    QFrame* progressRectShp;
    // Decoration: two pictures of our own and an empty picture box.
    QLabel* Image1;
    QLabel* Image2;
    QFrame* FirmWareFileDialog;
    platform::CommonDialog* FirmWareFileDialog1;
    platform::LcButton* CmdBlockDiagram;
    platform::LcButton* CmdDemo;
    platform::LcButton* CmdExit;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void EnableButtons(bool enabled);
    void ShowBringUp(const BringUpReport& report);
    // The image among several that the user picks in FirmWareFileDialog1.
    std::optional<FirmwareChoice> ChooseFirmware();
    void ShowDownloadProgress(const std::string& name);
    bool IsOnScreen() const;
    // Runs the resize step now when the window is on screen, or after its next expose.
    void IdentifyOnScreen();

    std::string programFolder_;
    bool resizing_ = false;
    // A resize that came before the window was on screen; its step runs once it is.
    bool resizeAwaitsExposure_ = false;
};

}  // namespace tessel
