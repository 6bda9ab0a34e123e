/*
 * Provides the dialog controls and the commit step for Enter-edited number boxes. FieldList is an
 * editable combo box whose index is a field value; typed text never picks or adds an item, and
 * Fill leaves no item chosen. NumberBox routes each key's character code to its KeyPress handler,
 * which can swallow it. CommitNumberBox reads the register, merges the box's number into its field
 * if in range, writes back, then rereads to refill the box.
 */
#include "FieldControls.h"

#include <QKeyEvent>
#include <QSignalBlocker>

#include "FieldEdit.h"
#include "NumberText.h"
#include "Platform.h"
#include "USB_Utils.h"

namespace tessel {

FieldList::FieldList(const QString& objectName, QWidget* parent) : QComboBox(parent) {
    setObjectName(objectName);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // Enter or leaving the box after typed text would choose the entry that matches the text;
    // typing must choose nothing.
    QObject::disconnect(lineEdit(), &QLineEdit::returnPressed, nullptr, nullptr);
    QObject::disconnect(lineEdit(), &QLineEdit::editingFinished, nullptr, nullptr);
}

void FieldList::Fill(const QStringList& entries) {
    // Blocking signals keeps clearing and refilling from raising change events, so the list
    // reports only real choices.
    const QSignalBlocker quiet(this);
    clear();
    addItems(entries);
    setCurrentIndex(-1);
}

QStringList SignedNumberEntries(int last) {
    QStringList entries;
    for (int i = 0; i <= last; ++i) entries << QString::fromStdString(SignedForm(i));
    return entries;
}

NumberBox::NumberBox(const QString& objectName, QWidget* parent) : QLineEdit(parent) {
    setObjectName(objectName);
}

void NumberBox::keyPressEvent(QKeyEvent* event) {
    int keyAscii = 0;
    // Return and Enter become 13. Keys with no text, such as arrows, keep 0 and never reach the
    // handler.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        keyAscii = kEnterKey;
    } else if (!event->text().isEmpty()) {
        keyAscii = event->text().at(0).unicode();
    }
    if (keyAscii != 0 && KeyPress) {
        KeyPress(keyAscii);
        if (keyAscii == 0) return;
    }
    QLineEdit::keyPressEvent(event);
}

platform::LcButton* MakeDialogButton(const QString& caption, const QString& objectName,
                                     QWidget* parent) {
    auto* button = new platform::LcButton(caption, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

void CommitNumberBox(QLineEdit& box, const NumberBoxRule& rule) {
    const auto read = ReadChipRegister(rule.address);
    const auto number = LeadingInteger(box.text().toStdString());
    std::int32_t value = read.value_or(0);
    // With a maximum of 63, "70" or text with no leading number shows the message and keeps the
    // value read. The register is still written back unchanged and the box is refilled with its
    // current field.
    if (number && *number >= 0 && *number <= rule.maximum) {
        value = PutField(value, rule.field, *number);
    } else {
        platform::MsgBox(rule.message, rule.flags, rule.title);
    }
    if (read) WriteRegister(rule.address, value, ChipSpace);
    // The box shows what the chip holds now; failing that, what it held before the edit.
    const auto reread = ReadChipRegister(rule.address);
    if (const auto shown = reread ? reread : read) {
        box.setText(QString::fromStdString(PlainForm(GetField(*shown, rule.field))));
    }
}

}  // namespace tessel
