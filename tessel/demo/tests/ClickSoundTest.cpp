/*
 * Checks the click sound in two ways. The program folder's click.Wav must be 16-bit mono, 2 to 30
 * ms long, loud, and end near silence. PlayClickSound must hand exactly its bytes to the installed
 * output once, then wait on the clock for the file's duration.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ClickSound.h"
#include "Platform.h"
#include "SimulatedBoard.h"
#include "TestServices.h"
#include "WaveFile.h"

namespace tessel {
namespace {

TEST(ClickFile, TheProgramFolderHoldsAShortClickThatFadesOut) {
    const auto click = platform::ReadWaveFile(std::string(testing::kProgramFolder) + "/click.Wav");
    ASSERT_TRUE(click.has_value());
    EXPECT_GE(click->DurationMs(), 2);
    EXPECT_LE(click->DurationMs(), 30);
    ASSERT_EQ(click->bitsPerSample, 16);
    ASSERT_EQ(click->channels, 1);
    std::vector<int> samples;
    // The file's bytes hold each sample low byte first: 0x34 then 0x12 make 0x1234. The cast to
    // int16 turns a high byte of 0x80 or more into a negative sample.
    for (std::size_t i = 0; i + 1 < click->samples.size(); i += 2)
        samples.push_back(
            static_cast<std::int16_t>(click->samples[i] | click->samples[i + 1] << 8));
    int peak = 0;
    for (const int s : samples) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 32767 / 4) << "audible";
    EXPECT_LT(std::abs(samples.back()), 32767 / 100) << "no second click at its end";
}

// The pages' click is the program folder's click file, played on the installed output, and the
// page waits as long as it sounds.
TEST(ClickSound, PlaysTheProgramFoldersClickToItsEnd) {
    testing::TestServices seams;
    platform::SetProgramFolder(testing::kProgramFolder);
    PlayClickSound();
    // The folder is cleared before the asserts, since a failing ASSERT returns at once and would
    // leave it set.
    platform::SetProgramFolder("");
    const auto click = platform::ReadWaveFile(std::string(testing::kProgramFolder) + "/click.Wav");
    ASSERT_TRUE(click.has_value());
    ASSERT_EQ(seams.sounds.Played().size(), 1u);
    EXPECT_EQ(seams.sounds.Played()[0].samples, click->samples);
    EXPECT_EQ(seams.clock.Waits(), std::vector<int>{click->DurationMs()});
}

}  // namespace
}  // namespace tessel
