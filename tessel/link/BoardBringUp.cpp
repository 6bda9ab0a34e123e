#include "BoardBringUp.h"

#include <algorithm>
#include <utility>

#include "ChipRegisters.h"
#include "USB_Utils.h"
#include "UsbLibrary.h"
#include "UsbTransfer.h"

namespace tessel {

namespace {

// The board's USB identity: the vendor ID is the program's one setting, and every board is
// searched and connected as product 0xB032 whatever chip it carries.
constexpr std::int32_t kVendorId = 0x0456;
constexpr std::int32_t kProductId = 0xB032;

// The image downloaded when the search finds exactly one, whatever that one is called.
constexpr const char* kFirmwareName = "QM4730 Protocol FX2 - Version 4.hex";
constexpr std::size_t kMaxPathLength = 512;

// The record the board must carry for this chip; none for chips below 0x1470, whose boards
// keep their EEPROM untouched.
std::optional<int> RecordForPartId(std::int32_t partId) {
    if (partId == 0xE622) return 0;
    if (partId == 0xE630) return 1;
    if (partId >= 0x1470) return 2;
    return std::nullopt;
}

}  // namespace

BoardBringUp::BoardBringUp(std::string programFolder, Hooks hooks)
    : programFolder_(std::move(programFolder)), hooks_(std::move(hooks)) {}

// The board is searched and connected before the image is chosen.
bool BoardBringUp::Run(int fileCount, const std::string& firstFile) {
    if (!ConnectBoard()) return false;
    const std::optional<FirmwareChoice> image = ChooseFirmware(fileCount, firstFile);
    if (!image) return Fail();
    Report(BringUpStep::FirmwareChosen, image->title);
    if (!StringToBytes(image->path) || !DownloadFirmware()) return Fail();
    Report(BringUpStep::FirmwareRunning);
    const BringUpStep checked = CheckIdEeprom();
    // A board whose EEPROM could not be checked against its chip is not used.
    if (checked == BringUpStep::Failed) {
        return Fail("the chip's PART_ID read delivered no value; the ID EEPROM was not checked");
    }
    Report(checked);
    return checked == BringUpStep::Ready;
}

void BoardBringUp::Report(BringUpStep step, const std::string& text) {
    hooks_.report({step, text});
}

bool BoardBringUp::Fail(const std::string& text) {
    Report(BringUpStep::Failed, text);
    return false;
}

bool BoardBringUp::ConnectBoard() {
    const platform::UsbFunctions* usb = platform::UsbLibrary::Functions();
    if (usb == nullptr) return Fail(platform::UsbLibrary::LoadError());
    std::int32_t boardCount = 0;
    std::array<std::uint8_t, 128> boardList{};
    if (usb->Search_For_Boards(kVendorId, kProductId, &boardCount, boardList.data()) > 0) {
        return Fail();
    }
    if (usb->Connect(kVendorId, kProductId, boardList[0], &BoardHandle) > 0) return Fail();
    Report(BringUpStep::BoardConnected);
    return true;
}

// One image: the fixed name in the program folder, wherever the match lay and whatever it is
// called. Several: the user's choice.
std::optional<FirmwareChoice> BoardBringUp::ChooseFirmware(int fileCount,
                                                           const std::string& firstFile) {
    if (fileCount == 0) return std::nullopt;
    if (fileCount == 1) {
        const bool separated = !programFolder_.empty() && programFolder_.back() == '/';
        return FirmwareChoice{programFolder_ + (separated ? "" : "/") + kFirmwareName, firstFile};
    }
    if (!hooks_.chooseFirmware) return std::nullopt;
    return hooks_.chooseFirmware();
}

// The path goes to the library as the file system's own bytes, NUL-terminated.
bool BoardBringUp::StringToBytes(const std::string& path) {
    if (path.size() > kMaxPathLength) return false;
    std::copy(path.begin(), path.end(), FirmwarePathBytes.begin());
    FirmwarePathBytes[path.size()] = 0;
    return true;
}

bool BoardBringUp::DownloadFirmware() {
    const platform::UsbFunctions* usb = platform::UsbLibrary::Functions();
    return usb->Download_Firmware(BoardHandle, FirmwarePathBytes.data()) >= 0;
}

BringUpStep BoardBringUp::CheckIdEeprom() {
    for (int r = 0; r < 3; ++r) {
        IdEepromRecords[r] = {0xC0, kVendorId & 0xFF, (kVendorId >> 8) & 0xFF, 0x30 + r, 0xB0, 0, 0,
                              0};
    }
    const std::optional<std::int32_t> partId = ReadRegister(chip::PART_ID, ChipSpace);
    if (!partId) return BringUpStep::Failed;
    const std::optional<int> record = RecordForPartId(*partId);
    if (!record) return BringUpStep::Ready;
    const IdEepromRecord& expected = IdEepromRecords[*record];
    std::array<std::int32_t, 9> rewrite{};
    std::copy(expected.begin(), expected.end(), rewrite.begin());

    std::array<std::int32_t, 3> stored{};
    ReadIdEeprom(3, 2, stored);
    if (stored[0] == expected[3] && stored[1] == expected[4]) return BringUpStep::Ready;

    WriteIdEeprom(0, 8, rewrite);
    return BringUpStep::IdEepromRewritten;
}

void BoardBringUp::ReadIdEeprom(int address, std::uint8_t lastIndex,
                                std::span<std::int32_t> bytes) {
    VendorRequest(REQUEST_EEPROM_READ, address, lastIndex, kDeviceToHost);
    for (int i = 0; i <= lastIndex; ++i) bytes[i] = UsbBuffer[i];
}

void BoardBringUp::WriteIdEeprom(int address, std::uint8_t lastIndex,
                                 std::span<const std::int32_t> bytes) {
    for (int i = 0; i <= lastIndex; ++i) UsbBuffer[i] = static_cast<std::uint8_t>(bytes[i]);
    VendorRequest(REQUEST_EEPROM_WRITE, address, lastIndex, kHostToDevice);
}

}  // namespace tessel
