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
    int Count(const Access& access) const {
        const auto all = Accesses();
        return static_cast<int>(std::count(all.begin(), all.end(), access));
    }
    // The words of every record read since the last Forget, a record's pieces joined.
    std::vector<std::vector<int>> Records(int words) const {
        std::vector<std::vector<int>> records;
        std::vector<int> current;
        for (const auto& r : Requests()) {
            if (r.direction != 1 || r.index != 1) continue;
            const int count = (r.value >> 10) & 0x1F;
            const int offset = r.data[1] >> 2;
            for (int k = 0; k < count; ++k) {
                current.push_back(r.data[offset + 2 * k] << 8 | r.data[offset + 2 * k + 1]);
            }
            if (static_cast<int>(current.size()) == words) records.push_back(std::move(current));
            if (static_cast<int>(current.size()) >= words) current.clear();
        }
        return records;
    }
    // Starts reading; hook runs at every pass of the loop until it clicks the button again.
    void ReadWhile(const std::function<void(int)>& hook) {
        seams.pump.SetHook(hook);
        frm.ReadContQM4720Cmd_Click();
        seams.pump.SetHook({});
    }

    RRTabStageFrm frm;
};

}  // namespace tessel::testing
