#pragma once
// The input connection window of one stage; for now a placeholder that shows the stage and the
// record its input button handed over.

#include "PlaceholderFrm.h"

namespace tessel {

class InputMuxFrm : public PlaceholderFrm {
    Q_OBJECT
public:
    explicit InputMuxFrm(QWidget* parent = nullptr);

protected:
    QStringList HandedOver() const override;
};

}  // namespace tessel
