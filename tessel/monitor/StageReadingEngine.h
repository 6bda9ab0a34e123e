#pragma once
// The reading loop of the stage results window, without the window. A run polls the board
// firmware for the selected stage's records and reads each one it reports ready: the 39-word
// record while the "RAM Data" tab is shown, the compact one on "Initial Setup". The first record
// of a run is ignored, the second ranges the chart, the third and later are shown; on the setup
// tab, quiet records re-estimate the offsets and the ambient value. A record that the board did
// not deliver whole (a piece refused for its echo or its data offset) is dropped: nothing of it
// is shown, charted or kept, and it does not count as a record of the run; its status still
// decides the next pass. The window is reached only through StageReadingView.
//
// A run yields with the event pump once per pass and ends at the first pass after reading was
// stopped. Only one run is ever on the stack: a start asked for while a stopped run is still on
// the stack (a tab change, a quick second click) is made by that run once it has ended.

#include <cstdint>
#include <functional>

#include "StageRecords.h"

namespace tessel {

inline constexpr std::uint32_t kActivityRed = 0x000000FF;
inline constexpr std::uint32_t kActivityWhite = 0x00FFFFFF;

// What an offset or clamp box of the setup tab may hold: Enter and the refresh while reading
// refuse any other number.
inline constexpr std::int32_t kSetupBoxMin = 1;
inline constexpr std::int32_t kSetupBoxMax = 65535;

// The offsets that size the chart's margins, as the thresholds last took them.
struct ChartOffsets {
    std::int32_t high = 0;
    std::int32_t low = 0;
};

// What the reading loop needs of the stage results window.
class StageReadingView {
public:
    virtual ~StageReadingView() = default;
    // 1 while "RAM Data" is shown (the full record), 0 on "Initial Setup" (the compact one).
    virtual int ShownTab() const = 0;
    // POWER_MODE was neither 1 nor 3 when the window loaded.
    virtual bool ChipIsPowered() const = 0;
    virtual ChartOffsets Offsets() const = 0;

    // The reading button's caption, and the controls that rest while a run goes on.
    virtual void ShowRunCaption(const char* caption) = 0;
    virtual void EnableRunControls(bool enabled) = 0;
    // The "Interface Active" shape: red when a record arrives, white when a poll finds none.
    virtual void ShowActivity(std::uint32_t bgr) = 0;

    // Words first..last of a full record into their result boxes.
    virtual void ShowResultWords(const StageRecord& record, int first, int last) = 0;
    virtual void ShowStatusWords(const StatusWords& words) = 0;
    // The chart's upper or lower limits: the outer scale and the view.
    virtual void RangeChartTop(std::int32_t scaleMax, std::int32_t viewMax) = 0;
    virtual void RangeChartBottom(std::int32_t scaleMin, std::int32_t viewMin) = 0;
    // The six traces of a record; points and value boxes only for a shown record.
    virtual void ShowTraces(const TracedValues& values, bool shown) = 0;
    // A shown record, for the results file.
    virtual void KeepRecord(const TracedValues& values) = 0;
    // SF_AMB of the last record, which the thresholds take while reading.
    virtual void TakeAmbient(std::int32_t ambient) = 0;
    // Offsets and ambient value re-estimated from quiet records, for the setup boxes; the
    // offsets within kSetupBoxMin..kSetupBoxMax.
    virtual void ShowEstimates(std::int32_t offsetLow, std::int32_t offsetHigh,
                               std::int32_t ambient) = 0;
    // Once per run on the setup tab, at the first shown record.
    virtual bool RefreshThresholds() = 0;
};

class StageReadingEngine {
public:
    explicit StageReadingEngine(StageReadingView& view) : view_(view) {}

    bool Reading() const { return reading_; }

    // The reading button: starts reading when idle and returns when the run has ended; while
    // reading, stops it.
    void Toggle();
    // A tab change: a running loop stops, selectRecord tells the firmware which record to
    // capture, and reading starts again on the new record, from a fresh warm-up.
    void ChangeRecord(const std::function<void()>& selectRecord);
    // Closing while reading: the run ends at its next pass.
    void Halt();
    // The window unloads: reading stops, a pending start is dropped, and the run ends without
    // touching the window.
    void Unload();

private:
    // The locals of one run. Every start begins them afresh, the warm-up counter included.
    struct Run {
        int warmUp = 0;
        std::int16_t status = 0;
        std::int32_t upper = 0;
        std::int32_t lower = 0;
        int idle = 0;
        TracedValues traced{};
    };

    void Stop();
    void RunReading();
    bool StartRun(Run& run);
    void RunPasses(Run& run);
    bool FullRecordPass(Run& run);
    bool CompactRecordPass(Run& run);
    void IdleReestimate(Run& run, const CompactStageRecord& record);
    void SetUpperLimit(Run& run, std::int32_t value);
    void SetLowerLimit(Run& run, std::int32_t value);
    void ShowTraces(const Run& run);

    StageReadingView& view_;
    bool reading_ = false;
    bool loopOnStack_ = false;
    bool restartPending_ = false;
    bool unloaded_ = false;
};

}  // namespace tessel
