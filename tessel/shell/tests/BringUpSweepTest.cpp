// A failed vendor request at every request of the board bring-up, the program run as its
// main() runs it: the main window's load step, then its showing, whose first resize identifies
// the board. Each failure ends the program with the transfer message alone; none hangs.

#include <gtest/gtest.h>

#include <QCoreApplication>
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

class BringUpSweep : public ::testing::TestWithParam<FailedRequest<BringUp>> {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        std::filesystem::copy_file(std::string(kProgramFolder) + "/" + kFirmwareImage,
                                   folder_.filePath(kFirmwareImage).toStdString());
        SimBoardScenario scenario = SimulatedBoard::DefaultScenario();
        scenario.eeprom[3] = GetParam().step.eepromProduct;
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

}  // namespace
}  // namespace tessel
