#pragma once
// A small desktop of 28 icons in 7 columns and 4 rows on a grey picture. A cursor frame marks
// the cell under the cursor point and a zoom picture shows a larger copy of a cell's icon laid
// over it. The icons are the desktop's own: each cell names a freedesktop theme icon by its role
// (a document, a folder, a drive, ...). A name that the theme lacks shows the program's own
// drawing of the cell's icon number (a coloured figure and the number).

#include <QIcon>
#include <QPainter>
#include <QRect>
#include <QWidget>
#include <array>

namespace tessel {

struct IconCell {
    int Left, Top, Right, Bottom;
    int IconNumber;
};

inline constexpr int kIconCells = 28;

// The corners of the cursor frame, pixels.
struct FrameRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const FrameRect&) const = default;
};

// Draws icon number n into rect.
void DrawIcon(QPainter& painter, int number, const QRect& rect);

// The theme icon name of a cell, 0 to 27.
const char* IconName(int cell);

class IconDesktop : public QWidget {
public:
    explicit IconDesktop(QWidget* parent = nullptr);

    // Fills the cell table and draws the 28 icons.
    void DrawIconDesktop();
    // Frames the cell under (x, y) (erasing the previous frame), or erases the frame when no
    // cell is there.
    void HighlightIconCell(int x, int y);
    // Shows the zoomed icon of the cell under (x, y) over that cell, or hides the zoom.
    void ZoomIconAt(int x, int y);
    // The index of the cell under (x, y), or -1.
    int CellAt(int x, int y) const;

    const std::array<IconCell, kIconCells>& IconCells() const { return cells_; }
    const FrameRect& CursorFrame() const { return cursorFrame_; }
    int FramedCell() const { return framedCell_; }
    void setFramedCell(int cell) { framedCell_ = cell; }

    QWidget* ZoomPic;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<IconCell, kIconCells> cells_{};
    std::array<QIcon, kIconCells> icons_;
    FrameRect cursorFrame_;  // the frame drawn last; kept when the frame is erased
    int framedCell_ = 1;
};

}  // namespace tessel
