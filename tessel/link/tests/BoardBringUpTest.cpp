// The bring-up without a window, on the simulated board loaded from a program folder of the
// test's own: what it reports, step by step, and what it leaves on the board.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "BoardBringUp.h"
#include "SimulatedBoard.h"
#include "TestServices.h"
#include "USB_Utils.h"
#include "UsbLibrary.h"
#include "UsbTransfer.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;
using Step = BringUpStep;

// Each test copies this image into its own folder, because the bring-up downloads this fixed name
// from the program folder.
constexpr const char* kImage = "QM4730 Protocol FX2 - Version 4.hex";

class BoardBringUpTest : public ::testing::Test {
protected:
    // mkdtemp replaces the XXXXXX in the writable string, giving each test a fresh folder that
    // holds only the image.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tessel-bring-up-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        fs::copy_file(fs::path(testing::kProgramFolder) / kImage, folder_ / kImage);
    }
    // Also removes the nested directories the long-path case creates.
    void TearDown() override { fs::remove_all(folder_); }

    // Must run before Board() or Requests(); the simulated board shares the test services' clock.
    void StartBoard(const SimBoardScenario& scenario = testing::SimulatedBoard::DefaultScenario()) {
        board_.emplace(seams_.clock, scenario);
    }
    const testing::SimBoardControl& Board() const { return board_->Control(); }
    // Filters the simulated board's request log by vendor request code.
    std::vector<SimBoardRequest> Requests(std::uint8_t code) const {
        std::vector<SimBoardRequest> found;
        for (const auto& request : board_->Log())
            if (request.request == code) found.push_back(request);
        return found;
    }

    // Runs the bring-up; what it reported lands in steps and texts.
    bool Run(int fileCount, const std::string& firstFile) {
        // The first callback answers the firmware choice with choice, which stays empty unless a
        // test sets it; the second records every report in order.
        BoardBringUp bringUp(folder_.string(), {[this] { return choice; },
                                                [this](const BringUpReport& report) {
                                                    steps.push_back(report.step);
                                                    texts.push_back(report.text);
                                                }});
        const bool ready = bringUp.Run(fileCount, firstFile);
        // The path bytes are copied before the bring-up object goes out of scope.
        pathBytes = bringUp.FirmwarePathBytes;
        return ready;
    }

    testing::TestServices seams_;
    std::optional<testing::SimulatedBoard> board_;
    fs::path folder_;
    std::optional<FirmwareChoice> choice;
    std::vector<Step> steps;
    std::vector<std::string> texts;
    // 512 path bytes plus a terminating zero, read back as a C string.
    std::array<std::uint8_t, 513> pathBytes{};
};

TEST_F(BoardBringUpTest, OneImageFoundDownloadsTheFixedNameAndReportsEachStep) {
    StartBoard();
    // BoardHandle is a global that outlives tests; resetting it shows that this run set it.
    BoardHandle = 0;

    // With one image found, the given file name is only reported.
    EXPECT_TRUE(Run(1, "other.hex"));

    EXPECT_EQ(steps, (std::vector<Step>{Step::BoardConnected, Step::FirmwareChosen,
                                        Step::FirmwareRunning, Step::Ready}));
    EXPECT_EQ(texts[1], "other.hex");  // the match's name, though the fixed name is downloaded
    EXPECT_NE(BoardHandle, 0);
    EXPECT_TRUE(Board().FirmwareRunning());
    const std::string path = (folder_ / kImage).string();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pathBytes.data())), path);
    // The default chip wants record 2, which its EEPROM holds: read, not written.
    ASSERT_EQ(Requests(REQUEST_EEPROM_READ).size(), 1u);
    EXPECT_TRUE(Requests(REQUEST_EEPROM_WRITE).empty());
}

// One failing bring-up: the fault to inject (0 for none), the image count, an optional chosen path
// and the reports expected.
struct FailureCase {
    const char* name;
    int fault;
    int fileCount;
    std::optional<std::string> chosen;  // relative to the program folder
    std::vector<Step> steps;
};

// Lets GoogleTest print the row's name instead of its raw bytes.
void PrintTo(const FailureCase& row, std::ostream* os) {
    *os << row.name;
}

class BringUpFailure : public BoardBringUpTest,
                       public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BringUpFailure, EndsWithFailedAndGoesNoFurther) {
    const FailureCase& row = GetParam();
    StartBoard();
    // Only a nonzero fault is injected.
    if (row.fault != 0) Board().InjectFault(row.fault, 1);
    if (row.chosen) {
        // A sound image: only the path's length can fail it.
        fs::create_directories((folder_ / *row.chosen).parent_path());
        // The relative path alone has 611 characters, so with the folder prefix it exceeds 512.
        fs::copy_file(folder_ / kImage, folder_ / *row.chosen);
        choice = FirmwareChoice{(folder_ / *row.chosen).string(), "long.hex"};
    }

    EXPECT_FALSE(Run(row.fileCount, kImage));

    EXPECT_EQ(steps, row.steps);
    // No failure gets as far as running firmware or reading the EEPROM.
    EXPECT_FALSE(Board().FirmwareRunning());
    EXPECT_TRUE(Requests(REQUEST_EEPROM_READ).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, BringUpFailure,
    ::testing::Values(FailureCase{"NoBoardFound", SIM_FAULT_NO_BOARD, 1, {}, {Step::Failed}},
                      FailureCase{"ConnectFails", SIM_FAULT_CONNECT, 1, {}, {Step::Failed}},
                      // The board is searched and connected before the image count is looked at.
                      FailureCase{"NoImage", 0, 0, {}, {Step::BoardConnected, Step::Failed}},
                      FailureCase{
                          "ChoiceCancelled", 0, 2, {}, {Step::BoardConnected, Step::Failed}},
                      FailureCase{"ChosenPathLongerThan512",
                                  0,
                                  2,
                                  std::string(200, 'a') + "/" + std::string(200, 'b') + "/" +
                                      std::string(200, 'c') + "/long.hex",
                                  {Step::BoardConnected, Step::FirmwareChosen, Step::Failed}},
                      FailureCase{"DownloadFails",
                                  SIM_FAULT_DOWNLOAD,
                                  1,
                                  {},
                                  {Step::BoardConnected, Step::FirmwareChosen, Step::Failed}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardBringUpTest, ALibraryThatCannotBeLoadedFailsWithItsLoadError) {
    // No board is started: loading the library fails before any board is searched. The path is
    // restored before the checks so later tests load the default library.
    platform::UsbLibrary::UseLibraryPath((folder_ / "usb-drivers" / "missing.so").string());
    const bool ready = Run(1, kImage);
    platform::UsbLibrary::UseLibraryPath("");

    EXPECT_FALSE(ready);
    EXPECT_EQ(steps, std::vector<Step>{Step::Failed});
    EXPECT_NE(texts[0].find("missing.so"), std::string::npos) << texts[0];
}

// One chip and EEPROM combination and what the bring-up ends with.
struct EepromCase {
    std::uint16_t partId;
    std::uint8_t productLow;  // EEPROM address 3 before the bring-up
    Step last;
    std::size_t reads;
};

// Prints both numbers in hexadecimal.
void PrintTo(const EepromCase& row, std::ostream* os) {
    *os << std::hex << "PART_ID " << row.partId << ", EEPROM " << int(row.productLow);
}

class IdEepromCheck : public BoardBringUpTest, public ::testing::WithParamInterface<EepromCase> {};

TEST_P(IdEepromCheck, ReportsReadyOrTheRewrittenEeprom) {
    const EepromCase& row = GetParam();
    SimBoardScenario scenario = testing::SimulatedBoard::DefaultScenario();
    scenario.partId = row.partId;
    // Byte 3 is the EEPROM byte the bring-up compares and may rewrite.
    scenario.eeprom[3] = row.productLow;
    StartBoard(scenario);

    // Run succeeds only when the last report is Ready.
    EXPECT_EQ(Run(1, kImage), row.last == Step::Ready);

    EXPECT_EQ(steps.back(), row.last);
    EXPECT_EQ(Requests(REQUEST_EEPROM_READ).size(), row.reads);
    // A rewrite is exactly one EEPROM write that leaves 0x31 at address 3.
    const bool rewritten = row.last == Step::IdEepromRewritten;
    EXPECT_EQ(Requests(REQUEST_EEPROM_WRITE).size(), rewritten ? 1u : 0u);
    if (rewritten) {
        EXPECT_EQ(Board().ReadEeprom(3), 0x31);
    }
}

// With PART_ID 0xE630, byte 0x31 needs only a read, while 0x32 is rewritten to 0x31. PART_ID
// 0x1234 leads to no EEPROM read at all.
INSTANTIATE_TEST_SUITE_P(Table, IdEepromCheck,
                         ::testing::Values(EepromCase{0xE630, 0x31, Step::Ready, 1},
                                           EepromCase{0xE630, 0x32, Step::IdEepromRewritten, 1},
                                           EepromCase{0x1234, 0x00, Step::Ready, 0}));

}  // namespace
}  // namespace tessel
