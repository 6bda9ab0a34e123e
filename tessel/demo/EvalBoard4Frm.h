#pragma once
// The demonstration window of board firmware 70, opened by the main window's demo button.
// For now it only says what it will hold and closes again.

#include <QDialog>

class QLabel;
class QPushButton;

namespace tessel {

class EvalBoard4Frm : public QDialog {
    Q_OBJECT
public:
    explicit EvalBoard4Frm(QWidget* parent = nullptr);

    // The load step, run by the opener before the window is shown modally.
    void Form_Load();

    QLabel* ContentsLbl;
    QPushButton* cmdClose;
};

}  // namespace tessel
