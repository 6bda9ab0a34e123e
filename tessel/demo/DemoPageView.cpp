/*
 * Builds the Demo page and shows one board record at a time. The page has a painted board picture
 * holding the country list, slider bar and navigation pad, plus two frames of 16 bit cells for the
 * buttons word and the slider word. ShowRecord takes the buttons word from record[0] and the
 * slider word from record[1]. It fills the cells, tap lamp, position boxes, slider bar and pad
 * lights, then turns the words into a list command that steps the country list. armed_ holds one
 * flag per source: a source clicks once when seen active and is rearmed only after it is seen
 * inactive. Start disarms every source.
 */
#include "DemoPageView.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "BoardRegisters.h"
#include "ClickSound.h"
#include "CountryList.h"
#include "DemoRecords.h"
#include "NumberText.h"

namespace tessel {

namespace {

// Twips to pixels: 3200 twips gives 213 pixels.
constexpr int kTwipsPerPixel = 15;
// Colours keep red in the low byte, as kRed = 0x0000FF shows.
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFF;
// Width of a bracket; also the minimum width of the bracket column.
constexpr int kBracketWidth = 6;

// Each field takes one bit, but for the slider's absolute position in bits 7-0.
constexpr BitCaption kButtonCaptions[] = {
    {0, 1, "Down Button"},   {1, 1, "Up Button"},       {2, 1, "Left Button "},
    {3, 1, "Right Button"},  {4, 1, "Centre Button"},   {5, 1, "Go DOWN command"},
    {6, 1, "Go UP command"}, {7, 1, "Go LEFT command"}, {8, 1, "Go RIGHT command"},
};
// The position field, high bit 7 and 8 bits wide, spans the rows of bits 7 to 0.
constexpr BitCaption kSliderCaptions[] = {
    {7, 8, "Absolute Positions"}, {10, 1, "2 Fingers Touching"}, {11, 1, "Large finger across"},
    {12, 1, "Go DOWN command"},   {13, 1, "Go UP command"},      {14, 1, "Tap on the Slider"},
    {15, 1, "Activation"},
};

// The board picture: a dark, glossy handheld body with rounded corners on a light beige ground.
class BoardPicture : public QWidget {
public:
    explicit BoardPicture(QWidget* parent) : QWidget(parent) {
        setObjectName("MP3Pic");
        setFixedSize(185, 367);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Beige ground first, then the body inset 6 pixels on every side.
        painter.fillRect(rect(), QColor(236, 228, 208));
        QLinearGradient gloss(0, 0, width(), 0);
        gloss.setColorAt(0, QColor(20, 20, 24));
        gloss.setColorAt(0.45, QColor(62, 62, 70));
        gloss.setColorAt(1, QColor(16, 16, 20));
        painter.setBrush(gloss);
        painter.setPen(QColor(8, 8, 8));
        painter.drawRoundedRect(rect().adjusted(6, 6, -6, -6), 24, 24);
        // The frame around the pad (Shape3).
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QColor(140, 140, 150));
        // The pad frame starts at 500 and 3200 twips, (33, 213) pixels, and is 88 by 73 pixels.
        painter.drawRoundedRect(QRect(500 / kTwipsPerPixel, 3200 / kTwipsPerPixel,
                                      1320 / kTwipsPerPixel, 1100 / kTwipsPerPixel),
                                8, 8);
    }
};

bool Bit(std::int32_t word, int bit) {
    return ((word >> bit) & 1) != 0;
}

}  // namespace

DemoPageView::DemoPageView(int boardType, const QCheckBox* playSound, QWidget* parent)
    : QWidget(parent), boardType_(boardType), playSound_(playSound) {
    setObjectName("DemoPage");
    auto* words = new QVBoxLayout;
    words->addWidget(
        BuildWordFrame("Buttons Status", "OvrReg2Lbl", 16, OvrReg2Lbl, kButtonCaptions));
    words->addWidget(BuildWordFrame("Slider Status", "OvrReg3Lbl", 0, OvrReg3Lbl, kSliderCaptions));

    TapShp = new ShapeLamp("TapShp_0", this);
    PositionTxt = new QLineEdit(this);
    PositionTxt->setObjectName("PositionTxt");
    PositionTxt->setReadOnly(true);
    PositionTxt->setMaximumWidth(60);
    auto* tapRow = new QHBoxLayout;
    tapRow->addWidget(new QLabel("Tap", this));
    tapRow->addWidget(TapShp);
    tapRow->addSpacing(16);
    tapRow->addWidget(new QLabel("Position", this));
    tapRow->addWidget(PositionTxt);
    tapRow->addStretch(1);
    words->addLayout(tapRow);
    // Only board type 1 gets the second position box; ShowRecord skips it while PositionTxt1 is
    // null.
    if (boardType_ == board::kBoardType1) {
        auto* frame = new QGroupBox("Slider Position", this);
        PositionTxt1 = new QLineEdit(frame);
        PositionTxt1->setObjectName("PositionTxt1");
        PositionTxt1->setReadOnly(true);
        (new QHBoxLayout(frame))->addWidget(PositionTxt1);
        words->addWidget(frame);
    }
    words->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BuildBoardPicture(), 0, Qt::AlignTop);
    layout->addLayout(words, 1);
}

QWidget* DemoPageView::BuildBoardPicture() {
    MP3Pic = new BoardPicture(this);
    SubMenuLst = new QListWidget(MP3Pic);
    SubMenuLst->setObjectName("SubMenuLst");
    // As wide as the body's screen allows, so that the longest country names show whole.
    SubMenuLst->setGeometry(12, 24, 161, 150);
    SubMenuLst->setFocusPolicy(Qt::NoFocus);
    SubMenuLst->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FillCountryList(SubMenuLst);
    CrossPic = new SliderBar(MP3Pic);
    // 1880 and 2700 twips place the slider bar at (125, 180).
    CrossPic->move(1880 / kTwipsPerPixel, 2700 / kTwipsPerPixel);
    Pad = MakeNavigationPad(0, MP3Pic);
    LayoutNavigationPictures(Pad);
    return MP3Pic;
}

QWidget* DemoPageView::BuildWordFrame(const QString& title, const char* cellName, int firstElement,
                                      std::array<QLabel*, 16>& cells,
                                      std::span<const BitCaption> captions) {
    auto* frame = new QGroupBox(title, this);
    auto* grid = new QGridLayout(frame);
    grid->setVerticalSpacing(0);
    // Bit 15 goes in the top row, since row = 15 - b. Cells are named cellName_(firstElement+b):
    // OvrReg2Lbl_16 to _31 for buttons, and OvrReg3Lbl_0 to _15 for the slider.
    for (int b = 15; b >= 0; --b) {
        auto* cell = new QLabel("0", frame);
        cell->setObjectName(QString("%1_%2").arg(cellName).arg(firstElement + b));
        cells[static_cast<std::size_t>(b)] = cell;
        grid->addWidget(new QLabel(QString::number(b), frame), 15 - b, 0);
        grid->addWidget(cell, 15 - b, 1);
    }
    for (const BitCaption& caption : captions) {
        // Each caption starts at its top bit's row and spans its bit count: the position starts at
        // row 8 and covers bits 7 to 0.
        const int row = 15 - caption.highBit;
        if (caption.bits > 1) {
            // A bracket from the field's top bit to its lowest.
            auto* bracket = new QFrame(frame);
            bracket->setFrameShape(QFrame::VLine);
            bracket->setFixedWidth(kBracketWidth);
            grid->addWidget(bracket, row, 2, caption.bits, 1);
        }
        grid->addWidget(new QLabel(caption.text, frame), row, 3, caption.bits, 1);
    }
    // Captions of both words line up, bracketed or not.
    grid->setColumnMinimumWidth(2, kBracketWidth);
    grid->setColumnStretch(3, 1);
    return frame;
}

void DemoPageView::Start() {
    // Every source starts disarmed, so a press already held when the page starts does not click
    // until it is released once.
    armed_.fill(false);
    previousPosition_ = 0;
}

void DemoPageView::ResetShapeColors() {
    TapShp->setFillColor(kWhite);
    CrossPic->ResetFillColors();
}

ListCommand DemoPageView::CommandOf(std::int32_t buttons, std::int32_t slider,
                                    bool activation) const {
    const SliderWord s = DecodeSliderWord(slider);
    const ButtonWord b = DecodeButtonWord(buttons);
    // On the slider GoDown wins over GoUp; on the buttons GoUp wins over GoDown.
    const ListCommand fromSlider =
        s.GoDown ? ListCommand::Next : (s.GoUp ? ListCommand::Previous : ListCommand::None);
    const ListCommand fromButtons =
        b.GoUp ? ListCommand::Previous : (b.GoDown ? ListCommand::Next : ListCommand::None);
    // Board type 1 follows the slider while activated and the buttons otherwise. Other types step
    // Next if either word asks, else Previous if either does.
    if (boardType_ == board::kBoardType1) return activation ? fromSlider : fromButtons;
    if (fromSlider == ListCommand::Next || fromButtons == ListCommand::Next)
        return ListCommand::Next;
    if (fromSlider == ListCommand::Previous || fromButtons == ListCommand::Previous)
        return ListCommand::Previous;
    return ListCommand::None;
}

void DemoPageView::ClickOnce(Source source, bool allowed) {
    // A list step clicks only while the slider's activation bit is set. A muted or disarmed source
    // stays silent but keeps its arming.
    if (!allowed || !playSound_->isChecked() || !armed_[source]) return;
    // Disarmed before playing, so a held press clicks once.
    armed_[source] = false;
    PlayClickSound();
}

void DemoPageView::LightPad(PadPicture* picture, bool touched, Source source) {
    if (touched) {
        picture->setBackColor(kPadLit);
        ClickOnce(source);
    } else {
        picture->setBackColor(kPadUnlit);
        // Releasing a pad rearms its click.
        armed_[source] = true;
    }
}

void DemoPageView::StepList(ListCommand command, bool activation) {
    if (command == ListCommand::None) {
        // A record with no command rearms the list's click.
        armed_[kList] = true;
        return;
    }
    const int index = SubMenuLst->currentRow();
    const int count = SubMenuLst->count();
    const int step = command == ListCommand::Next ? 1 : -1;
    // A step within range moves and may click. At an end, board type 1 stays put, while other
    // types wrap silently: Next on the last row goes to row 0, and Previous on row 0 goes to the
    // last.
    if (index + step >= 0 && index + step < count) {
        SubMenuLst->setCurrentRow(index + step);
        ClickOnce(kList, activation);
    } else if (boardType_ != board::kBoardType1) {
        SubMenuLst->setCurrentRow(command == ListCommand::Next ? 0 : count - 1);
    }
}

void DemoPageView::ShowRecord(std::span<const std::int32_t> record) {
    const std::int32_t buttons = record[0];
    const std::int32_t slider = record[1];
    // The slider word's low byte is the absolute position, 0 to 255.
    const int position = slider & 0xFF;
    for (int b = 0; b < 16; ++b) {
        OvrReg2Lbl[static_cast<std::size_t>(b)]->setText(Bit(buttons, b) ? "1" : "0");
        OvrReg3Lbl[static_cast<std::size_t>(b)]->setText(Bit(slider, b) ? "1" : "0");
    }
    const SliderWord s = DecodeSliderWord(slider);
    if (s.Tap) {
        TapShp->setFillColor(kRed);
        // Tap lights red and clicks once per tap; a record without it rearms.
        ClickOnce(kTap);
    } else {
        TapShp->setFillColor(kWhite);
        armed_[kTap] = true;
    }
    const ListCommand command = CommandOf(buttons, slider, s.Activation);
    const QString text = QString::fromStdString(PlainForm(position));
    PositionTxt->setText(text);
    if (PositionTxt1 != nullptr) PositionTxt1->setText(text);
    // The bar gets the last position too; previousPosition_ is updated only at the end of the
    // record.
    CrossPic->ShowSliderBar(position, previousPosition_);
    const ButtonWord b = DecodeButtonWord(buttons);
    LightPad(Pad.GoDownPic, b.Down, kDown);
    LightPad(Pad.GoUpPic, b.Up, kUp);
    LightPad(Pad.GoLeftPic, b.Left, kLeft);
    LightPad(Pad.GoRightPic, b.Right, kRight);
    LightPad(Pad.OkPic, b.Centre, kCentre);
    // The list steps last, after every light reflects this record.
    StepList(command, s.Activation);
    previousPosition_ = position;
}

}  // namespace tessel
