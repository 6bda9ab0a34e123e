/*
 * Builds the calculations dialog: two read-only text boxes stacked above a right-aligned Close
 * button whose click closes it. Callers fill FormulaTxt and ResultTxt after construction.
 */
#include "FormulaFrm.h"

#include <QVBoxLayout>

#include "FieldControls.h"

namespace tessel {

namespace {

QLineEdit* MakeTextBox(const QString& name, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    // Sized to 96 'x' characters of the box's own font.
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString(96, 'x')));
    return box;
}

}  // namespace

FormulaFrm::FormulaFrm(QWidget* parent) : QDialog(parent) {
    setObjectName("FormulaFrm");
    setWindowTitle("Calculations");
    FormulaTxt = MakeTextBox("FormulaTxt", this);
    ResultTxt = MakeTextBox("ResultTxt", this);
    cmdClose = MakeDialogButton("Close", "cmdClose", this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FormulaTxt);
    layout->addWidget(ResultTxt);
    layout->addWidget(cmdClose, 0, Qt::AlignRight);
    connect(cmdClose, &platform::LcButton::Click, this, [this] { cmdClose_Click(); });
}

}  // namespace tessel
