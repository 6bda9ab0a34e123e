#pragma once
// The settings and run state that every procedure of the downloader shares, and the defaults a
// window load starts from.

#include <array>
#include <cstdint>
#include <string>

namespace torrin {

// Whether the line may still carry replies to earlier frames. The exchanges (Link) keep it, for as
// long as the program runs: a reply can come late after its action closed the port.
struct LineState {
    bool resyncPending = false;  // an exchange failed: the line must fall quiet before a frame
    int unanswered = 0;          // exchanges in a row that got no reply in time
    bool inDoubt = false;        // replies may lag behind their frames until one exchange settles
    bool actionFailed = false;   // an exchange of this download failed (cleared as one begins)
};

// The one record of settings and run state that every procedure of the downloader shares.
// Start values are those of a fresh program; LoadDefaultData writes the window-load defaults.
struct GlobalVariables {
    // Serial link and clock
    std::int16_t ComPort = 0;
    std::int16_t CrystalType = 0;
    std::int32_t CoreFrequency = 0;
    std::int32_t PCBaudrate = 0;
    std::int32_t SavedBaudrate = 0;
    std::uint8_t T3CON = 0;
    std::uint8_t T3FD = 0;
    std::uint8_t T3CON9600 = 0;
    std::uint8_t T3FD9600 = 0;

    // Download choices
    bool EraseCodeAndData = false;
    std::int16_t DownloadMode = 0;
    bool LockMode = false;
    bool SecureMode = false;
    bool SerialSafeMode = false;
    std::int32_t RunAddress = 0;
    bool RunAfterDownload = false;
    bool VerifyAfterDownload = false;
    bool BootloadMode = false;

    // What the identified part supports
    bool SecurityBitsOption = false;
    bool QuickDownloadOption = false;
    bool FastBaudrateOption = false;
    bool BootloadOption = false;
    bool VerifyAfterDownloadOption = false;

    // Run state
    bool PartReset = false;
    bool CommandOK = false;
    std::string PartID;
    std::string PartIDReply;
    std::int32_t CodeSize = 0;
    std::int16_t DataSize = 0;
    std::string HexFileName;
    std::string DataFileName;
    std::int32_t PortHandle = 0;
    std::array<std::uint8_t, 261> RxBuffer{};
    LineState line;
};

// Download modes
inline constexpr std::int16_t kCodeAndData = 0;
inline constexpr std::int16_t kCodeOnly = 1;
inline constexpr std::int16_t kDataOnly = 2;

// The settings a window load starts from; QuickDownloadOption stays as it is.
void LoadDefaultData(GlobalVariables& g);

}  // namespace torrin
