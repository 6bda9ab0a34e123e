#pragma once
// Window tests run against the simulated board on the virtual clock and read what the windows
// did from the board's request log, decoded into register accesses.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <ostream>
#include <vector>

#include "SimulatedBoard.h"
#include "TestServices.h"
#include "USB_Utils.h"
#include "UsbTransfer.h"

namespace tessel::testing {

// One register access as the board saw it: a write with its value, or a read with its count.
struct Access {
    bool write;
    RegisterSpace space;
    int address;
    int valueOrCount;
    bool operator==(const Access&) const = default;
};

inline Access ChipWrite(int address, int value) {
    return {true, ChipSpace, address, value};
}
inline Access ChipRead(int address, int count = 1) {
    return {false, ChipSpace, address, count};
}
inline Access BoardWrite(int address, int value) {
    return {true, BoardSpace, address, value};
}
inline Access BoardRead(int address, int count = 1) {
    return {false, BoardSpace, address, count};
}

inline std::ostream& operator<<(std::ostream& out, const Access& a) {
    return out << (a.write ? "write " : "read ") << (a.space == ChipSpace ? "chip " : "board ")
               << std::hex << "0x" << a.address << (a.write ? " = 0x" : " x") << a.valueOrCount
               << std::dec;
}

inline Access Decode(const SimBoardRequest& r) {
    if (r.direction == 0) {
        const int address = (r.data[60] & 0x3F) << 4 | (r.data[61] & 0x0F);
        const auto space = static_cast<RegisterSpace>(r.data[61] >> 7);
        return {true, space, address, r.data[62] << 8 | r.data[63]};
    }
    const auto space = static_cast<RegisterSpace>((r.value >> 15) & 1);
    return {false, space, r.value & 0x3FF, (r.value >> 10) & 0x1F};
}

class BoardTest : public ::testing::Test {
protected:
    explicit BoardTest(const SimBoardScenario& scenario = SimulatedBoard::DefaultScenario())
        : board(seams.clock, scenario) {
        BoardHandle = board.BringUp();
        board.Control().ClearLog();
        seams.clock.ClearWaits();
    }

    const SimBoardControl& sim() const { return board.Control(); }

    // Every register access since the last Forget.
    std::vector<Access> Accesses() const {
        std::vector<Access> all;
        for (const auto& r : board.Log()) all.push_back(Decode(r));
        return all;
    }
    std::vector<SimBoardRequest> Requests() const { return board.Log(); }
    int Count(const Access& access) const {
        const auto all = Accesses();
        return static_cast<int>(std::count(all.begin(), all.end(), access));
    }
    // The words of every whole record read from RESULT_WINDOW since the last Forget, a record's
    // pieces joined. A failed transfer, a reply that echoed another address or one whose data
    // lay past the packet delivered nothing, and a record with such a piece is no record.
    std::vector<std::vector<int>> Records(int words) const {
        std::vector<std::vector<int>> records;
        std::vector<int> current;
        int filled = 0;
        bool broken = false;
        for (const auto& r : Requests()) {
            if (r.direction != 1 || r.index != 1) continue;
            const int count = (r.value >> 10) & 0x1F;
            const int offset = r.data[1] >> 2;
            const bool delivered = r.result == 0 &&
                                   (r.data[0] | (r.data[1] & 3) << 8) == (r.value & 0x3FF) &&
                                   offset + 2 * count <= 64;
            broken = broken || !delivered;
            for (int k = 0; delivered && k < count; ++k)
                current.push_back(r.data[offset + 2 * k] << 8 | r.data[offset + 2 * k + 1]);
            filled += count;
            if (filled < words) continue;
            if (!broken && filled == words) records.push_back(current);
            current.clear();
            filled = 0;
            broken = false;
        }
        return records;
    }
    void Forget() {
        board.Control().ClearLog();
        seams.clock.ClearWaits();
    }

    // Runs action, which opens a modal window; inspect sees the window once it is shown, then
    // the window is closed. Fails the test when no modal window opened.
    void WhileModal(const std::function<void()>& action,
                    const std::function<void(QWidget*)>& inspect) {
        bool seen = false;
        QObject context;  // drops the pending looks once the action has returned
        // Looks again on later passes until the modal is up, so that events pumped before
        // the window's exec() cannot leave it open and the test hanging.
        std::function<void(int)> look = [&](int triesLeft) {
            QTimer::singleShot(0, &context, [&, triesLeft] {
                QWidget* modal = QApplication::activeModalWidget();
                if (modal == nullptr) {
                    if (triesLeft > 0) look(triesLeft - 1);
                    return;
                }
                seen = true;
                inspect(modal);
                modal->close();
            });
        };
        look(1000);
        action();
        EXPECT_TRUE(seen) << "no modal window opened";
    }

    TestServices seams;
    SimulatedBoard board;
};

}  // namespace tessel::testing
