// Every register dialog alike: Escape, pressed where the focus is, leaves it open; the close box
// ends it and runs its unload step, which stops every timer it started.
#include <QTest>
#include <functional>
#include <memory>

#include "AdcFrm.h"
#include "AmbCompFrm.h"
#include "BoardFixture.h"
#include "DiagramFrm.h"
#include "ExcitSourceFrm.h"
#include "GeneralFormDef.h"
#include "InputMuxFrm.h"
#include "IntStatFrm.h"
#include "InterruptFrm.h"
#include "PowControlFrm.h"
#include "RRTabStageFrm.h"
#include "RegMap.h"
#include "StageButtons.h"

namespace tessel {
namespace {

using namespace testing;

// Builds a dialog of the given type and runs its load step, then returns it as the common base;
// every listed type needs a default constructor and Form_Load.
template <typename Window>
std::unique_ptr<RegisterDialog> Loaded() {
    auto window = std::make_unique<Window>();
    window->Form_Load();
    return window;
}

class RegisterDialogTest : public BoardTest {};

TEST_F(RegisterDialogTest, EscapeLeavesEveryRegisterDialogOpenAndClosingUnloadsIt) {
    // Each entry pairs a trace name with a factory, so one loop covers every dialog.
    const std::pair<const char*, std::function<std::unique_ptr<RegisterDialog>()>> dialogs[] = {
        {"DiagramFrm", &Loaded<DiagramFrm>},         {"AmbCompFrm", &Loaded<AmbCompFrm>},
        {"InterruptFrm", &Loaded<InterruptFrm>},     {"PowControlFrm", &Loaded<PowControlFrm>},
        {"ExcitSourceFrm", &Loaded<ExcitSourceFrm>}, {"IntStatFrm", &Loaded<IntStatFrm>},
        {"InputMuxFrm", &Loaded<InputMuxFrm>},       {"AdcFrm", &Loaded<AdcFrm>},
        {"RRTabStageFrm", &Loaded<RRTabStageFrm>},
    };
    // Set once before any dialog loads, so every load in the loop sees the same record.
    SetStageMuxInfo(MuxStageRecord(0));
    for (const auto& [name, open] : dialogs) {
        SCOPED_TRACE(name);
        const std::unique_ptr<RegisterDialog> window = open();
        window->show();
        // ASSERT ends the whole test, not just this dialog, if a window never becomes exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        // Escape goes where a user's key would: the focused child, or the window when nothing has
        // focus.
        QWidget* focused = window->focusWidget() ? window->focusWidget() : window.get();
        QTest::keyClick(focused, Qt::Key_Escape);
        EXPECT_TRUE(window->isVisible());

        window->close();
        EXPECT_FALSE(window->isVisible());
        // Closing must stop every timer the dialog started, including any started by its load.
        EXPECT_EQ(seams.clock.PendingTimers(), 0u);
    }
}

}  // namespace
}  // namespace tessel
