// The board bring-up with a failing or misleading reply at each of its requests, the program
// run as its main() runs it: the main window's load step, then its showing, whose first resize
// identifies the board. A failure ends the program with the transfer message alone, never a
// hang; a reply that delivers no value is neither shown nor trusted.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "LcButton.h"
#include "QM4730TopLevelFrm.h"
#include "RequestSweep.h"

namespace tessel {
namespace {

using namespace testing;

struct BringUp {
    const char* name;
    std::uint8_t eepromProduct;  // EEPROM address 3: 0x32 suits the simulated chip
    int requests;
    // How the bring-up ends when no request fails: nothing, the program going on.
    std::optional<ShownMessage> endsWith;
};

const ShownMessage kEepromRewritten{
    "Device ID EEPROM has been initialised. Please disconnect and reconnect the board, and "
    "re-launch application.",
    48, "Tessel"};

const std::vector<BringUp> kBringUps{
    // PART_ID and the EEPROM read in the load step; BOARD_TYPE, PART_ID and the firmware
    // revision in the first resize.
    {"EepromSuitsTheChip", 0x32, 5, std::nullopt},
    // PART_ID, the EEPROM read and its rewrite, then the program ends.
    {"EepromRewritten", 0x30, 3, kEepromRewritten},
};

// The program on the simulated board: its folder with the build's image, the board, the window.
class ProgramRun : public ::testing::Test {
protected:
    void Start(const SimBoardScenario& scenario) {
        ASSERT_TRUE(folder_.isValid());
        std::filesystem::copy_file(std::string(kProgramFolder) + "/" + kFirmwareImage,
                                   folder_.filePath(kFirmwareImage).toStdString());
        board_ = std::make_unique<SimulatedBoard>(seams_.clock, scenario);
        window_ = std::make_unique<QM4730TopLevelFrm>(folder_.path().toStdString());
    }

    // As main() does: the load step, then the window shown and its events run until the
    // window system has put it on screen.
    std::optional<int> RunAsTheProgram() {
        return EndStatus([&] {
            window_->Form_Load();
            window_->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
            QCoreApplication::processEvents();
        });
    }

    TestServices seams_;
    QTemporaryDir folder_;
    std::unique_ptr<SimulatedBoard> board_;
    std::unique_ptr<QM4730TopLevelFrm> window_;
};

class BringUpSweep : public ProgramRun,
                     public ::testing::WithParamInterface<FailedRequest<BringUp>> {
protected:
    void SetUp() override {
        SimBoardScenario scenario = SimulatedBoard::DefaultScenario();
        scenario.eeprom[3] = GetParam().step.eepromProduct;
        Start(scenario);
    }
};

TEST_P(BringUpSweep, AFailedRequestEndsTheProgramWithTheTransferMessage) {
    const FailedRequest<BringUp>& c = GetParam();
    if (c.Fails()) board_->Control().InjectFault(SIM_FAULT_FAIL_REQUEST, c.failing);

    const std::optional<int> status = RunAsTheProgram();

    if (c.Fails()) {
        ExpectEndedAtFailedRequest(seams_, board_->Log(), c.failing);
        return;
    }
    EXPECT_EQ(static_cast<int>(board_->Log().size()), c.step.requests);
    if (c.step.endsWith) {
        EXPECT_NE(status.value_or(0), 0);
        EXPECT_EQ(seams_.boxes.Shown(), std::vector<ShownMessage>{*c.step.endsWith});
        return;
    }
    EXPECT_EQ(status, std::nullopt);
    EXPECT_TRUE(seams_.boxes.Shown().empty());
    EXPECT_TRUE(window_->CmdExit->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(EveryRequest, BringUpSweep, ::testing::ValuesIn(EveryRequestOf(kBringUps)),
                         SweepCaseName());

// A register read whose reply echoes another address delivers no value: the bring-up does not
// use a board whose EEPROM or type it could not check, and the window shows nothing it was not
// told.
struct WrongEcho {
    const char* name;
    int request;  // of the bring-up that suits the chip: 1 PART_ID, 3 to 5 the identification
    std::optional<ShownMessage> endsWith;
    const char* demoCaption;
    std::vector<std::string> labels;  // ManIDLbl, SilRevLbl, FwRevLbl
};

void PrintTo(const WrongEcho& c, std::ostream* out) {
    *out << c.name;
}

const ShownMessage kBringUpFailed{"ERROR: Can Not Download the Firmware onto Evaluation Board", 16,
                                  "Tessel"};

class BringUpWrongEcho : public ProgramRun, public ::testing::WithParamInterface<WrongEcho> {};

TEST_P(BringUpWrongEcho, ShowsNothingItWasNotToldAndUsesNoUncheckedBoard) {
    const WrongEcho& c = GetParam();
    Start(SimulatedBoard::DefaultScenario());
    board_->Control().InjectFault(SIM_FAULT_WRONG_ECHO, c.request);

    const std::optional<int> status = RunAsTheProgram();

    if (c.endsWith) {
        EXPECT_NE(status.value_or(0), 0);
        EXPECT_EQ(seams_.boxes.Shown(), std::vector<ShownMessage>{*c.endsWith});
        EXPECT_EQ(board_->Log().size(), static_cast<std::size_t>(c.request))
            << "the bring-up went on after the read that delivered nothing";
        return;
    }
    EXPECT_EQ(status, std::nullopt);
    EXPECT_TRUE(seams_.boxes.Shown().empty());
    EXPECT_TRUE(window_->CmdExit->isEnabled());
    EXPECT_EQ(window_->CmdDemo->Caption().toStdString(), c.demoCaption);
    EXPECT_EQ((std::vector<std::string>{window_->ManIDLbl->text().toStdString(),
                                        window_->SilRevLbl->text().toStdString(),
                                        window_->FwRevLbl->text().toStdString()}),
              c.labels);
}

INSTANTIATE_TEST_SUITE_P(
    EveryRegisterRead, BringUpWrongEcho,
    ::testing::Values(WrongEcho{"PartIdOfTheEepromCheck", 1, kBringUpFailed, "", {}},
                      WrongEcho{"BoardType", 3, kBringUpFailed, "", {}},
                      WrongEcho{"PartIdOfTheLabels",
                                4,
                                std::nullopt,
                                "Evaluation Demo",
                                {"Device ID:", "Silicon Revision:", "Firmware Revision: 4.1"}},
                      WrongEcho{"FirmwareRevision",
                                5,
                                std::nullopt,
                                "Evaluation Demo",
                                {"Device ID: 147", "Silicon Revision: 2", "Firmware Revision:"}}),
    [](const ::testing::TestParamInfo<WrongEcho>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessel
