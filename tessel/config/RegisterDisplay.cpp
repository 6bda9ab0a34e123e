/*
 * Lays out a register as a grid. The bold title runs across the top and the end labels sit over
 * bits 15 and 0. Sixteen boxed cells follow, with bit 15 in column 0, then the value label in
 * column 16 and a FieldRuler under the cells. Refresh reads the register at the stored address and
 * passes the value to ShowValue, which sets the cells from WordToBits and the value label from
 * HexForm. The ruler draws with the same kCellWidth, kCellGap and CellLeft as the grid uses, so
 * its brackets line up with the cells only while the grid keeps that spacing and cell width.
 */
#include "RegisterDisplay.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QPainter>
#include <algorithm>

#include "FieldEdit.h"
#include "Label.h"
#include "NumberText.h"
#include "USB_Utils.h"

namespace tessel {

namespace {

using platform::MakeLabel;

constexpr int kCellWidth = 22;
constexpr int kCellGap = 2;
constexpr int kCellPitch = kCellWidth + kCellGap;
// Sixteen cells of 22 pixels with 15 gaps of 2 between them: 16 × 24 − 2 = 382 pixels.
constexpr int kRowWidth = 16 * kCellPitch - kCellGap;

int CellLeft(int bit) {
    // Bit 15 starts at 0, bit 0 at 15 × 24 = 360.
    return (15 - bit) * kCellPitch;
}

// Brackets under the cells of each field with the field's name below; names that would
// overlap their left neighbour drop to the next line.
class FieldRuler : public QWidget {
public:
    FieldRuler(std::vector<FieldName> fields, QWidget* parent)
        : QWidget(parent), fields_(std::move(fields)) {
        QFont small = font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        setFont(small);
        Place();
        // The height is the 9-pixel bracket strip, then one font height per text line, then 2
        // spare pixels. lines_ counts the lines beyond the first, hence the +1.
        setFixedSize(kRowWidth, kBracketHeight + (lines_ + 1) * fontMetrics().height() + 2);
        setToolTip(ToolTip());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const int h = fontMetrics().height();
        for (const auto& f : placed_) {
            // Brackets are inset 3 pixels from the field's outer cell edges. For bits 3-2, left is
            // 288 + 3 = 291 and right is 312 + 22 − 3 = 331, so mid is 311.
            const int left = CellLeft(f.field.highBit) + 3;
            const int right = CellLeft(f.field.lowBit) + kCellWidth - 3;
            const int mid = (left + right) / 2;
            p.drawLine(left, 1, left, 5);
            p.drawLine(left, 5, right, 5);
            p.drawLine(right, 1, right, 5);
            // Each text line sits one font height lower below the bracket strip, and the stem from
            // the bracket runs down to the top of its name.
            const int textTop = kBracketHeight + f.line * h;
            p.drawLine(mid, 5, mid, textTop);
            p.drawText(QRect(f.x, textTop, f.width, h), Qt::AlignCenter | Qt::TextDontClip,
                       f.field.text);
        }
    }

private:
    static constexpr int kBracketHeight = 9;

    struct Placed {
        FieldName field;
        int x;
        int width;
        int line;
    };

    void Place() {
        std::vector<int> lineEnds;
        // Left to right: highest bits first.
        auto sorted = fields_;
        std::sort(sorted.begin(), sorted.end(),
                  [](const FieldName& a, const FieldName& b) { return a.highBit > b.highBit; });
        for (const auto& f : sorted) {
            // Adds 6 pixels of padding to the trimmed name's width.
            const int width = fontMetrics().horizontalAdvance(f.text.trimmed()) + 6;
            // The midpoint of the field's cells; for bits 1-0 this is (336 + 360 + 22) / 2 = 359.
            const int mid = (CellLeft(f.highBit) + CellLeft(f.lowBit) + kCellWidth) / 2;
            // Centres the name under that midpoint but keeps it inside the row. A 60-pixel name at
            // 359 would start at 329; it is clamped to 382 − 60 = 322.
            const int x = std::clamp(mid - width / 2, 0, kRowWidth - width);
            // First fit: the name takes the first line whose last name ends at or before x.
            // Because names are placed left to right, each line only needs its right end; a new
            // line starts at 0 and then takes this name's end.
            std::size_t line = 0;
            while (line < lineEnds.size() && lineEnds[line] > x) ++line;
            if (line == lineEnds.size()) lineEnds.push_back(0);
            lineEnds[line] = x + width;
            placed_.push_back({f, x, width, static_cast<int>(line)});
        }
        // lines_ counts the lines beyond the first, and it is 0 when there are no fields.
        lines_ = lineEnds.empty() ? 0 : static_cast<int>(lineEnds.size()) - 1;
    }

    QString ToolTip() const {
        QStringList parts;
        for (const auto& f : fields_) {
            // Lists the fields in their given order, not sorted, for example "POWER_MODE: bits
            // 1-0".
            parts << QString("%1: bits %2-%3").arg(f.text.trimmed()).arg(f.highBit).arg(f.lowBit);
        }
        return parts.join('\n');
    }

    std::vector<FieldName> fields_;
    std::vector<Placed> placed_;
    int lines_ = 0;
};

}  // namespace

RegisterDisplay::RegisterDisplay(int address, const QString& title,
                                 const RegisterDisplayNames& names, std::vector<FieldName> fields,
                                 QWidget* parent)
    : QWidget(parent), address_(address) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kCellGap);
    grid->setVerticalSpacing(2);

    auto* titleLabel = MakeLabel(title, names.titleLabel, this);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    // The title spans the 16 cell columns.
    grid->addWidget(titleLabel, 0, 0, 1, 16);

    value_ = MakeLabel("0x0", names.valueLabel, this);
    value_->setFont(bold);
    value_->setMinimumWidth(56);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* high = MakeLabel("15", names.highEndLabel, this);
    auto* low = MakeLabel("0", names.lowEndLabel, this);
    high->setAlignment(Qt::AlignCenter);
    low->setAlignment(Qt::AlignCenter);
    grid->addWidget(high, 1, 0);
    // The end labels sit in the columns of bits 15 and 0.
    grid->addWidget(low, 1, 15);

    QFont mono("Monospace");
    mono.setStyleHint(QFont::TypeWriter);
    for (int bit = 0; bit < 16; ++bit) {
        auto* cell = MakeLabel("0", QString("%1_%2").arg(names.cellArray).arg(bit), this);
        cell->setFont(mono);
        cell->setFixedSize(kCellWidth, 20);
        cell->setAlignment(Qt::AlignCenter);
        cell->setFrameShape(QFrame::Box);
        cell->setAutoFillBackground(true);
        cell->setBackgroundRole(QPalette::Base);
        cell->setToolTip(QString("bit %1").arg(bit));
        cells_[bit] = cell;
        // Column 15 − bit puts bit 15 leftmost, as CellLeft does for the ruler.
        grid->addWidget(cell, 2, 15 - bit);
    }
    // The value label sits right of the cells, in the column after bit 0.
    grid->addWidget(value_, 2, 16);
    grid->addWidget(new FieldRuler(std::move(fields), this), 3, 0, 1, 16);
    // The empty column 17 takes all spare width, so widening the widget does not spread the cells
    // apart.
    grid->setColumnStretch(17, 1);
}

void RegisterDisplay::Refresh() {
    if (const auto value = ReadChipRegister(address_)) ShowValue(*value);
}

void RegisterDisplay::ShowValue(std::int32_t value) {
    std::array<std::int16_t, 16> bits{};
    WordToBits(value, bits);
    // Cell k shows bits[k] as WordToBits delivers it, so a nonzero entry shows as "1".
    for (int k = 0; k < 16; ++k) cells_[k]->setText(bits[k] ? "1" : "0");
    value_->setText(QString::fromStdString("0x" + HexForm(value)));
}

}  // namespace tessel
