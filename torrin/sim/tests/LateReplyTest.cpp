// A reply that comes after the host stopped waiting for it, at each kind of frame of a download,
// alone and followed by a frame the part refuses: the late reply never answers a later frame.
// Torrin's serial layer on a pseudo-terminal, the part on its far end keeping the line's pace.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ActionSequences.h"
#include "FakeView.h"
#include "PosixSerialPort.h"
#include "Protocol.h"
#include "PtyPart.h"

namespace torrin {
namespace {

using namespace std::chrono_literals;
using ::testing::IsEmpty;

struct PlannedFrame {
    char letter;
    int occurrence;  // counted from 1 over the whole run, the start-up identification included
};

struct LateCase {
    const char* name;
    PlannedFrame late;
    std::optional<PlannedFrame> refused;
    std::optional<PlannedFrame> refusedBefore;  // a refusal that leads the download to the frame
    bool verify = false;
    bool runAfterwards = false;  // the Run action follows the download
    // How long after the host's time-out the part answers: halfway into the quiet span the port
    // then waits for, so that a host or a part woken a little late changes nothing.
    std::chrono::milliseconds lateBy = 100ms;
    std::vector<std::string> log;  // "{hex}" and "{data}" stand for the files' paths
    std::string heard;             // the letters of the frames the part heard, in order
    std::int32_t pcBaudrate = 9600;
    std::int32_t partBaudrate = 9600;
};

void PrintTo(const LateCase& c, std::ostream* out) {
    *out << c.name;
}

const std::vector<std::string> kHead = {"", "Configuration: COM1, 9600 baud", "RESETTING PART: OK",
                                        "Baudrate = 115200... OK"};

std::vector<std::string> Log(std::vector<std::string> tail) {
    auto lines = kHead;
    lines.insert(lines.end(), tail.begin(), tail.end());
    return lines;
}

const std::vector<std::string> kAllGood = Log({
    "ERASING CODE AND DATA... OK",
    "DOWNLOADING CODE [{hex}]:..........OK",
    "DOWNLOADING DATA [{data}]:..........OK",
    "DOWNLOADING SECURITY BITS: ... OK",
    "Baudrate = 9600... OK",
    "STARTING USER CODE: ... OK",
});

// The download goes well up to the start of the user code, whose reply comes late.
const std::vector<std::string> kRunFailed = Log({
    "ERASING CODE AND DATA... OK",
    "DOWNLOADING CODE [{hex}]:..........OK",
    "DOWNLOADING DATA [{data}]:..........OK",
    "DOWNLOADING SECURITY BITS: ... OK",
    "Baudrate = 9600... OK",
    "STARTING USER CODE: ... failed",
});

std::vector<std::string> WithVerify(std::vector<std::string> lines) {
    lines.insert(lines.begin() + 6, "VERIFYING USER CODE: ... OK");
    return lines;
}

std::vector<std::string> WithRun(std::vector<std::string> lines, const std::string& outcome) {
    lines.push_back("STARTING USER CODE: " + outcome);
    return lines;
}

// The frames of a download to a part 812 in order: I (start-up), I (reset), B, A, Q Q (pages 0
// and 2), V x 248 when verifying, E E (data lines), E S (security), F, B, U.
const LateCase kCases[] = {
    {.name = "IdentifyAtStartUp",
     .late = {sim::kIdentify, 1},
     .log = kAllGood,
     .heard = "IIBAQQEEESFBU"},
    {.name = "IdentifyAtStartUpThenRefused",
     .late = {sim::kIdentify, 1},
     .refused = PlannedFrame{sim::kIdentify, 2},
     .log = {"", "Configuration: COM1, 9600 baud", "RESETTING PART: failed"},
     .heard = "II"},
    {.name = "SwitchUp",
     .late = {'B', 1},
     .log = {"", "Configuration: COM1, 9600 baud", "RESETTING PART: OK",
             "Baudrate = 9600... failed", "ERASING CODE AND DATA... failed",
             "Baudrate = 9600... failed"},
     .heard = "IIB",
     .partBaudrate = 115200},
    {.name = "SwitchBack",
     .late = {'B', 2},
     .log = Log({"ERASING CODE AND DATA... OK", "DOWNLOADING CODE [{hex}]:..........OK",
                 "DOWNLOADING DATA [{data}]:..........OK", "DOWNLOADING SECURITY BITS: ... OK",
                 "Baudrate = 115200... failed", "STARTING USER CODE: ... failed"}),
     .heard = "IIBAQQEEESFB",
     .pcBaudrate = 115200},
    {.name = "Erase",
     .late = {'A', 1},
     .log = Log({"ERASING CODE AND DATA... failed", "Baudrate = 9600... OK"}),
     .heard = "IIBAB"},
    {.name = "EraseThenRefused",
     .late = {'A', 1},
     .refused = PlannedFrame{'B', 2},
     .log = Log({"ERASING CODE AND DATA... failed", "Baudrate = 115200... failed"}),
     .heard = "IIBAB",
     .pcBaudrate = 115200,
     .partBaudrate = 115200},
    {.name = "Page",
     .late = {'Q', 1},
     .log = Log({"ERASING CODE AND DATA... OK", "DOWNLOADING CODE [{hex}]:..........Failed",
                 "..........OK", "DOWNLOADING DATA [{data}]:..........OK",
                 "DOWNLOADING SECURITY BITS: ... OK", "Baudrate = 9600... OK",
                 "STARTING USER CODE: ... OK"}),
     .heard = "IIBAQWWEEESFBU"},
    {.name = "PageThenRefused",
     .late = {'Q', 1},
     .refused = PlannedFrame{'W', 1},
     .log = Log({"ERASING CODE AND DATA... OK", "DOWNLOADING CODE [{hex}]:..........Failed",
                 "..........Failed", "Baudrate = 9600... OK"}),
     .heard = "IIBAQWB"},
    {.name = "Record",
     .late = {'W', 1},
     .refusedBefore = PlannedFrame{'Q', 1},
     .log = Log({"ERASING CODE AND DATA... OK", "DOWNLOADING CODE [{hex}]:..........Failed",
                 "..........Failed", "Baudrate = 9600... OK"}),
     .heard = "IIBAQWB"},
    {.name = "RecordThenRefused",
     .late = {'W', 1},
     .refused = PlannedFrame{'B', 2},
     .refusedBefore = PlannedFrame{'Q', 1},
     .log = Log({"ERASING CODE AND DATA... OK", "DOWNLOADING CODE [{hex}]:..........Failed",
                 "..........Failed", "Baudrate = 115200... failed"}),
     .heard = "IIBAQWB",
     .pcBaudrate = 115200,
     .partBaudrate = 115200},
    {.name = "ReadBack",
     .late = {'V', 1},
     .verify = true,
     .log = WithVerify(kAllGood),
     .heard = "IIBAQQ" + std::string(249, 'V') + "EEESFBU"},
    {.name = "ReadBackThenRefused",
     .late = {'V', 1},
     .refused = PlannedFrame{'V', 2},
     .verify = true,
     .log = WithVerify(kAllGood),
     .heard = "IIBAQQ" + std::string(250, 'V') + "EEESFBU"},
    {.name = "DataPage",
     .late = {'E', 2},
     .log = Log({"ERASING CODE AND DATA... OK", "DOWNLOADING CODE [{hex}]:..........OK",
                 "DOWNLOADING DATA [{data}]:..........Failed", "Baudrate = 9600... OK"}),
     .heard = "IIBAQQEEB"},
    {.name = "DataPageThenRefused",
     .late = {'E', 2},
     .refused = PlannedFrame{'B', 2},
     .log = Log({"ERASING CODE AND DATA... OK", "DOWNLOADING CODE [{hex}]:..........OK",
                 "DOWNLOADING DATA [{data}]:..........Failed", "Baudrate = 115200... failed"}),
     .heard = "IIBAQQEEB",
     .pcBaudrate = 115200,
     .partBaudrate = 115200},
    {.name = "Run",
     .late = {'U', 1},
     .runAfterwards = true,
     .log = WithRun(kRunFailed, "... OK"),
     .heard = "IIBAQQEEESFBUU"},
    {.name = "RunThenRefused",
     .late = {'U', 1},
     .refused = PlannedFrame{'U', 2},
     .runAfterwards = true,
     .log = WithRun(kRunFailed, "... failed"),
     .heard = "IIBAQQEEESFBUU"},
};

std::string Filled(std::string line, const std::string& hex, const std::string& data) {
    for (const auto& [mark, path] : {std::pair{std::string("{hex}"), hex}, {"{data}", data}}) {
        if (const auto at = line.find(mark); at != std::string::npos)
            line.replace(at, mark.size(), path);
    }
    return line;
}

bool Logged(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class LateReplyTest : public ::testing::TestWithParam<LateCase> {
protected:
    void SetUp() override {
        folder.AddConfigurationFiles();
        std::filesystem::create_directory(folder.Path() / "Ports");
        std::filesystem::create_symlink(part.DevicePath(), folder.Path() / "Ports" / "Com1");
    }

    test::TempFolder folder;
    sim::PtyPart part{{}, sim::LinePace::LineRate};
    PosixSerialPort port{folder.Path() / "Ports"};
    GlobalVariables g;
    test::FakeView view;
    ActionSequences actions{g, port, view, folder.Path()};
};

// Whatever the log calls OK the part has done; every other step is logged as the part answered
// it, never as the late reply to an earlier frame would have it.
TEST_P(LateReplyTest, LateReplyNeverAnswersALaterFrame) {
    const auto& c = GetParam();
    const auto hex =
        folder.Write("code.hex", ":03000000020030CB\r\n:02020000AA55FD\r\n:00000001FF\r\n");
    const auto data = folder.Write("data.txt", "1,DE-AD-BE-EF\r\n2,01-02-03-04\r\n");
    part.WithPart([&](sim::VantorPart& p) {
        p.AnswerLate(c.late.letter, c.late.occurrence,
                     std::chrono::milliseconds(kReadTimeout) + c.lateBy);
        if (c.refused) p.FailFrame(c.refused->letter, c.refused->occurrence, sim::Fault::Nak);
        if (c.refusedBefore) {
            p.FailFrame(c.refusedBefore->letter, c.refusedBefore->occurrence, sim::Fault::Nak);
        }
    });

    actions.Form_Load();
    g.DownloadMode = kCodeAndData;
    g.VerifyAfterDownload = c.verify;
    g.LockMode = true;
    g.RunAfterDownload = true;
    view.files = {hex, data};
    actions.DownloadButton_Click();
    if (c.runAfterwards) actions.RunButton_Click();

    std::vector<std::string> expected;
    for (const auto& line : c.log) expected.push_back(Filled(line, hex, data));
    const auto lines = view.LogLines();
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(g.PCBaudrate, c.pcBaudrate);
    part.WithPart([&](sim::VantorPart& p) {
        EXPECT_EQ(p.Commands(), c.heard);
        EXPECT_THAT(p.FrameErrors(), IsEmpty());
        EXPECT_EQ(p.Baudrate(), c.partBaudrate);
        if (Logged(lines, "DOWNLOADING CODE [" + hex + "]:..........OK")) {
            EXPECT_EQ(p.CodeByte(0x0002), 0x30);
            EXPECT_EQ(p.CodeByte(0x0201), 0x55);
        }
        if (Logged(lines, "DOWNLOADING DATA [" + data + "]:..........OK")) {
            EXPECT_EQ(p.DataPage(1)[3], 0xEF);
            EXPECT_EQ(p.DataPage(2)[3], 0x04);
        }
        if (Logged(lines, "DOWNLOADING SECURITY BITS: ... OK")) EXPECT_EQ(p.SecurityByte(), 6);
    });
}

INSTANTIATE_TEST_SUITE_P(EachKindOfFrame, LateReplyTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace torrin
