#include "Control_Utils.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace tessel {

namespace {

// The text the box would show with the key typed over its selection.
QString typedText(const QLineEdit& edit, QChar key) {
    const QString text = edit.text();
    const int start = edit.hasSelectedText() ? edit.selectionStart() : edit.cursorPosition();
    const int length = static_cast<int>(edit.selectedText().size());
    return text.left(start) + key + text.mid(start + length);
}

int firstItemStartingWith(const QComboBox& box, const QString& text,
                          Qt::CaseSensitivity comparison) {
    for (int i = 0; i < box.count(); ++i)
        if (box.itemText(i).startsWith(text, comparison)) return i;
    return -1;
}

// Selecting the item is a click on it, so the box's change event is raised even when the item
// was already selected (Qt stays silent for the index a box already has). The box shows the
// item's full text afterwards.
void SelectRaisingTheChange(QComboBox& box, int index) {
    if (box.currentIndex() == index) {
        const QSignalBlocker quiet(&box);
        box.setCurrentIndex(-1);
    }
    box.setCurrentIndex(index);
}

// A text that names no item leaves no item selected. Giving up the selection is not a choice,
// so it raises no change event.
void ShowUnlisted(QComboBox& box, const QString& text) {
    {
        const QSignalBlocker quiet(&box);
        box.setCurrentIndex(-1);
    }
    box.setEditText(text);
}

}  // namespace

void ComboAutoComplete(QComboBox* box, int& keyCode, Qt::CaseSensitivity comparison) {
    if (keyCode <= 32) return;
    QLineEdit* edit = box->lineEdit();
    if (edit == nullptr) return;
    const QString text = typedText(*edit, QChar(keyCode));
    keyCode = 0;
    const int match = firstItemStartingWith(*box, text, comparison);
    if (match >= 0) {
        SelectRaisingTheChange(*box, match);
    } else {
        ShowUnlisted(*box, text);
    }
    const int typed = static_cast<int>(text.size());
    edit->setSelection(typed, static_cast<int>(edit->text().size()) - typed);
}

}  // namespace tessel
