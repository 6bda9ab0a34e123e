#pragma once
// The JoyPad page: the board's five buttons move a cursor over the icon desktop, the Centre
// button zooms the icon under it, and the page's own navigation pad lights while the buttons
// are touched. Firmware 1 moves the cursor only by the firmware's go commands; 58 and 70 also
// move it once per press of a direction button.

#include <QCheckBox>
#include <QLabel>
#include <QWidget>
#include <array>
#include <cstdint>
#include <span>

#include "IconDesktop.h"
#include "NavigationPad.h"
#include "ShapeLamp.h"

namespace tessel {

class JoyPadPageView : public QWidget {
public:
    JoyPadPageView(int boardType, const QCheckBox* playSound, QWidget* parent = nullptr);

    // The cursor's start state, set when the window loads.
    void ResetCursor();
    // The page's entry step, after the mode handshake: no source armed, the frame drawn at the
    // cursor as it was left.
    void Start();
    void ShowRecord(std::span<const std::int32_t> record);
    void ResetShapeColors();

    ShapeLamp* Shape1;
    std::array<QLabel*, 16> OvrReg2Lbl{};
    NavigationPad Pad;
    IconDesktop* ScreenPic;

    int CursorColumn = 0;
    int CursorRow = 0;
    int CursorX = 30;
    int CursorY = 30;
    int ColumnStep = 75;
    int RowStep = 75;

private:
    enum Move { kMoveDown, kMoveUp, kMoveLeft, kMoveRight, kMoveCount };
    enum Source { kDown, kUp, kLeft, kRight, kCentre, kSourceCount };

    bool Allowed(Move move) const;
    void MakeMove(Move move);
    void PadButton(PadPicture* picture, bool touched, Source source, Move move);

    int boardType_;
    const QCheckBox* playSound_;
    std::array<bool, kSourceCount> clickArmed_{};
    std::array<bool, kMoveCount> moveArmed_{};
};

}  // namespace tessel
