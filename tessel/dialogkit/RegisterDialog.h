#pragma once
// What every register dialog shares: only its "Close" button and the close box end it (Escape
// does not), and however it ends, its unload step runs first.

#include <QDialog>

namespace tessel {

class RegisterDialog : public QDialog {
    Q_OBJECT
public:
    explicit RegisterDialog(QWidget* parent = nullptr) : QDialog(parent) {}

    // The window's unload step: stops its timers and guards.
    virtual void Form_Unload() {}

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tessel
