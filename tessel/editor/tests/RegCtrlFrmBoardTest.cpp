// The register editor on the simulated board: what it shows is what the chip holds, and a
// register file saved from the board loads back into it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLineEdit>
#include <QRadioButton>
#include <filesystem>

#include "NumberText.h"
#include "RegCtrlFrm.h"
#include "RegisterFile.h"
#include "SimulatedBoard.h"
#include "TestServices.h"
#include "USB_Utils.h"
#include "UsbTransfer.h"
#include "WindowLayout.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

class RegCtrlFrmBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        BoardHandle = board.BringUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::path(::testing::TempDir()) /
                  ("regctrl-board-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::uint16_t Chip(int address) const {
        return board.Control().ReadChipRegister(static_cast<std::uint16_t>(address));
    }

    testing::TestServices seams;
    testing::SimulatedBoard board{seams.clock};
    fs::path folder_;
};

TEST_F(RegCtrlFrmBoardTest, LoadShowsWhatTheChipHoldsWithFortyMillisecondsInEachPass) {
    board.Control().ClearLog();
    RegCtrlFrm form;
    form.Form_Load();

    const SimBoardScenario scenario = testing::SimulatedBoard::DefaultScenario();
    EXPECT_EQ(form.RegValTxt[11]->text().toStdString(), HexForm(scenario.partId));
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(form.RegValTxt[i]->text().toStdString(), HexForm(Chip(i))) << i;
    }
    for (int box = 0; box < 96; ++box) {
        const std::uint16_t value = Chip(0x080 + box);
        const std::string shown = box % 8 >= 4 ? SignedForm(value) : HexForm(value);
        EXPECT_EQ(form.StgTxt[box]->text().toStdString(), shown) << box;
    }

    const std::vector<SimBoardRequest> log = board.Log();
    ASSERT_EQ(log.size(), 10u);
    for (int pass = 0; pass < 4; ++pass) {
        const SimBoardRequest& first = log[2 + 2 * pass];
        const SimBoardRequest& second = log[3 + 2 * pass];
        EXPECT_EQ(first.value & 0x3FF, 0x080 + 25 * pass);
        EXPECT_EQ(second.value & 0x3FF, 0x092 + 25 * pass);
        EXPECT_EQ(second.timeMs - first.timeMs, 40 + 5) << "pass " << pass;
    }
}

TEST_F(RegCtrlFrmBoardTest, WriteAndReadInBothBases) {
    RegCtrlFrm form;
    form.Form_Load();
    form.RegAddressTxt->setText("83");
    form.RegValueTxt->setText("2626");
    form.CmdWriteReg->click();
    EXPECT_EQ(Chip(0x083), 0x2626);
    EXPECT_EQ(form.StgTxt[3]->text(), "2626");

    form.Option2->setChecked(true);
    form.RegValueTxt->clear();
    form.cmdReadReg->click();
    EXPECT_EQ(form.RegValueTxt->text(), " 9766");

    form.RegAddressTxt->setText("a5");
    form.RegValueTxt->setText("-2");
    form.CmdWriteReg->click();
    EXPECT_EQ(Chip(0x0A5), 0xFFFE);
    EXPECT_EQ(form.StgTxt[0x25]->text(), " 65534");
}

TEST_F(RegCtrlFrmBoardTest, RegisterFileSavedFromTheBoardLoadsBackIntoIt) {
    for (int box = 0; box < 96; ++box) {
        board.Control().WriteChipRegister(static_cast<std::uint16_t>(0x080 + box),
                                          static_cast<std::uint16_t>(box * 683 + 1));
    }
    RegCtrlFrm form;
    form.Form_Load();
    std::array<std::uint16_t, kRegisterFileLineCount> saved{};
    for (int line = 0; line < kRegisterFileLineCount; ++line) {
        saved[line] = Chip(RegisterFileAddress(line));
    }
    const std::string path = (folder_ / "board.txt").string();
    seams.files.Answer(path);
    form.cmdSave->click();
    ASSERT_EQ(LoadRegisterFile(path)->size(), kRegisterFileLineCount);

    for (int line = 0; line < kRegisterFileLineCount; ++line) {
        board.Control().WriteChipRegister(static_cast<std::uint16_t>(RegisterFileAddress(line)),
                                          static_cast<std::uint16_t>(~saved[line]));
    }
    seams.files.Answer(path);
    form.cmdLoad->click();

    for (int line = 0; line < kRegisterFileLineCount; ++line) {
        EXPECT_EQ(Chip(RegisterFileAddress(line)), saved[line]) << "line " << line + 1;
    }
    EXPECT_EQ(form.StgTxt[1]->text().toStdString(), HexForm(saved[1]));
    EXPECT_TRUE(seams.boxes.Shown().empty());
}

TEST_F(RegCtrlFrmBoardTest, ShowsEachControlAndCaptionWholeAtItsNaturalSize) {
    RegCtrlFrm form;
    form.Form_Load();
    EXPECT_EQ(testing::LayoutFaults(form, "RegCtrlFrm"), std::vector<std::string>{});
}

}  // namespace
}  // namespace tessel
