#pragma once
// The board's five-button navigation pad drawn as five pictures, each cut to its button's
// outline (the letters OK, a chevron for each direction), so that its back colour shows only
// inside the outline and the picture beneath shows everywhere else. A page lights a button by
// changing its picture's back colour.

#include <QPoint>
#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace tessel {

inline constexpr std::uint32_t kPadLit = 0xFF0000;
inline constexpr std::uint32_t kPadUnlit = 0xC0C0C0;

class PadPicture : public QWidget {
public:
    PadPicture(const QString& objectName, QSize size, QWidget* parent);

    std::uint32_t BackColor() const { return backColor_; }
    void setBackColor(std::uint32_t bgr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::uint32_t backColor_ = kPadUnlit;
};

// The outlines, in pixels of the picture: a closed polygon for each chevron, the two bold
// Arial letters for OK (the counter of the O stays outside).
QRegion ChevronRegion(const std::vector<QPoint>& points);
QRegion OkRegion(QSize size);

struct NavigationPad {
    PadPicture* OkPic;
    PadPicture* GoUpPic;
    PadPicture* GoDownPic;
    PadPicture* GoLeftPic;
    PadPicture* GoRightPic;
};

// Creates the five pictures of pad element (0 Demo page, 1 JoyPad page) in container, cuts
// their outlines and places them at places given in twips (15 to a pixel).
NavigationPad MakeNavigationPad(int element, QWidget* container);
// Element 0's places inside the board picture.
void LayoutNavigationPictures(const NavigationPad& pad);

}  // namespace tessel
