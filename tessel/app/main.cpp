// Tessel's first form: it brings the board up (finds and connects it, downloads the board
// firmware) and prints the chip's identity and the firmware revision.

#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "BoardRegisters.h"
#include "ChipRegisters.h"
#include "ConsoleMessageBoxes.h"
#include "Platform.h"
#include "ProductionServices.h"
#include "USB_Utils.h"
#include "UsbLibrary.h"

namespace {

using namespace tessel;

// The board's USB identity; the product ID is the one every board is searched and connected
// with.
constexpr std::int32_t kVendorId = 0x0456;
constexpr std::int32_t kProductId = 0xB032;
constexpr const char* kFirmwareFile = "QM4730 Protocol FX2 - Version 4.hex";

[[noreturn]] void bringUpFailed(const std::string& reason) {
    if (!reason.empty()) std::fprintf(stderr, "%s\n", reason.c_str());
    platform::MsgBox("ERROR: Can Not Download the Firmware onto Evaluation Board",
                     platform::kCritical);
    platform::EndProgram(1);
}

void bringUp() {
    const platform::UsbFunctions* usb = platform::UsbLibrary::Functions();
    if (usb == nullptr) bringUpFailed(platform::UsbLibrary::LoadError());
    std::int32_t boardCount = 0;
    std::uint8_t boardList[128] = {};
    if (usb->Search_For_Boards(kVendorId, kProductId, &boardCount, boardList) > 0)
        bringUpFailed("No board found.");
    if (usb->Connect(kVendorId, kProductId, boardList[0], &BoardHandle) > 0)
        bringUpFailed("The board did not connect.");
    const std::string image = platform::ProgramFolder() + "/" + kFirmwareFile;
    if (usb->Download_Firmware(BoardHandle, reinterpret_cast<const std::uint8_t*>(image.c_str())) <
        0)
        bringUpFailed("The board refused the firmware image " + image + ".");
}

std::int32_t readRegister(int address, RegisterSpace space) {
    std::array<std::int32_t, 1> value{0};
    std::int16_t replyStatus = 0;
    ReadRegisters(address, 1, space, 0, replyStatus, value);
    return value[0];
}

void printIdentity() {
    const std::int32_t partId = readRegister(chip::PART_ID, ChipSpace);
    const std::int32_t revision = readRegister(board::FIRMWARE_REVISION, BoardSpace);
    std::printf("PART_ID: 0x%04X (Device ID: %X, Silicon Revision: %X)\n", partId,
                GetField(partId, chip::DEVICE_ID), GetField(partId, chip::SILICON_REVISION));
    std::printf("Firmware Revision: %d.%d\n", GetField(revision, board::FIRMWARE_MAJOR),
                GetField(revision, board::FIRMWARE_MINOR));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    static platform::QtClock clock;
    static platform::QtEventPump pump;
    static ConsoleMessageBoxes boxes;
    static platform::ExitProgramEnd end;
    platform::Install({&clock, &pump, &boxes, nullptr, &end});
    bringUp();
    printIdentity();
    return 0;
}
