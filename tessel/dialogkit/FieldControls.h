#pragma once
// The controls of the register dialogs: the drop-down list whose index is a field value, and
// the number box that commits on Enter.

#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <functional>

#include "ChipRegisters.h"
#include "LcButton.h"

namespace tessel {

// A drop-down list with an editable text part. Typed text inserts no item and completes
// nothing; only choosing an entry, by the user or from code, raises the change event
// (currentIndexChanged).
class FieldList : public QComboBox {
public:
    explicit FieldList(const QString& objectName, QWidget* parent = nullptr);
    // Fills the list and leaves it with no entry chosen, so that choosing entry 0 from code
    // raises the change event like any other choice.
    void Fill(const QStringList& entries);
};

// The entries " 0" ... " last": numbers in their signed form, a blank where a sign would stand.
QStringList SignedNumberEntries(int last);

// A text box whose key presses reach a handler first, with the key's character code (13 for
// Enter). The handler swallows the key by setting the code to 0.
class NumberBox : public QLineEdit {
public:
    explicit NumberBox(const QString& objectName, QWidget* parent = nullptr);
    std::function<void(int& keyAscii)> KeyPress;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

inline constexpr int kEnterKey = 13;

// A dialog button that Enter in a text box never presses: only its own click acts.
platform::LcButton* MakeDialogButton(const QString& caption, const QString& objectName,
                                     QWidget* parent);

// What an Enter-commit box edits and how it answers a number out of range.
struct NumberBoxRule {
    int address;
    Field field;
    int maximum;
    const char* message;
    int flags;
    const char* title;
};

// Reads the register, takes the box's number when it lies from 0 to the maximum (otherwise
// shows the box's message and keeps the value read), writes, then reads the register again
// and refills the box with its field. Nothing is written when the first read delivered no value.
void CommitNumberBox(QLineEdit& box, const NumberBoxRule& rule);

}  // namespace tessel
