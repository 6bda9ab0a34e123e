/*
 * Runs the real window against the termios port layer and a simulated part on a pseudo-terminal,
 * so every byte crosses a real line. The part's device is linked into the folder's Ports as Com1,
 * the dialogs hand out a code file and then a data file, and a full download is configured through
 * the window's own buttons. The test then checks the status log, that no message box appeared, and
 * what the part ended up holding.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

#include "PosixSerialPort.h"
#include "PtyPart.h"
#include "TestSupport.h"
#include "Torrin.h"

namespace torrin {
namespace {

// Dialogs answered in order: every message box text is kept in shown, each file dialog takes the
// next name from files, and every question is confirmed. A test must queue one name for each file
// dialog it expects, since front() on an empty vector is undefined.
class ScriptedDialogs : public Dialogs {
public:
    void MsgBox(const std::string& text, const std::string&) override { shown.push_back(text); }
    std::string OpenFile(const std::string&) override {
        auto file = files.front();
        files.erase(files.begin());
        return file;
    }
    bool Confirm(const std::string&, const std::string&) override { return true; }

    std::vector<std::string> shown;
    std::vector<std::string> files;
};

// The program as it runs: the window, the termios port layer and a part on a pseudo-terminal.
TEST(TorrinOnPty, StartsUpIdentifiesAndDownloadsWithTheExpectedLog) {
    test::TempFolder folder;
    folder.AddConfigurationFiles();
    sim::PtyPart part;
    std::filesystem::create_directory(folder.Path() / "Ports");
    std::filesystem::create_symlink(part.DevicePath(), folder.Path() / "Ports" / "Com1");
    PosixSerialPort port(folder.Path() / "Ports");
    ScriptedDialogs dialogs;
    // Queued in the order the download asks for them: the code file first, the data file second.
    // Write returns each path, and the log below expects it inside the brackets.
    dialogs.files = {folder.Write("code.hex", ":0400100001020304E2\r\n:00000001FF\r\n"),
                     folder.Write("data.txt", "9,0A-0B-0C-0D\r\n")};
    Torrin window(port, dialogs, folder.Path());
    window.Form_Load();
    // Form_Load identifies the part at start-up, so the part has heard only the identification
    // command before any button is pressed.
    EXPECT_EQ(part.WithPart([](sim::VantorPart& p) { return p.Commands(); }), "I");

    // The configuration is chosen by clicking the named controls a user would click, and OK stores
    // it and brings back the main frame.
    window.findChild<QAbstractButton*>("ConfButton")->click();
    for (const char* name : {"DownloadCodeButton_0", "VerifyAfterDownloadButton", "LockModeButton",
                             "RunAfterDownloadButton", "OKButton"}) {
        window.findChild<QAbstractButton*>(name)->click();
    }
    window.findChild<QAbstractButton*>("DownloadButton")->click();

    const auto log = window.findChild<QPlainTextEdit*>("Status")->toPlainText().toStdString();
    EXPECT_EQ(log,
              "\nConfiguration: COM1, 9600 baud\nRESETTING PART: OK\nBaudrate = 115200... OK\n"
              "ERASING CODE AND DATA... OK\nDOWNLOADING CODE [" +
                  (folder.Path() / "code.hex").string() +
                  "]:..........OK\nVERIFYING USER CODE: ... OK\nDOWNLOADING DATA [" +
                  (folder.Path() / "data.txt").string() +
                  "]:..........OK\nDOWNLOADING SECURITY BITS: ... OK\nBaudrate = 9600... OK\n"
                  "STARTING USER CODE: ... OK\n");
    EXPECT_THAT(dialogs.shown, ::testing::IsEmpty());
    // The part's state afterwards: the page written from data.txt, the security byte the download
    // wrote, a start at address 0, the line back at 9600 baud, and no refused frame.
    part.WithPart([](sim::VantorPart& p) {
        EXPECT_EQ(p.CodeByte(0x0013), 0x04);
        EXPECT_THAT(p.DataPage(9), ::testing::ElementsAre(0x0A, 0x0B, 0x0C, 0x0D));
        EXPECT_EQ(p.SecurityByte(), 6);
        EXPECT_EQ(p.StartedAt(), 0);
        EXPECT_EQ(p.Baudrate(), 9600);
        EXPECT_THAT(p.FrameErrors(), ::testing::IsEmpty());
    });
}

}  // namespace
}  // namespace torrin
