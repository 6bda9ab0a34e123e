#include "DiagramFrm.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessel {

DiagramFrm::DiagramFrm(QWidget* parent)
    : QDialog(parent), ContentsLbl(new QLabel(this)), cmdClose(new QPushButton("Close", this)) {
    setObjectName("DiagramFrm");
    setWindowTitle("Tessel");
    setModal(true);
    ContentsLbl->setObjectName("ContentsLbl");
    cmdClose->setObjectName("cmdClose");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ContentsLbl);
    layout->addWidget(cmdClose, 0, Qt::AlignRight);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
}

void DiagramFrm::Form_Load() {
    ContentsLbl->setText(
        "This window will hold the block diagram of the QM4730 and its register dialogs.");
}

}  // namespace tessel
