/*
 * Draws a stage's threshold levels in a fixed-size widget laid out in design twips. Every
 * placement and paint converts through Px, at 15 twips per pixel from the design corner. Draw
 * turns values into heights with the scale stored by SetScale, so SetScale must come first. Draw
 * only moves the line members and captions and schedules a repaint; paintEvent then renders
 * whatever those members hold. Each moving level's height is kept between drawings so the next
 * drawing can start its left segment there.
 */
#include "ThresholdDiagram.h"

#include <QPainter>
#include <algorithm>

#include "Bgr.h"
#include "Label.h"
#include "NumberText.h"

namespace tessel {

namespace {

// Twips of the design per pixel, and the design corner the widget starts at.
constexpr int kTwipsPerPixel = 15;
constexpr int kOriginX = 4200;
constexpr int kOriginY = 900;
constexpr int kRightEdge = 7800;
constexpr int kLowestY = 6300;

constexpr int kBoxLeft = 4920;
constexpr int kBoxWidth = 1815;
constexpr int kTicksLeft = 4800;
constexpr int kAxisLabelLeft = 4320;
constexpr int kAxisLabelWidth = 495;
constexpr int kJointX = 5880;
constexpr int kRightEnd = 6720;

// Truncating division: Px(4920, 4200) = 720 / 15 = 48, and design values before the origin go
// negative, as in Px(0, 900) = -60.
int Px(int twips, int origin) {
    return (twips - origin) / kTwipsPerPixel;
}

QPoint ToPixels(int x, int y) {
    return {Px(x, kOriginX), Px(y, kOriginY)};
}

// In pixels the segments run from 48 to 112 and from 112 to 168.
std::array<DiagramLine, 2> LevelPair() {
    return {DiagramLine{kBoxLeft, kDiagramBoxBottom, kJointX, kDiagramBoxBottom},
            DiagramLine{kJointX, kDiagramBoxBottom, kRightEnd, kDiagramBoxBottom}};
}

// A caption of the drawing in its small font, placed in design units.
QLabel* DiagramLabel(const QString& name, const QString& text, int left, int top, int width,
                     QWidget* parent) {
    QLabel* label = platform::MakeLabel(text, name, parent);
    QFont font = label->font();
    font.setPointSizeF(6.5);
    label->setFont(font);
    label->move(Px(left, kOriginX), Px(top, kOriginY));
    // OffHiLbl's left 6795 and width 855 give 230 - 173 + 8 = 65 pixels.
    label->resize(Px(left + width, kOriginX) - Px(left, kOriginX) + 8, 12);
    return label;
}

// An axis label ends a pixel short of the ticks, and is wide enough for the widest caption the
// scale can take (offsets and ambient value of at most 65535 give at most seven characters).
void PlaceAxisLabel(QLabel* label, int top) {
    // The right edge is 40 - 1 = 39 and the design width 41 - 8 = 33 pixels; a wider caption
    // extends the label leftwards, and once it would pass 0 the label narrows instead.
    const int right = Px(kTicksLeft, kOriginX) - 1;
    const int design =
        Px(kAxisLabelLeft + kAxisLabelWidth, kOriginX) - Px(kAxisLabelLeft, kOriginX);
    const int widest = label->fontMetrics().horizontalAdvance("-888888") + 2;
    const int left = std::max(0, right - std::max(design, widest));
    label->setGeometry(left, Px(top, kOriginY), right - left, label->height());
}

void Connect(DiagramLine& connector, const DiagramLine& left, const DiagramLine& right) {
    connector = {left.x2, left.y2, right.x1, right.y1, connector.visible};
}

}  // namespace

ThresholdDiagram::ThresholdDiagram(QWidget* parent)
    : QWidget(parent),
      AmbientLine(LevelPair()),
      PosMaxLine(LevelPair()),
      PosThreshLine(LevelPair()),
      NegThreshLine(LevelPair()),
      NegMaxLine(LevelPair()) {
    setObjectName("ThresholdDiagram");
    // Captions start at pixel -60, above the widget, until the first Draw places them.
    OffHiLbl = DiagramLabel("OffHiLbl", "Offset High", 6795, 0, 855, this);
    MaxTLbl = DiagramLabel("MaxTLbl", "Max Thresh", 6840, 0, 735, this);
    MinTLbl = DiagramLabel("MinTLbl", "Min Thresh", 6840, 0, 735, this);
    OffLoLbl = DiagramLabel("OffLoLbl", "Offset Low", 6840, 0, 735, this);
    // Only the odd entries are made, at design tops 1125, 2085, ... 5925; the even entries stay
    // null, so code walking Label8 must skip them.
    for (int k = 1; k < 12; k += 2) {
        const int top = 1125 + 960 * (k / 2);
        Label8[k] = DiagramLabel(QString("Label8_%1").arg(k), "", kAxisLabelLeft, top,
                                 kAxisLabelWidth, this);
        Label8[k]->setAlignment(Qt::AlignRight);
        PlaceAxisLabel(Label8[k], top);
    }
    // The size is 240 by 360 pixels: (7800 - 4200) / 15 and (6300 - 900) / 15.
    setFixedSize(sizeHint());
}

int ThresholdDiagram::TicksLeft() const {
    return Px(kTicksLeft, kOriginX);
}

QSize ThresholdDiagram::sizeHint() const {
    return {Px(kRightEdge, kOriginX), Px(kLowestY, kOriginY)};
}

// Levels already drawn keep their heights until the next Draw uses the new scale.
void ThresholdDiagram::SetScale(const DiagramScale& scale) {
    scale_ = scale;
    for (int i = 0; i < 6; ++i) {
        Label8[2 * i + 1]->setText(QString::fromStdString(SignedForm(scale.labels[i])));
    }
}

void ThresholdDiagram::Draw(const DiagramLevels& v) {
    // Heights count up from the box bottom while Y grows down. Both ambient segments share one Y,
    // so the ambient connector shrinks to a point at the joint.
    const int ambientY = kDiagramBoxBottom - ValueToDiagramY(scale_, v.ambient);
    for (auto& line : AmbientLine) line.y1 = line.y2 = ambientY;
    Connect(AmbientCon, AmbientLine[0], AmbientLine[1]);

    // The two maxima are derived from the ambient value and an offset; the thresholds are drawn as
    // given.
    DrawLevel({&PosMaxLine, &PosMaxCon, OffHiLbl, 130, LevelSide::Top}, lastLevelHeight_[0],
              PositiveMaximum(v.ambient, v.offsetHigh));
    DrawLevel({&PosThreshLine, &PosThreshCon, MaxTLbl, 50, LevelSide::Top}, lastLevelHeight_[1],
              v.posThresh);
    DrawLevel({&NegThreshLine, &NegThreshCon, MinTLbl, 80, LevelSide::Bottom}, lastLevelHeight_[2],
              v.negThresh);
    DrawLevel({&NegMaxLine, &NegMaxCon, OffLoLbl, 0, LevelSide::Bottom}, lastLevelHeight_[3],
              NegativeMaximum(v.ambient, v.offsetLow));
    update();
}

// lastHeight is replaced only after PlaceLevel has used it, so the left segment keeps the old
// height, which is zero on the first drawing. The connector and caption show only together with
// the right segment.
void ThresholdDiagram::DrawLevel(const MovingLevel& level, int& lastHeight, std::int32_t value) {
    const int height = ValueToDiagramY(scale_, value);
    const LevelPlacement p = PlaceLevel(lastHeight, height, level.side, level.captionOffset);
    lastHeight = height;
    auto& [left, right] = *level.lines;
    left.y1 = left.y2 = p.leftY;
    right.y1 = right.y2 = p.rightY;
    left.visible = p.leftShown;
    right.visible = p.rightShown;
    *level.connector = {kJointX, p.connectorFromY, kJointX, p.connectorToY, p.rightShown};
    level.caption->setVisible(p.rightShown);
    PlaceCaption(level.caption, p.captionTop);
}

void ThresholdDiagram::PlaceCaption(QLabel* label, int top) {
    label->move(label->x(), Px(top, kOriginY));
}

void ThresholdDiagram::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    // The box spans pixels 48 to 169 across.
    painter.drawRect(QRect(ToPixels(kBoxLeft, kDiagramBoxTop),
                           ToPixels(kBoxLeft + kBoxWidth, kDiagramBoxBottom)));
    // Ten ticks, 32 pixels apart, each running from pixel 40 to the box edge at 48.
    for (int y = 1680; y <= 6000; y += 480) {
        painter.drawLine(ToPixels(kTicksLeft, y), ToPixels(kBoxLeft, y));
    }
    const auto draw = [&painter](const DiagramLine& line, std::uint32_t bgr) {
        if (!line.visible) return;
        painter.setPen(QPen(platform::FromBgr(bgr), 2));
        painter.drawLine(ToPixels(line.x1, line.y1), ToPixels(line.x2, line.y2));
    };
    const auto level = [&draw](const std::array<DiagramLine, 2>& lines,
                               const DiagramLine& connector, std::uint32_t bgr) {
        draw(lines[0], bgr);
        draw(lines[1], bgr);
        draw(connector, bgr);
    };
    constexpr std::uint32_t kAmbient = 0x008080FF;
    constexpr std::uint32_t kBlue = 0x00FF0000;
    constexpr std::uint32_t kGreen = 0x0000FF00;
    // The ambient is painted first, so a level at the same height covers it.
    level(AmbientLine, AmbientCon, kAmbient);
    level(PosMaxLine, PosMaxCon, kBlue);
    level(PosThreshLine, PosThreshCon, kGreen);
    level(NegThreshLine, NegThreshCon, kGreen);
    level(NegMaxLine, NegMaxCon, kBlue);
}

}  // namespace tessel
