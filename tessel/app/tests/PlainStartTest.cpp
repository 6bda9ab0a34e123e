// A plain start of the tessel program in each scenario of the simulated board: the program as
// built, started offscreen with the scenario in its environment, which the simulated library
// reads when the program loads it from the program folder. A probe preloaded into the program
// clicks "Evaluation Demo" once the main window enables it and names each window and message
// box that comes up.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

constexpr int kRunLimitMs = 60000;

struct PlainStart {
    const char* name;
    std::vector<std::pair<QString, QString>> environment;
    QStringList lines;  // what the probe saw, in order
    int exitCode;
};

void PrintTo(const PlainStart& start, std::ostream* out) {
    *out << start.name;
}

class PlainStartTest : public ::testing::TestWithParam<PlainStart> {};

// The loader splits LD_PRELOAD at spaces, which the build folder's path may hold: the probe is
// named without a folder, and found through LD_LIBRARY_PATH in a private folder that holds
// nothing but a link to it.
void PreloadTheProbe(const QTemporaryDir& folder, QProcessEnvironment& environment) {
    const QString name = QFileInfo(WINDOW_PROBE).fileName();
    ASSERT_TRUE(QFile::link(WINDOW_PROBE, folder.filePath(name)));
    const QString others = environment.value("LD_LIBRARY_PATH");
    environment.insert("LD_LIBRARY_PATH", folder.path() + (others.isEmpty() ? "" : ":" + others));
    environment.insert("LD_PRELOAD", name);
}

TEST_P(PlainStartTest, BringsUpItsWindow) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    const QTemporaryDir probeFolder;
    ASSERT_TRUE(probeFolder.isValid());
    ASSERT_NO_FATAL_FAILURE(PreloadTheProbe(probeFolder, environment));
    // The probe loads ahead of a sanitized program's runtime, which would refuse to start.
    environment.insert("ASAN_OPTIONS",
                       environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    environment.insert("SIMBOARD_FINGER", "off");
    for (const auto& [name, value] : GetParam().environment) environment.insert(name, value);

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(TESSEL_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted()) << program.errorString().toStdString();
    const bool ended = program.waitForFinished(kRunLimitMs);
    if (!ended) program.kill();
    ASSERT_TRUE(ended) << "the program did not end";

    const QString output = QString::fromLocal8Bit(program.readAllStandardOutput());
    EXPECT_EQ(output.split('\n', Qt::SkipEmptyParts), GetParam().lines)
        << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), GetParam().exitCode);
}

const QString kEepromMessage =
    "message box: Device ID EEPROM has been initialised. Please disconnect and reconnect the "
    "board, and re-launch application.";

INSTANTIATE_TEST_SUITE_P(
    EveryScenario, PlainStartTest,
    ::testing::Values(
        PlainStart{
            "Variant1ByDefault", {}, {"clicks: Evaluation Demo", "window: EvalBoard2Frm"}, 0},
        PlainStart{"Variant1",
                   {{"SIMBOARD_BOARD_TYPE", "1"}},
                   {"clicks: Evaluation Demo", "window: EvalBoard2Frm"},
                   0},
        PlainStart{"Variant58",
                   {{"SIMBOARD_BOARD_TYPE", "58"}},
                   {"clicks: Evaluation Demo", "window: EvalBoard3Frm"},
                   0},
        PlainStart{"Variant70",
                   {{"SIMBOARD_BOARD_TYPE", "70"}},
                   {"clicks: Evaluation Demo", "window: EvalBoard4Frm"},
                   0},
        PlainStart{"AnotherBoardType",
                   {{"SIMBOARD_BOARD_TYPE", "0"}},
                   {"message box: Error:  0 Cannot Load Correct Version of Firmware"},
                   1},
        PlainStart{"EepromOfAnotherProduct", {{"SIMBOARD_EEPROM", "other"}}, {kEepromMessage}, 1},
        PlainStart{"BlankEeprom", {{"SIMBOARD_EEPROM", "blank"}}, {kEepromMessage}, 1},
        PlainStart{"ChipWithItsOwnRecord",
                   {{"SIMBOARD_PART_ID", "0xE630"}, {"SIMBOARD_BOARD_TYPE", "70"}},
                   {"clicks: Evaluation Demo", "window: EvalBoard4Frm"},
                   0}),
    [](const ::testing::TestParamInfo<PlainStart>& info) { return info.param.name; });

}  // namespace
