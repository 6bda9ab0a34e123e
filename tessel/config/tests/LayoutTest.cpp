// The configuration windows laid out: shown at their natural size, each named control has room
// and no caption is cut (the check every window's tests share), and the block diagram's controls
// sit side by side on its drawing. Set TESSEL_SCREENSHOT_DIR to keep a picture of each window.
#include <QLabel>
#include <QLayout>
#include <functional>

#include "AdcFrm.h"
#include "AmbCompFrm.h"
#include "BoardFixture.h"
#include "BoardRegisters.h"
#include "ChipRegisters.h"
#include "DiagramFrm.h"
#include "ExcitSourceFrm.h"
#include "GeneralFormDef.h"
#include "InputMuxFrm.h"
#include "IntStatFrm.h"
#include "InterruptFrm.h"
#include "PowControlFrm.h"
#include "RegMap.h"
#include "StageButtons.h"
#include "WindowLayout.h"

namespace tessel {
namespace {

using namespace testing;

// Visible children of parent that overlap one another.
QStringList Overlaps(QWidget* parent) {
    QList<QWidget*> children;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w != nullptr && w->isVisibleTo(parent)) children << w;
    }
    QStringList overlaps;
    for (int i = 0; i < children.size(); ++i) {
        for (int j = i + 1; j < children.size(); ++j) {
            if (children[i]->geometry().intersects(children[j]->geometry())) {
                overlaps << children[i]->objectName() + " / " + children[j]->objectName();
            }
        }
    }
    return overlaps;
}

template <typename Window>
std::vector<std::string> FaultsOnceLoaded(const QString& picture) {
    Window window;
    window.Form_Load();
    return LayoutFaults(window, picture);
}

class LayoutTest : public BoardTest {};

TEST_F(LayoutTest, EveryConfigurationWindowShowsEachControlAndCaptionWhole) {
    struct Case {
        const char* picture;
        std::function<void()> board;  // what the window is to show
        std::function<std::vector<std::string>(const QString&)> faults;
    };
    const auto serialInterface = [this](int value) {
        return [this, value] { sim().WriteBoardRegister(board::SERIAL_INTERFACE, value); };
    };
    const auto stage11 = [this](int afe) {
        return [this, afe] {
            CurrentStage = 11;
            SetStageMuxInfo(MuxStageRecord(11));
            sim().WriteChipRegister(0x0DA, afe);
        };
    };
    // A chip in shutdown converts nothing, so the status registers keep every bit set.
    const auto allStatusBits = [this] {
        sim().WriteChipRegister(chip::PWR_CONTROL, 0x00B1);
        for (int address : {chip::STAGE_LOW_INT_STATUS, chip::STAGE_HIGH_INT_STATUS,
                            chip::STAGE_COMPLETE_INT_STATUS}) {
            sim().WriteChipRegister(address, 0xFFFF);
        }
    };
    const Case cases[] = {
        {"DiagramFrm-none", serialInterface(0xFFFF), &FaultsOnceLoaded<DiagramFrm>},
        {"DiagramFrm-SPI", serialInterface(0), &FaultsOnceLoaded<DiagramFrm>},
        {"DiagramFrm-I2C", serialInterface(6), &FaultsOnceLoaded<DiagramFrm>},
        {"AmbCompFrm", [] {}, &FaultsOnceLoaded<AmbCompFrm>},
        {"InterruptFrm", [] {}, &FaultsOnceLoaded<InterruptFrm>},
        {"PowControlFrm", [] {}, &FaultsOnceLoaded<PowControlFrm>},
        {"ExcitSourceFrm", [this] { sim().WriteChipRegister(chip::PWR_CONTROL, 0x30B0); },
         &FaultsOnceLoaded<ExcitSourceFrm>},
        {"IntStatFrm", allStatusBits, &FaultsOnceLoaded<IntStatFrm>},
        {"InputMuxFrm", stage11(0x3F3F), &FaultsOnceLoaded<InputMuxFrm>},
        {"InputMuxFrm-swapped", stage11(0xBFBF), &FaultsOnceLoaded<InputMuxFrm>},
        {"AdcFrm", [] {}, &FaultsOnceLoaded<AdcFrm>},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        c.board();
        EXPECT_EQ(c.faults(c.picture), std::vector<std::string>{});
    }
}

TEST_F(LayoutTest, BlockDiagramControlsSitSideBySideOnItsDrawing) {
    DiagramFrm frm;
    frm.Form_Load();
    frm.show();
    QWidget* canvas = frm.CinLbl[0]->parentWidget();
    EXPECT_EQ(Overlaps(canvas), QStringList{});
}

// The connection groups are as tall as what they hold, not as the column beside them.
TEST_F(LayoutTest, InputConnectionGroupsAreSizedToTheirContents) {
    CurrentStage = 11;
    SetStageMuxInfo(MuxStageRecord(11));
    InputMuxFrm frm;
    frm.Form_Load();
    frm.show();
    for (QLabel* title : {frm.Label1, frm.Label2}) {
        SCOPED_TRACE(title->objectName().toStdString());
        QWidget* group = title->parentWidget();
        QRect contents;
        for (QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            contents |= child->geometry();
        const int margin = group->layout()->contentsMargins().bottom();
        EXPECT_LE(group->height() - 1 - contents.bottom(), margin + 2)
            << "a group " << group->height() << " px tall holds " << contents.height() << " px";
    }
}

}  // namespace
}  // namespace tessel
