/*
 * Tests for the icon desktop and the JoyPad page view. The IconDesktop tests check the geometry of
 * the cells, which cell is framed at a point, where the zoom sits, and whether each cell paints
 * the installed theme's icon or the program's own drawing. OneIconTheme swaps the session's icon
 * theme for the length of one test. JoyPadViewTest builds and starts a view, then feeds it button
 * records through Show. Its board-58 and board-1 forms differ in how presses and firmware commands
 * move the cursor. The last test drives the whole form against the simulated board and closes it
 * while the JoyPad loop runs.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <vector>

#include "DemoFixture.h"
#include "EvalBoard2Frm.h"
#include "IconDesktop.h"
#include "JoyPadPageView.h"

namespace tessel {
namespace {

// Bits of the first record word as Show passes it. The low bits are held presses and the higher
// bits are firmware go-commands.
constexpr std::int32_t kDown = 0x0001, kUp = 0x0002, kCentre = 0x0010;
constexpr std::int32_t kGoDown = 0x0020, kGoUp = 0x0040, kGoLeft = 0x0080, kGoRight = 0x0100;

TEST(IconDesktop, CellsFramesAndHits) {
    IconDesktop desktop;
    desktop.DrawIconDesktop();
    // The last cell is 40 pixels square, which is the size CellImage crops.
    const IconCell& last = desktop.IconCells()[27];
    EXPECT_EQ((std::vector<int>{last.Left, last.Top, last.Right, last.Bottom, last.IconNumber}),
              (std::vector<int>{474, 255, 514, 295, 79}));
    EXPECT_EQ(desktop.IconCells()[17].IconNumber, 48);

    desktop.setFramedCell(0);
    desktop.HighlightIconCell(30, 30);
    EXPECT_EQ(desktop.FramedCell(), 1);
    // The test shows FramedCell counting from 1, with 0 meaning no frame. The frame is the cell
    // widened by 10 on every side. The hits below put cell 0 at 24..64 by 30..70, so its frame is
    // 14..74 by 20..80.
    EXPECT_EQ(desktop.CursorFrame(), (FrameRect{14, 20, 74, 80}));

    EXPECT_EQ(desktop.CellAt(60, 30), 0);  // x + 4 on the cell's right edge
    EXPECT_EQ(desktop.CellAt(61, 30), -1);
    EXPECT_EQ(desktop.CellAt(30, 66), 0);  // y + 4 on its bottom edge
    EXPECT_EQ(desktop.CellAt(30, 67), -1);

    desktop.HighlightIconCell(5, 5);  // no cell: the frame goes, its rectangle stays
    EXPECT_EQ(desktop.FramedCell(), 0);
    EXPECT_EQ(desktop.CursorFrame(), (FrameRect{14, 20, 74, 80}));
    // Cell 17 spans 249..289 by 180..220, so FramedCell reports 18 and the frame is 239..299 by
    // 170..230.
    desktop.HighlightIconCell(255, 180);
    EXPECT_EQ(desktop.FramedCell(), 18);
    EXPECT_EQ(desktop.CursorFrame(), (FrameRect{239, 170, 299, 230}));
}

TEST(IconDesktop, ZoomLaysTheIconOverItsCellOrHides) {
    IconDesktop desktop;
    desktop.DrawIconDesktop();
    // The point lies in the last cell, 474..514 by 255..295. The zoom is placed 3 left of and 4
    // above the cell's corner.
    desktop.ZoomIconAt(480, 255);
    EXPECT_FALSE(desktop.ZoomPic->isHidden());
    EXPECT_EQ(desktop.ZoomPic->pos(), QPoint(471, 251));
    desktop.ZoomIconAt(5, 5);
    EXPECT_TRUE(desktop.ZoomPic->isHidden());
}

// The grey that cells are painted on. OnGround fills with it so its images match what a cell
// shows.
const QColor kGround(128, 128, 128);

// What a cell of the desktop shows.
QImage CellImage(IconDesktop& desktop, int cell) {
    // The grab is cropped to the cell and converted to RGB32, the format OnGround builds, so the
    // equality checks compare like with like.
    const IconCell& c = desktop.IconCells()[static_cast<std::size_t>(cell)];
    return desktop.grab()
        .toImage()
        .copy(c.Left, c.Top, 40, 40)
        .convertToFormat(QImage::Format_RGB32);
}

// An icon painted as a cell paints it: 40 x 40 pixels on the desktop's grey.
QImage OnGround(const QIcon& icon, QSize size = {40, 40}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(kGround);
    QPainter painter(&image);
    icon.paint(&painter, QRect(QPoint(0, 0), size));
    return image;
}

// The program's own drawing for an icon number, rendered at 48 and then scaled onto 40 x 40 grey
// as a cell would paint it.
QImage Drawing(int number) {
    QPixmap drawing(48, 48);
    drawing.fill(Qt::transparent);
    QPainter painter(&drawing);
    DrawIcon(painter, number, drawing.rect());
    painter.end();
    return OnGround(QIcon(drawing));
}

TEST(IconDesktop, EveryCellShowsTheInstalledThemesIconForItsRole) {
    IconDesktop desktop;
    desktop.DrawIconDesktop();
    // Each cell must match the theme icon and must differ from the own drawing, which proves that
    // the theme path was taken.
    for (int k = 0; k < kIconCells; ++k) {
        const QString name = IconName(k);
        ASSERT_TRUE(QIcon::hasThemeIcon(name)) << name.toStdString();
        const QImage shown = CellImage(desktop, k);
        EXPECT_EQ(shown, OnGround(QIcon::fromTheme(name))) << name.toStdString();
        EXPECT_NE(shown, Drawing(desktop.IconCells()[static_cast<std::size_t>(k)].IconNumber))
            << name.toStdString();
    }
    desktop.ZoomIconAt(480, 255);
    const QImage zoom = desktop.ZoomPic->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The zoom shows the icon at 48 on grey, cropped to the 47 x 45 that ZoomPic grabs.
    EXPECT_EQ(zoom, OnGround(QIcon::fromTheme(IconName(27)), {48, 48}).copy(0, 0, 47, 45));
}

// A theme of one icon, as the whole icon theme of the session while it lives.
class OneIconTheme {
public:
    // The session's search paths, theme and fallback are kept so the destructor can put them back.
    OneIconTheme(const char* name, QColor colour)
        : paths_(QIcon::themeSearchPaths()),
          theme_(QIcon::themeName()),
          fallback_(QIcon::fallbackThemeName()) {
        // A minimal theme: an index with one fixed 48-pixel folder and one solid PNG named for the
        // icon. QIcon is then pointed at it alone.
        QDir root(folder_.path());
        root.mkpath("OneIcon/48x48/apps");
        QFile index(root.filePath("OneIcon/index.theme"));
        index.open(QIODevice::WriteOnly);
        index.write(
            "[Icon Theme]\nName=OneIcon\nDirectories=48x48/apps\n\n"
            "[48x48/apps]\nSize=48\nType=Fixed\n");
        index.close();
        QImage icon(48, 48, QImage::Format_RGB32);
        icon.fill(colour);
        icon.save(root.filePath(QString("OneIcon/48x48/apps/%1.png").arg(name)));
        QIcon::setThemeSearchPaths({folder_.path()});
        QIcon::setThemeName("OneIcon");
        QIcon::setFallbackThemeName("OneIcon");
    }
    // Restores the session theme so later tests see the installed icons again.
    ~OneIconTheme() {
        QIcon::setThemeSearchPaths(paths_);
        QIcon::setThemeName(theme_);
        QIcon::setFallbackThemeName(fallback_);
    }

private:
    // The temporary folder holding the theme, which is removed when the object is destroyed.
    QTemporaryDir folder_;
    QStringList paths_;
    QString theme_, fallback_;
};

TEST(IconDesktop, ANameTheThemeLacksShowsTheProgramsOwnDrawing) {
    const QColor magenta(255, 0, 255);
    // Only cell 2's name exists in this theme, so cells 0, 1 and 27 must fall back to the drawing.
    OneIconTheme theme(IconName(2), magenta);
    IconDesktop desktop;
    desktop.DrawIconDesktop();
    QImage solid(40, 40, QImage::Format_RGB32);
    solid.fill(magenta);
    EXPECT_EQ(CellImage(desktop, 2), solid);
    for (const int k : {0, 1, 27})
        EXPECT_EQ(CellImage(desktop, k),
                  Drawing(desktop.IconCells()[static_cast<std::size_t>(k)].IconNumber))
            << k;
}

class JoyPadViewTest : public ::testing::Test {
protected:
    // Defaults to board type 58. Checking the sound box lets Clicks count played clicks, and
    // ResetCursor runs before Start.
    explicit JoyPadViewTest(int boardType = 58) : view(boardType, &sound) {
        platform::SetProgramFolder(testing::kProgramFolder);
        sound.setChecked(true);
        view.ResetCursor();
        view.Start();
    }
    ~JoyPadViewTest() override { platform::SetProgramFolder(""); }
    void Show(std::int32_t buttons) { view.ShowRecord(std::vector<std::int32_t>{buttons, 0}); }
    std::pair<int, int> Cell() const { return {view.CursorColumn, view.CursorRow}; }
    int Clicks() const { return static_cast<int>(seams.sounds.Played().size()); }

    testing::TestServices seams;
    QCheckBox sound;
    // Declared after sound, because members initialise in order and the view is built with its
    // address.
    JoyPadPageView view;
};

TEST_F(JoyPadViewTest, EachPressMovesOnceAndABlockedMoveStaysArmed) {
    Show(kDown);
    // A press held at start does not move the cursor, and holding it does not repeat. It must be
    // released and pressed again, giving one row and one click.
    EXPECT_EQ(Cell(), std::pair(0, 0));  // held since the page started
    Show(0);
    Show(kDown);
    Show(kDown);
    EXPECT_EQ(Cell(), std::pair(0, 1));
    EXPECT_EQ(view.CursorY, 105);
    EXPECT_EQ(Clicks(), 1);
    Show(kDown | kGoDown);  // the firmware's command moves once more per record
    EXPECT_EQ(Cell(), std::pair(0, 2));

    // Row 3 is the bottom row, where a further down press is blocked. Its framed cell is 3 * 7 + 0
    // + 1 = 22.
    view.CursorRow = 3;
    view.CursorY = 255;
    Show(0);
    Show(kDown);
    EXPECT_EQ(Cell(), std::pair(0, 3));
    Show(kDown | kGoUp);  // the blocked press stays armed; the command moves up
    EXPECT_EQ(Cell(), std::pair(0, 2));
    Show(kDown);  // the press still held moves down again
    EXPECT_EQ(Cell(), std::pair(0, 3));
    EXPECT_EQ(view.ScreenPic->FramedCell(), 22);
}

TEST_F(JoyPadViewTest, CentreZoomsAtTheCursorWhileHeld) {
    Show(kCentre);
    EXPECT_FALSE(view.ScreenPic->ZoomPic->isHidden());
    // The cursor's cell 0 is at 24,30, and the zoom takes the same 3 and 4 offset as at the last
    // cell.
    EXPECT_EQ(view.ScreenPic->ZoomPic->pos(), QPoint(21, 26));
    EXPECT_EQ(view.Pad.OkPic->BackColor(), kPadLit);
    EXPECT_EQ(Clicks(), 0);
    EXPECT_EQ(view.OvrReg2Lbl[4]->text(), "1");
}

TEST_F(JoyPadViewTest, ThePadSitsInsideItsFrameOnTheDarkGround) {
    // The pixel at 5,5 is taken as the dark ground.
    const QImage buttons = view.findChild<QWidget*>("ButtonsPic")->grab().toImage();
    const QRgb ground = buttons.pixel(5, 5);
    EXPECT_NE(buttons.pixel(16, 40), ground);  // left edge of the frame
    EXPECT_NE(buttons.pixel(40, 26), ground);  // top edge
    EXPECT_EQ(buttons.pixel(40, 40), ground);  // inside, between the buttons
}

class JoyPad1ViewTest : public JoyPadViewTest {
protected:
    JoyPad1ViewTest() : JoyPadViewTest(1) {}
};

TEST_F(JoyPad1ViewTest, OnlyCommandsMoveAndABlockedCommandIsNotReplaced) {
    Show(0);
    Show(kDown);
    EXPECT_EQ(Cell(), std::pair(0, 0));
    for (int i = 0; i < 8; ++i) Show(kGoRight);
    EXPECT_EQ(Cell(), std::pair(6, 0));
    // Columns step by 75 from 30, so column 6 is 480. The eight commands stop there because 6 is
    // the last column.
    EXPECT_EQ(view.CursorX, 480);
    Show(kGoUp | kGoLeft);  // up is chosen and blocked; left is not tried
    EXPECT_EQ(Cell(), std::pair(6, 0));
    Show(kGoDown | kGoLeft);
    EXPECT_EQ(Cell(), std::pair(6, 1));
}

TEST_F(JoyPad1ViewTest, EntryFramesTheCellWhereTheCursorWasLeft) {
    // Row 1, column 2 frames 1 * 7 + 2 + 1 = 10.
    view.CursorColumn = 2, view.CursorRow = 1, view.CursorX = 180, view.CursorY = 105;
    view.Start();
    EXPECT_EQ(view.ScreenPic->FramedCell(), 10);
}

class JoyPadLoopTest : public testing::DemoBoardTest {};

TEST_F(JoyPadLoopTest, ClosingWhileTheJoyPadPageRunsEndsTheLoopWithOneMoreBreak) {
    // Threshold capture, so no record comes without a touch.
    sim().WriteBoardRegister(7, 0x02);
    EvalBoard2Frm frm;
    frm.Form_Load();
    // Tab 3 is the JoyPad page.
    frm.EvalBoardDemoTab->setCurrentTab(3);
    frm.show();
    Forget();
    OnPass([&](int pass) {
        if (pass == 3) frm.cmdClose->click();
    });
    // Advancing the clock lets the loop run until the close on the third pass stops it.
    seams.clock.Advance(250);
    using testing::BoardRead;
    using testing::BoardWrite;
    using testing::kStreamBreak;
    EXPECT_EQ(Accesses(), (std::vector<testing::Access>{
                              kStreamBreak, BoardWrite(10, 0x0A00), BoardRead(10), BoardRead(2, 2),
                              BoardRead(2, 2), kStreamBreak, kStreamBreak, kStreamBreak}));
    // The JoyPad page polls without a pause; it waited 100 ms after its first break.
    EXPECT_EQ(seams.clock.Waits(), (std::vector<int>{5, 100, 50, 5, 5, 5, 5, 5, 5}));
    EXPECT_EQ(frm.JoyPadView->ScreenPic->FramedCell(), 1);
}

}  // namespace
}  // namespace tessel
