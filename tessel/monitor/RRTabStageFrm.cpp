#include "RRTabStageFrm.h"

#include <QVBoxLayout>

#include "GeneralFormDef.h"
#include "RegMap.h"

namespace tessel {

RRTabStageFrm::RRTabStageFrm(QWidget* parent) : QDialog(parent) {
    setObjectName("RRTabStageFrm");
    ContentsLbl = new QLabel(this);
    ContentsLbl->setObjectName("ContentsLbl");
    cmdClose = new platform::LcButton("Close", this);
    cmdClose->setObjectName("cmdClose");
    cmdClose->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ContentsLbl);
    layout->addWidget(cmdClose, 0, Qt::AlignRight);
    connect(cmdClose, &platform::LcButton::Click, this, [this] { cmdClose_Click(); });
}

void RRTabStageFrm::Form_Load() {
    QStringList lines{
        "Results, thresholds and settings of the stage, streamed live. This window "
        "is not built yet.",
        "", QString("CurrentStage: %1").arg(CurrentStage)};
    for (const auto& caption : StageSeqInfo.Captions) lines << QString::fromStdString(caption);
    ContentsLbl->setText(lines.join('\n'));
}

}  // namespace tessel
