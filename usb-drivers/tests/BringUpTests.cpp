// The board's USB controller: search, connect, the firmware download and its checks, the ID
// EEPROM, and the identity the firmware reports.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SimBoardFixture.h"

namespace simboard::testing {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh temporary folder for hex images on top of the connected-board fixture;
// the folder and its contents are removed before the base fixture tears down.
class BringUpTest : public SimBoardTest {
protected:
    void SetUp() override {
        SimBoardTest::SetUp();
        // mkdtemp rewrites the six X's in place, so the writable std::string buffer ends up
        // holding the unique directory name.
        std::string pattern = (fs::temp_directory_path() / "simboard-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        fs::remove_all(folder);
        SimBoardTest::TearDown();
    }

    // Writes in binary mode so "\r\n" line endings reach the loader unchanged. Every call
    // overwrites the same image.hex, and the temporary stream closes at the end of its statement,
    // before the path is returned.
    std::string ImageWith(const std::string& text) {
        const fs::path path = folder / "image.hex";
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // Errors longer than 255 characters arrive cut short, since the buffer has 256 bytes including
    // the terminator.
    std::string LastError() {
        char text[256];
        SimBoard_LastDownloadError(text, sizeof text);
        return text;
    }

    fs::path folder;
};

// A search with a wrong vendor or product must return a positive code. The board's own pair
// returns zero or less with one board, whose number in list[0] is what Connect accepts, while
// list[0] + 1 is refused.
TEST_F(BringUpTest, FindsAndConnectsOnlyItsOwnVendorAndProduct) {
    std::int32_t count = -1;
    std::array<std::uint8_t, 128> list{};
    EXPECT_GT(Search_For_Boards(0x1234, SIM_BOARD_PRODUCT_ID, &count, list.data()), 0);
    EXPECT_GT(Search_For_Boards(SIM_BOARD_VENDOR_ID, 0xB031, &count, list.data()), 0);
    ASSERT_LE(Search_For_Boards(SIM_BOARD_VENDOR_ID, SIM_BOARD_PRODUCT_ID, &count, list.data()), 0);
    EXPECT_EQ(count, 1);
    EXPECT_NE(list[0], 0);
    EXPECT_GT(Connect(SIM_BOARD_VENDOR_ID, SIM_BOARD_PRODUCT_ID, list[0] + 1, &handle), 0);
    EXPECT_LE(Connect(SIM_BOARD_VENDOR_ID, SIM_BOARD_PRODUCT_ID, list[0], &handle), 0);
}

// Before a download, chip reads, chip writes and EEPROM reads by request 0xE2 all fail. After it,
// chip register 0x017 reads 0x1472 and the error text is empty.
TEST_F(BringUpTest, RegisterRequestsWaitForASuccessfulDownload) {
    Connected();
    EXPECT_NE(Read(0x017, 1, kChip).result, 0);
    EXPECT_NE(Write(0x000, 0, kChip), 0);
    std::array<std::uint8_t, 64> eeprom{};
    EXPECT_NE(Vendor_Request(handle, 0xE2, 3, 2, 1, 64, eeprom.data()), 0);
    EXPECT_EQ(SimBoard_FirmwareRunning(), 0);
    ASSERT_GE(Download(SIM_TEST_FIRMWARE_IMAGE), 0);
    EXPECT_EQ(SimBoard_FirmwareRunning(), 1);
    EXPECT_EQ(LastError(), "");
    const Reply reply = Read(0x017, 1, kChip);
    EXPECT_EQ(reply.result, 0);
    EXPECT_EQ(reply.word(0), 0x1472);
    EXPECT_EQ(Vendor_Request(handle, 0xE2, 3, 2, 1, 64, eeprom.data()), 0);
}

// Each corrupt image must fail with a message holding its fragment, leave the firmware stopped,
// and keep chip reads refused.
TEST_F(BringUpTest, DownloadRefusesMissingAndCorruptImages) {
    struct Case {
        const char* what;
        std::string text;
        const char* error;
    };
    // Records are Intel HEX: ":0100000041BE" has length 01, address 0000, type 00, data 41, and
    // checksum BE, since 01+00+00+00+41 = 0x42 and 0x100 - 0x42 = 0xBE. The second line's bytes
    // sum to 0x44, so BD is wrong there. A type 04 record sets the upper address bits, which moves
    // the next record's data outside.
    const Case cases[] = {
        {"bad checksum", ":0100000041BE\n:0100010042BD\n:00000001FF\n", "line 2: bad checksum"},
        {"no end record", ":0100000041BE\n", "no end record"},
        {"not hexadecimal", ":01000000G1BE\n:00000001FF\n", "line 1: not a hexadecimal digit"},
        {"length mismatch", ":0200000041BD\n:00000001FF\n", "line 1: record length"},
        {"no start code", "0100000041BE\n:00000001FF\n", "line 1: record does not start"},
        {"outside memory", ":01400000417E\n:00000001FF\n", "line 1: data outside"},
        {"address that wraps", ":02000004FFFFFC\n:01FFFF0041C0\n:00000001FF\n",
         "line 2: data outside"},
        {"empty file", "", "no end record"},
    };
    Connected();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_LT(Download(ImageWith(c.text)), 0);
        EXPECT_NE(LastError().find(c.error), std::string::npos) << LastError();
        EXPECT_EQ(SimBoard_FirmwareRunning(), 0);
        EXPECT_NE(Read(0x017, 1, kChip).result, 0);
    }
    // A path that does not exist fails before any parsing, with "cannot open".
    EXPECT_LT(Download((folder / "missing.hex").string()), 0);
    EXPECT_NE(LastError().find("cannot open"), std::string::npos);
    // After all those failures a valid image still loads, and CR LF line endings are accepted.
    EXPECT_GE(Download(ImageWith(":0100000041BE\r\n:00000001FF\r\n")), 0);
}

TEST_F(BringUpTest, ImageShipsInTheProgramFolder) {
    EXPECT_TRUE(fs::exists(fs::path(SIM_TEST_PROGRAM_DIR) / "QM4730 Protocol FX2 - Version 4.hex"));
    EXPECT_TRUE(fs::exists(fs::path(SIM_TEST_PROGRAM_DIR) / "usb-drivers/libOVR_CYUSB_USB4.so"));
}

// The names a library defines for others, as nm lists them; the path goes to nm as it stands,
// through no shell, whatever letters it holds.
std::vector<std::string> DefinedSymbols(const char* library) {
    // The child's stdout is dup'd onto the pipe's write end, and the read end is closed in the
    // child. The parent closes its write end so read sees end-of-file once nm exits. If the spawn
    // fails, the read ends at once and the list comes back empty; waitpid reaps nm only when it
    // was started.
    int output[2];
    if (::pipe(output) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const char* const argv[] = {"nm", "-D", "--defined-only", library, nullptr};
    pid_t nm = 0;
    const int failure = ::posix_spawn(&nm, "/usr/bin/nm", &actions, nullptr,
                                      const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    std::string listing;
    char buffer[4096];
    // Reads until end-of-file or an error, appending only the bytes actually returned.
    for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;)
        listing.append(buffer, got);
    ::close(output[0]);
    if (failure == 0) ::waitpid(nm, nullptr, 0);
    std::vector<std::string> symbols;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // Trims trailing spaces, then keeps the last space-separated field: "0000000000001234 T
        // Connect" yields "Connect".
        line.erase(line.find_last_not_of(' ') + 1);
        symbols.push_back(line.substr(line.rfind(' ') + 1));
    }
    return symbols;
}

// Apart from the four USB names, every exported symbol must start with SimBoard_; 22 matches the
// extern "C" functions SimBoardControl.cpp defines.
TEST(UsbLibrary, ExportsOnlyTheUsbFunctionsAndTheControlSurface) {
    std::set<std::string> others;
    int controls = 0;
    for (const std::string& symbol : DefinedSymbols(SIM_TEST_LIBRARY)) {
        if (symbol.starts_with("SimBoard_")) {
            ++controls;
        } else {
            others.insert(symbol);
        }
    }
    EXPECT_EQ(others, (std::set<std::string>{"Connect", "Download_Firmware", "Search_For_Boards",
                                             "Vendor_Request"}));
    EXPECT_EQ(controls, 22);
}

// For request 0xE2, value is the start address and index is one less than the byte count, so value
// 3 with index 2 reads addresses 3 to 5. Bytes 1 and 2 hold the vendor ID, low byte first.
TEST_F(BringUpTest, DefaultEepromMatchesTheDefaultChip) {
    BroughtUp();
    std::array<std::uint8_t, 64> data{};
    ASSERT_EQ(Vendor_Request(handle, 0xE2, 3, 2, 1, 64, data.data()), 0);
    EXPECT_EQ(data[0], 0x32);
    EXPECT_EQ(data[1], 0xB0);
    EXPECT_EQ(data[2], 0x00);
    ASSERT_EQ(Vendor_Request(handle, 0xE2, 0, 2, 1, 64, data.data()), 0);
    EXPECT_EQ(data[0], 0xC0);
    EXPECT_EQ(data[1] | data[2] << 8, SIM_BOARD_VENDOR_ID);
}

TEST_F(BringUpTest, EepromWriteStoresTheDataStageFromTheStartAddress) {
    BroughtUp();
    std::array<std::uint8_t, 64> data;
    data.fill(0xEE);
    const std::uint8_t record[9] = {0xC0, 0x56, 0x04, 0x30, 0xB0, 0, 0, 0, 0};
    std::copy(std::begin(record), std::end(record), data.begin());
    // Index 8 stores nine bytes, addresses 0 to 8, from the front of the 64-byte stage; the 0xEE
    // filler after them is never written.
    ASSERT_EQ(Vendor_Request(handle, 0xE5, 0, 8, 0, 64, data.data()), 0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(SimBoard_ReadEeprom(i), record[i]) << i;
    EXPECT_EQ(SimBoard_ReadEeprom(9), 0xFF);  // beyond the last index nothing changes
    std::array<std::uint8_t, 64> back{};
    ASSERT_EQ(Vendor_Request(handle, 0xE2, 3, 1, 1, 64, back.data()), 0);
    EXPECT_EQ(back[0], 0x30);
    EXPECT_EQ(back[1], 0xB0);
    // Ranges past the EEPROM or longer than the 64-byte stage are refused: value 250 with index
    // 10, and index 64, which would be 65 bytes.
    EXPECT_NE(Vendor_Request(handle, 0xE2, 250, 10, 1, 64, back.data()), 0);
    EXPECT_NE(Vendor_Request(handle, 0xE2, 0, 64, 1, 64, back.data()), 0);

    // A data stage shorter than the packet is refused, not read or written past its end.
    std::array<std::uint8_t, 8> shortStage;
    shortStage.fill(0x5A);
    // The 0x5A bytes and EEPROM byte 0, still 0xC0 from the write above, show a refused request
    // touches neither the buffer nor the EEPROM.
    EXPECT_NE(Vendor_Request(handle, 0xE2, 0, 7, 1, 8, shortStage.data()), 0);
    EXPECT_EQ(shortStage[0], 0x5A);
    EXPECT_NE(Vendor_Request(handle, 0xE5, 0, 7, 0, 8, shortStage.data()), 0);
    EXPECT_EQ(SimBoard_ReadEeprom(0), 0xC0);
}

// Scenario fields reappear after Reset and bring-up as chip register 0x017, board registers 6, 1
// and 8, and the EEPROM bytes.
TEST_F(BringUpTest, ScenarioSetsTheIdentityTheBoardReports) {
    SimBoardScenario scenario;
    SimBoard_DefaultScenario(&scenario);
    scenario.partId = 0xE622;
    scenario.boardType = 58;
    scenario.firmwareRevision = 0xAB;
    scenario.serialInterface = 0xFFFF;
    scenario.eeprom[3] = 0x30;
    Reset(scenario);
    BroughtUp();
    EXPECT_EQ(ReadOne(0x017, kChip), 0xE622);
    EXPECT_EQ(ReadOne(6, kBoard), 58);
    EXPECT_EQ(ReadOne(1, kBoard), 0xAB);
    EXPECT_EQ(ReadOne(8, kBoard), 0xFFFF);
    EXPECT_EQ(SimBoard_ReadEeprom(3), 0x30);
}

// Before Connect any handle is refused; once connected, a wrong handle, an unknown request code,
// or a null buffer is each refused as well.
TEST_F(BringUpTest, RequestsFailWithoutAConnection) {
    std::array<std::uint8_t, 64> data{};
    EXPECT_NE(Vendor_Request(0x4730, 0xE2, 0, 0, 1, 64, data.data()), 0);
    Connected();
    EXPECT_NE(Vendor_Request(handle + 1, 0xE2, 0, 0, 1, 64, data.data()), 0);
    EXPECT_NE(Vendor_Request(handle, 0x42, 0, 0, 1, 64, data.data()), 0);
    EXPECT_NE(Vendor_Request(handle, 0xE2, 0, 0, 1, 64, nullptr), 0);
}

}  // namespace
}  // namespace simboard::testing
