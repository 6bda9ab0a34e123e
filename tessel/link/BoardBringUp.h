#pragma once
// The board bring-up, below the windows: finds and connects the evaluation board through the
// USB library (setting BoardHandle), chooses the firmware image, downloads it into the board's
// USB controller and checks the board's ID EEPROM against the chip's PART_ID, rewriting it when
// the product ID stored there does not suit the chip. Every step is reported through a hook;
// the caller shows what it reports and ends the program after a failure or a rewritten EEPROM.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace tessel {

enum class BringUpStep {
    BoardConnected,     // BoardHandle is set
    FirmwareChosen,     // text: the image's name, as the download progress shows it
    FirmwareRunning,    // the image is downloaded and serves the register interface
    Ready,              // the ID EEPROM suits the chip
    Failed,             // the board cannot be used; text: the USB library's load error, if any
    IdEepromRewritten,  // the board must be reconnected before it can be used
};

struct BringUpReport {
    BringUpStep step;
    std::string text;
};

// An image picked among several that the firmware search found.
struct FirmwareChoice {
    std::string path;   // full path
    std::string title;  // file name alone
};

// The ID EEPROM content from which the board's USB controller takes its identity at power-up.
using IdEepromRecord = std::array<std::int32_t, 8>;

class BoardBringUp {
public:
    struct Hooks {
        // Several images were found: the user's choice, nothing when it was cancelled.
        std::function<std::optional<FirmwareChoice>()> chooseFirmware;
        std::function<void(const BringUpReport&)> report;
    };

    // programFolder: where the image with the fixed name lies.
    BoardBringUp(std::string programFolder, Hooks hooks);

    // Brings the board up, given how many "*.hex" files the firmware search found and the first
    // one in the program folder itself. False once Failed or IdEepromRewritten was reported.
    bool Run(int fileCount, const std::string& firstFile);

    // The chosen image's full path, NUL-terminated, as handed to the USB library.
    std::array<std::uint8_t, 513> FirmwarePathBytes{};
    // The three ID EEPROM contents a board may carry, one for each kind of chip.
    std::array<IdEepromRecord, 3> IdEepromRecords{};

private:
    bool ConnectBoard();
    std::optional<FirmwareChoice> ChooseFirmware(int fileCount, const std::string& firstFile);
    bool StringToBytes(const std::string& path);
    bool DownloadFirmware();
    BringUpStep CheckIdEeprom();
    void ReadIdEeprom(int address, std::uint8_t lastIndex, std::span<std::int32_t> bytes);
    void WriteIdEeprom(int address, std::uint8_t lastIndex, std::span<const std::int32_t> bytes);
    void Report(BringUpStep step, const std::string& text = {});
    bool Fail(const std::string& text = {});

    std::string programFolder_;
    Hooks hooks_;
};

}  // namespace tessel
