#include "EvalBoardFrm.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessel {

EvalBoardFrm::EvalBoardFrm(int boardType, const char* objectName, QWidget* parent)
    : QDialog(parent),
      ContentsLbl(new QLabel(this)),
      cmdClose(new QPushButton("Close", this)),
      boardType_(boardType) {
    setObjectName(objectName);
    setWindowTitle(" Evaluation Demo");
    setModal(true);
    ContentsLbl->setObjectName("ContentsLbl");
    cmdClose->setObjectName("cmdClose");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ContentsLbl);
    layout->addWidget(cmdClose, 0, Qt::AlignRight);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
}

void EvalBoardFrm::Form_Load() {
    ContentsLbl->setText(QString("This window will hold the demonstration of board firmware %1: "
                                 "buttons, slider and joypad.")
                             .arg(boardType_));
}

}  // namespace tessel
