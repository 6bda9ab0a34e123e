// The production message boxes and file dialogs, driven headless: a timer acts on the modal
// dialog once it is up.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <functional>

#include "ProductionServices.h"

namespace tessel::platform {
namespace {

template <typename Dialog>
void whenShown(std::function<void(Dialog&)> act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

struct BoxCase {
    int flags;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton clicked;
    int answer;
};

TEST(QtMessageBoxes, IconAndButtonsFollowTheFlagsAndTheClickIsTheAnswer) {
    const std::vector<BoxCase> cases = {
        {kOkOnly, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok, kOk},
        {kCritical, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, kOk},
        {kExclamation | kOkCancel, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::Cancel, kCancel},
        {kQuestion | kYesNo, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::No, kNo},
        {kInformation | kYesNoCancel, QMessageBox::Information,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, kYes},
    };
    QtMessageBoxes boxes;
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.flags);
        whenShown<QMessageBox>([c](QMessageBox& box) {
            EXPECT_EQ(box.text(), "Text");
            EXPECT_EQ(box.windowTitle(), "Title");
            EXPECT_EQ(box.icon(), c.icon);
            EXPECT_EQ(box.standardButtons(), c.buttons);
            box.button(c.clicked)->click();
        });
        EXPECT_EQ(boxes.Show("Text", c.flags, "Title"), c.answer);
    }
}

TEST(QtFileDialogs, TakeThePipeSeparatedFilterAndTheTitle) {
    QtFileDialogs files;
    FileDialogRequest request;
    request.title = "Load Register File";
    request.filter = "Intel HEX Files(*.hex)|*.hex|Text Files|*.txt;*.log";
    request.filterIndex = 2;
    whenShown<QFileDialog>([](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Load Register File");
        EXPECT_EQ(dialog.nameFilters(),
                  (QStringList{"Intel HEX Files(*.hex)", "Text Files (*.txt *.log)"}));
        EXPECT_EQ(dialog.selectedNameFilter(), "Text Files (*.txt *.log)");
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        dialog.reject();
    });
    EXPECT_EQ(files.Show(request), std::nullopt);

    request.save = true;
    request.fileName = "/tmp/tessel-dialog-test.txt";
    whenShown<QFileDialog>([](QFileDialog& dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        static_cast<QDialog&>(dialog).accept();  // as the Save button does
    });
    EXPECT_EQ(files.Show(request), "/tmp/tessel-dialog-test.txt");
}

TEST(QtFileDialogs, EveryWindowsFilterShowsEachPatternOnce) {
    struct Case {
        const char* filter;  // as the window passes it
        QStringList entries;
    };
    const QString all = "All Files (*.*)";
    const Case cases[] = {
        {"Intel HEX Files(*.hex)|*.hex|All Files (*.*)|*.*", {"Intel HEX Files(*.hex)", all}},
        {"QM4720 Register Files(*.txt)|*.txt|All Files (*.*)|*.*",
         {"QM4720 Register Files(*.txt)", all}},
        {"QM4730 Register Files(*.txt)|*.txt|All Files (*.*)|*.*",
         {"QM4730 Register Files(*.txt)", all}},
        {"QM4730 Config .h Files(*.h)|*.h|All Files (*.*)|*.*",
         {"QM4730 Config .h Files(*.h)", all}},
        // A text that does not name its patterns gets them, in Qt's form.
        {"Text Files|*.txt;*.log", {"Text Files (*.txt *.log)"}},
        {"Logs (*.txt)|*.log", {"Logs (*.txt) (*.log)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(NameFilters(c.filter), c.entries);
    }
}

}  // namespace
}  // namespace tessel::platform
