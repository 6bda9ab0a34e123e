// Torrin as a user runs it, its dialogs answered by script, for tests that end it from outside as
// a user would (kill -9, a closed terminal). It starts up, which identifies the part on port 1,
// runs the action, then prints each message box shown and the status log.
//
//     torrin_scripted PROGRAM_FOLDER [reset | download HEX_FILE]
#include <QApplication>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>

#include "PosixSerialPort.h"
#include "Torrin.h"

namespace {

// Message boxes are printed, the file dialog chooses the given file once and is cancelled after
// that, and every question is answered yes.
class PrintingDialogs : public torrin::Dialogs {
public:
    explicit PrintingDialogs(std::string file) : file_(std::move(file)) {}
    void MsgBox(const std::string& text, const std::string&) override {
        std::cout << "Message: " << text << std::endl;
    }
    std::string OpenFile(const std::string&) override { return std::exchange(file_, {}); }
    bool Confirm(const std::string&, const std::string&) override { return true; }

private:
    std::string file_;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc < 2) return 2;
    const std::filesystem::path programFolder = argv[1];
    const std::string action = argc > 2 ? argv[2] : "";
    torrin::PosixSerialPort port(programFolder / "Ports");
    PrintingDialogs dialogs(argc > 3 ? argv[3] : "");
    torrin::Torrin window(port, dialogs, programFolder);
    window.Form_Load();
    if (action == "reset") window.ResetButton_Click();
    if (action == "download") window.DownloadButton_Click();
    std::cout << window.Status->toPlainText().toStdString() << std::endl;
    return 0;
}
