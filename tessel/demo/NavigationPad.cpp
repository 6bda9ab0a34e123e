/*
 * Builds the navigation pad's five pictures, each a flat-coloured widget masked to a region. That
 * region is a polygon for each chevron, or the painted letters O and K for the OK button.
 * MakeNavigationPad creates and masks the pictures; the caller positions them, either through
 * LayoutNavigationPictures or directly. Changing a picture's back colour repaints only the area
 * inside its mask.
 */
#include "NavigationPad.h"

#include <QBitmap>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include "Bgr.h"

namespace tessel {

namespace {

constexpr int kTwipsPerPixel = 15;
// OK, up and down use the wide size; left and right use the tall size.
constexpr QSize kWide{29, 21};
constexpr QSize kTall{21, 29};

// Points are in pixels of the picture. The left and right lists repeat their first point at the
// end.
const std::vector<QPoint> kUp{{6, 12}, {13, 5}, {20, 12}, {17, 12}, {13, 8}, {9, 12}};
const std::vector<QPoint> kDown{{6, 5}, {13, 12}, {20, 5}, {17, 5}, {13, 9}, {9, 5}};
const std::vector<QPoint> kLeft{{5, 13}, {11, 19}, {11, 16}, {8, 13}, {11, 10}, {11, 7}, {5, 13}};
const std::vector<QPoint> kRight{{11, 13}, {5, 19}, {5, 16}, {8, 13}, {5, 10}, {5, 7}, {11, 13}};

// Integer division truncates: (1005, 3570) gives (67, 238).
QPoint Twips(int left, int top) {
    return {left / kTwipsPerPixel, top / kTwipsPerPixel};
}

// A letter whose character cell has its top-left corner at the point.
void AddLetter(QPainterPath& path, const QString& letter, QPoint cellTopLeft, int points) {
    QFont font("Arial");
    font.setBold(true);
    font.setPointSize(points);
    const QFontMetrics metrics(font);
    // addText places text on its baseline, so adding the ascent makes the given point the cell's
    // top-left.
    path.addText(QPointF(cellTopLeft.x(), cellTopLeft.y() + metrics.ascent()), font, letter);
}

PadPicture* MakePicture(const char* name, int element, QSize size, const QRegion& outline,
                        QWidget* container) {
    auto* picture = new PadPicture(QString("%1_%2").arg(name).arg(element), size, container);
    // An empty outline sets no mask, and the whole rectangle shows the back colour.
    if (!outline.isEmpty()) picture->setMask(outline);
    return picture;
}

}  // namespace

PadPicture::PadPicture(const QString& objectName, QSize size, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    setFixedSize(size);
}

void PadPicture::setBackColor(std::uint32_t bgr) {
    // Setting the same colour again causes no repaint.
    if (bgr == backColor_) return;
    backColor_ = bgr;
    update();
}

void PadPicture::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), platform::FromBgr(backColor_));
}

QRegion ChevronRegion(const std::vector<QPoint>& points) {
    // Odd-even fill decides which areas the polygon's crossing edges enclose.
    return QRegion(QPolygon(QList<QPoint>(points.begin(), points.end())), Qt::OddEvenFill);
}

QRegion OkRegion(QSize size) {
    QPainterPath path;
    AddLetter(path, "O", {1, 3}, 10);
    AddLetter(path, "K", {12, 4}, 9);
    QBitmap bitmap(size);
    // Pixels start at color0, and only those painted color1 below become part of the region.
    bitmap.fill(Qt::color0);
    QPainter painter(&bitmap);
    painter.fillPath(path, Qt::color1);
    // The painter must end before the bitmap is turned into a region.
    painter.end();
    return QRegion(bitmap);
}

NavigationPad MakeNavigationPad(int element, QWidget* container) {
    // The initializer order follows the struct's field order: OK, up, down, left, right.
    NavigationPad pad{MakePicture("OkPic", element, kWide, OkRegion(kWide), container),
                      MakePicture("GoUpPic", element, kWide, ChevronRegion(kUp), container),
                      MakePicture("GoDownPic", element, kWide, ChevronRegion(kDown), container),
                      MakePicture("GoLeftPic", element, kTall, ChevronRegion(kLeft), container),
                      MakePicture("GoRightPic", element, kTall, ChevronRegion(kRight), container)};
    return pad;
}

void LayoutNavigationPictures(const NavigationPad& pad) {
    pad.OkPic->move(Twips(1005, 3570));
    pad.GoUpPic->move(Twips(980, 3255));
    pad.GoDownPic->move(Twips(980, 3955));
    pad.GoLeftPic->move(Twips(595, 3535));
    pad.GoRightPic->move(Twips(1470, 3535));
}

}  // namespace tessel
