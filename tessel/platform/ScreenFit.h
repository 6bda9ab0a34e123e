#pragma once
// Windows larger than their screen. A window cannot be shrunk below its layout's minimum, so on
// a small or scaled screen the part of it beyond the screen's edge could never be reached.
// While a ScreenFit lives, such a window shows its contents in a scroll area, at the largest
// size the screen holds; a window that fits is left exactly as it is.

#include <QObject>
#include <QSize>
#include <map>

class QWidget;

namespace tessel::platform {

class ScreenFit : public QObject {
public:
    // Watches every window of the application from its first showing on. Needs a QApplication.
    ScreenFit();
    ~ScreenFit() override;
    ScreenFit(const ScreenFit&) = delete;
    ScreenFit& operator=(const ScreenFit&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Windows that scroll, with the size each is to show at, until their first showing.
    std::map<QWidget*, QSize> fittedSizes_;
};

}  // namespace tessel::platform
