#include "PlaceholderFrm.h"

#include <QVBoxLayout>

#include "FieldControls.h"

namespace tessel {

PlaceholderFrm::PlaceholderFrm(const QString& objectName, const QString& caption,
                               const QString& purpose, QWidget* parent)
    : QDialog(parent), purpose_(purpose) {
    setObjectName(objectName);
    setWindowTitle(caption);
    ContentsLbl = new QLabel(this);
    ContentsLbl->setObjectName("ContentsLbl");
    ContentsLbl->setWordWrap(true);
    ContentsLbl->setMinimumWidth(360);
    cmdClose = MakeDialogButton("&Close", "cmdClose", this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ContentsLbl);
    layout->addWidget(cmdClose, 0, Qt::AlignRight);
    connect(cmdClose, &platform::LcButton::Click, this, [this] { cmdClose_Click(); });
}

void PlaceholderFrm::Form_Load() {
    QStringList lines{purpose_ + " This dialog is not built yet."};
    const QStringList handed = HandedOver();
    // The empty entry becomes a blank line between the purpose and the handed-over lines. When
    // nothing is handed over, the label holds the purpose line alone.
    if (!handed.isEmpty()) lines << "" << handed;
    ContentsLbl->setText(lines.join('\n'));
}

}  // namespace tessel
