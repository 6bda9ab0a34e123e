/*
 * Builds a modal dialog holding one label above a right-aligned Close button. Form_Load fills the
 * label with a line about the firmware 58 demonstration.
 */
#include "EvalBoard3Frm.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessel {

EvalBoard3Frm::EvalBoard3Frm(QWidget* parent)
    : QDialog(parent), ContentsLbl(new QLabel(this)), cmdClose(new QPushButton("Close", this)) {
    setObjectName("EvalBoard3Frm");
    setWindowTitle(" Evaluation Demo");
    setModal(true);
    ContentsLbl->setObjectName("ContentsLbl");
    cmdClose->setObjectName("cmdClose");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ContentsLbl);
    layout->addWidget(cmdClose, 0, Qt::AlignRight);
    // Close accepts the dialog, so exec returns QDialog::Accepted.
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
}

void EvalBoard3Frm::Form_Load() {
    ContentsLbl->setText(
        "This window will hold the demonstration of board firmware 58: buttons, slider and "
        "joypad.");
}

}  // namespace tessel
