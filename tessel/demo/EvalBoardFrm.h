#pragma once
// The demonstration window, one class for the three board firmware variants; each variant
// keeps its own class name (EvalBoard2Frm, EvalBoard3Frm, EvalBoard4Frm), by which the main
// window opens it. For now it only says what it will hold and closes again.

#include <QDialog>

class QLabel;
class QPushButton;

namespace tessel {

class EvalBoardFrm : public QDialog {
    Q_OBJECT
public:
    EvalBoardFrm(int boardType, const char* objectName, QWidget* parent);

    // The load step, run by the opener before the window is shown modally.
    void Form_Load();

    QLabel* ContentsLbl;
    QPushButton* cmdClose;

private:
    int boardType_;
};

}  // namespace tessel
