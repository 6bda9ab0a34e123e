/*
 * Tests the common dialog against a test service that records each file request and hands back
 * queued answers. The filter string splits into text and pattern pairs. ShowOpen and ShowSave pass
 * the dialog's settings through and return the chosen path and its title. A cancel makes them
 * return false and leaves both empty.
 */
#include <gtest/gtest.h>

#include "CommonDialog.h"
#include "TestServices.h"

using tessel::platform::CommonDialog;
using tessel::platform::FileFilter;

namespace {

constexpr const char* kHexFilter = "Intel HEX Files(*.hex)|*.hex|All Files (*.*)|*.*";

// Every dialog test starts from the same settings, so each recorded request can be checked against
// them.
struct DialogFixture : ::testing::Test {
    DialogFixture() {
        dialog.setCancelError(true);
        dialog.setFlags(4);
        dialog.setFilter(kHexFilter);
        dialog.setFilterIndex(1);
    }
    tessel::testing::TestServices services;
    CommonDialog dialog;
};

}  // namespace

TEST(CommonDialogFilter, SplitsIntoTextPatternPairs) {
    struct Case {
        QString filter;
        QList<FileFilter> pairs;
    };
    // A text left without a pattern after it is dropped, and an empty filter gives no pairs.
    const Case cases[] = {
        {kHexFilter, {{"Intel HEX Files(*.hex)", "*.hex"}, {"All Files (*.*)", "*.*"}}},
        {"QM4730 Config .h Files(*.h)|*.h", {{"QM4730 Config .h Files(*.h)", "*.h"}}},
        {"Text|*.txt|Dangling", {{"Text", "*.txt"}}},
        {"", {}},
    };
    CommonDialog dialog;
    for (const Case& c : cases) {
        dialog.setFilter(c.filter);
        EXPECT_EQ(dialog.Filters(), c.pairs) << c.filter.toStdString();
    }
}

TEST_F(DialogFixture, OpenPassesTheSettingsAndGivesPathAndTitle) {
    services.files.Answer("/home/eng/boards/QM4730 Protocol FX2 - Version 4.hex");
    ASSERT_TRUE(dialog.ShowOpen());

    EXPECT_EQ(dialog.FileName(), "/home/eng/boards/QM4730 Protocol FX2 - Version 4.hex");
    EXPECT_EQ(dialog.FileTitle(), "QM4730 Protocol FX2 - Version 4.hex");
    ASSERT_EQ(services.files.Requests().size(), 1u);
    const auto& request = services.files.Requests()[0];
    EXPECT_FALSE(request.save);
    EXPECT_EQ(request.filter, kHexFilter);
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_EQ(request.flags, 4);
    // A first ShowOpen has no earlier path, so the request starts with no file name.
    EXPECT_TRUE(request.fileName.empty());
}

TEST_F(DialogFixture, SaveStartsFromThePreviousNameAndKeepsTheIndexWithinTheFilter) {
    services.files.Answer("/tmp/regs.txt");
    // Answers queue in order: these two serve the first two ShowSave calls, and the third is
    // queued later.
    services.files.Answer("/tmp/other.txt");
    ASSERT_TRUE(dialog.ShowSave());
    dialog.setFilterIndex(2);
    ASSERT_TRUE(dialog.ShowSave());
    // Index 3 lies beyond the two pairs of kHexFilter, so the third request is expected to carry
    // 1.
    dialog.setFilterIndex(3);
    services.files.Answer("/tmp/third.txt");
    ASSERT_TRUE(dialog.ShowSave());

    const auto& requests = services.files.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[1].save);
    // The second save request starts from the path the first one returned.
    EXPECT_EQ(requests[1].fileName, "/tmp/regs.txt");
    EXPECT_EQ(requests[1].filterIndex, 2);
    EXPECT_EQ(requests[2].filterIndex, 1);
}

TEST_F(DialogFixture, CancelReturnsFalseAndLeavesNoPath) {
    services.files.Answer("/tmp/first.hex");
    ASSERT_TRUE(dialog.ShowOpen());
    // A null answer is how the service reports a cancel.
    services.files.Answer(std::nullopt);
    EXPECT_FALSE(dialog.ShowOpen());
    EXPECT_TRUE(dialog.FileName().isEmpty());
    EXPECT_TRUE(dialog.FileTitle().isEmpty());
    EXPECT_TRUE(dialog.CancelError());
}
