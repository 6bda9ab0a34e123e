// The register editor on the simulated board: what it shows is what the chip holds, and a
// register file saved from the board loads back into it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>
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

// A box of the editor: the register it shows, in which form, and which read of a refresh
// (0 to 9) fills it.
struct RegisterBox {
    QLineEdit* box;
    int address;
    bool decimal;
    int read;
};

std::vector<RegisterBox> RegisterBoxes(const RegCtrlFrm& form) {
    std::vector<RegisterBox> boxes;
    for (int i = 0; i < 11; ++i) boxes.push_back({form.RegValTxt[i], i, false, 0});
    boxes.push_back({form.RegValTxt[11], 0x017, false, 1});
    for (int box = 0; box < 96; ++box) {
        const int read = 2 + 2 * (box / 25) + (box % 25 >= 18 ? 1 : 0);
        boxes.push_back({form.StgTxt[box], 0x080 + box, box % 8 >= 4, read});
    }
    return boxes;
}

// A read that delivers nothing (a reply for another address, data past the packet's end) or a
// request that fails leaves the boxes of that read as they were, never a 0 the chip did not
// give; the other reads of the refresh show what the chip holds.
TEST_F(RegCtrlFrmBoardTest, BoxesOfAReadThatDeliversNothingKeepWhatTheyShowed) {
    // Every register shown but the status registers 0x008-0x00A, which the chip sets itself.
    const auto fill = [this](int pattern) {
        for (int a = 0x000; a <= 0x0DF; ++a) {
            if (a > 0x007 && a < 0x080 && a != 0x017) continue;
            board.Control().WriteChipRegister(static_cast<std::uint16_t>(a),
                                              static_cast<std::uint16_t>(a * 0x0101 ^ pattern));
        }
    };
    for (const SimBoardFault fault :
         {SIM_FAULT_WRONG_ECHO, SIM_FAULT_BAD_OFFSET, SIM_FAULT_FAIL_REQUEST}) {
        for (int read = 0; read < 10; ++read) {
            SCOPED_TRACE("fault " + std::to_string(fault) + ", read " + std::to_string(read));
            fill(0x1111);
            RegCtrlFrm form;
            form.Form_Load();
            const std::vector<RegisterBox> boxes = RegisterBoxes(form);
            std::vector<std::string> before;
            for (const RegisterBox& b : boxes) before.push_back(b.box->text().toStdString());
            fill(0x2222);

            // The write of 0x083 is request 1; the refresh's reads follow it.
            board.Control().InjectFault(fault, 2 + read);
            form.RegAddressTxt->setText("83");
            form.RegValueTxt->setText(QString::fromStdString(HexForm(Chip(0x083))));
            const std::size_t messages = seams.boxes.Shown().size();
            if (fault == SIM_FAULT_FAIL_REQUEST) {
                EXPECT_THROW(form.CmdWriteReg_Click(), testing::ProgramEnded);
                ASSERT_EQ(seams.boxes.Shown().size(), messages + 1);
                EXPECT_EQ(seams.boxes.Shown().back().text, "USB communication failed");
            } else {
                form.CmdWriteReg_Click();
                EXPECT_EQ(seams.boxes.Shown().size(), messages);
            }
            board.Control().ClearFaults();

            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const RegisterBox& b = boxes[i];
                const std::string name = b.box->objectName().toStdString();
                if (b.read == read) {
                    EXPECT_EQ(b.box->text().toStdString(), before[i]) << name;
                } else if (fault != SIM_FAULT_FAIL_REQUEST && (b.address < 8 || b.address > 10)) {
                    const std::uint16_t value = Chip(b.address);
                    EXPECT_EQ(b.box->text().toStdString(),
                              b.decimal ? SignedForm(value) : HexForm(value))
                        << name;
                }
            }
        }
    }
}

// A value box filled from a read that delivered nothing could pass for the value of the
// address now typed: it is emptied instead.
TEST_F(RegCtrlFrmBoardTest, ReadThatDeliversNothingEmptiesTheValueBox) {
    RegCtrlFrm form;
    form.Form_Load();
    board.Control().WriteChipRegister(0x083, 0x2626);
    form.RegAddressTxt->setText("83");
    form.cmdReadReg->click();
    ASSERT_EQ(form.RegValueTxt->text(), "2626");
    for (const SimBoardFault fault : {SIM_FAULT_WRONG_ECHO, SIM_FAULT_BAD_OFFSET}) {
        form.RegValueTxt->setText("2626");
        board.Control().InjectFault(fault, 1);
        form.cmdReadReg->click();
        EXPECT_EQ(form.RegValueTxt->text(), "") << fault;
    }
    EXPECT_TRUE(seams.boxes.Shown().empty());
}

// Where the window does not fit its screen (1920 x 1080 at 150 %), the mouse wheel brings the
// last rows of stages 8 to 11 into view; where it fits, nothing scrolls.
TEST_F(RegCtrlFrmBoardTest, LowerStageRowsAreReachedByScrollingWhereTheWindowDoesNotFit) {
    RegCtrlFrm form;
    form.Form_Load();
    const QSize natural = form.sizeHint();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* area = form.findChild<QScrollArea*>();
    // Room for the window and a title bar.
    if (form.screen()->availableGeometry().height() >= natural.height() + 40) {
        EXPECT_EQ(area, nullptr);
        EXPECT_EQ(form.size(), natural);
        GTEST_SKIP() << "the window fits its screen; QT_SCALE_FACTOR=1.5 makes it scroll";
    }
    ASSERT_NE(area, nullptr);
    const QRect screen = form.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(form.frameGeometry()));
    // On a screen wide enough for the window and a scroll bar only the rows scroll.
    if (screen.width() >= natural.width() + 40) {
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
    }

    QWidget* viewport = area->viewport();
    const auto inView = [viewport](const QWidget* w) {
        return viewport->rect().contains(QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()));
    };
    // The last rows of stage 8, in the first column of stages, and of stage 11, in the last.
    const std::vector<const QWidget*> stage8{form.StgTxt[71], form.StgLbl[8][7]};
    const std::vector<const QWidget*> stage11{form.StgTxt[95], form.StgLbl[11][7]};
    for (const QWidget* w : {stage8[0], stage8[1], stage11[0], stage11[1]}) {
        EXPECT_FALSE(inView(w)) << w->objectName().toStdString();
    }

    // Turns of the wheel over whatever control lies in the middle of the view, as a user's, to
    // the end of each direction that scrolls: down, then sideways on a screen too narrow as well.
    const QPoint middle = viewport->rect().center();
    const auto turnToTheEnd = [&](const QScrollBar* bar, QPoint angle) {
        for (int turn = 0; turn < 100 && bar->value() < bar->maximum(); ++turn) {
            QWidget* under = viewport->childAt(middle);
            QWidget* target = under != nullptr ? under : viewport;
            const QPointF at = target->mapFrom(viewport, middle);
            QWheelEvent wheel(at, target->mapToGlobal(at), {}, angle, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            // As from the window system (as QTest sends keys), so that a control that has no
            // use for it passes it on.
            QSpontaneKeyEvent::setSpontaneous(&wheel);
            qApp->notify(target, &wheel);
        }
    };
    turnToTheEnd(area->verticalScrollBar(), {0, -120});
    for (const QWidget* w : stage8) EXPECT_TRUE(inView(w)) << w->objectName().toStdString();
    turnToTheEnd(area->horizontalScrollBar(), {-120, 0});
    for (const QWidget* w : stage11) EXPECT_TRUE(inView(w)) << w->objectName().toStdString();
    EXPECT_EQ(testing::LayoutFaults(form), std::vector<std::string>{});
}

TEST_F(RegCtrlFrmBoardTest, ShowsEachControlAndCaptionWholeAtItsNaturalSize) {
    RegCtrlFrm form;
    form.Form_Load();
    EXPECT_EQ(testing::LayoutFaults(form, "RegCtrlFrm"), std::vector<std::string>{});
}

}  // namespace
}  // namespace tessel
