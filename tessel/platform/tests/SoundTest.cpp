/*
 * Builds RIFF WAVE images byte by byte and checks that ParseWave takes only intact 8- or 16-bit
 * PCM with whole frames, whatever other chunks sit between. Chunk frames every body, Format builds
 * the format chunk through it, and Riff wraps the chunks with the form tag. The playback fixture
 * writes such an image to a temporary file, then checks through the test services what
 * PlayWaveFile sends to the sound output and how long it waits. The last test swaps a real
 * PulseAudioOutput, pointed at a socket that does not exist, into the current services.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CaughtWarnings.h"
#include "Platform.h"
#include "ProductionServices.h"
#include "TestServices.h"
#include "WaveFile.h"

namespace tessel::platform {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Writes the low size bytes of value, lowest first: 8000 with size 4 gives 0x40 0x1F 0x00 0x00.
void PutLittle(Bytes& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The size field counts the body only, and an odd body gets one pad byte that the size does not
// count, so a reader must skip it to reach the next chunk.
Bytes Chunk(const char* tag, const Bytes& body) {
    Bytes out(tag, tag + 4);
    PutLittle(out, static_cast<std::uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) out.push_back(0);
    return out;
}

// Fields in WAVE order: encoding (1 is PCM, 3 is float), channels, sample rate, bytes per second
// (rate times blockAlign), blockAlign and bits; blockAlign is taken as given so that inconsistent
// values can be built.
Bytes Format(int encoding, int channels, int rate, int bits, int blockAlign) {
    Bytes body;
    PutLittle(body, static_cast<std::uint32_t>(encoding), 2);
    PutLittle(body, static_cast<std::uint32_t>(channels), 2);
    PutLittle(body, static_cast<std::uint32_t>(rate), 4);
    PutLittle(body, static_cast<std::uint32_t>(rate * blockAlign), 4);
    PutLittle(body, static_cast<std::uint32_t>(blockAlign), 2);
    PutLittle(body, static_cast<std::uint32_t>(bits), 2);
    return Chunk("fmt ", body);
}

// The RIFF size counts the form tag and the chunks but not its own eight-byte header; form can be
// changed to build a file of another form.
Bytes Riff(const std::vector<Bytes>& chunks, const char* form = "WAVE") {
    Bytes body(form, form + 4);
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes out{'R', 'I', 'F', 'F'};
    PutLittle(out, static_cast<std::uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

TEST(WaveFile, ReadsThePcmFormatAndWholeFramesPastOtherChunks) {
    // The three-byte LIST body is padded, so fmt starts after the pad; stereo 16-bit frames are 4
    // bytes, so the 9 data bytes hold 2 whole frames.
    const Bytes stereo = Riff({Chunk("LIST", Bytes{1, 2, 3}), Format(1, 2, 8000, 16, 4),
                               Chunk("data", Bytes{1, 0, 2, 0, 3, 0, 4, 0, 9})});
    const auto sound = ParseWave(stereo);
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(sound->sampleRate, 8000);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->bitsPerSample, 16);
    EXPECT_EQ(sound->samples, (Bytes{1, 0, 2, 0, 3, 0, 4, 0}));  // the odd byte is no frame
    // 2 frames at 8000 Hz last 0.25 ms, and the test expects that part of a millisecond to count
    // as 1.
    EXPECT_EQ(sound->DurationMs(), 1);  // two frames, a quarter of a millisecond

    // 800 one-byte frames at 8000 Hz last 800 / 8000 s = 100 ms.
    const auto tenth = ParseWave(Riff({Format(1, 1, 8000, 8, 1), Chunk("data", Bytes(800, 0x80))}));
    ASSERT_TRUE(tenth.has_value());
    EXPECT_EQ(tenth->DurationMs(), 100);
}

TEST(WaveFile, RefusesWhatIsNotAnIntactPcmWave) {
    const Bytes data = Chunk("data", Bytes{0, 0});
    // Dropping the last 4 bytes leaves a data chunk that claims 20 bytes but holds 16.
    Bytes cut = Riff({Format(1, 1, 8000, 16, 2), Chunk("data", Bytes(20, 0))});
    cut.resize(cut.size() - 4);
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", Bytes{}},
        {"another form", Riff({Format(1, 1, 8000, 16, 2), data}, "AVI ")},
        {"float samples", Riff({Format(3, 1, 8000, 32, 4), data})},
        {"24-bit samples", Riff({Format(1, 1, 8000, 24, 3), data})},
        {"frame size not of its channels", Riff({Format(1, 2, 8000, 16, 2), data})},
        {"no channels", Riff({Format(1, 0, 8000, 16, 0), data})},
        {"no sample rate", Riff({Format(1, 1, 0, 16, 2), data})},
        {"no format", Riff({data})},
        {"no samples", Riff({Format(1, 1, 8000, 16, 2)})},
        {"samples cut short", cut},
    };
    for (const auto& [what, bytes] : cases) EXPECT_FALSE(ParseWave(bytes).has_value()) << what;
    // A missing file yields no sound rather than an error.
    EXPECT_FALSE(ReadWaveFile("/nonexistent/click.Wav").has_value());
}

// Each test gets its own folder, named by process id and test name, holding a 10 ms click (80
// one-byte mono frames at 8000 Hz); the destructor removes the folder.
class ClickPlaybackTest : public ::testing::Test {
protected:
    ClickPlaybackTest()
        : folder_(fs::temp_directory_path() /
                  ("click-test-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::create_directories(folder_);
        const Bytes wave = Riff({Format(1, 1, 8000, 8, 1), Chunk("data", Bytes(80, 0xC0))});
        std::ofstream(path(), std::ios::binary)
            .write(reinterpret_cast<const char*>(wave.data()),
                   static_cast<std::streamsize>(wave.size()));
    }
    ~ClickPlaybackTest() override { fs::remove_all(folder_); }
    std::string path() const { return (folder_ / "click.Wav").string(); }

    // Declared before the folder, so the test services are in place before the constructor body
    // runs and are still there while the folder is removed.
    testing::TestServices seams;
    fs::path folder_;
};

TEST_F(ClickPlaybackTest, PlaysTheFileAndWaitsUntilItHasSounded) {
    EXPECT_TRUE(PlayWaveFile(path()));
    ASSERT_EQ(seams.sounds.Played().size(), 1u);
    EXPECT_EQ(seams.sounds.Played()[0].sampleRate, 8000);
    EXPECT_EQ(seams.sounds.Played()[0].samples, Bytes(80, 0xC0));
    // One wait of the click's full 10 ms.
    EXPECT_EQ(seams.clock.Waits(), std::vector<int>{10});
}

TEST_F(ClickPlaybackTest, WithoutAnOutputOrAFileNothingWaitsAndNothingIsReported) {
    // With the output reporting failure the sound still reaches it once, but nothing waits.
    seams.sounds.SetPlaying(false);
    EXPECT_FALSE(PlayWaveFile(path()));
    EXPECT_EQ(seams.sounds.Played().size(), 1u);
    seams.sounds.SetPlaying(true);
    // The upper-case name is expected not to find the lower-case "click.Wav", so nothing reaches
    // the output.
    EXPECT_FALSE(PlayWaveFile((folder_ / "CLICK.WAV").string()));
    EXPECT_EQ(seams.sounds.Played().size(), 1u);
    EXPECT_EQ(seams.clock.Waits(), std::vector<int>{});
    EXPECT_TRUE(seams.boxes.Shown().empty());
    EXPECT_FALSE(seams.end.Status().has_value());
}

// Without a sound server (a build machine, or a server that went away) nothing plays and the
// page goes on at once; one line on standard error says so, however many clicks stay silent.
TEST_F(ClickPlaybackTest, WithoutASoundServerClicksAreSilentWithOneLineOnStandardError) {
    // Saved so the environment can be put back; isNull tells an unset variable from an empty one.
    const QByteArray server = qgetenv("PULSE_SERVER");
    // A unix socket path inside the test folder, where no server listens.
    qputenv("PULSE_SERVER", QByteArray("unix:") + (folder_ / "no server").string().c_str());
    testing::CaughtWarnings warnings;
    PulseAudioOutput output;
    // Only the sound output changes, so the virtual clock and recording boxes of seams still see
    // what playback does.
    Services services = Current();
    services.sounds = &output;
    Install(services);
    for (int click = 0; click < 3; ++click) EXPECT_FALSE(PlayWaveFile(path()));
    // Three silent clicks, yet the warning is expected only once.
    EXPECT_EQ(warnings.Count("Tessel: sounds are silent"), 1);
    EXPECT_EQ(seams.clock.Waits(), std::vector<int>{});
    EXPECT_TRUE(seams.boxes.Shown().empty());
    if (server.isNull()) {
        qunsetenv("PULSE_SERVER");
    } else {
        qputenv("PULSE_SERVER", server);
    }
}

}  // namespace
}  // namespace tessel::platform
