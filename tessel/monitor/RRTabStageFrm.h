#pragma once
// The stage results window of one stage; for now a placeholder that shows the stage and the
// record its sequencer button handed over, and closes again.

#include <QDialog>
#include <QLabel>

#include "LcButton.h"

namespace tessel {

class RRTabStageFrm : public QDialog {
    Q_OBJECT
public:
    explicit RRTabStageFrm(QWidget* parent = nullptr);

    // The load step: reads CurrentStage and the stage record.
    void Form_Load();
    void cmdClose_Click() { close(); }

    QLabel* ContentsLbl;
    platform::LcButton* cmdClose;
};

}  // namespace tessel
