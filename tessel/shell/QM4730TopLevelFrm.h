#pragma once
// The program's start-up window. Its load step brings the board up: it finds the firmware
// image, connects the board, downloads the image and checks the board's ID EEPROM. Every
// resize identifies the board again and fills the three identification labels.

#include <QWidget>
#include <array>
#include <cstdint>
#include <span>
#include <string>

class QFrame;
class QLabel;

namespace tessel::platform {
class CommonDialog;
class LcButton;
}  // namespace tessel::platform

namespace tessel {

// The ID EEPROM content from which the board's USB controller takes its identity at power-up.
using IdEepromRecord = std::array<std::int32_t, 8>;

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

    // The chosen image's full path, NUL-terminated, as handed to the USB library.
    std::array<std::uint8_t, 513> FirmwarePathBytes{};
    // The name shown while the progress bar runs.
    std::string FirmwareFileName;
    // BOARD_TYPE as the last resize step read it.
    std::int32_t BoardType = 0;
    std::array<IdEepromRecord, 3> IdEepromRecords{};

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* ManIDLbl;
    QLabel* SilRevLbl;
    QLabel* FwRevLbl;
    QLabel* DwnStatusLbl;
    QFrame* progressRectShp;
    platform::CommonDialog* FirmWareFileDialog1;
    platform::LcButton* CmdBlockDiagram;
    platform::LcButton* CmdDemo;
    platform::LcButton* CmdExit;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void EnableButtons(bool enabled);
    [[noreturn]] void BringUpFailed();
    void ConnectBoard();
    std::string ChooseFirmware(int fileCount, const std::string& firstFile);
    bool StringToBytes(const std::string& path);
    void DownloadFirmware();
    void CheckIdEeprom();
    void ReadIdEeprom(int address, std::uint8_t lastIndex, std::span<std::int32_t> bytes);
    void WriteIdEeprom(int address, std::uint8_t lastIndex, std::span<const std::int32_t> bytes);
    void ShowDownloadProgress(const std::string& name);

    std::string programFolder_;
    bool resizing_ = false;
};

}  // namespace tessel
