/*
 * Shows a modal Qt message box, parented to the active window, for the windows' MsgBox flags. It
 * maps the pressed button back to the MsgBoxAnswer values.
 */
#include <QApplication>
#include <QMessageBox>

#include "ProductionServices.h"

namespace tessel::platform {

namespace {

QMessageBox::Icon iconOf(int flags) {
    // Bits 0x70 hold the icon: kYesNo | kQuestion is 36, and 36 & 0x70 gives 32, a question icon.
    switch (flags & 0x70) {
        case kCritical:
            return QMessageBox::Critical;
        case kQuestion:
            return QMessageBox::Question;
        case kExclamation:
            return QMessageBox::Warning;
        case kInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButtons buttonsOf(int flags) {
    // The low three bits hold the buttons: 36 & 0x07 gives 4, Yes and No.
    switch (flags & 0x07) {
        case kOkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case kYesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case kYesNo:
            return QMessageBox::Yes | QMessageBox::No;
        default:
            return QMessageBox::Ok;
    }
}

// Any other button, Ok among them, answers kOk.
int answerOf(int button) {
    switch (button) {
        case QMessageBox::Cancel:
            return kCancel;
        case QMessageBox::Yes:
            return kYes;
        case QMessageBox::No:
            return kNo;
        default:
            return kOk;
    }
}

}  // namespace

int QtMessageBoxes::Show(const std::string& text, int flags, const std::string& title) {
    QMessageBox box(iconOf(flags), QString::fromStdString(title), QString::fromStdString(text),
                    buttonsOf(flags), QApplication::activeWindow());
    return answerOf(box.exec());
}

}  // namespace tessel::platform
