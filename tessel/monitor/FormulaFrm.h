#pragma once
// Shows how one adaptive threshold follows from the stage's settings: the formula in words and
// the same with the numbers of the last threshold refresh.

#include <QDialog>
#include <QLineEdit>

#include "LcButton.h"

namespace tessel {

class FormulaFrm : public QDialog {
    Q_OBJECT
public:
    explicit FormulaFrm(QWidget* parent = nullptr);

    void cmdClose_Click() { close(); }

    QLineEdit* FormulaTxt;
    QLineEdit* ResultTxt;
    platform::LcButton* cmdClose;
};

}  // namespace tessel
