#pragma once
// A dialog of the block diagram that is not built yet: it opens modally like the real one,
// says what it will hold and closes again. Each such dialog is a class of its own with the
// real dialog's name, so the block diagram opens it the way it will open the real one.

#include <QDialog>
#include <QLabel>

#include "LcButton.h"

namespace tessel {

class PlaceholderFrm : public QDialog {
    Q_OBJECT
public:
    PlaceholderFrm(const QString& objectName, const QString& caption, const QString& purpose,
                   QWidget* parent);

    // The load step: shows the purpose and what the opener handed over.
    void Form_Load();
    void cmdClose_Click() { close(); }

    QLabel* ContentsLbl;
    platform::LcButton* cmdClose;

protected:
    // What the opener handed over, one line each; nothing by default.
    virtual QStringList HandedOver() const { return {}; }

private:
    QString purpose_;
};

}  // namespace tessel
