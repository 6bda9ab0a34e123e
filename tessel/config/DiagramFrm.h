#pragma once
// The chip's configuration window, opened by the main window's "Register Configuration"
// button. For now it only says what it will hold and closes again.

#include <QDialog>

class QLabel;
class QPushButton;

namespace tessel {

class DiagramFrm : public QDialog {
    Q_OBJECT
public:
    explicit DiagramFrm(QWidget* parent = nullptr);

    // The load step, run by the opener before the window is shown modally.
    void Form_Load();

    QLabel* ContentsLbl;
    QPushButton* cmdClose;
};

}  // namespace tessel
