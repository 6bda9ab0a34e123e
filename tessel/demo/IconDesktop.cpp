/*
 * Lays out 28 icon cells on a fixed grey picture and paints them. Supports a one-based framed cell
 * with its cursor frame, and a child zoom picture that shows a larger copy of one cell's icon.
 * DrawIconDesktop must run first: it fills cells_ and icons_, which CellAt, HighlightIconCell,
 * ZoomIconAt and paintEvent all read. Each icon comes from the desktop's icon theme when the theme
 * has that name; otherwise it is DrawIcon's drawing of the cell's number.
 */
#include "IconDesktop.h"

#include <QPainterPath>
#include <QStandardPaths>

namespace tessel {

namespace {

// With 28 cells, 7 columns gives 4 rows: cell k sits in column k % 7 and row k / 7.
constexpr int kColumns = 7;
constexpr int kIconSize = 40;
// Size of the zoomed icon, and also of the pixmap that CellIcon draws when the theme lacks a name.
constexpr int kZoomSize = 48;
// The frame reaches 10 pixels beyond the icon on every side, so a 40-pixel icon gets a 60-pixel
// frame.
constexpr int kFrameMargin = 10;
// A point is shifted right and down by 4 before it is tested against the cells.
constexpr int kHitOffset = 4;
// The desktop's icons, row by row: each cell's icon number and, for what the cell stands for,
// the freedesktop icon name.
struct DesktopIcon {
    int number;
    const char* name;
};
// Table order is cell order; DrawIconDesktop and IconName index it by cell.
constexpr DesktopIcon kIcons[kIconCells] = {
    {1, "text-x-generic"},
    {2, "application-x-executable"},
    {3, "folder"},
    {5, "folder-open"},
    {6, "media-floppy"},
    {7, "drive-removable-media"},
    {13, "drive-harddisk"},
    {18, "media-optical"},
    {19, "network-server"},
    {20, "computer"},
    {21, "network-workgroup"},
    {22, "video-display"},
    {24, "printer"},
    {25, "input-keyboard"},
    {26, "input-mouse"},
    {40, "multimedia-player"},
    {43, "user-trash"},
    {48, "help-browser"},
    {54, "system-search"},
    {55, "system-run"},
    {57, "preferences-system"},
    {58, "user-home"},
    {62, "user-desktop"},
    {65, "folder-documents"},
    {68, "x-office-calendar"},
    {75, "web-browser"},
    {78, "mail-unread"},
    {79, "system-shutdown"},
};
// The freedesktop default theme, installed with the program.
constexpr const char* kDefaultTheme = "Adwaita";
const QColor kGround(128, 128, 128);

// A session without a desktop (a bare X server, the offscreen platform) names no theme or only
// the base theme "hicolor", which holds no such icons, and may not search the system's icon
// folders: the default theme then supplies what the desktop's theme lacks.
void UseDesktopIconTheme() {
    QStringList paths = QIcon::themeSearchPaths();
    // Adds each system "icons" folder that is not already searched, keeping the existing search
    // order first.
    for (const QString& folder : QStandardPaths::locateAll(
             QStandardPaths::GenericDataLocation, "icons", QStandardPaths::LocateDirectory))
        if (!paths.contains(folder)) paths.append(folder);
    // Sets the search paths only when something was added.
    if (paths != QIcon::themeSearchPaths()) QIcon::setThemeSearchPaths(paths);
    if (QIcon::themeName().isEmpty()) QIcon::setThemeName("hicolor");
    const QString fallback = QIcon::fallbackThemeName();
    // Replaces only an empty or "hicolor" fallback; any other fallback the session names is kept.
    if (fallback.isEmpty() || fallback == "hicolor") QIcon::setFallbackThemeName(kDefaultTheme);
}

// The theme's icon of the name, or else the program's drawing of the number.
QIcon CellIcon(const char* name, int number) {
    if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    QPixmap drawing(kZoomSize, kZoomSize);
    drawing.fill(Qt::transparent);
    QPainter painter(&drawing);
    // DrawIcon draws onto the transparent 48-pixel pixmap, so areas outside the figure stay clear.
    DrawIcon(painter, number, drawing.rect());
    return QIcon(drawing);
}

// The zoom picture draws its cell's icon larger, clipped to itself.
class ZoomPicture : public QWidget {
public:
    // Hidden until ZoomIconAt shows it. The widget is 47 × 45, and its 48-pixel icon is cut at the
    // right and bottom edges.
    explicit ZoomPicture(QWidget* parent) : QWidget(parent) {
        setObjectName("ZoomPic");
        setGeometry(8, 16, 47, 45);
        hide();
    }
    QIcon icon;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), kGround);
        icon.paint(&painter, QRect(0, 0, kZoomSize, kZoomSize));
    }
};

}  // namespace

const char* IconName(int cell) {
    return kIcons[cell].name;
}

void DrawIcon(QPainter& painter, int number, const QRect& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The hue steps by 47 degrees per number: 5 gives 235 and 13 gives 251.
    const QColor colour = QColor::fromHsv((number * 47) % 360, 160, 230);
    const QRectF body = QRectF(rect).adjusted(4, 4, -4, -4);
    painter.setPen(QPen(colour.darker(180), 1.5));
    painter.setBrush(colour);
    // The shape follows number % 4: 24 gives an ellipse, 1 a rounded rectangle, 6 a triangle and 7
    // a diamond.
    switch (number % 4) {
        case 0:
            painter.drawEllipse(body);
            break;
        case 1:
            painter.drawRoundedRect(body, 5, 5);
            break;
        case 2: {
            QPainterPath triangle;
            triangle.moveTo(body.center().x(), body.top());
            triangle.lineTo(body.bottomRight());
            triangle.lineTo(body.bottomLeft());
            triangle.closeSubpath();
            painter.drawPath(triangle);
            break;
        }
        default: {
            const QPointF c = body.center();
            painter.drawPolygon(
                QPolygonF({QPointF(c.x(), body.top()), QPointF(body.right(), c.y()),
                           QPointF(c.x(), body.bottom()), QPointF(body.left(), c.y())}));
            break;
        }
    }
    QFont font = painter.font();
    // The number's height is a third of the rectangle: 16 pixels in a 48-pixel pixmap.
    font.setPixelSize(rect.height() / 3);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(rect, Qt::AlignCenter, QString::number(number));
    // Paired with save() so the caller's pen, brush, font and hints come back unchanged.
    painter.restore();
}

IconDesktop::IconDesktop(QWidget* parent) : QWidget(parent), ZoomPic(new ZoomPicture(this)) {
    setObjectName("ScreenPic");
    setFixedSize(545, 337);
}

void IconDesktop::DrawIconDesktop() {
    UseDesktopIconTheme();
    for (int k = 0; k < kIconCells; ++k) {
        // Worked example: cell 8 is column 1, row 1, so its box is left 99, top 105, right 139,
        // bottom 145. The last cell, 27, ends at 514 × 295, inside the fixed 545 × 337.
        const int left = 24 + 75 * (k % kColumns);
        const int top = 30 + 75 * (k / kColumns);
        const auto cell = static_cast<std::size_t>(k);
        cells_[cell] = {left, top, left + kIconSize, top + kIconSize, kIcons[k].number};
        icons_[cell] = CellIcon(kIcons[k].name, kIcons[k].number);
    }
    update();
}

int IconDesktop::CellAt(int x, int y) const {
    int hit = -1;
    // There is no break, so the last match wins. Once filled, cells are 40 pixels wide on a
    // 75-pixel step, so at most one matches.
    for (int k = 0; k < kIconCells; ++k) {
        const IconCell& c = cells_[static_cast<std::size_t>(k)];
        // Worked example: the point (30, 30) is tested as (34, 34), which falls inside cell 0 (24
        // to 64, 30 to 70).
        if (c.Left <= x + kHitOffset && x + kHitOffset <= c.Right && c.Top <= y + kHitOffset &&
            y + kHitOffset <= c.Bottom)
            hit = k;
    }
    return hit;
}

void IconDesktop::HighlightIconCell(int x, int y) {
    // h is one-based, with 0 for no cell; framedCell_ uses the same numbering.
    const int h = CellAt(x, y) + 1;
    // Repeating the same cell skips the repaint. No cell (h of 0) always repaints, which erases
    // the frame.
    if (h != 0 && h == framedCell_) return;
    framedCell_ = h;
    if (h != 0) {
        const IconCell& c = cells_[static_cast<std::size_t>(h - 1)];
        // For cell 0 the frame runs from (14, 20) to (74, 80).
        cursorFrame_ = {c.Left - kFrameMargin, c.Top - kFrameMargin, c.Right + kFrameMargin,
                        c.Bottom + kFrameMargin};
    }
    update();
}

void IconDesktop::ZoomIconAt(int x, int y) {
    // The cast holds because the constructor always creates ZoomPic as a ZoomPicture.
    auto* zoom = static_cast<ZoomPicture*>(ZoomPic);
    const int k = CellAt(x, y);
    if (k < 0) {
        zoom->hide();
        return;
    }
    const IconCell& c = cells_[static_cast<std::size_t>(k)];
    zoom->show();
    // Placed 3 pixels left of and 4 pixels above the cell's icon, so the zoom covers it.
    zoom->move(c.Left - 3, c.Top - 4);
    zoom->icon = icons_[static_cast<std::size_t>(k)];
    zoom->update();
}

void IconDesktop::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kGround);
    for (std::size_t k = 0; k < cells_.size(); ++k) {
        const IconCell& c = cells_[k];
        icons_[k].paint(&painter, QRect(c.Left, c.Top, kIconSize, kIconSize));
    }
    // A framedCell_ of 0 skips the frame, but cursorFrame_ still holds the last frame's corners.
    if (framedCell_ != 0) {
        const FrameRect& f = cursorFrame_;
        painter.setPen(QPen(QColor(0, 0, 255), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(QPolygon({QPoint(f.Left, f.Top), QPoint(f.Right, f.Top),
                                      QPoint(f.Right, f.Bottom), QPoint(f.Left, f.Bottom)}));
    }
}

}  // namespace tessel
