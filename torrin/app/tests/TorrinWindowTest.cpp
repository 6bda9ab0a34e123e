/*
 * Drives the window through its named controls against a simulated part on a simulated serial
 * port, so no device is needed. The fixture builds the folder, part, port, recording dialogs and
 * window in that order, each from the members above it. SetUp adds the configuration files before
 * any test calls Load, which sets the part's identification and runs the start-up. Tests click
 * buttons and leave text boxes as a user would. They then check captions, which frame shows, the
 * stored settings, the status log and the messages shown; two tests also check the window on a
 * real screen.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <chrono>
#include <deque>

#include "SimulatedSerialPort.h"
#include "TestSupport.h"
#include "Torrin.h"

namespace torrin {
namespace {

using test::ShownMessage;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An empty file queue answers like a cancelled file dialog with an empty name, and every question
// gets whatever confirm holds, so a test can decline.
class RecordingDialogs : public Dialogs {
public:
    void MsgBox(const std::string& text, const std::string& title) override {
        shown.push_back({text, title});
    }
    std::string OpenFile(const std::string&) override {
        if (files.empty()) return {};
        auto file = files.front();
        files.pop_front();
        return file;
    }
    bool Confirm(const std::string&, const std::string&) override { return confirm; }

    std::vector<ShownMessage> shown;
    std::deque<std::string> files;
    bool confirm = true;
};

// Sizes and places as plain numbers, which a failure prints readably.
std::pair<int, int> SizeOf(const QRect& rect) {
    return {rect.width(), rect.height()};
}

// Position as well as size, for frames that must occupy the same rectangle inside the window.
std::array<int, 4> PlaceOf(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

class TorrinWindowTest : public ::testing::Test {
protected:
    // The configuration files must exist before Load runs the start-up; the window itself is
    // already built by the member initialisers.
    void SetUp() override { folder.AddConfigurationFiles(); }

    // Loads the window with the simulated part pretending to be `identification`.
    void Load(const std::string& identification = "OVR 812 V2.41") {
        // Set before Form_Load, because the start-up identifies the part from this answer and
        // chooses its options from it. The default part is the one the CodeSize F400h remarks
        // below refer to.
        part.SetIdentification(identification);
        window.Form_Load();
    }
    template <class Control>
    Control* Find(const char* name) const {
        // Each lookup is also a check: a missing name fails the test and reports that name, and
        // null is returned.
        auto* control = window.findChild<Control*>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // click() emits the button's signals directly, so the handler, and any action it runs, has
    // finished when Click returns; the checks after it rely on this.
    void Click(const char* name) const { Find<QAbstractButton>(name)->click(); }
    // Focus moves on to another control of the window.
    void Leave(const char* name) const {
        // TabFocusReason stands for the user tabbing to another control. A FocusOut for another
        // window runs no check, as FocusTakenByAnotherWindowRunsNoProcedure shows.
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(Find<QLineEdit>(name), &leave);
    }
    void SetText(const char* name, const char* text) const {
        // The window checks and reformats a box only when focus leaves it, so setText is followed
        // by Leave.
        Find<QLineEdit>(name)->setText(text);
        Leave(name);
    }
    QString Text(const char* name) const { return Find<QLineEdit>(name)->text(); }
    bool Checked(const char* name) const { return Find<QAbstractButton>(name)->isChecked(); }
    bool Enabled(const char* name) const { return Find<QWidget>(name)->isEnabled(); }
    // Typed into the frequency box and left, each text shows as a plain number with the rates
    // of its clock; a text without a number, or a clock without a rate, leaves the rates alone.
    void ExpectFrequencyBoxRates() const {
        // The text typed, the text the box shows after leaving, and the kernel and PC rates
        // expected then.
        struct Case {
            const char* text;
            const char* shown;
            const char* kernel;
            const char* pc;
        };
        // Order matters, because each case starts from the rates the previous one left. "12.5 MHz"
        // shows only the number at its start, 12.5, and sets its own rates. "abc" shows as 0 and
        // "300" stays 300, and both keep the 10851 and 10473 that "12.5 MHz" set.
        for (const auto c :
             {Case{"11.0592", "11.0592", "9600", "9600"}, Case{"3.6864", "3.6864", "3200", "3200"},
              Case{"12.582912", "12.582912", "10923", "10473"},
              Case{"22.1184", "22.1184", "19200", "19200"},
              Case{"12.5 MHz", "12.5", "10851", "10473"}, Case{"abc", "0", "10851", "10473"},
              Case{"300", "300", "10851", "10473"}}) {
            SCOPED_TRACE(c.text);
            SetText("FrequencyTextbox", c.text);
            EXPECT_EQ(Text("FrequencyTextbox").toStdString(), c.shown);
            EXPECT_EQ(Text("KernelBaudrateTextbox").toStdString(), c.kernel);
            EXPECT_EQ(Text("PCBaudrateTextbox").toStdString(), c.pc);
        }
    }
    // A log that starts and ends with a newline splits into a leading and a trailing empty string,
    // which the expected lists include.
    QStringList StatusLines() const {
        return Find<QPlainTextEdit>("Status")->toPlainText().split('\n');
    }

    // Declaration order is construction order: port takes part, and window takes port, dialogs and
    // the folder's path, so these members must keep this order.
    test::TempFolder folder;
    sim::VantorPart part;
    sim::SimulatedSerialPort port{part};
    RecordingDialogs dialogs;
    Torrin window{port, dialogs, folder.Path()};
};

TEST_F(TorrinWindowTest, ControlsCarryTheirNamesAndCaptions) {
    Load();
    // Qt captions keep the & that marks each shortcut letter, so the expected texts include it.
    const std::pair<const char*, const char*> captions[] = {
        {"ResetButton", "&Reset"},
        {"ConfButton", "&Configuration"},
        {"RunButton", "R&un"},
        {"DownloadButton", "&Download"},
        {"XtalButton_0", "11.0592 MHz crystal"},
        {"XtalButton_1", "Watch crystal"},
        {"XtalButton_2", "Other crystal"},
        {"ComButton_3", "Com4"},
        {"LockModeButton", "Lock mode"},
        {"SecureModeButton", "Secure mode"},
        {"SerialSafeModeButton", "Serial safe mode"},
        {"DownloadCodeButton_0", "Download CODE and DATA"},
        {"DownloadCodeButton_1", "Download CODE ONLY"},
        {"DownloadCodeButton_2", "Download DATA ONLY"},
        {"EraseCodeButton_0", "Erase the CODE ONLY"},
        {"EraseCodeButton_1", "Erase the CODE and DATA"},
        {"RunAddressButton_0", "Run from start:      0 Hex"},
        {"RunAddressButton_1", "Run from address:"},
        {"BootloadOptionButton", "Bootload Option (Always run from E000h)"},
        {"RunAfterDownloadButton", "Run Automatically after download"},
        {"VerifyAfterDownloadButton", "Verify Code Downloaded OK"},
        {"OKButton", "&OK"},
        {"CancelButton", "&Cancel"}};
    for (const auto& [name, caption] : captions) {
        EXPECT_EQ(Find<QAbstractButton>(name)->text(), caption) << name;
    }
    EXPECT_EQ(Find<QLabel>("Label8")->text(), "Torrin");
    EXPECT_EQ(Find<QGroupBox>("SerialPortSetupFrame")->title(), "Serial Port Setup");
    EXPECT_EQ(Find<QGroupBox>("FlashMemoryFrame")->title(), "Code and Data Flash/EE Memory");
    EXPECT_NE(Find<QProgressBar>("ProgressBar"), nullptr);
    EXPECT_NE(Find<QLabel>("Picture1"), nullptr);
}

TEST_F(TorrinWindowTest, StartUpShowsTheMainFrameAndThePartsOptions) {
    // This identification gives CodeSize 8192 and leaves the bootload box disabled. The start-up
    // shows only the main frame, picks the 11.0592 MHz crystal and code-only download, and logs
    // and shows nothing.
    Load("OVR 816 V1.07");
    EXPECT_EQ(window.windowTitle(), "Torrin");
    EXPECT_FALSE(Find<QWidget>("Torrinwindow")->isHidden());
    EXPECT_TRUE(Find<QWidget>("ConfigurationWindow")->isHidden());
    EXPECT_TRUE(Find<QWidget>("ProgressBar")->isHidden());
    EXPECT_EQ(Find<QPlainTextEdit>("Status")->toPlainText(), "");
    EXPECT_TRUE(Enabled("DownloadButton"));
    EXPECT_FALSE(Enabled("BootloadOptionButton"));
    EXPECT_TRUE(Checked("XtalButton_0"));
    EXPECT_TRUE(Checked("DownloadCodeButton_1"));
    EXPECT_EQ(window.Settings().CodeSize, 8192);
    EXPECT_THAT(dialogs.shown, IsEmpty());
}

TEST_F(TorrinWindowTest, ConfiguredDownloadLogsEveryStep) {
    Load();
    const auto hex = folder.Write("code.hex", ":03000000020030CB\r\n:00000001FF\r\n");
    const auto data = folder.Write("data.txt", "2,01-02-03-04\r\n");
    Click("ConfButton");
    EXPECT_EQ(window.windowTitle(), "Configuration");
    Click("DownloadCodeButton_0");
    Click("VerifyAfterDownloadButton");
    Click("LockModeButton");
    Click("RunAfterDownloadButton");
    Click("OKButton");
    EXPECT_EQ(window.windowTitle(), "Torrin");
    // The download asks for the code file first and the data file second, so the queue holds them
    // in that order.
    dialogs.files = {hex, data};
    Click("DownloadButton");
    EXPECT_EQ(StatusLines(),
              (QStringList{"", "Configuration: COM1, 9600 baud", "RESETTING PART: OK",
                           "Baudrate = 115200... OK", "ERASING CODE AND DATA... OK",
                           QString::fromStdString("DOWNLOADING CODE [" + hex + "]:..........OK"),
                           "VERIFYING USER CODE: ... OK",
                           QString::fromStdString("DOWNLOADING DATA [" + data + "]:..........OK"),
                           "DOWNLOADING SECURITY BITS: ... OK", "Baudrate = 9600... OK",
                           "STARTING USER CODE: ... OK", ""}));
    EXPECT_THAT(dialogs.shown, IsEmpty());
    // After the action the progress bar is hidden again and the buttons are enabled again.
    EXPECT_TRUE(Find<QWidget>("ProgressBar")->isHidden());
    EXPECT_TRUE(Enabled("ResetButton"));
    EXPECT_THAT(part.DataPage(2), ElementsAre(1, 2, 3, 4));
    EXPECT_EQ(part.SecurityByte(), 6);
}

// The two frames share one place and one size: swapping them leaves the window as it stands, on
// a window system too (the test runs again under a private X server with a window manager).
TEST_F(TorrinWindowTest, BothFramesShowAtOneSizeOnAWindowSystem) {
    Load();
    window.show();
    // Geometry is read only once the window is exposed, and each short wait lets the window system
    // apply a resize before the next reading.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(200);
    const auto size = SizeOf(window.geometry());
    const auto place = PlaceOf(window.Torrinwindow->geometry());
    // Both ways back are tried, Cancel and then OK, each round starting from the main frame the
    // previous one left.
    for (const char* close : {"CancelButton", "OKButton"}) {
        SCOPED_TRACE(close);
        Click("ConfButton");
        QTest::qWait(200);
        EXPECT_TRUE(window.Configuration->isVisible());
        EXPECT_EQ(SizeOf(window.geometry()), size);
        // The configuration frame must take exactly the rectangle the main frame had before the
        // first swap.
        EXPECT_EQ(PlaceOf(window.Configuration->geometry()), place);
        Click(close);
        QTest::qWait(200);
        EXPECT_TRUE(window.Torrinwindow->isVisible());
        EXPECT_EQ(SizeOf(window.geometry()), size);
        EXPECT_EQ(PlaceOf(window.Torrinwindow->geometry()), place);
    }
}

TEST_F(TorrinWindowTest, CancelPutsTheSettingsBackAndShowsTheMainFrame) {
    Load();
    Click("ConfButton");
    // Cancel must undo both choices in the boxes and in the settings. The port stays 1, and the
    // erase choice returns to code and data, which enables the code-and-data download again.
    Click("ComButton_2");
    Click("EraseCodeButton_0");
    Click("CancelButton");
    EXPECT_EQ(window.windowTitle(), "Torrin");
    EXPECT_TRUE(Find<QWidget>("ConfigurationWindow")->isHidden());
    EXPECT_TRUE(Checked("ComButton_0"));
    EXPECT_TRUE(Checked("EraseCodeButton_1"));
    EXPECT_TRUE(Enabled("DownloadCodeButton_0"));
    EXPECT_EQ(window.Settings().ComPort, 1);
}

TEST_F(TorrinWindowTest, FrequencyBoxSetsTheRatesItsClockGives) {
    Load();
    ExpectFrequencyBoxRates();
}

// A desktop that writes a decimal comma (the program takes the C library's locale from the
// environment at start-up) leaves the box and its rates as they are under the C locale.
TEST_F(TorrinWindowTest, FrequencyBoxSetsTheSameRatesUnderADecimalCommaLocale) {
    // A non-empty Unavailable() means no decimal-comma locale could be set, and the test is
    // skipped with that reason.
    const test::DecimalCommaLocale locale;
    if (!locale.Unavailable().empty()) GTEST_SKIP() << locale.Unavailable();
    Load();
    ExpectFrequencyBoxRates();
}

TEST_F(TorrinWindowTest, UnusableOtherCrystalIsRefusedAndTheFrameStaysOpen) {
    Load();
    // Neither 0 nor 300 gives rates, so OK warns and the frame stays open. The settings already
    // hold crystal type 2 and data-only mode from this visit, while the frequency and PC rate keep
    // their 11.0592 MHz values.
    for (const char* frequency : {"0", "300"}) {
        SCOPED_TRACE(frequency);
        dialogs.shown.clear();
        Click("ConfButton");
        Click("XtalButton_2");
        SetText("FrequencyTextbox", frequency);
        Click("DownloadCodeButton_2");
        Click("OKButton");
        EXPECT_THAT(dialogs.shown,
                    ElementsAre(ShownMessage{"Invalid Crystal Frequency", "Warning"}));
        EXPECT_EQ(window.windowTitle(), "Configuration");
        EXPECT_EQ(window.Settings().CrystalType, 2);
        EXPECT_EQ(window.Settings().CoreFrequency, 11059200);
        EXPECT_EQ(window.Settings().PCBaudrate, 9600);
        EXPECT_EQ(window.Settings().DownloadMode, kDataOnly);
    }
    // A frequency with rates is accepted: 12.582912 becomes 12582912 Hz, with PC rate 10473 as in
    // the frequency cases.
    SetText("FrequencyTextbox", "12.582912");
    Click("OKButton");
    EXPECT_EQ(window.Settings().CoreFrequency, 12582912);
    EXPECT_EQ(window.Settings().PCBaudrate, 10473);
}

TEST_F(TorrinWindowTest, EraseCodeOnlyForcesCodeOnlyAndNoSecurity) {
    Load();
    Click("ConfButton");
    Click("DownloadCodeButton_2");
    Click("LockModeButton");
    // Erasing code only forces code-only download and disables the other two modes. It also clears
    // and disables lock mode, so OK stores no data erase and no lock.
    Click("EraseCodeButton_0");
    EXPECT_TRUE(Checked("DownloadCodeButton_1"));
    EXPECT_FALSE(Enabled("DownloadCodeButton_0"));
    EXPECT_FALSE(Enabled("DownloadCodeButton_2"));
    EXPECT_FALSE(Checked("LockModeButton"));
    EXPECT_FALSE(Enabled("LockModeButton"));
    Click("OKButton");
    EXPECT_EQ(window.Settings().DownloadMode, kCodeOnly);
    EXPECT_FALSE(window.Settings().EraseCodeAndData);
    EXPECT_FALSE(window.Settings().LockMode);
}

TEST_F(TorrinWindowTest, BootloadBoxForcesTheRunAddress) {
    Load();
    Click("ConfButton");
    // Ticking bootload forces address E000 with the address button chosen. A typed address goes
    // back to E000 on leaving, and unticking restores start address 0 with the box disabled.
    Click("BootloadOptionButton");
    EXPECT_EQ(Text("RunAddressTextbox"), "E000");
    EXPECT_TRUE(Checked("RunAddressButton_1"));
    EXPECT_FALSE(Enabled("RunAddressButton_0"));
    EXPECT_TRUE(Enabled("RunAddressTextbox"));
    SetText("RunAddressTextbox", "100");
    EXPECT_EQ(Text("RunAddressTextbox"), "E000");
    Click("BootloadOptionButton");
    EXPECT_EQ(Text("RunAddressTextbox"), "0");
    EXPECT_TRUE(Checked("RunAddressButton_0"));
    EXPECT_FALSE(Enabled("RunAddressTextbox"));
}

TEST_F(TorrinWindowTest, CancelAfterTickingBootloadResetsTheRunAddress) {
    Load();
    Click("ConfButton");
    Click("RunAddressButton_1");
    SetText("RunAddressTextbox", "1000");
    Click("OKButton");
    ASSERT_EQ(window.Settings().RunAddress, 0x1000);
    Click("ConfButton");
    Click("BootloadOptionButton");
    // Cancel after ticking bootload also drops the earlier 1000h address: the boxes show start
    // address 0, and the next OK stores 0.
    Click("CancelButton");
    EXPECT_FALSE(Checked("BootloadOptionButton"));
    EXPECT_EQ(Text("RunAddressTextbox"), "0");
    EXPECT_TRUE(Checked("RunAddressButton_0"));
    Click("ConfButton");
    Click("OKButton");
    EXPECT_EQ(window.Settings().RunAddress, 0);
}

TEST_F(TorrinWindowTest, RunAddressAboveTheCodeSizeIsRefused) {
    const ShownMessage invalid{"Invalid Address", "Warning Address"};
    struct Case {
        const char* text;
        const char* shown;
        bool refused;
    };
    Load();  // CodeSize F400h
    Click("ConfButton");
    Click("RunAddressButton_1");
    // F400 equals the code size and is accepted, so the limit is inclusive. F401 and non-hex text
    // are replaced with 0 and warned about, and a valid address after them is stored and shown
    // again when the frame reopens.
    for (const auto c : {Case{"F400", "F400", false}, Case{"F401", "0", true},
                         Case{"xyz", "0", true}, Case{"1000", "1000", false}}) {
        SCOPED_TRACE(c.text);
        dialogs.shown.clear();
        SetText("RunAddressTextbox", c.text);
        EXPECT_EQ(Text("RunAddressTextbox"), c.shown);
        EXPECT_EQ(dialogs.shown, c.refused ? std::vector{invalid} : std::vector<ShownMessage>{});
    }
    Click("OKButton");
    EXPECT_EQ(window.Settings().RunAddress, 0x1000);
    Click("ConfButton");
    EXPECT_EQ(Text("RunAddressTextbox"), "1000");
}

TEST_F(TorrinWindowTest, LeavingTheRunAddressBoxChecksItEvenUnchanged) {
    Load();  // CodeSize F400h
    Click("ConfButton");
    Click("RunAddressButton_1");
    SetText("RunAddressTextbox", "3000");
    Click("OKButton");
    // 3000 was valid for the first part. After reset identifies a part with CodeSize 2000h, the
    // box still shows 3000 without a warning. The check against the new size runs only when focus
    // leaves, even though the text is unchanged.
    part.SetIdentification("OVR 816 V1.07");  // CodeSize 2000h
    Click("ResetButton");
    Click("ConfButton");
    ASSERT_EQ(Text("RunAddressTextbox"), "3000");
    ASSERT_THAT(dialogs.shown, IsEmpty());
    Leave("RunAddressTextbox");
    EXPECT_EQ(Text("RunAddressTextbox"), "0");
    EXPECT_THAT(dialogs.shown, ElementsAre(ShownMessage{"Invalid Address", "Warning Address"}));
}

TEST_F(TorrinWindowTest, FocusTakenByAnotherWindowRunsNoProcedure) {
    Load();
    Click("ConfButton");
    Click("RunAddressButton_1");
    auto* box = Find<QLineEdit>("RunAddressTextbox");
    // FFFFF exceeds any code size, so a check would warn; losing focus to another window leaves
    // the text as it is and shows no message.
    box->setText("FFFFF");
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(box, &away);
    EXPECT_EQ(Text("RunAddressTextbox"), "FFFFF");
    EXPECT_THAT(dialogs.shown, IsEmpty());
}

TEST_F(TorrinWindowTest, BeforeAnyIdentificationEveryRunAddressIsRefused) {
    // The first identification frame gets no answer, so no part is identified, and even address 1
    // is refused.
    part.FailFrame(sim::kIdentify, 1, sim::Fault::Silence);
    Load();
    Click("ConfButton");
    Click("RunAddressButton_1");
    SetText("RunAddressTextbox", "1");
    EXPECT_THAT(dialogs.shown, ElementsAre(ShownMessage{"Invalid Address", "Warning Address"}));
}

TEST_F(TorrinWindowTest, PartWithoutSecurityBitsKeepsItsBoxesOff) {
    Load();
    Click("ConfButton");
    Click("LockModeButton");
    Click("OKButton");
    ASSERT_TRUE(window.Settings().LockMode);
    // The rewritten configuration file, with SecurityBitsOption False, takes effect at the next
    // reset, which disables the lock box. OK then shows it unticked while the stored LockMode
    // stays true.
    folder.Write("Configuration/Zeph812.txt",
                 "CodeSize = 62464\r\nDataSize = 1023\r\nQuickDownloadOption = True\r\n"
                 "FastBaudrateOption = True\r\nSecurityBitsOption = False\r\n"
                 "BootloadOption = True\r\nVerifyAfterDownloadOption = True\r\nT3CON = 0\r\n"
                 "T3FD = 0\r\nT3CON9600 = 133\r\nT3FD9600 = 8\r\nXTAL = 0\r\nfcore = 11059200\r\n");
    Click("ResetButton");
    EXPECT_FALSE(Enabled("LockModeButton"));
    Click("ConfButton");
    Click("OKButton");
    EXPECT_FALSE(Checked("LockModeButton"));
    EXPECT_TRUE(window.Settings().LockMode);  // kept, but never used for this part
}

TEST_F(TorrinWindowTest, DecliningSerialSafeModeUnticksItsBox) {
    Load();
    Click("ConfButton");
    Click("SerialSafeModeButton");
    Click("OKButton");
    dialogs.confirm = false;
    // Called directly, as an action sequence would call it: declining returns false and unticks
    // the serial safe mode box.
    EXPECT_FALSE(window.ConfirmSerialSafeMode());
    EXPECT_FALSE(Checked("SerialSafeModeButton"));
}

// What a progress bar showed: each paint with the value painted and its time, and the value it
// held when it was hidden.
class ProgressWatch : public QObject {
public:
    // value is what the bar held at the event, so for a hide it is the last value set, whether or
    // not it was painted.
    struct Step {
        bool hidden;
        int value;
        std::chrono::steady_clock::time_point at;
    };

    // The filter sits on the bar itself and sees its events before the bar handles them.
    explicit ProgressWatch(QProgressBar* bar) : bar_(bar) { bar->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint || event->type() == QEvent::Hide) {
            steps.push_back(
                {event->type() == QEvent::Hide, bar_->value(), std::chrono::steady_clock::now()});
        }
        // Returning false lets the bar handle every event as usual.
        return false;
    }

    std::vector<Step> steps;

private:
    QProgressBar* bar_;
};

// A 62 KB image sent page by page and verified, through the window on the screen: the bar is
// repainted only every so often between the ends of its range, and what it holds when it is
// hidden (the last page sent or verified, also after a refused page) was painted first.
TEST_F(TorrinWindowTest, ProgressIsPaintedSparinglyAndAlwaysItsLastValue) {
    struct Case {
        int refusedPage;  // 0: none
        // The value held at each hide, in order; a refused page adds a hide at that page's value.
        std::vector<int> hiddenAt;
    };
    Load();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Click("ConfButton");
    Click("VerifyAfterDownloadButton");
    Click("OKButton");
    const auto hex = folder.Write("code.hex", test::FullImageHex());
    ProgressWatch watch(Find<QProgressBar>("ProgressBar"));
    for (const auto& c : {Case{0, {242, 247}}, Case{100, {100, 3872, 247}}}) {
        SCOPED_TRACE(c.refusedPage);
        // From the second round the part refuses one 'Q' frame with a NAK, and the log must still
        // report verification as OK.
        if (c.refusedPage > 0) part.FailFrame('Q', 242 + c.refusedPage, sim::Fault::Nak);
        dialogs.files = {hex};
        watch.steps.clear();
        Click("DownloadButton");
        EXPECT_TRUE(StatusLines().contains("VERIFYING USER CODE: ... OK"));

        std::vector<int> hiddenAt;
        const ProgressWatch::Step* lastPaint = nullptr;
        // Every hide must follow a paint of the same value. A paint away from the range ends (0 or
        // below, the listed values, the refused page) must come at least half of kProgressSpacing
        // after the previous paint.
        for (const auto& step : watch.steps) {
            if (step.hidden) {
                hiddenAt.push_back(step.value);
                ASSERT_NE(lastPaint, nullptr);
                EXPECT_EQ(lastPaint->value, step.value);
                continue;
            }
            const bool end = step.value <= 0 || step.value == 242 || step.value == 247 ||
                             step.value == 3872 || step.value == c.refusedPage;
            if (!end && lastPaint) {
                EXPECT_GE(step.at - lastPaint->at, ProgressBarControl::kProgressSpacing / 2)
                    << "value " << step.value << " after " << lastPaint->value;
            }
            // lastPaint points into steps, which no longer grows once the click has returned.
            lastPaint = &step;
        }
        EXPECT_EQ(hiddenAt, c.hiddenAt);
    }
}

}  // namespace
}  // namespace torrin
