#include "InputMuxFrm.h"

#include "GeneralFormDef.h"
#include "RegMap.h"

namespace tessel {

InputMuxFrm::InputMuxFrm(QWidget* parent)
    : PlaceholderFrm("InputMuxFrm", "Input Configuration",
                     "Sensor input connections and AFE offsets of the stage.", parent) {}

QStringList InputMuxFrm::HandedOver() const {
    QStringList lines{QString("CurrentStage: %1").arg(CurrentStage)};
    for (const auto& caption : StageMuxInfo.Captions) lines << QString::fromStdString(caption);
    return lines;
}

}  // namespace tessel
