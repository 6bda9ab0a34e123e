// A reply that comes after the host stopped waiting for it, at each kind of frame of a download:
// just past the time-out, within the quiet span that follows it and later still, alone and
// followed by a frame the part refuses; and two late replies in a row, the first later than the
// drain before the next frame. Torrin's serial layer on a pseudo-terminal, the part on its far end
// keeping the line's pace. Whatever the timing, no step is logged OK that the part refused or did
// not answer in time, and the host's rate follows the part's.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ActionSequences.h"
#include "CodeImage.h"
#include "FakeView.h"
#include "HexFile.h"
#include "PosixSerialPort.h"
#include "PtyPart.h"

namespace torrin {
namespace {

using namespace std::chrono_literals;

struct PlannedFrame {
    char letter;
    int occurrence;  // counted from 1 over the whole run, the start-up identification included
};

// A line of the status log: the n-th (from 1) that begins with `prefix`.
struct Step {
    const char* prefix;
    int nth = 1;
};

// The frames of a download to a part 812 in order: I (start-up), I (reset), B, A, Q Q (pages 0
// and 2), V x 248 when verifying, E E (data lines), E S (security), F, B, U; and U for the Run
// action that follows when asked for.
struct FrameKind {
    const char* name;
    PlannedFrame late;
    // The frame sent next; refused in the rows that say so.
    PlannedFrame next;
    // The steps that sent the late frame and the next one, where the log has them.
    std::optional<Step> lateStep = std::nullopt;
    std::optional<Step> nextStep = std::nullopt;
    // A refusal that leads the download to the late frame.
    std::optional<PlannedFrame> refusedBefore = std::nullopt;
    bool verify = false;
    bool runAfterwards = false;
    // A late acknowledgement of the switch up leaves the part at 115200 while the host, told
    // nothing in time, goes on at the normal rate: no host can follow it there.
    bool partRateKnown = true;
};

const Step kReset{"RESETTING PART: "};
const Step kErase{"ERASING CODE "};
const Step kQuick{"DOWNLOADING CODE ["};
const Step kRecords{".........."};
const Step kSecurity{"DOWNLOADING SECURITY BITS: "};
const Step kData{"DOWNLOADING DATA ["};
const Step kSwitchUp{"Baudrate = ", 1};
const Step kSwitchBack{"Baudrate = ", 2};
const Step kStart{"STARTING USER CODE: ", 1};
const Step kRun{"STARTING USER CODE: ", 2};

const FrameKind kKinds[] = {
    {.name = "Identify", .late = {'I', 1}, .next = {'I', 2}, .nextStep = kReset},
    {.name = "SwitchUp",
     .late = {'B', 1},
     .next = {'A', 1},
     .lateStep = kSwitchUp,
     .nextStep = kErase,
     .partRateKnown = false},
    {.name = "SwitchBack",
     .late = {'B', 2},
     .next = {'U', 1},
     .lateStep = kSwitchBack,
     .nextStep = kStart},
    {.name = "Erase",
     .late = {'A', 1},
     .next = {'B', 2},
     .lateStep = kErase,
     .nextStep = kSwitchBack},
    {.name = "Page", .late = {'Q', 1}, .next = {'W', 1}, .lateStep = kQuick, .nextStep = kRecords},
    {.name = "Record",
     .late = {'W', 1},
     .next = {'B', 2},
     .lateStep = kRecords,
     .nextStep = kSwitchBack,
     .refusedBefore = PlannedFrame{'Q', 1}},
    {.name = "ReadBack", .late = {'V', 1}, .next = {'V', 2}, .verify = true},
    {.name = "DataPage", .late = {'E', 1}, .next = {'E', 2}, .lateStep = kData, .nextStep = kData},
    {.name = "Security",
     .late = {'S', 1},
     .next = {'B', 2},
     .lateStep = kSecurity,
     .nextStep = kSwitchBack},
    {.name = "Bootload", .late = {'F', 1}, .next = {'B', 2}, .nextStep = kSwitchBack},
    {.name = "Run",
     .late = {'U', 1},
     .next = {'U', 2},
     .lateStep = kStart,
     .nextStep = kRun,
     .runAfterwards = true},
};

// Just past the time-out (and a host woken late may still take it in time), within the quiet
// span after it, and later than the next frame's own time-out.
const std::chrono::milliseconds kLateness[] = {530ms, 850ms, 1500ms};

void PrintTo(const FrameKind& kind, std::ostream* out) {
    *out << kind.name;
}

using LateCase = std::tuple<FrameKind, std::chrono::milliseconds, bool>;

std::string CaseName(const ::testing::TestParamInfo<LateCase>& info) {
    const auto& [kind, lateness, refused] = info.param;
    return std::string(kind.name) + "_" + std::to_string(lateness.count()) + "ms" +
           (refused ? "_ThenRefused" : "");
}

// The line of the step, when the log has it.
std::optional<std::string> LineOf(const std::vector<std::string>& lines, const Step& step) {
    int seen = 0;
    for (const auto& line : lines) {
        if (line.starts_with(step.prefix) && ++seen == step.nth) return line;
    }
    return std::nullopt;
}

bool LoggedOK(const std::vector<std::string>& lines, const Step& step) {
    const auto line = LineOf(lines, step);
    return line && line->ends_with("OK");
}

bool Logged(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

const char* const kTwoRecords = ":03000000020030CB\r\n:02020000AA55FD\r\n:00000001FF\r\n";
const char* const kDataLines = "1,DE-AD-BE-EF\r\n2,01-02-03-04\r\n";

// A part 812 on Com1 at the far end of a pseudo-terminal; a download of code and data that
// locks the part and starts its code.
class LateReplyRun : public ::testing::Test {
protected:
    void SetUp() override {
        folder.AddConfigurationFiles();
        std::filesystem::create_directory(folder.Path() / "Ports");
        std::filesystem::create_symlink(part.DevicePath(), folder.Path() / "Ports" / "Com1");
    }

    // The start-up, then a download of `code`, then the Run action when asked for; returns the
    // log's lines.
    std::vector<std::string> Download(const std::string& code, bool verify, bool runAfterwards) {
        hexPath = folder.Write("code.hex", code);
        actions.Form_Load();
        g.DownloadMode = kCodeAndData;
        g.VerifyAfterDownload = verify;
        g.LockMode = true;
        g.RunAfterDownload = true;
        view.files = {hexPath, folder.Write("data.txt", kDataLines)};
        actions.DownloadButton_Click();
        if (runAfterwards) actions.RunButton_Click();
        return view.LogLines();
    }

    // What the log calls OK the part holds, and the host's rate is the part's.
    void ExpectLoggedOKIsInThePart(const std::vector<std::string>& lines, bool partRateKnown) {
        if (partRateKnown) {
            EXPECT_EQ(g.PCBaudrate, part.WithPart([](auto& p) { return p.Baudrate(); }));
        }
        const auto image = BuildCodeImage(ReadHexFile(hexPath, kCodeBytes));
        part.WithPart([&](sim::VantorPart& p) {
            EXPECT_TRUE(p.FrameErrors().empty());
            if (LoggedOK(lines, kQuick) || LoggedOK(lines, kRecords)) {
                for (int page = 0; page < kPageCount; ++page) {
                    for (int k = 0; k < kPageSize; ++k) {
                        const auto address = static_cast<std::uint32_t>(page * kPageSize + k);
                        ASSERT_EQ(p.CodeByte(address), image.PageAt(page)[k]) << address;
                    }
                }
            }
            if (LoggedOK(lines, kData)) {
                EXPECT_EQ(p.DataPage(1)[3], 0xEF);
                EXPECT_EQ(p.DataPage(2)[3], 0x04);
            }
            if (LoggedOK(lines, kSecurity)) {
                EXPECT_EQ(p.SecurityByte(), 6);
            }
            if (LoggedOK(lines, kStart) || LoggedOK(lines, kRun)) {
                EXPECT_TRUE(p.StartedAt());
            }
        });
    }

    long TimesHeard(char letter) {
        const auto commands = part.WithPart([](auto& p) { return p.Commands(); });
        return std::count(commands.begin(), commands.end(), letter);
    }

    test::TempFolder folder;
    std::string hexPath;
    sim::PtyPart part{{}, sim::LinePace::LineRate};
    PosixSerialPort port{folder.Path() / "Ports"};
    GlobalVariables g;
    test::FakeView view;
    ActionSequences actions{g, port, view, folder.Path()};
};

class LateReplyTest : public LateReplyRun, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateReplyTest, NoStepIsLoggedOKThatThePartRefusedOrDidNotAnswerInTime) {
    const auto& [kind, lateness, refused] = GetParam();
    part.WithPart([&](sim::VantorPart& p) {
        p.AnswerLate(kind.late.letter, kind.late.occurrence, lateness);
        if (refused) p.FailFrame(kind.next.letter, kind.next.occurrence, sim::Fault::Nak);
        if (kind.refusedBefore) {
            p.FailFrame(kind.refusedBefore->letter, kind.refusedBefore->occurrence,
                        sim::Fault::Nak);
        }
    });

    const auto lines = Download(kTwoRecords, kind.verify, kind.runAfterwards);
    SCOPED_TRACE(view.log);
    // Past the quiet span the late reply can only have been drained or taken for a later frame:
    // its own step never sees it in time.
    if (kind.lateStep && lateness > 600ms) {
        EXPECT_FALSE(LoggedOK(lines, *kind.lateStep));
    }
    if (kind.late.letter == 'F' && lateness > 600ms) {
        EXPECT_TRUE(Logged(lines, "Error with Bootload mode"));
    }
    if (refused && kind.nextStep) {
        EXPECT_FALSE(LoggedOK(lines, *kind.nextStep));
    }
    if (kind.verify) {
        EXPECT_TRUE(Logged(lines, "VERIFYING USER CODE: ... OK"));
    }
    ExpectLoggedOKIsInThePart(lines, kind.partRateKnown);
    // A switch back that the part acknowledged in time is logged so.
    const bool switchBackSpoiled = kind.late.letter == 'B' || (refused && kind.next.letter == 'B');
    const auto commands = part.WithPart([](auto& p) { return p.Commands(); });
    if (!switchBackSpoiled && commands.find('B', commands.find('B') + 1) != std::string::npos) {
        EXPECT_TRUE(Logged(lines, "Baudrate = 9600... OK"));
    }
}

INSTANTIATE_TEST_SUITE_P(EachKindOfFrame, LateReplyTest,
                         ::testing::Combine(::testing::ValuesIn(kKinds),
                                            ::testing::ValuesIn(kLateness), ::testing::Bool()),
                         CaseName);

// Two late replies in a row. The first comes after the drain before the next frame has given up
// and answers that frame's read; the second comes after the quiet span that follows it, so that
// the exchange seems settled, and from then on each reply would answer the frame after its own.
// A refused frame follows.
struct TwoLateCase {
    const char* name;
    PlannedFrame first;
    PlannedFrame second;
    std::chrono::milliseconds secondLateness;
    PlannedFrame refused;
    Step refusedStep;
    bool verify = false;
    bool runAfterwards = false;
};

void PrintTo(const TwoLateCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr auto kFirstLateness = 2300ms;

// Records at 0000h, 0100h and 0200h: pages 0, 1 and 2 (Q Q Q), then W W W should the pages fail.
const char* const kThreeRecords =
    ":03000000020030CB\r\n:02010000AA55FE\r\n:02020000AA55FD\r\n:00000001FF\r\n";

const TwoLateCase kTwoLate[] = {
    {.name = "PageThenRecord",
     .first = {'Q', 2},
     .second = {'W', 1},
     .secondLateness = 800ms,
     .refused = {'W', 3},
     .refusedStep = kRecords},
    {.name = "PageThenRecordVerified",
     .first = {'Q', 2},
     .second = {'W', 1},
     .secondLateness = 600ms,
     .refused = {'W', 3},
     .refusedStep = kRecords,
     .verify = true},
    // The failed bootload step passes over the start of the code: the Run action that follows
    // sends the first 'U'.
    {.name = "BootloadThenSwitchBack",
     .first = {'F', 1},
     .second = {'B', 2},
     .secondLateness = 800ms,
     .refused = {'U', 1},
     .refusedStep = kStart,
     .runAfterwards = true},
    {.name = "BootloadThenSwitchBackSooner",
     .first = {'F', 1},
     .second = {'B', 2},
     .secondLateness = 600ms,
     .refused = {'U', 1},
     .refusedStep = kStart,
     .runAfterwards = true},
};

class TwoLateRepliesTest : public LateReplyRun,
                           public ::testing::WithParamInterface<TwoLateCase> {};

TEST_P(TwoLateRepliesTest, NoStepIsLoggedOKThatThePartRefused) {
    const auto& c = GetParam();
    part.WithPart([&](sim::VantorPart& p) {
        p.AnswerLate(c.first.letter, c.first.occurrence, kFirstLateness);
        p.AnswerLate(c.second.letter, c.second.occurrence, c.secondLateness);
        p.FailFrame(c.refused.letter, c.refused.occurrence, sim::Fault::Nak);
    });

    const auto lines = Download(kThreeRecords, c.verify, c.runAfterwards);
    SCOPED_TRACE(view.log);
    // The part may still be busy with a late reply when the actions end.
    const auto giveUp = LineClock::now() + 5s;
    while (TimesHeard(c.refused.letter) < c.refused.occurrence && LineClock::now() < giveUp) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(TimesHeard(c.refused.letter), c.refused.occurrence);
    EXPECT_FALSE(LoggedOK(lines, c.refusedStep));
    ExpectLoggedOKIsInThePart(lines, true);
}

INSTANTIATE_TEST_SUITE_P(InARow, TwoLateRepliesTest, ::testing::ValuesIn(kTwoLate),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace torrin
