/*
 * Turns the dialog's properties into a FileDialogRequest for the program's ShowFileDialog and
 * stores the answer back in FileName. Filters splits the pipe-separated Filter string into pairs,
 * and JoinFilters writes them back without an unpaired trailing text.
 */
#include "CommonDialog.h"

#include "Platform.h"

namespace tessel::platform {
namespace {

QString JoinFilters(const QList<FileFilter>& filters) {
    QStringList parts;
    for (const auto& filter : filters) parts << filter.text << filter.pattern;
    return parts.join('|');
}

}  // namespace

CommonDialog::CommonDialog(QObject* parent) : QObject(parent) {}

QString CommonDialog::FileTitle() const {
    // With no '/' in the name, lastIndexOf gives -1, so the whole name is returned.
    return fileName_.mid(fileName_.lastIndexOf('/') + 1);
}

QList<FileFilter> CommonDialog::Filters() const {
    QList<FileFilter> filters;
    if (filter_.isEmpty()) return filters;
    const QStringList parts = filter_.split('|');
    // For example, "Text|*.txt|All" builds only one pair; the stray "All" is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) filters.append({parts[i], parts[i + 1]});
    return filters;
}

bool CommonDialog::Show(bool save) {
    const QList<FileFilter> filters = Filters();
    FileDialogRequest request;
    request.save = save;
    request.title = save ? "Save As" : "Open";
    request.filter = JoinFilters(filters).toStdString();
    // An index past the pairs would select nothing; the first pair is the sensible start.
    request.filterIndex = filterIndex_ >= 1 && filterIndex_ <= filters.size() ? filterIndex_ : 1;
    request.flags = flags_;
    request.fileName = fileName_.toStdString();

    const auto chosen = ShowFileDialog(request);
    // An empty answer counts as a cancel, and either way FileName is overwritten, becoming empty
    // on a cancel.
    const bool picked = chosen && !chosen->empty();
    fileName_ = picked ? QString::fromStdString(*chosen) : QString();
    return picked;
}

}  // namespace tessel::platform
