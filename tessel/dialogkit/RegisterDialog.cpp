/*
 * Runs the unload step before QDialog::done on every ending, and swallows Escape so it cannot
 * reject the dialog.
 */
#include "RegisterDialog.h"

#include <QKeyEvent>

namespace tessel {

void RegisterDialog::done(int result) {
    Form_Unload();
    QDialog::done(result);
}

void RegisterDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

}  // namespace tessel
