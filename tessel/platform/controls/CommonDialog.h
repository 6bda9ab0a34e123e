#pragma once
// The open and save file dialogs, shown through the program's file-dialog seam so that tests
// answer them. Filter is "text|pattern|text|pattern"; FilterIndex counts its pairs from 1.
// ShowOpen and ShowSave return false when the user cancelled; a caller that set CancelError
// treats that as its failure. After a cancel FileName and FileTitle are empty, so no caller
// goes on with a path the user did not choose.

#include <QList>
#include <QObject>
#include <QString>

namespace tessel::platform {

struct FileFilter {
    QString text;
    QString pattern;
    bool operator==(const FileFilter&) const = default;
};

class CommonDialog : public QObject {
    Q_OBJECT
public:
    explicit CommonDialog(QObject* parent = nullptr);

    bool CancelError() const { return cancelError_; }
    void setCancelError(bool on) { cancelError_ = on; }
    int Flags() const { return flags_; }
    void setFlags(int flags) { flags_ = flags; }
    QString Filter() const { return filter_; }
    void setFilter(const QString& filter) { filter_ = filter; }
    int FilterIndex() const { return filterIndex_; }
    void setFilterIndex(int index) { filterIndex_ = index; }

    // The chosen path with its folder; set beforehand it is the name the dialog starts with.
    QString FileName() const { return fileName_; }
    void setFileName(const QString& path) { fileName_ = path; }
    // The chosen file's name alone.
    QString FileTitle() const;

    bool ShowOpen() { return Show(false); }
    bool ShowSave() { return Show(true); }

    // The text/pattern pairs of Filter; a text without a pattern at the end is dropped.
    QList<FileFilter> Filters() const;

private:
    bool Show(bool save);

    bool cancelError_ = false;
    int flags_ = 0;
    QString filter_;
    int filterIndex_ = 1;
    QString fileName_;
};

}  // namespace tessel::platform
