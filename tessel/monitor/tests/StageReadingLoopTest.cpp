#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FileSizeLimit.h"
#include "NamedPipe.h"
#include "NumberText.h"
#include "OrdinaryUser.h"
#include "StageWindowFixture.h"
#include "Thresholds.h"

namespace tessel {
namespace {

using namespace testing;

constexpr int kStage3Setup = 0x080 + 8 * 3;

QString Signed(int value) {
    return QString::fromStdString(SignedForm(value));
}

class StageReadingLoopTest : public StageWindowTest {
protected:
    int FullRecords() const { return Count(BoardRead(41, 9)); }
    int CompactRecords() const { return Count(BoardRead(11, 9)); }
    std::vector<Access> Tail(std::size_t n) const {
        const auto all = Accesses();
        return {all.end() - static_cast<std::ptrdiff_t>(std::min(n, all.size())), all.end()};
    }
    void ExpectRunControls(bool enabled) {
        EXPECT_EQ(frm.CmdForceCal->isEnabled(), enabled);
        EXPECT_EQ(frm.BtnIntEnModeChk->isEnabled(), enabled);
        EXPECT_EQ(frm.BtnIntEnModeLbl->isEnabled(), enabled);
    }
};

TEST_F(StageReadingLoopTest, FullRecordsWarmUpThenFillTheBoxesTheChartAndTheStatusRows) {
    sim().WriteChipRegister(kStage3Setup + 5, 200);  // offset high: a margin of 200
    OpenReady(3);
    frm.SSTab1->setCurrentTab(1);
    Forget();
    bool touched = false;
    ReadWhile([&](int) {
        ExpectRunControls(false);
        EXPECT_EQ(frm.ReadContQM4720Cmd->Caption(), "Stop Reading");
        const int records = FullRecords();
        if (records == 1) {
            // The first record updates only the status rows.
            EXPECT_EQ(frm.CurValTxt->text(), "");
            EXPECT_EQ(frm.RegisterPlot->ViewMax(), 65535);
        }
        if (records == 2) {
            const auto second = Records(39)[1];
            EXPECT_EQ(frm.RegisterPlot->ViewMax(), second[25] + 200);
            EXPECT_EQ(frm.RegisterPlot->ScaleMax(), second[25] + 10200);
            EXPECT_EQ(frm.RegisterPlot->ViewMin(), second[32] - 500);
            EXPECT_EQ(frm.RegisterPlot->ScaleMin(), second[32] - 10500);
            EXPECT_EQ(frm.TxtReg[0]->text(), "");
        }
        if (records == 4 && !touched) {
            sim().TouchSensor(3, 100);
            touched = true;
        }
        if (records == 10) sim().ReleaseSensor(3);  // the touch's peak raises MAX_AVG
        if (records == 8) {
            // The touched stage's own bit lights its label and this window's lamp.
            const auto r = Records(39).back();
            ASSERT_EQ(r[37] & 0xFFF, 0x008);
            EXPECT_EQ(frm.IntStat2Txt->text(), "8");
            EXPECT_EQ(frm.IntStat2Lbl[3]->text(), "1");
            EXPECT_EQ(frm.IntStat2Lbl[2]->text(), "0");
            EXPECT_EQ(frm.LED1[1]->Value(), 1);
        }
        if (records == 40) frm.ReadContQM4720Cmd_Click();
    });

    const auto records = Records(39);
    ASSERT_EQ(records.size(), 40u);
    const auto& last = records.back();
    EXPECT_EQ(frm.CurValTxt->text(), Signed(last[0]));
    EXPECT_EQ(frm.FastFifoTxt[7]->text(), Signed(last[8]));
    EXPECT_EQ(frm.AmbientTxt->text(), Signed(last[17]));
    EXPECT_EQ(frm.MaxTreshTxt->text(), Signed(last[26]));
    EXPECT_EQ(frm.MinAvgFifoTxt[3]->text(), Signed(last[31]));
    EXPECT_EQ(frm.SpareTxt->text(), Signed(last[35]));
    EXPECT_EQ(frm.TxtReg[2]->text(), Signed(last[25]));
    EXPECT_EQ(frm.TxtReg[5]->text(), Signed(last[33]));
    EXPECT_EQ(frm.LastAmbient, last[17]);
    EXPECT_EQ(frm.RegisterPlot->TracePoints(1).Count(), 38);
    EXPECT_EQ(frm.RegisterPlot->TracePoints(1).At(37), last[17]);
    EXPECT_EQ(frm.RegisterPlot->TraceColor(), frm.GraphLed[5]->LampColor());

    // The view top only ever rises with MAX_AVG, which the touch drove up.
    int top = records[1][25] + 200;
    for (std::size_t i = 2; i < records.size(); ++i) {
        if (records[i][25] > top) top = records[i][25] + 200;
    }
    EXPECT_GT(top, records[1][25] + 200);
    EXPECT_EQ(frm.RegisterPlot->ViewMax(), top);

    EXPECT_EQ(frm.IntStat2Txt->text(), "0");
    EXPECT_EQ(frm.LED1[1]->Value(), 0);

    // Pieces of 15, 15 and 9 words; polls wait 20 ms; a stop sends two PART_ID reads.
    EXPECT_EQ(Count(BoardRead(11, 15)), 40);
    EXPECT_EQ(Count(BoardRead(26, 15)), 40);
    EXPECT_EQ(Tail(3)[1], ChipRead(kPartId));
    EXPECT_EQ(Tail(3)[2], ChipRead(kPartId));
    EXPECT_NE(Tail(3)[0], ChipRead(kPartId));
    EXPECT_EQ(frm.ReadContQM4720Cmd->Caption(), "Read Continuously");
    ExpectRunControls(true);
    EXPECT_FALSE(frm.Reading());
}

TEST_F(StageReadingLoopTest, CompactRecordsRefreshOnceAndReestimateTheOffsetsFromQuietRecords) {
    sim().WriteChipRegister(kStage3Setup + 5, 120);  // offset high below the 500 margin
    OpenReady(3);
    std::size_t sensitivityEdit = 0;
    ReadWhile([&](int pass) {
        const int records = CompactRecords();
        if (pass == 1) frm.OffsetHighTxt->setText("777");
        if (records == 2) {
            const auto second = Records(9)[1];
            EXPECT_EQ(frm.RegisterPlot->ViewMax(), second[2] + 120);
            EXPECT_EQ(frm.RegisterPlot->ScaleMax(), second[2] + 10120);
        }
        if (records == 3 && sensitivityEdit == 0) {
            // Shown once with the box's own text: "777" stays, the ambient is the record's.
            const auto third = Records(9)[2];
            EXPECT_EQ(frm.OffsetHighTxt->text(), "777");
            EXPECT_EQ(frm.AmbientValue, third[1]);
            EXPECT_EQ(frm.PosThresh, ComputeThresholds({third[1], 777, 1600, 6, 6}).pos);
            // An edit while reading pauses the stream first and refreshes from the boxes.
            sensitivityEdit = Accesses().size();
            frm.PosSensCmb->setCurrentIndex(7);
        }
        if (records == 17) {
            EXPECT_EQ(frm.OffsetHighTxt->text(), "777");
        }
        if (records == 18) {
            const auto r = Records(9)[17];
            EXPECT_EQ(frm.OffsetHighTxt->text(), Signed(r[2] - r[1]));
            EXPECT_EQ(frm.OffsetLowTxt->text(), Signed(r[1] - r[4]));
            EXPECT_EQ(frm.AmbTxt->text(), Signed(r[1]));
            frm.ReadContQM4720Cmd->click();
        }
    });
    const auto all = Accesses();
    ASSERT_GT(sensitivityEdit, 0u);
    EXPECT_EQ(all[sensitivityEdit], ChipRead(kPartId));
    EXPECT_EQ(all[sensitivityEdit + 1], ChipWrite(kStage3Setup + 3, 0x2726));
    // While reading no setup register is read: only records, polls and PART_ID.
    for (const auto& a : all) {
        if (a.space == ChipSpace && !a.write) {
            EXPECT_EQ(a, ChipRead(kPartId));
        }
    }
    EXPECT_EQ(CompactRecords(), 18);
    EXPECT_EQ(frm.RegisterPlot->TracePoints(0).Count(), 16);
}

// A quiet record whose MAX_AVG does not exceed SF_AMB, as a real chip can give: here a stage
// driven to full scale by its AFE offset and recalibrated there, so that its ambient and its
// averages all stand at 65535. The estimate is held to what the boxes take, so the next run's
// own refresh shows no message.
TEST_F(StageReadingLoopTest, AnEstimateOutsideTheBoxesRangeIsHeldToIt) {
    sim().WriteChipRegister(chip::StageSetupReg(chip::STAGE0_AFE_OFFSET, 3), 0x007F);
    OpenReady(3);
    frm.CmdForceCal->click();
    ReadWhile([&](int) {
        if (CompactRecords() < 18) return;
        const auto r = Records(9)[17];
        EXPECT_TRUE(IsQuiet({r[7], r[8], r[6]}));
        EXPECT_LE(r[2], r[1]) << "MAX_AVG exceeds SF_AMB";
        EXPECT_EQ(frm.OffsetHighTxt->text(), Signed(1));
        EXPECT_EQ(frm.OffsetLowTxt->text(), Signed(r[1] - r[4]));
        frm.ReadContQM4720Cmd->click();
    });
    ASSERT_EQ(CompactRecords(), 18);

    ReadWhile([&](int) {
        if (CompactRecords() == 18 + 4) frm.ReadContQM4720Cmd->click();
    });
    EXPECT_EQ(CompactRecords(), 18 + 4);
    for (const auto& box : seams.boxes.Shown()) ADD_FAILURE() << "message: " << box.text;
    EXPECT_EQ(frm.OffsetHighValue, 1);
}

TEST_F(StageReadingLoopTest, AnEditBeforeTheRunsSecondRecordTakesTheAmbientReadAtLoad) {
    OpenReady(3);
    const std::int32_t loaded = frm.AmbientValue;
    ASSERT_GT(loaded, 20000);
    const int ambientY = frm.Diagram->AmbientLine[1].y1;
    ReadWhile([&](int pass) {
        if (pass != 1) return;
        ASSERT_EQ(CompactRecords(), 0);
        frm.OffsetHighTxt->setText("1700");
        PressEnter(frm.OffsetHighTxt);
        frm.ReadContQM4720Cmd->click();
    });
    EXPECT_EQ(frm.AmbientValue, loaded);
    EXPECT_EQ(frm.AmbTxt->text(), Signed(loaded));
    EXPECT_EQ(frm.PosThreshTxt->text(), Signed(ComputeThresholds({loaded, 1700, 1600, 6, 6}).pos));
    EXPECT_EQ(frm.NegThreshTxt->text(), Signed(ComputeThresholds({loaded, 1700, 1600, 6, 6}).neg));
    // The diagram keeps its scale: the ambient level stays where it was drawn.
    EXPECT_EQ(frm.Diagram->AmbientLine[1].y1, ambientY);
}

struct SetupBoxCase {
    const char* name;
    NumberBox* RRTabStageFrm::*box;
    int setupRegister;  // its register within the stage's setup block
    const char* typed;
    int taken;  // 0: refused
};

void PrintTo(const SetupBoxCase& row, std::ostream* os) {
    *os << row.name;
}

class SetupBoxWhileReading : public StageReadingLoopTest,
                             public ::testing::WithParamInterface<SetupBoxCase> {
protected:
    // Types into the box as a user does, replacing what it held, without Enter.
    NumberBox* Type() {
        NumberBox* box = frm.*GetParam().box;
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, GetParam().typed);
        return box;
    }
    int Register() const { return kStage3Setup + GetParam().setupRegister; }
};

const ShownMessage kRefused{"Value must be a decimal number under 65,535", 0, "Tessel"};

// While reading, the refresh reads the boxes in the number forms that Enter reads.
TEST_P(SetupBoxWhileReading, EnterWritesTheNumberAndTheRefreshTakesIt) {
    OpenReady(3);
    ReadWhile([&](int pass) {
        if (pass != 1) return;
        QTest::keyClick(Type(), Qt::Key_Return);
        frm.ReadContQM4720Cmd->click();
    });
    EXPECT_EQ(seams.boxes.Shown(), std::vector<ShownMessage>{});
    EXPECT_EQ(chip(Register()), GetParam().taken);
    EXPECT_EQ((frm.*GetParam().box)->text(), QString::number(GetParam().taken));
    EXPECT_EQ(frm.OffsetHighValue, GetParam().setupRegister == 5 ? GetParam().taken : 1600);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SetupBoxWhileReading,
    ::testing::Values(SetupBoxCase{"Hexadecimal", &RRTabStageFrm::OffsetHighTxt, 5, "&H200", 512},
                      SetupBoxCase{"Fraction", &RRTabStageFrm::OffsetLowTxt, 4, "1200.5", 1200},
                      SetupBoxCase{"TrailingText", &RRTabStageFrm::HighClampTxt, 6, "12abc", 12},
                      SetupBoxCase{"Blanks", &RRTabStageFrm::LowClampTxt, 7, "3 000", 3000}),
    [](const auto& info) { return std::string(info.param.name); });

class SetupBoxRefusedByTheRefresh : public SetupBoxWhileReading {};

// A box typed into without Enter is still held to 1-65535 when a sensitivity pick refreshes
// the thresholds: Enter's message, the register's value back in the box, and thresholds and
// diagram as they were.
TEST_P(SetupBoxRefusedByTheRefresh, TheRefreshRefusesTheBoxWithEntersMessage) {
    OpenReady(3);
    const auto labels = [&] {
        QStringList texts;
        for (int k = 1; k < 12; k += 2) texts << frm.Diagram->Label8[k]->text();
        return texts;
    };
    const QStringList drawn = labels();
    const std::int32_t posThresh = frm.PosThresh;
    ReadWhile([&](int pass) {
        if (pass != 1) return;
        Type();
        frm.PosSensCmb->setCurrentIndex(9);
        frm.ReadContQM4720Cmd->click();
    });
    EXPECT_EQ(seams.boxes.Shown(), std::vector<ShownMessage>{kRefused});
    EXPECT_EQ((frm.*GetParam().box)->text(), QString::number(chip(Register())));
    EXPECT_EQ(frm.PosThresh, posThresh);
    EXPECT_EQ(frm.PosThreshTxt->text(), Signed(posThresh));
    EXPECT_EQ(labels(), drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Refused, SetupBoxRefusedByTheRefresh,
    ::testing::Values(SetupBoxCase{"Beyond32Bits", &RRTabStageFrm::OffsetLowTxt, 4, "2147483647",
                                   0},
                      SetupBoxCase{"Above65535", &RRTabStageFrm::OffsetHighTxt, 5, "70000", 0},
                      SetupBoxCase{"Zero", &RRTabStageFrm::HighClampTxt, 6, "0", 0},
                      SetupBoxCase{"NoNumber", &RRTabStageFrm::LowClampTxt, 7, "abc", 0},
                      SetupBoxCase{"Empty", &RRTabStageFrm::OffsetLowTxt, 4, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StageReadingLoopTest, EnterWhileAnotherBoxIsRefusedWritesShowsOneMessageAndRefillsBoth) {
    OpenReady(3);
    ReadWhile([&](int pass) {
        if (pass != 1) return;
        frm.OffsetLowTxt->setText("70000");
        frm.OffsetHighTxt->setText("1700.4");
        PressEnter(frm.OffsetHighTxt);
        frm.ReadContQM4720Cmd->click();
    });
    EXPECT_EQ(chip(kStage3Setup + 5), 1700);
    EXPECT_EQ(seams.boxes.Shown(), std::vector<ShownMessage>{kRefused});
    EXPECT_EQ(frm.OffsetLowTxt->text(), "1600");
    EXPECT_EQ(frm.OffsetHighTxt->text(), "1700");
}

// Counts the events of one type that reach the widgets it watches.
class EventCounter : public QObject {
public:
    explicit EventCounter(QEvent::Type type) : type_(type) {}
    void Watch(QWidget* widget) {
        widget->installEventFilter(this);
        for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == type_;
        return false;
    }
    int count = 0;

private:
    QEvent::Type type_;
};

// A record is shown twenty times a second: a box whose text stays is not set again, so it is
// neither repainted nor does it lose what the user selected in it.
TEST_F(StageReadingLoopTest, ARecordThatRepeatsTheShownWordsLeavesTheirBoxesAsTheyWere) {
    OpenReady(3);
    frm.SSTab1->setCurrentTab(1);
    frm.show();
    // A sequence every 200 ms: the words put into the waiting record are the words read.
    sim().WriteChipRegister(0x000, (sim().ReadChipRegister(0x000) & ~3) | 2);
    Forget();
    EventCounter paints(QEvent::Paint);
    ReadWhile([&](int) {
        if (!Requests().empty() && Requests().back().data[2] == 1) {
            for (int k = 0; k < StageRecord::kWords; ++k)
                sim().WriteBoardRegister(board::RESULT_WINDOW + k, 30000 + k);
        }
        if (FullRecords() == 4 && paints.count == 0) {
            for (QLineEdit* box : frm.findChildren<QLineEdit*>()) paints.Watch(box);
            for (auto* row : {&frm.IntStat1Lbl, &frm.IntStat2Lbl, &frm.IntStat3Lbl})
                for (QLabel* bit : *row) paints.Watch(bit);
            frm.MaxAvgTxt->selectAll();
            QCoreApplication::processEvents();
            paints.count = 0;
        }
        if (FullRecords() == 8) frm.ReadContQM4720Cmd->click();
    });
    ASSERT_EQ(frm.MaxAvgTxt->text(), " 30025");
    EXPECT_EQ(frm.MaxAvgTxt->selectedText(), " 30025");
    EXPECT_EQ(paints.count, 0);
}

// Status bits that come and go change captions of the same size: no layout pass follows.
TEST_F(StageReadingLoopTest, StatusBitsThatComeAndGoStartNoLayoutPass) {
    OpenReady(3);
    frm.SSTab1->setCurrentTab(1);
    frm.show();
    Forget();
    EventCounter layouts(QEvent::LayoutRequest);
    int duringRecords = -1;
    bool lit = false;
    ReadWhile([&](int) {
        if (FullRecords() == 3 && !lit) {
            layouts.Watch(&frm);
            sim().TouchSensor(3, 100);
        }
        if (FullRecords() > 3 && frm.IntStat2Lbl[3]->text() == "1") lit = true;
        if (lit) sim().ReleaseSensor(3);
        if (FullRecords() == 30) {
            duringRecords = layouts.count;
            frm.ReadContQM4720Cmd->click();
        }
    });
    ASSERT_TRUE(lit);
    EXPECT_EQ(frm.IntStat2Lbl[3]->text(), "0");
    EXPECT_EQ(duringRecords, 0);
}

TEST_F(StageReadingLoopTest, AnotherStagesStatusBitShowsInItsLabelAndRestartsTheEstimate) {
    OpenReady(3);
    int touchedAt = 0;
    ReadWhile([&](int) {
        const int records = CompactRecords();
        if (records == 3 && touchedAt == 0) {
            sim().TouchSensor(5, 100);
            touchedAt = records;
        }
        if (touchedAt == 0 || records <= touchedAt) return;
        const auto r = Records(9).back();
        if (!IsQuiet({r[7], r[8], r[6]})) {
            EXPECT_EQ(frm.IntStat2Lbl[5]->text(), (r[8] & 0x20) ? "1" : "0");
            EXPECT_EQ(frm.IntStat3Lbl[5]->text(), (r[6] & 0x20) ? "1" : "0");
            EXPECT_EQ(frm.LED1[1]->Value(), 0);
            EXPECT_EQ(frm.LED1[2]->Value(), 0);
            sim().ReleaseSensor(5);
            frm.OffsetHighTxt->setText("777");
        } else if (frm.OffsetHighTxt->text() == "777") {
            return;  // the release has not reached a record yet
        } else if (records > touchedAt + 1) {
            // The first quiet record after the touch refilled the box.
            EXPECT_EQ(frm.OffsetHighTxt->text(), Signed(r[2] - r[1]));
            frm.ReadContQM4720Cmd->click();
        }
        if (records > 200) frm.ReadContQM4720Cmd->click();
    });
    EXPECT_LT(CompactRecords(), 200);
}

TEST_F(StageReadingLoopTest, StatusRowsShowTheTwelveStageBitsOfTheirWords) {
    OpenReady(3);
    ReadWhile([&](int) {
        if (CompactRecords() < 4) return;
        if (Records(9).back()[6] == 0xF123 || CompactRecords() > 100) {
            frm.ReadContQM4720Cmd->click();
            return;
        }
        // A record waits after a poll: put a proximity word of our own into it before the read.
        sim().WriteBoardRegister(board::RESULT_WINDOW + 6, 0xF123);
    });
    ASSERT_EQ(Records(9).back()[6], 0xF123);
    EXPECT_EQ(frm.IntStat3Txt->text(), "123");
    QString bits;
    for (int k = 15; k >= 0; --k) bits += frm.IntStat3Lbl[k]->text();
    EXPECT_EQ(bits, "0000000100100011");
    EXPECT_EQ(frm.LED1[2]->Value(), 0);  // bit 3 is clear
}

TEST_F(StageReadingLoopTest, ATabChangeStopsTheRunBeforeTheNewOnePolls) {
    OpenReady(3);
    ReadWhile([&](int) {
        ExpectRunControls(false);
        if (CompactRecords() == 3 && frm.SSTab1->CurrentTab() == 0) frm.SSTab1->setCurrentTab(1);
        if (FullRecords() == 3) frm.ReadContQM4720Cmd->click();
    });
    const auto all = Accesses();
    const auto select = std::find(all.begin(), all.end(), BoardWrite(board::MODE_SELECT, 0x0008));
    ASSERT_NE(select, all.end());
    // The stop's break, the new selection, the old run's end, then the new run polls first.
    EXPECT_EQ(*(select - 1), ChipRead(kPartId));
    EXPECT_EQ(*(select + 1), ChipRead(kPartId));
    EXPECT_EQ(*(select + 2), BoardRead(11, 1));
    // One loop ends once: the last stop sends two breaks, not three.
    EXPECT_EQ(Tail(3)[0], BoardRead(41, 9));
    EXPECT_EQ(Count(ChipRead(kPartId)), 4);
    // The new run ignored its first record and ranged on its second.
    EXPECT_EQ(frm.RegisterPlot->TracePoints(0).Count(), 1 + 1);
    ExpectRunControls(true);
    EXPECT_EQ(frm.ReadContQM4720Cmd->Caption(), "Read Continuously");
}

TEST_F(StageReadingLoopTest, ClosingWhileReadingEndsTheLoopWithoutTouchingTheWindow) {
    OpenReady(3);
    ReadWhile([&](int) {
        if (CompactRecords() == 3) frm.cmdClose->click();
    });
    EXPECT_FALSE(frm.Reading());
    EXPECT_EQ(Tail(3),
              (std::vector<Access>{ChipRead(kPartId), ChipRead(kPartId), ChipRead(kPartId)}));
    EXPECT_EQ(frm.ReadContQM4720Cmd->Caption(), "Stop Reading");
}

TEST_F(StageReadingLoopTest, AChipInShutdownRefusesToRead) {
    sim().WriteChipRegister(0x000, 0x00B3);
    OpenReady(3);
    EXPECT_FALSE(frm.ChipPowered);
    frm.ReadContQM4720Cmd->click();
    EXPECT_EQ(seams.boxes.Shown(),
              (std::vector<ShownMessage>{
                  {"QM4720 is in Shutdown Mode. No Results Available", 0, "Tessel"}}));
    EXPECT_EQ(Accesses(), std::vector<Access>{});
    EXPECT_FALSE(frm.Reading());
    EXPECT_EQ(frm.ReadContQM4720Cmd->Caption(), "Read Continuously");
    ExpectRunControls(true);
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST_F(StageReadingLoopTest, AResultsFileTheUserMayNotWriteIsRefusedAndKept) {
    const OrdinaryUser user;
    if (!user.Failure().empty()) GTEST_SKIP() << user.Failure();
    OpenReady(3);
    const std::filesystem::path path = user.ReadOnlyFile("stage3.txt", "old results\r\n");
    seams.files.Answer(path.string());
    frm.ChkSaveResults->setChecked(true);
    EXPECT_FALSE(frm.ChkSaveResults->isChecked());
    EXPECT_EQ(seams.boxes.Shown(),
              (std::vector<ShownMessage>{{"Error: Cannot Save Values to File", 0, "Tessel"}}));
    EXPECT_EQ(FileText(path.string()), "old results\r\n");
}

TEST_F(StageReadingLoopTest, SaveResultsWritesEveryShownRecordUntilUnticked) {
    OpenReady(3);
    frm.ChkSaveResults->setChecked(true);  // cancelled
    EXPECT_FALSE(frm.ChkSaveResults->isChecked());
    ASSERT_EQ(seams.boxes.Shown().size(), 1u);
    EXPECT_EQ(seams.boxes.Shown()[0].text, "Error: Cannot Save Values to File");
    const auto& request = seams.files.Requests().at(0);
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.flags, 4);
    EXPECT_EQ(request.filter, "QM4720 Register Files(*.txt)|*.txt|All Files (*.*)|*.*");

    QTemporaryDir dir;
    const std::string path = dir.filePath("stage3.txt").toStdString();
    std::ofstream(path) << "earlier content";
    seams.files.Answer(path);
    ReadWhile([&](int) {
        // Ticked during the first record: the header at once, lines from the third record.
        if (CompactRecords() == 1 && !frm.ChkSaveResults->isChecked()) {
            frm.ChkSaveResults->setChecked(true);
            EXPECT_EQ(FileText(path), "CDC-Val\tAmb-Val\tMax-Avg Max-Thrsh Min-Avg Min-Thrsh\r\n");
        }
        if (CompactRecords() == 6) frm.ReadContQM4720Cmd->click();
    });
    frm.ChkSaveResults->setChecked(false);
    std::string expected = "CDC-Val\tAmb-Val\tMax-Avg Max-Thrsh Min-Avg Min-Thrsh\r\n";
    const auto records = Records(9);
    for (std::size_t i = 2; i < records.size(); ++i) {
        const auto& r = records[i];
        expected += StageResultsFile::RecordLine({r[0], r[1], r[2], r[3], r[4], r[5]});
    }
    EXPECT_EQ(FileText(path), expected);
    EXPECT_EQ(seams.boxes.Shown().size(), 1u);

    // A file that cannot take its header unticks the box again.
    seams.files.Answer("/dev/full");
    frm.ChkSaveResults->setChecked(true);
    EXPECT_FALSE(frm.ChkSaveResults->isChecked());
    EXPECT_EQ(seams.boxes.Shown().size(), 2u);
}

TEST_F(StageReadingLoopTest, ARecordWithARefusedPieceLeavesNoLineInTheResultsFile) {
    OpenReady(3);
    frm.SSTab1->setCurrentTab(1);
    QTemporaryDir dir;
    const std::string path = dir.filePath("stage3.txt").toStdString();
    seams.files.Answer(path);
    frm.ChkSaveResults->setChecked(true);
    Forget();
    bool injected = false;
    ReadWhile([&](int) {
        if (FullRecords() == 7) {
            frm.ReadContQM4720Cmd->click();
        } else if (FullRecords() == 3 && !injected && Requests().back().data[2] == 1) {
            // The fourth record's second piece echoes another address.
            sim().InjectFault(SIM_FAULT_WRONG_ECHO, 2);
            injected = true;
        }
    });
    ASSERT_TRUE(injected);
    frm.ChkSaveResults->setChecked(false);

    // Records 3, 5, 6 and 7 are shown: each is one point per trace and one line.
    const auto& plot = *frm.RegisterPlot;
    ASSERT_EQ(plot.TracePoints(0).Count(), 4);
    std::string expected = StageResultsFile::HeaderLine();
    for (int i = 0; i < 4; ++i) {
        TracedValues values{};
        for (int t = 0; t < 6; ++t) {
            values[t] = static_cast<std::int32_t>(plot.TracePoints(t).At(i));
            EXPECT_GT(values[t], 0) << i;
        }
        expected += StageResultsFile::RecordLine(values);
    }
    EXPECT_EQ(FileText(path), expected);
    EXPECT_EQ(frm.MaxAvgTxt->text(), Signed(static_cast<int>(plot.TracePoints(2).At(3))));
}

TEST_F(StageReadingLoopTest, ALineThatDoesNotReachTheFileEndsTheRecording) {
    OpenReady(3);
    QTemporaryDir dir;
    const std::string path = dir.filePath("stage3.txt").toStdString();
    seams.files.Answer(path);
    frm.ChkSaveResults->setChecked(true);
    ASSERT_TRUE(frm.ChkSaveResults->isChecked());
    const std::string header = FileText(path);

    {
        // The disk takes the header and 12 bytes of the first record line.
        const FileSizeLimit full(header.size() + 12);
        ReadWhile([&](int) {
            if (CompactRecords() == 4) frm.ReadContQM4720Cmd->click();
        });
    }
    EXPECT_FALSE(frm.ChkSaveResults->isChecked());
    EXPECT_EQ(seams.boxes.Shown(),
              (std::vector<ShownMessage>{{"Error: Cannot Save Values to File", 0, "Tessel"}}));
    // The file ends with the last whole line.
    EXPECT_EQ(FileText(path), header);
}

TEST_F(StageReadingLoopTest, AResultsFileDeletedWhileRecordingEndsTheRecording) {
    OpenReady(3);
    QTemporaryDir dir;
    const std::string path = dir.filePath("stage3.txt").toStdString();
    seams.files.Answer(path);
    frm.ChkSaveResults->click();
    ASSERT_TRUE(frm.ChkSaveResults->isChecked());
    ReadWhile([&](int) {
        if (CompactRecords() == 1 && std::filesystem::exists(path)) std::filesystem::remove(path);
        if (CompactRecords() == 5) frm.ReadContQM4720Cmd->click();
    });
    EXPECT_FALSE(frm.ChkSaveResults->isChecked());
    EXPECT_EQ(seams.boxes.Shown(),
              (std::vector<ShownMessage>{{"Error: Cannot Save Values to File", 0, "Tessel"}}));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(frm.RegisterPlot->TracePoints(0).Count(), 3);  // the chart goes on
}

TEST_F(StageReadingLoopTest, ANamedPipeIsRefusedAtOnce) {
    OpenReady(3);
    QTemporaryDir dir;
    const NamedPipe pipe(dir.filePath("stage 3 results.txt").toStdString());
    if (!pipe.Failure().empty()) GTEST_SKIP() << pipe.Failure();
    seams.files.Answer(pipe.Path().string());
    frm.ChkSaveResults->click();
    EXPECT_FALSE(pipe.Waited());
    EXPECT_FALSE(frm.ChkSaveResults->isChecked());
    EXPECT_EQ(seams.boxes.Shown(),
              (std::vector<ShownMessage>{{"Error: Cannot Save Values to File", 0, "Tessel"}}));
}

}  // namespace
}  // namespace tessel
