#pragma once
// The two records the board firmware captures for a selected stage, as the reading loop gets
// them from RESULT_WINDOW: the full 39-word record (the stage's 36 result registers, then the
// three status registers) and the 9-word compact one. A record starts with every word unread;
// a piece that the board's reply refused (another address echoed, data past the packet) leaves
// its words so, and the record is not whole.

#include <algorithm>
#include <array>
#include <cstdint>

namespace tessel {

// Low-limit, high-limit and proximity status words, in this order.
using StatusWords = std::array<std::int32_t, 3>;
// CONV_DATA, SF_AMB, MAX_AVG, MAX_THRESHOLD, MIN_AVG, MIN_THRESHOLD: the six chart traces.
using TracedValues = std::array<std::int32_t, 6>;

// No register holds it: a word that no reply delivered.
inline constexpr std::int32_t kUnreadWord = -1;

template <std::size_t N>
constexpr std::array<std::int32_t, N> UnreadWords() {
    std::array<std::int32_t, N> words{};
    words.fill(kUnreadWord);
    return words;
}

// The traced values and the status words of a record, each record naming where it keeps them.
template <class Record>
struct RecordReadings {
    // Every piece of the record was delivered.
    bool Whole() const {
        const auto& words = static_cast<const Record&>(*this).words;
        return std::find(words.begin(), words.end(), kUnreadWord) == words.end();
    }
    TracedValues Traced() const {
        const auto& r = static_cast<const Record&>(*this);
        return {r.words[Record::CONV_DATA], r.words[Record::SF_AMB],
                r.words[Record::MAX_AVG],   r.words[Record::MAX_THRESHOLD],
                r.words[Record::MIN_AVG],   r.words[Record::MIN_THRESHOLD]};
    }
    StatusWords Status() const {
        const auto& r = static_cast<const Record&>(*this);
        return {r.words[Record::STAGE_LOW_INT_STATUS], r.words[Record::STAGE_HIGH_INT_STATUS],
                r.words[Record::PROXIMITY_STATUS]};
    }
};

struct StageRecord : RecordReadings<StageRecord> {
    static constexpr int kWords = 39;
    // No read carries more than 28 words: the record comes in three pieces.
    static constexpr std::array<int, 3> kPieces{15, 15, 9};
    // First word of each piece; words 0-35 are the result block in chip order.
    static constexpr int kSecondPiece = 15;
    static constexpr int kThirdPiece = 30;
    static constexpr int kResultWords = 36;

    static constexpr int CONV_DATA = 0;
    static constexpr int SF_AMB = 17;
    static constexpr int MAX_AVG = 25;
    static constexpr int MAX_THRESHOLD = 26;
    static constexpr int MIN_AVG = 32;
    static constexpr int MIN_THRESHOLD = 33;
    static constexpr int STAGE_LOW_INT_STATUS = 36;
    static constexpr int STAGE_HIGH_INT_STATUS = 37;
    static constexpr int PROXIMITY_STATUS = 38;

    std::array<std::int32_t, kWords> words = UnreadWords<kWords>();
};

struct CompactStageRecord : RecordReadings<CompactStageRecord> {
    static constexpr int kWords = 9;
    static constexpr std::array<int, 1> kPieces{9};

    static constexpr int CONV_DATA = 0;
    static constexpr int SF_AMB = 1;
    static constexpr int MAX_AVG = 2;
    static constexpr int MAX_THRESHOLD = 3;
    static constexpr int MIN_AVG = 4;
    static constexpr int MIN_THRESHOLD = 5;
    static constexpr int PROXIMITY_STATUS = 6;
    static constexpr int STAGE_LOW_INT_STATUS = 7;
    static constexpr int STAGE_HIGH_INT_STATUS = 8;

    std::array<std::int32_t, kWords> words = UnreadWords<kWords>();
};

// A record without any stage's status bit (bits 0-11 of the three words).
constexpr bool IsQuiet(const StatusWords& status) {
    return ((status[0] | status[1] | status[2]) & 0x0FFF) == 0;
}

}  // namespace tessel
