#pragma once
// What the block diagram's 24 stage buttons hand over: the MODE_SELECT word that selects the
// stage in the board firmware, the stage record with the captions of the registers the stage
// window shows, and the window's caption.

#include <QString>

#include "GeneralFormDef.h"

namespace tessel {

// Input buttons: the stage's bit; stages 1 and 2 also ask for the compact record.
int MuxStageSelectWord(int stage);
// Sequencer buttons: the stage's bit.
int SeqStageSelectWord(int stage);

StageMuxInfoRecord MuxStageRecord(int stage);
StageSeqInfoRecord SeqStageRecord(int stage);

QString MuxStageCaption(int stage);
QString SeqStageCaption(int stage);

}  // namespace tessel
