/*
 * Shows the program's open and save dialogs through Qt's QFileDialog. The request's flags choose
 * the file mode and whether saving over a file asks first. Its "text|pattern" filter becomes Qt
 * name filters through NameFilters. The first chosen path comes back, or nothing when the user
 * cancelled.
 */
#include <QApplication>
#include <QFileDialog>

#include "ProductionServices.h"

namespace tessel::platform {

namespace {

// Common dialog flags the windows pass.
constexpr int kOverwritePrompt = 0x2;
constexpr int kFileMustExist = 0x1000;

}  // namespace

QStringList NameFilters(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    // Entries are read in pairs, so a last text without patterns is dropped: "A|*.a|B" gives one
    // entry.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& text = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        // For "Text|*.a;*.b", shown is "(*.a *.b)" and the entry becomes "Text (*.a *.b)".
        const QString shown = "(" + patterns + ")";
        // Qt takes the patterns from the parentheses at the end of an entry, so a text that
        // already ends with its own is the whole entry.
        filters << (text.endsWith(shown) ? text : text + " " + shown);
    }
    return filters;
}

std::optional<std::string> QtFileDialogs::Show(const FileDialogRequest& request) {
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (request.save) {
        dialog.setFileMode(QFileDialog::AnyFile);
        // Without the overwrite-prompt flag, saving over an existing file asks nothing.
        if (!(request.flags & kOverwritePrompt))
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setFileMode((request.flags & kFileMustExist) ? QFileDialog::ExistingFile
                                                            : QFileDialog::AnyFile);
    }
    const QStringList filters = NameFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // filterIndex counts from 1; an index outside the list leaves the filter Qt selects.
        const int index = request.filterIndex - 1;
        if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
    }
    if (!request.fileName.empty()) dialog.selectFile(QString::fromStdString(request.fileName));
    // A dialog accepted with no file selected counts as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first().toStdString();
}

}  // namespace tessel::platform
