#include "Dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace torrin {

namespace {

// "Hex Files (*.Hex)|*.hex" becomes "Hex Files (*.hex *.Hex *.HEX)": file names on this
// system differ by case, the pattern of the filter text does not.
QString QtFilter(const std::string& filter) {
    const auto bar = filter.find('|');
    auto label = QString::fromStdString(filter.substr(0, bar));
    label = label.left(label.indexOf(" (")).trimmed();
    const auto pattern =
        QString::fromStdString(bar == std::string::npos ? "*" : filter.substr(bar + 1));
    const auto dot = pattern.lastIndexOf('.');
    const auto capitalised = pattern.left(dot + 2).toUpper() + pattern.mid(dot + 2);
    return label + " (" + pattern + " " + capitalised + " " + pattern.toUpper() + ")";
}

}  // namespace

void QtDialogs::MsgBox(const std::string& text, const std::string& title) {
    QMessageBox::warning(parent_, QString::fromStdString(title), QString::fromStdString(text));
}

std::string QtDialogs::OpenFile(const std::string& filter) {
    return QFileDialog::getOpenFileName(parent_, {}, {}, QtFilter(filter)).toStdString();
}

bool QtDialogs::Confirm(const std::string& text, const std::string& title) {
    return QMessageBox::question(parent_, QString::fromStdString(title),
                                 QString::fromStdString(text)) == QMessageBox::Yes;
}

}  // namespace torrin
