/*
 * Builds the JoyPad page, with the icon desktop, a pad of five button pictures, an "Interface
 * Active" lamp and sixteen bit labels. It turns each record from the board into lit buttons, click
 * sounds and cursor moves. The cursor is held as a row and column plus pixel coordinates that step
 * by ColumnStep and RowStep; every move re-frames the desktop cell under it. Clicks and press
 * moves are edge-triggered through the armed arrays: releasing a button arms it, and the next
 * touch uses the arming up. ResetCursor sets the start state, and Start must run before records
 * arrive.
 */
#include "JoyPadPageView.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "BoardRegisters.h"
#include "ClickSound.h"
#include "DemoRecords.h"

namespace tessel {

namespace {

constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFF;
// These are the highest column and row indexes, matching the desktop's 7 × 4 cells.
constexpr int kLastColumn = 6;
constexpr int kLastRow = 3;

// The pad's container: a dark ground, as on the board, so that the light grey buttons stand
// out, with the frame around the pad (Shape4). Places are in twips, 15 to a pixel.
class ButtonsGround : public QWidget {
public:
    explicit ButtonsGround(QWidget* parent) : QWidget(parent) {
        setObjectName("ButtonsPic");
        // Twips are divided by 15 with integer division: 2655 × 2175 twips gives 177 × 145 pixels.
        setFixedSize(2655 / 15, 2175 / 15);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(40, 40, 46));
        painter.setPen(QColor(140, 140, 150));
        painter.drawRect(QRect(240 / 15, 400 / 15, 2035 / 15, 1575 / 15));
    }
};

QWidget* ButtonsPicture(QWidget* parent, NavigationPad& pad) {
    auto* buttons = new ButtonsGround(parent);
    // Element 1 gives the pictures names such as "OkPic_1", and makes the ground their parent, so
    // the places below are relative to it.
    pad = MakeNavigationPad(1, buttons);
    pad.OkPic->move(1080 / 15, 1040 / 15);
    pad.GoUpPic->move(1080 / 15, 480 / 15);
    pad.GoDownPic->move(1080 / 15, 1680 / 15);
    pad.GoLeftPic->move(240 / 15, 960 / 15);
    pad.GoRightPic->move(1980 / 15, 960 / 15);
    return buttons;
}

}  // namespace

JoyPadPageView::JoyPadPageView(int boardType, const QCheckBox* playSound, QWidget* parent)
    : QWidget(parent), boardType_(boardType), playSound_(playSound) {
    setObjectName("JoyPadPage");
    ScreenPic = new IconDesktop(this);
    ScreenPic->DrawIconDesktop();

    auto* status = new QGroupBox("Buttons Status", this);
    auto* grid = new QGridLayout(status);
    grid->setVerticalSpacing(0);
    // Counts down so that bit 15 takes grid row 0 and bit 0 takes the bottom row.
    for (int b = 15; b >= 0; --b) {
        auto* cell = new QLabel("0", status);
        cell->setObjectName(QString("OvrReg2Lbl_%1").arg(b));
        OvrReg2Lbl[static_cast<std::size_t>(b)] = cell;
        grid->addWidget(new QLabel(QString::number(b), status), 15 - b, 0);
        grid->addWidget(cell, 15 - b, 1);
    }
    Shape1 = new ShapeLamp("Shape1", this, ShapeLamp::Colouring::Back);
    auto* lamp = new QHBoxLayout;
    lamp->addWidget(new QLabel("Interface Active", this));
    lamp->addWidget(Shape1);
    lamp->addStretch(1);

    auto* side = new QVBoxLayout;
    side->addWidget(ButtonsPicture(this, Pad));
    side->addLayout(lamp);
    side->addWidget(status);
    side->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(ScreenPic, 0, Qt::AlignTop);
    layout->addLayout(side);
    layout->addStretch(1);
}

// The cursor point (30, 30) lies in cell 0 once CellAt applies its 4-pixel offset, so framed cell
// 1 matches it.
void JoyPadPageView::ResetCursor() {
    ColumnStep = 75;
    RowStep = 75;
    ScreenPic->setFramedCell(1);
    CursorX = 30;
    CursorY = 30;
    CursorRow = 0;
    CursorColumn = 0;
}

// Clearing every arming means a button already held at entry neither clicks nor moves until it is
// released. A framed cell of 0 forces HighlightIconCell to repaint even if the cursor is still on
// the same cell.
void JoyPadPageView::Start() {
    clickArmed_.fill(false);
    moveArmed_.fill(false);
    ScreenPic->setFramedCell(0);
    ScreenPic->HighlightIconCell(CursorX, CursorY);
}

void JoyPadPageView::ResetShapeColors() {
    Shape1->setFillColor(kWhite);
}

// The default case is kMoveRight; kMoveCount never reaches here because ShowRecord tests for it
// first.
bool JoyPadPageView::Allowed(Move move) const {
    switch (move) {
        case kMoveUp:
            return CursorRow > 0;
        case kMoveDown:
            return CursorRow < kLastRow;
        case kMoveLeft:
            return CursorColumn > 0;
        default:
            return CursorColumn < kLastColumn;
    }
}

void JoyPadPageView::MakeMove(Move move) {
    switch (move) {
        case kMoveUp:
            // The row and the pixel position change together, so CursorRow and CursorY stay in
            // step.
            --CursorRow, CursorY -= RowStep;
            break;
        case kMoveDown:
            ++CursorRow, CursorY += RowStep;
            break;
        case kMoveLeft:
            --CursorColumn, CursorX -= ColumnStep;
            break;
        default:
            // Worked example: moving right from column 0 at x 30 gives column 1 at x 105, which
            // tests as 109, inside cell 1 (99 to 139).
            ++CursorColumn, CursorX += ColumnStep;
            break;
    }
    ScreenPic->HighlightIconCell(CursorX, CursorY);
}

void JoyPadPageView::PadButton(PadPicture* picture, bool touched, Source source, Move move) {
    // Board type 1 moves only on the go commands below; other types also move once per press.
    const bool pressMoves = boardType_ != board::kBoardType1;
    if (!touched) {
        picture->setBackColor(kPadUnlit);
        clickArmed_[source] = true;
        // Releasing re-arms the press move only when presses move at all.
        if (pressMoves) moveArmed_[move] = true;
        return;
    }
    picture->setBackColor(kPadLit);
    // The click sounds once per press, and only when the page's sound check box is ticked at that
    // moment.
    if (playSound_->isChecked() && clickArmed_[source]) {
        clickArmed_[source] = false;
        PlayClickSound();
    }
    // A blocked move stays armed.
    if (pressMoves && moveArmed_[move] && Allowed(move)) {
        moveArmed_[move] = false;
        MakeMove(move);
    }
}

void JoyPadPageView::ShowRecord(std::span<const std::int32_t> record) {
    // The record must hold at least one word; its first word carries the button bits.
    const std::int32_t word = record[0];
    Shape1->setBackColor(kRed);
    for (int b = 0; b < 16; ++b)
        OvrReg2Lbl[static_cast<std::size_t>(b)]->setText(((word >> b) & 1) != 0 ? "1" : "0");
    const ButtonWord b = DecodeButtonWord(word);
    PadButton(Pad.GoDownPic, b.Down, kDown, kMoveDown);
    PadButton(Pad.GoUpPic, b.Up, kUp, kMoveUp);
    PadButton(Pad.GoLeftPic, b.Left, kLeft, kMoveLeft);
    PadButton(Pad.GoRightPic, b.Right, kRight, kMoveRight);
    if (b.Centre) {
        Pad.OkPic->setBackColor(kPadLit);
        if (playSound_->isChecked() && clickArmed_[kCentre]) {
            clickArmed_[kCentre] = false;
            PlayClickSound();
        }
        // Zooms on every record while Centre is held, so the zoom follows the cursor; it hides
        // when the cursor is over no cell.
        ScreenPic->ZoomIconAt(CursorX, CursorY);
    } else {
        Pad.OkPic->setBackColor(kPadUnlit);
        clickArmed_[kCentre] = true;
    }
    // The firmware's command: the first one set is the move, also when it is blocked.
    const Move command = b.GoUp      ? kMoveUp
                         : b.GoDown  ? kMoveDown
                         : b.GoRight ? kMoveRight
                         : b.GoLeft  ? kMoveLeft
                                     : kMoveCount;
    // Unlike press moves, a go command moves the cursor on every record in which it is set, until
    // it reaches the edge.
    if (command != kMoveCount && Allowed(command)) MakeMove(command);
}

}  // namespace tessel
