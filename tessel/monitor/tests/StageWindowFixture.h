#pragma once
// A stage results window opened on the simulated board as its stage button opens it, with
// helpers that read what the board answered from the request log. The captions are the
// fixture's own: the block diagram's are tested with its buttons.

#include <QKeyEvent>
#include <string>
#include <vector>

#include "BoardFixture.h"
#include "BoardRegisters.h"
#include "GeneralFormDef.h"
#include "RRTabStageFrm.h"
#include "RegMap.h"

namespace tessel::testing {

class StageWindowTest : public BoardTest {
protected:
    static constexpr int kPartId = 0x017;

    void Open(int stage) {
        CurrentStage = static_cast<std::int16_t>(stage);
        WriteRegister(board::MODE_SELECT, board::STAGE_SELECT(stage), BoardSpace);
        SetStageSeqInfo(SeqRecord(stage));
        Forget();
        frm.Form_Load();
    }
    static StageSeqInfoRecord SeqRecord(int stage) {
        StageSeqInfoRecord record;
        SetStageSeqAddresses(record, stage);
        for (std::size_t slot = 0; slot < record.Captions.size(); ++slot)
            record.Captions[slot] =
                "stage " + std::to_string(stage) + " caption " + std::to_string(slot);
        return record;
    }
    void OpenReady(int stage = 3) {
        Open(stage);
        seams.clock.Advance(150);
        ASSERT_TRUE(frm.FormReady());
        Forget();
    }
    static void PressEnter(QLineEdit* box) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QCoreApplication::sendEvent(box, &enter);
    }
    std::uint16_t chip(int address) const { return sim().ReadChipRegister(address); }
    // Starts reading; hook runs at every pass of the loop until it clicks the button again.
    void ReadWhile(const std::function<void(int)>& hook) {
        seams.pump.SetHook(hook);
        frm.ReadContQM4720Cmd_Click();
        seams.pump.SetHook({});
    }

    RRTabStageFrm frm;
};

}  // namespace tessel::testing
