#pragma once
// The Demo page: the button and slider words bit by bit, the board picture with its menu list,
// navigation pad and 16-bar slider indicator, the tap lamp and the slider position. Its
// display step takes each DemoRecord the page loop shows; the menu list moves one item per
// shown record while the firmware reports a go-up or go-down command, and a new press clicks.

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QWidget>
#include <array>
#include <span>

#include "NavigationPad.h"
#include "ShapeLamp.h"
#include "SliderBar.h"

class QLabel;

namespace tessel {

enum class ListCommand { None, Next, Previous };

// The caption of a field of the button or slider word, beside the bits it takes.
struct BitCaption {
    int highBit;
    int bits;
    const char* text;
};

class DemoPageView : public QWidget {
public:
    // playSound is the "Audible Feedback" box: a click plays only while it is ticked.
    DemoPageView(int boardType, const QCheckBox* playSound, QWidget* parent = nullptr);

    // A page start: no source is armed, the previous position is 0.
    void Start();
    // The display step of one shown record.
    void ShowRecord(std::span<const std::int32_t> record);
    void ResetShapeColors();

    QWidget* MP3Pic;
    QListWidget* SubMenuLst;
    SliderBar* CrossPic;
    NavigationPad Pad;
    std::array<QLabel*, 16> OvrReg2Lbl{};  // elements 16 to 31 of the button word display
    std::array<QLabel*, 16> OvrReg3Lbl{};
    ShapeLamp* TapShp;
    QLineEdit* PositionTxt;
    QLineEdit* PositionTxt1 = nullptr;  // firmware 1 only

private:
    enum Source { kDown, kUp, kLeft, kRight, kCentre, kTap, kList, kSourceCount };

    QWidget* BuildBoardPicture();
    QWidget* BuildWordFrame(const QString& title, const char* cellName, int firstElement,
                            std::array<QLabel*, 16>& cells, std::span<const BitCaption> captions);
    ListCommand CommandOf(std::int32_t buttons, std::int32_t slider, bool activation) const;
    // Plays the click for a source that is armed and disarms it.
    void ClickOnce(Source source, bool allowed = true);
    void LightPad(PadPicture* picture, bool touched, Source source);
    void StepList(ListCommand command, bool activation);

    int boardType_;
    const QCheckBox* playSound_;
    std::array<bool, kSourceCount> armed_{};
    int previousPosition_ = 0;
};

}  // namespace tessel
