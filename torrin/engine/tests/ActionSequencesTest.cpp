/*
 * Drives ActionSequences against a simulated part behind a simulated serial port, with a fake view
 * recording status lines, shown messages, button steps and dialog answers. The fixture runs
 * Form_Load first, so every test starts after the silent start-up identification. A parameterised
 * suite injects one fault per download step and checks where the sequence stops. Further tests
 * rewrite or break the input files during an action and count opens through inotify. Others cover
 * the serial-safe confirmation, the baud-rate switches and the Reset and Run buttons.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "ActionSequences.h"
#include "FailingReads.h"
#include "FakeView.h"
#include "SimulatedSerialPort.h"

namespace torrin {
namespace {

using sim::Fault;
using test::ShownMessage;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Intel HEX records: 02 00 30 at 0x0000, AB CD at 0x1000, then the end record. Checksum check: 03
// + 02 + 30 = 0x35, and 0x100 - 0x35 = 0xCB.
const char* const kCode =
    ":03000000020030CB\r\n"
    ":02100000ABCD76\r\n"
    ":00000001FF\r\n";
// Each line is a data page number followed by four bytes: page 0 gets 12 34 56 78 and page 300
// gets 01 02 03 04.
const char* const kData = "0,12-34-56-78\r\n300,01-02-03-04\r\n";

// A part "OVR 812" on Com1, identified at start-up; the download takes code and data, verifies,
// locks and starts the code.
class ActionSequencesTest : public ::testing::Test {
public:
    // The configuration files must exist before Form_Load, because start-up identifies the part
    // and reads its file (CodeSize comes from it).
    void SetUp() override {
        folder.AddConfigurationFiles();
        hexPath = folder.Write("code.hex", kCode);
        dataPath = folder.Write("data.txt", kData);
        actions.Form_Load();
        g.DownloadMode = kCodeAndData;
        g.VerifyAfterDownload = true;
        g.LockMode = true;
        g.RunAfterDownload = true;
        // The fake view answers the file dialogs from this list in order: the HEX file first, then
        // the data file.
        view.files = {hexPath, dataPath};
    }
    void TearDown() override {
        // Every test must end with no malformed frames seen by the part and the port closed again.
        EXPECT_THAT(part.FrameErrors(), IsEmpty());
        EXPECT_FALSE(port.IsOpen());
    }

    std::vector<std::string> Log(std::vector<std::string> afterReset) const {
        // Each download or reset log starts with an empty line, the configuration line and the
        // reset line; callers pass only what follows.
        std::vector<std::string> lines{"", "Configuration: COM1, 9600 baud", "RESETTING PART: OK"};
        lines.insert(lines.end(), afterReset.begin(), afterReset.end());
        return lines;
    }
    std::string Code() const { return "DOWNLOADING CODE [" + hexPath + "]:..........OK"; }
    std::string Data() const { return "DOWNLOADING DATA [" + dataPath + "]:..........OK"; }

    // Declaration order is initialisation order: part precedes the port that refers to it, and
    // actions comes last because it takes g, port, view and folder.Path().
    test::TempFolder folder;
    std::string hexPath;
    std::string dataPath;
    sim::VantorPart part;
    sim::SimulatedSerialPort port{part};
    GlobalVariables g;
    test::FakeView view;
    ActionSequences actions{g, port, view, folder.Path()};
};

TEST_F(ActionSequencesTest, StartUpIdentifiesSilentlyOnTheDefaultPort) {
    // Start-up identifies without a log line or message. The buttons are disabled and re-enabled
    // once, and PartReset stays false, unlike after the Reset button.
    EXPECT_EQ(view.log, "");
    EXPECT_THAT(view.shown, IsEmpty());
    EXPECT_EQ(view.buttonSteps, "DE");
    EXPECT_EQ(view.windowUpdates, 1);
    EXPECT_EQ(view.dataUpdates, 1);
    EXPECT_EQ(g.ComPort, 1);
    EXPECT_EQ(g.CodeSize, 62464);
    EXPECT_FALSE(g.PartReset);
    EXPECT_EQ(part.Commands(), "I");
}

// Free-standing test because the port must be busy before Form_Load runs, which the fixture's
// SetUp already does.
TEST(ActionSequencesStartUp, BusyPortIsReportedAndTheSettingsStillTaken) {
    test::TempFolder folder;
    sim::VantorPart part;
    sim::SimulatedSerialPort port{part};
    port.SetBusy(1);
    GlobalVariables g;
    test::FakeView view;
    ActionSequences(g, port, view, folder.Path()).Form_Load();
    EXPECT_THAT(view.shown,
                ElementsAre(ShownMessage{"Com Port Already Open by another host", "Warning"}));
    // With the port busy the window is not updated, yet UpdateConfigurationData still runs once,
    // so the settings are taken all the same.
    EXPECT_EQ(view.windowUpdates, 0);
    EXPECT_EQ(view.dataUpdates, 1);
    EXPECT_EQ(view.buttonSteps, "DE");
}

TEST_F(ActionSequencesTest, CompleteDownloadLeavesTheExpectedLogAndPart) {
    actions.DownloadButton_Click();
    EXPECT_EQ(view.LogLines(),
              Log({"Baudrate = 115200... OK", "ERASING CODE AND DATA... OK", Code(),
                   "VERIFYING USER CODE: ... OK", Data(), "DOWNLOADING SECURITY BITS: ... OK",
                   "Baudrate = 9600... OK", "STARTING USER CODE: ... OK"}));
    EXPECT_THAT(view.shown, IsEmpty());
    // Start-up's DE plus two more disable-enable pairs during the download.
    EXPECT_EQ(view.buttonSteps, "DEDEDE");
    EXPECT_THAT(view.filters, ElementsAre("Hex Files (*.Hex)|*.hex", "txt Files (*.txt)|*.txt"));
    EXPECT_EQ(part.CodeByte(0x0000), 0x02);
    EXPECT_EQ(part.CodeByte(0x1001), 0xCD);
    EXPECT_THAT(part.DataPage(300), ElementsAre(0x01, 0x02, 0x03, 0x04));
    EXPECT_EQ(part.SecurityByte(), 6);
    EXPECT_EQ(part.BootloadByte(), 0xFF);
    EXPECT_EQ(part.StartedAt(), 0);
    EXPECT_EQ(part.Baudrate(), 9600);
    EXPECT_THAT(port.OpenedRates(), ElementsAre(9600, 9600, 9600, 115200, 9600));
    EXPECT_EQ(part.NoiseBytes(), 0);
    EXPECT_EQ(g.PCBaudrate, 9600);
}

// name becomes the test's suffix. arrange changes the fixture before the click. log builds the
// expected lines from the fixture, since file paths are known only after SetUp. messages are the
// shown messages in order.
struct DownloadCase {
    const char* name;
    std::function<void(ActionSequencesTest&)> arrange;
    std::function<std::vector<std::string>(const ActionSequencesTest&)> log;
    std::vector<ShownMessage> messages;
};

class DownloadPathTest : public ActionSequencesTest,
                         public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadPathTest, LogsEachStepAndShowsItsMessages) {
    GetParam().arrange(*this);
    actions.DownloadButton_Click();
    EXPECT_EQ(view.LogLines(), GetParam().log(*this));
    EXPECT_EQ(view.shown, GetParam().messages);
    // Whatever step fails, the sequence ends with the buttons enabled again.
    EXPECT_EQ(view.buttonSteps.substr(view.buttonSteps.size() - 2), "DE");
}

const ShownMessage kBaudrateError{"Error encountered while changing baudrate", "Warning"};
const ShownMessage kPortBusy{"Com Port Already Open by another host", "Warning"};
// Compared exactly, including the \r\r\n sequences.
const ShownMessage kResetHelp{
    "Error: could not reset the device\r\r\nPlease ensure that...\r\r\n1. The power supply is "
    "connected\r\n2. All connections are correct\r\n3. A program is not already running\r\n4. "
    "The correct value for the crystal is selected\r\n5. PSEN is inserted",
    "Warning"};

using T = ActionSequencesTest;

// FailFrame(letter, n, fault) hits the nth frame of that letter. For 'B', 1 is the switch up and 2
// the switch back, as the logs show. kIdentify 2 hits the download's reset, because start-up
// already sent the first identification.
INSTANTIATE_TEST_SUITE_P(
    Download, DownloadPathTest,
    ::testing::Values(
        DownloadCase{"PortBusy",
                     [](T& t) { t.port.SetBusy(1); },
                     [](const T&) {
                         // A busy port stops the download before any reset line is logged.
                         return std::vector<std::string>{"", "Configuration: COM1, 9600 baud"};
                     },
                     {kPortBusy}},
        DownloadCase{"PartDoesNotAnswer",
                     [](T& t) { t.part.FailFrame(sim::kIdentify, 2, Fault::Silence); },
                     [](const T&) {
                         // A silent part ends the download at the reset, with the help message
                         // listing what to check.
                         return std::vector<std::string>{"", "Configuration: COM1, 9600 baud",
                                                         "RESETTING PART: failed"};
                     },
                     {kResetHelp}},
        DownloadCase{"SwitchUpRefusedKeepsTheNormalRate",
                     [](T& t) { t.part.FailFrame('B', 1, Fault::Nak); },
                     [](const T& t) {
                         // A failed switch line names the rate still in use: 9600 here, 115200
                         // when the switch back fails. The rest of the download goes on at 9600,
                         // and the switch back is still logged.
                         return t.Log({"Baudrate = 9600... failed", "ERASING CODE AND DATA... OK",
                                       t.Code(), "VERIFYING USER CODE: ... OK", t.Data(),
                                       "DOWNLOADING SECURITY BITS: ... OK", "Baudrate = 9600... OK",
                                       "STARTING USER CODE: ... OK"});
                     },
                     {kBaudrateError}},
        DownloadCase{"EraseFails",
                     [](T& t) { t.part.FailFrame('A', 1, Fault::Nak); },
                     [](const T& t) {
                         // A refused erase skips every download step but still switches back, and
                         // shows no message.
                         return t.Log({"Baudrate = 115200... OK", "ERASING CODE AND DATA... failed",
                                       "Baudrate = 9600... OK"});
                     },
                     {}},
        DownloadCase{"CodeOnlyErase",
                     [](T& t) {
                         // Without EraseCodeAndData the erase line reads CODE ONLY; kCodeOnly
                         // leaves out the data lines.
                         t.g.EraseCodeAndData = false;
                         t.g.DownloadMode = kCodeOnly;
                     },
                     [](const T& t) {
                         return t.Log({"Baudrate = 115200... OK", "ERASING CODE ONLY... OK",
                                       t.Code(), "VERIFYING USER CODE: ... OK",
                                       "DOWNLOADING SECURITY BITS: ... OK", "Baudrate = 9600... OK",
                                       "STARTING USER CODE: ... OK"});
                     },
                     {}},
        DownloadCase{"HexDialogCancelled",
                     [](T& t) { t.view.files = {""}; },
                     [](const T& t) {
                         // Cancelling the HEX dialog ends the download quietly, apart from the
                         // switch back.
                         return t.Log({"Baudrate = 115200... OK", "ERASING CODE AND DATA... OK",
                                       "Baudrate = 9600... OK"});
                     },
                     {}},
        DownloadCase{"HexFileRefused",
                     [](T& t) { t.view.files = {t.folder.Write("bad.hex", "junk\r\n")}; },
                     [](const T& t) {
                         // A file failing the HEX check gets its own status line and a warning,
                         // and no code is sent.
                         return t.Log({"Baudrate = 115200... OK", "ERASING CODE AND DATA... OK",
                                       "failed......error in hex file", "Baudrate = 9600... OK"});
                     },
                     {{"Invalid Hex File", "Warning"}}},
        DownloadCase{"QuickDownloadFailsThenRecordsSucceed",
                     [](T& t) { t.part.FailFrame('Q', 2, Fault::Nak); },
                     [](const T& t) {
                         // The second quick page is refused: the first attempt logs Failed, then
                         // the record download continues on a new line with its own dots and
                         // succeeds.
                         return t.Log({"Baudrate = 115200... OK", "ERASING CODE AND DATA... OK",
                                       "DOWNLOADING CODE [" + t.hexPath + "]:..........Failed",
                                       "..........OK", "VERIFYING USER CODE: ... OK", t.Data(),
                                       "DOWNLOADING SECURITY BITS: ... OK", "Baudrate = 9600... OK",
                                       "STARTING USER CODE: ... OK"});
                     },
                     {}},
        DownloadCase{"BothCodeDownloadsFail",
                     [](T& t) {
                         // When both the page and the record downloads fail, verification, data,
                         // security and run are all skipped.
                         t.part.FailFrame('Q', 1, Fault::Nak);
                         t.part.FailFrame('W', 1, Fault::Nak);
                     },
                     [](const T& t) {
                         return t.Log({"Baudrate = 115200... OK", "ERASING CODE AND DATA... OK",
                                       "DOWNLOADING CODE [" + t.hexPath + "]:..........Failed",
                                       "..........Failed", "Baudrate = 9600... OK"});
                     },
                     {}},
        DownloadCase{"VerificationFailsAndTheDownloadGoesOn",
                     [](T& t) { t.part.CorruptReadBack(16, 0, 20); },
                     [](const T& t) {
                         // A failed verification is logged but the download continues with the
                         // data and the rest.
                         return t.Log({"Baudrate = 115200... OK", "ERASING CODE AND DATA... OK",
                                       t.Code(), "VERIFYING USER CODE: ... failed", t.Data(),
                                       "DOWNLOADING SECURITY BITS: ... OK", "Baudrate = 9600... OK",
                                       "STARTING USER CODE: ... OK"});
                     },
                     {}},
        DownloadCase{"DataDialogCancelled",
                     [](T& t) {
                         // Cancelling the data dialog ends the download after verification, with
                         // no security bits and no run.
                         t.view.files = {t.hexPath, ""};
                     },
                     [](const T& t) {
                         return t.Log({"Baudrate = 115200... OK", "ERASING CODE AND DATA... OK",
                                       t.Code(), "VERIFYING USER CODE: ... OK",
                                       "Baudrate = 9600... OK"});
                     },
                     {}},
        DownloadCase{
            "DataFileRefused",
            [](T& t) {
                // Page 9999 lies beyond this part's data flash. Two messages follow, the first
                // captioned "Torrin", and the log line takes a different form from the normal data
                // line.
                t.view.files = {t.hexPath, t.folder.Write("bad.txt", "9999,00-00-00-00\r\n")};
            },
            [](const T& t) {
                return t.Log({"Baudrate = 115200... OK", "ERASING CODE AND DATA... OK", t.Code(),
                              "VERIFYING USER CODE: ... OK",
                              "Downloading the data file: " +
                                  (t.folder.Path() / "bad.txt").string() + " ...failed",
                              "Baudrate = 9600... OK"});
            },
            {{"A data flash memory address specified in the text file is larger than "
              "that allowed for this Vantor",
              "Torrin"},
             {"Invalid Dataflash TXT File", "Warning"}}},
        DownloadCase{"DataFrameRefused",
                     [](T& t) { t.part.FailFrame('E', 1, Fault::Nak); },
                     [](const T& t) {
                         // A refused data frame shows a warning and stops before the security
                         // bits.
                         return t.Log({"Baudrate = 115200... OK", "ERASING CODE AND DATA... OK",
                                       t.Code(), "VERIFYING USER CODE: ... OK",
                                       "DOWNLOADING DATA [" + t.dataPath + "]:..........Failed",
                                       "Baudrate = 9600... OK"});
                     },
                     {{"Error encountered while dowloading the data, please retry.", "Warning"}}},
        DownloadCase{"DataOnly",
                     [](T& t) {
                         // kDataOnly skips the code lines; the erase line still says CODE AND DATA
                         // because EraseCodeAndData keeps its default.
                         t.g.DownloadMode = kDataOnly;
                         t.view.files = {t.dataPath};
                     },
                     [](const T& t) {
                         return t.Log({"Baudrate = 115200... OK", "ERASING CODE AND DATA... OK",
                                       t.Data(), "DOWNLOADING SECURITY BITS: ... OK",
                                       "Baudrate = 9600... OK", "STARTING USER CODE: ... OK"});
                     },
                     {}},
        DownloadCase{"SecurityBitsRefused",
                     [](T& t) { t.part.FailFrame('S', 1, Fault::Nak); },
                     [](const T& t) {
                         // Refused security bits stop the download before the user code is
                         // started.
                         return t.Log({"Baudrate = 115200... OK", "ERASING CODE AND DATA... OK",
                                       t.Code(), "VERIFYING USER CODE: ... OK", t.Data(),
                                       "DOWNLOADING SECURITY BITS: ... failed",
                                       "Baudrate = 9600... OK"});
                     },
                     {}},
        DownloadCase{"NoSecurityModeWritesNothing",
                     [](T& t) {
                         // With LockMode off no security line is logged, yet a bootload frame
                         // still goes out: refusing it logs "Error with Bootload mode" and no run
                         // follows.
                         t.g.LockMode = false;
                         t.part.FailFrame('F', 1, Fault::Nak);
                     },
                     [](const T& t) {
                         return t.Log({"Baudrate = 115200... OK", "ERASING CODE AND DATA... OK",
                                       t.Code(), "VERIFYING USER CODE: ... OK", t.Data(),
                                       "Error with Bootload mode", "Baudrate = 9600... OK"});
                     },
                     {}},
        DownloadCase{"BootloadModeEnabled",
                     [](T& t) { t.g.BootloadMode = true; },
                     [](const T& t) {
                         // BootloadMode adds its own line after the security bits.
                         return t.Log({"Baudrate = 115200... OK", "ERASING CODE AND DATA... OK",
                                       t.Code(), "VERIFYING USER CODE: ... OK", t.Data(),
                                       "DOWNLOADING SECURITY BITS: ... OK",
                                       "ENABLING BOOTLOAD MODE: ... OK", "Baudrate = 9600... OK",
                                       "STARTING USER CODE: ... OK"});
                     },
                     {}},
        DownloadCase{"SwitchBackRefused",
                     [](T& t) { t.part.FailFrame('B', 2, Fault::Nak); },
                     [](const T& t) {
                         // With the switch back refused the link stays at 115200 and the user code
                         // is still started.
                         return t.Log({"Baudrate = 115200... OK", "ERASING CODE AND DATA... OK",
                                       t.Code(), "VERIFYING USER CODE: ... OK", t.Data(),
                                       "DOWNLOADING SECURITY BITS: ... OK",
                                       "Baudrate = 115200... failed",
                                       "STARTING USER CODE: ... OK"});
                     },
                     {kBaudrateError}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionSequencesTest, PartWithoutFastRateNeverSwitches) {
    // Part 816's configuration does not offer the fast rate: no baud-rate lines appear, and the
    // code goes by records without any quick pages.
    part.SetIdentification("OVR 816 V1.00");
    actions.DownloadButton_Click();
    EXPECT_EQ(view.LogLines(),
              Log({"ERASING CODE AND DATA... OK", "DOWNLOADING CODE [" + hexPath + "]:..........OK",
                   "VERIFYING USER CODE: ... OK", Data(), "DOWNLOADING SECURITY BITS: ... OK",
                   "STARTING USER CODE: ... OK"}));
    EXPECT_EQ(part.Commands().find('B'), std::string::npos);
    EXPECT_EQ(part.Commands().find('Q'), std::string::npos);
}

// Counts the times a file was opened for reading and closed again, as the system saw them. Opens
// are watched too: the system merges an event with an identical one queued just before it.
class ReadCounter {
public:
    // watch_ is negative when the watch cannot be added, which Watching reports so that a test can
    // stop early.
    explicit ReadCounter(const std::string& path)
        : fd_(inotify_init1(IN_NONBLOCK)),
          watch_(inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE)) {}
    ~ReadCounter() { close(fd_); }
    ReadCounter(const ReadCounter&) = delete;
    ReadCounter& operator=(const ReadCounter&) = delete;

    bool Watching() const { return watch_ >= 0; }
    int Reads() const {
        int reads = 0;
        alignas(inotify_event) char buffer[4096];
        // The descriptor is non-blocking, so the loop drains the queued events and ends when read
        // returns no more.
        for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // Only closes of a file opened without writing count, so the test's own rewrites
                // of the file are not counted.
                reads += (event->mask & IN_CLOSE_NOWRITE) ? 1 : 0;
                // Each event is followed by its name of len bytes, so this steps to the next
                // event.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return reads;
    }

private:
    int fd_;
    int watch_;
};

// A line that rewrites a file on disk as the first frame of the given kinds goes out, as a build
// finishing or an editor saving would: after the check, before anything of it is sent.
class RewritingPort : public test::ForwardingPort {
public:
    RewritingPort(SerialPort& line, const test::TempFolder& folder, std::string name,
                  std::string text, std::string letters)
        : ForwardingPort(line),
          folder_(folder),
          name_(std::move(name)),
          text_(std::move(text)),
          letters_(std::move(letters)) {}

    void Write(std::int32_t handle, const std::uint8_t* frame, std::int32_t count) override {
        // A quick page carries 'Q' at index 1; command frames carry their letter at index 3.
        // Frames of three bytes or fewer are never matched.
        const char letter = count > 3 ? static_cast<char>(frame[1] == 'Q' ? 'Q' : frame[3]) : 0;
        // rewritten_ limits the rewrite to the first matching frame of the action.
        if (letter != 0 && letters_.find(letter) != std::string::npos && !rewritten_) {
            // The file changes before the frame is forwarded, so the part has received nothing of
            // it yet.
            folder_.Write(name_, text_);
            rewritten_ = true;
        }
        ForwardingPort::Write(handle, frame, count);
    }

private:
    const test::TempFolder& folder_;
    std::string name_;
    std::string text_;
    std::string letters_;
    bool rewritten_ = false;
};

// The HEX file is opened once per download action: the pages, the records after a refused page
// and the verification all come from what the check passed.
TEST_F(ActionSequencesTest, FileRewrittenAfterTheCheckChangesNothingSentOrVerified) {
    struct Case {
        const char* name;
        const char* part;
        int refusedPage;  // 0: none
        std::vector<std::string> codeLines;
    };
    const std::string downloading = "DOWNLOADING CODE [" + hexPath + "]:";
    // One case per code path: pages only, pages with the first refused followed by records, and
    // records alone on a part without the fast rate.
    const std::vector<Case> cases = {
        {"pages", "OVR 812 V2.41", 0, {downloading + "..........OK"}},
        {"records after a refused page",
         "OVR 812 V2.41",
         1,
         {downloading + "..........Failed", "..........OK"}},
        {"records", "OVR 816 V1.00", 0, {downloading + "..........OK"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh part per case, so FailFrame counts and code bytes do not carry over.
        sim::VantorPart fresh;
        fresh.SetIdentification(c.part);
        if (c.refusedPage > 0) fresh.FailFrame('Q', c.refusedPage, Fault::Nak);
        sim::SimulatedSerialPort line{fresh};
        RewritingPort rewriting{line, folder, "code.hex",
                                ":03000000A1A2A317\r\n:021000001122BB\r\n:00000001FF\r\n", "QW"};
        hexPath = folder.Write("code.hex", kCode);
        view.files = {hexPath};
        view.log.clear();
        g.DownloadMode = kCodeOnly;
        g.RunAfterDownload = false;
        // The counter starts after the test's own write, so only opens made during the action are
        // counted.
        const ReadCounter counter(hexPath);
        ASSERT_TRUE(counter.Watching());
        ActionSequences(g, rewriting, view, folder.Path()).DownloadButton_Click();

        // One read per action: pages, records after a refused page and verification all use the
        // single reading.
        EXPECT_EQ(counter.Reads(), 1);
        auto expected = c.codeLines;
        expected.push_back("VERIFYING USER CODE: ... OK");
        const auto lines = view.LogLines();
        const auto code = std::find(lines.begin(), lines.end(), expected.front());
        // Guards the slice below when the first expected line is missing and find returns the end.
        ASSERT_LE(expected.size(), static_cast<std::size_t>(lines.end() - code));
        EXPECT_EQ(std::vector(code, code + static_cast<long>(expected.size())), expected);
        // The part holds the original bytes (02, 30 at 0x0002, AB, CD), and verification passed
        // against them, not the rewritten ones.
        EXPECT_THAT(std::vector({fresh.CodeByte(0x0000), fresh.CodeByte(0x0002),
                                 fresh.CodeByte(0x1000), fresh.CodeByte(0x1001)}),
                    ElementsAre(0x02, 0x30, 0xAB, 0xCD));
        EXPECT_THAT(fresh.FrameErrors(), IsEmpty());
    }
}

// The data file is opened once per download action too: the pages sent are those checked.
TEST_F(ActionSequencesTest, DataFileRewrittenAfterTheCheckChangesNothingSent) {
    // The rewrite, made at the first 'E' frame, adds page 9999, which the check would refuse; the
    // part still gets exactly the checked pages.
    RewritingPort rewriting{port, folder, "data.txt", "0,AA-AA-AA-AA\r\n9999,01-02-03-04\r\n", "E"};
    g.DownloadMode = kDataOnly;
    // LockMode off keeps the security line out of the expected log.
    g.LockMode = false;
    view.files = {dataPath};
    const ReadCounter counter(dataPath);
    ASSERT_TRUE(counter.Watching());
    ActionSequences(g, rewriting, view, folder.Path()).DownloadButton_Click();
    EXPECT_EQ(counter.Reads(), 1);
    EXPECT_EQ(view.LogLines(),
              Log({"Baudrate = 115200... OK", "ERASING CODE AND DATA... OK", Data(),
                   "Baudrate = 9600... OK", "STARTING USER CODE: ... OK"}));
    EXPECT_THAT(part.DataPage(0), ElementsAre(0x12, 0x34, 0x56, 0x78));
    EXPECT_THAT(part.DataPage(300), ElementsAre(0x01, 0x02, 0x03, 0x04));
}

// A file that is not read whole is refused as a file that fails its check: its messages, its
// status line, and nothing of it sent. A read that fails part way (a failing USB stick, a network
// share gone) is no end of the file; a pipe would wait for a writer with the port open, and
// /dev/zero never ends.
TEST_F(ActionSequencesTest, FileNotReadWholeIsRefusedAndNothingOfItSent) {
    struct Case {
        const char* name;
        std::function<std::string(ActionSequencesTest&)> hexFile;  // the data file is dataPath
        bool dataFails;
        std::optional<off_t> failingAfter;
    };
    // FullImageHex gives a file of about 174 KB, so failing after 20 KB cuts it part way.
    const auto bigHex = [](ActionSequencesTest& t) {
        return t.folder.Write("code.hex", test::FullImageHex());
    };
    const auto pipe = [](ActionSequencesTest& t) {
        const auto path = (t.folder.Path() / "code pipe.hex").string();
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        return path;
    };
    const auto goodHex = [](ActionSequencesTest& t) { return t.folder.Write("code.hex", kCode); };
    // The last case fails after 15 bytes of the data file, exactly its first line "0,12-34-56-78"
    // with CR LF; the HEX file is a valid one.
    const std::vector<Case> cases = {
        {"HEX file, 20 KB of 174 KB read", bigHex, false, 20 * 1024},
        {"HEX file a named pipe", pipe, false, {}},
        {"HEX file /dev/zero",
         [](ActionSequencesTest&) { return std::string("/dev/zero"); },
         false,
         {}},
        {"data file, one line of two read", goodHex, true, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.log.clear();
        view.shown.clear();
        // The fixture's part keeps its command history across cases, so only the commands heard
        // from here on are checked.
        const auto heardBefore = part.Commands().size();
        hexPath = c.hexFile(*this);
        view.files = {hexPath, dataPath};
        std::optional<test::FailingReads> failing;
        if (c.failingAfter) failing.emplace(c.dataFails ? dataPath : hexPath, *c.failingAfter);

        actions.DownloadButton_Click();

        if (failing) {
            // Confirms the injected failure was actually reached, so the case does not pass on an
            // intact read.
            EXPECT_GE(failing->Failures(), 1);
        }
        const auto heard = part.Commands().substr(heardBefore);
        if (c.dataFails) {
            EXPECT_EQ(view.LogLines(),
                      Log({"Baudrate = 115200... OK", "ERASING CODE AND DATA... OK", Code(),
                           "VERIFYING USER CODE: ... OK",
                           "Downloading the data file: " + dataPath + " ...failed",
                           "Baudrate = 9600... OK"}));
            EXPECT_THAT(view.shown,
                        ElementsAre(ShownMessage{"Invalid Dataflash TXT File", "Warning"}));
            // A data file not read whole sends no data page and no security bits.
            EXPECT_EQ(heard.find_first_of("ES"), std::string::npos) << heard;
        } else {
            EXPECT_EQ(view.LogLines(),
                      Log({"Baudrate = 115200... OK", "ERASING CODE AND DATA... OK",
                           "failed......error in hex file", "Baudrate = 9600... OK"}));
            EXPECT_THAT(view.shown, ElementsAre(ShownMessage{"Invalid Hex File", "Warning"}));
            // A HEX file not read whole sends no code, read-back, data or security frame.
            EXPECT_EQ(heard.find_first_of("QWVES"), std::string::npos) << heard;
        }
        // Checked per case because the port must be closed after every refused file, not only at
        // TearDown.
        EXPECT_FALSE(port.IsOpen());
    }
}

TEST_F(ActionSequencesTest, SerialSafeModeIsProgrammedOnlyWhenConfirmed) {
    struct Case {
        bool confirm;
        int security;
    };
    // A confirmed request programs security byte 0; a refusal programs 4 and leaves SerialSafeMode
    // false.
    for (const auto c : {Case{true, 0}, Case{false, 4}}) {
        g.LockMode = true;
        g.SecureMode = true;
        g.SerialSafeMode = true;
        view.confirmSerialSafe = c.confirm;
        view.files = {hexPath, dataPath};
        actions.DownloadButton_Click();
        EXPECT_EQ(part.SecurityByte(), c.security);
        EXPECT_EQ(g.SerialSafeMode, c.confirm);
    }
    // The confirmation is asked once per download, so twice over the two cases.
    EXPECT_EQ(view.confirmations, 2);
}

TEST_F(ActionSequencesTest, SwitchBackAfterAFailedSwitchUpNeverReopensAtZero) {
    part.FailFrame('B', 1, Fault::Nak);
    // A refused switch up leaves PCBaudrate at 9600, so every reopen, including the switch back,
    // stays at 9600.
    actions.DownloadButton_Click();
    EXPECT_EQ(g.PCBaudrate, 9600);
    EXPECT_THAT(port.OpenedRates(), ::testing::Each(9600));
    EXPECT_EQ(part.StartedAt(), 0);
}

// A refused switch back leaves the part at 115200, and Torrin with it. A switch back that got
// no reply in time may have been carried out or not: the next Reset identifies at the rate its
// status line shows, and the message says so.
TEST_F(ActionSequencesTest, RateAfterASwitchBackFollowsWhatIsKnownOfThePart) {
    struct Case {
        const char* name;
        Fault fault;
        std::string message;
        std::int32_t rateAfter;
        const char* reset;
    };
    const std::string unknown = kBaudrateError.text +
                                "\r\n\r\nThe part did not answer in time and may run at either "
                                "rate. The next Reset identifies it at 9600 baud.";
    // Nak leaves the part at 115200, and Torrin follows it. Late and Silence end at 9600 with the
    // longer message. The following Reset succeeds after Late but fails after Silence.
    for (const auto& c : {Case{"refused", Fault::Nak, kBaudrateError.text, 115200, "OK"},
                          Case{"carried out late", Fault::Late, unknown, 9600, "OK"},
                          Case{"never heard", Fault::Silence, unknown, 9600, "failed"}}) {
        SCOPED_TRACE(c.name);
        // Fresh objects per case, each starting from its own Form_Load, so fault counts and rates
        // do not leak between cases.
        sim::VantorPart fresh;
        sim::SimulatedSerialPort freshPort{fresh};
        GlobalVariables freshG;
        test::FakeView freshView;
        ActionSequences freshActions{freshG, freshPort, freshView, folder.Path()};
        freshActions.Form_Load();
        freshG.DownloadMode = kCodeOnly;
        freshView.files = {hexPath};
        fresh.FailFrame('B', 2, c.fault);
        freshActions.DownloadButton_Click();
        EXPECT_THAT(freshView.LogLines(), Contains("Baudrate = 115200... failed"));
        EXPECT_THAT(freshView.shown, ElementsAre(ShownMessage{c.message, "Warning"}));
        EXPECT_EQ(freshG.PCBaudrate, c.rateAfter);

        freshView.log.clear();
        freshActions.ResetButton_Click();
        EXPECT_THAT(freshView.LogLines(), ElementsAre("", "Configuration: COM1, 9600 baud",
                                                      std::string("RESETTING PART: ") + c.reset));
        // The Reset opens the port at the rate the download left in PCBaudrate.
        EXPECT_EQ(freshPort.OpenedRates().back(), c.rateAfter);
    }
}

TEST_F(ActionSequencesTest, ResetIdentifiesAndRefreshesTheConfiguration) {
    // The configuration line takes the rate from the view's PC baud-rate text.
    view.pcBaudrateText = "10473";
    actions.ResetButton_Click();
    EXPECT_EQ(view.log, "\r\nConfiguration: COM1, 10473 baud\r\nRESETTING PART: OK\r\n");
    EXPECT_TRUE(g.PartReset);
    // Two window updates: one at start-up and one after the Reset.
    EXPECT_EQ(view.windowUpdates, 2);
    EXPECT_EQ(view.buttonSteps, "DEDE");
}

TEST_F(ActionSequencesTest, RunStartsTheCodeAtTheRunAddressWithoutIdentifying) {
    g.RunAddress = 0xE000;
    actions.RunButton_Click();
    // The fault targets the second 'U' frame; the first run has already gone out.
    part.FailFrame('U', 2, Fault::Silence);
    actions.RunButton_Click();
    // A busy port stops the third run before any frame is sent, so only the warning is shown.
    port.SetBusy(1);
    actions.RunButton_Click();
    EXPECT_EQ(view.log, "STARTING USER CODE: ... OK\r\nSTARTING USER CODE: ... failed\r\n");
    EXPECT_THAT(view.shown, ElementsAre(kPortBusy));
    EXPECT_EQ(part.StartedAt(), 0xE000);
    // No identification after start-up's: running does not reset the part.
    EXPECT_EQ(part.Commands(), "IUU");
}

TEST_F(ActionSequencesTest, ChangeBaudrateTakesOnlyTheTwoRates) {
    // Opened directly so that ChangeBaudrate is tested alone; it is closed again before TearDown
    // checks the port.
    ASSERT_TRUE(actions.OpenCommPort());
    // Any rate other than 9600 or 115200 is refused, as is 115200 without FastBaudrateOption, with
    // no frame sent and no message.
    EXPECT_FALSE(actions.ChangeBaudrate(19200));
    g.FastBaudrateOption = false;
    EXPECT_FALSE(actions.ChangeBaudrate(115200));
    actions.CloseCommPort();
    EXPECT_EQ(part.Commands(), "I");
    EXPECT_THAT(view.shown, IsEmpty());
}

}  // namespace
}  // namespace torrin
