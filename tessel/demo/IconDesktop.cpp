#include "IconDesktop.h"

#include <QPainterPath>

namespace tessel {

namespace {

constexpr int kColumns = 7;
constexpr int kIconSize = 40;
constexpr int kZoomSize = 48;
constexpr int kFrameMargin = 10;
constexpr int kHitOffset = 4;
constexpr int kIconNumbers[kIconCells] = {1,  2,  3,  5,  6,  7,  13, 18, 19, 20, 21, 22, 24, 25,
                                          26, 40, 43, 48, 54, 55, 57, 58, 62, 65, 68, 75, 78, 79};
const QColor kGround(128, 128, 128);

// The zoom picture draws its cell's icon larger, clipped to itself.
class ZoomPicture : public QWidget {
public:
    explicit ZoomPicture(QWidget* parent) : QWidget(parent) {
        setObjectName("ZoomPic");
        setGeometry(8, 16, 47, 45);
        hide();
    }
    int icon = -1;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), kGround);
        if (icon >= 0) DrawIcon(painter, icon, QRect(0, 0, kZoomSize, kZoomSize));
    }
};

}  // namespace

void DrawIcon(QPainter& painter, int number, const QRect& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = QColor::fromHsv((number * 47) % 360, 160, 230);
    const QRectF body = QRectF(rect).adjusted(4, 4, -4, -4);
    painter.setPen(QPen(colour.darker(180), 1.5));
    painter.setBrush(colour);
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
    font.setPixelSize(rect.height() / 3);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(rect, Qt::AlignCenter, QString::number(number));
    painter.restore();
}

IconDesktop::IconDesktop(QWidget* parent) : QWidget(parent), ZoomPic(new ZoomPicture(this)) {
    setObjectName("ScreenPic");
    setFixedSize(545, 337);
}

void IconDesktop::DrawIconDesktop() {
    for (int k = 0; k < kIconCells; ++k) {
        const int left = 24 + 75 * (k % kColumns);
        const int top = 30 + 75 * (k / kColumns);
        cells_[static_cast<std::size_t>(k)] = {left, top, left + kIconSize, top + kIconSize,
                                               kIconNumbers[k]};
    }
    update();
}

int IconDesktop::CellAt(int x, int y) const {
    int hit = -1;
    for (int k = 0; k < kIconCells; ++k) {
        const IconCell& c = cells_[static_cast<std::size_t>(k)];
        if (c.Left <= x + kHitOffset && x + kHitOffset <= c.Right && c.Top <= y + kHitOffset &&
            y + kHitOffset <= c.Bottom)
            hit = k;
    }
    return hit;
}

void IconDesktop::HighlightIconCell(int x, int y) {
    const int h = CellAt(x, y) + 1;
    if (h != 0 && h == framedCell_) return;
    framedCell_ = h;
    if (h != 0) {
        const IconCell& c = cells_[static_cast<std::size_t>(h - 1)];
        cursorFrame_ = {c.Left - kFrameMargin, c.Top - kFrameMargin, c.Right + kFrameMargin,
                        c.Bottom + kFrameMargin};
    }
    update();
}

void IconDesktop::ZoomIconAt(int x, int y) {
    auto* zoom = static_cast<ZoomPicture*>(ZoomPic);
    const int k = CellAt(x, y);
    if (k < 0) {
        zoom->hide();
        return;
    }
    const IconCell& c = cells_[static_cast<std::size_t>(k)];
    zoom->show();
    zoom->move(c.Left - 3, c.Top - 4);
    zoom->icon = c.IconNumber;
    zoom->update();
}

void IconDesktop::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kGround);
    for (const IconCell& c : cells_)
        if (c.Right > c.Left)
            DrawIcon(painter, c.IconNumber, QRect(c.Left, c.Top, kIconSize, kIconSize));
    if (framedCell_ != 0) {
        const FrameRect& f = cursorFrame_;
        painter.setPen(QPen(QColor(0, 0, 255), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(QPolygon({QPoint(f.Left, f.Top), QPoint(f.Right, f.Top),
                                      QPoint(f.Right, f.Bottom), QPoint(f.Left, f.Bottom)}));
    }
}

}  // namespace tessel
