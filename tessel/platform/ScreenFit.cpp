#include "ScreenFit.h"

#include <QApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>
#include <optional>

namespace tessel::platform {
namespace {

// Qt's own placement of a dialog assumes this much window frame before any window shows one.
constexpr int kFrameWidthGuess = 10;
constexpr int kFrameHeightGuess = 40;
// A scaled screen may round a window's size down to the window manager's steps of whole device
// pixels, or its frame up: a pixel to spare each way keeps the window on the screen and the
// direction that fits from scrolling.
constexpr int kRounding = 1;

bool Fits(QSize size, QSize room) {
    return size.width() <= room.width() && size.height() <= room.height();
}

// The window manager's frame around a window, known only once a window is up: taken from a
// window the user sees already.
QSize FrameSize() {
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        const QMargins frame = window->frameMargins();
        if (window->isVisible() && !frame.isNull()) {
            return {frame.left() + frame.right(), frame.top() + frame.bottom()};
        }
    }
    return {kFrameWidthGuess, kFrameHeightGuess};
}

// A scroll bar for one direction takes room from the other.
QSize ScrolledSize(QSize natural, QSize room, int scrollBar) {
    QSize size = natural;
    if (natural.height() > room.height()) size.rwidth() += scrollBar + kRounding;
    if (natural.width() > room.width()) size.rheight() += scrollBar + kRounding;
    return size.boundedTo(room);
}

// Moves what the window shows, its layout with the widgets in it and any widget placed by
// hand, onto a page of the natural size inside a scroll area that fills the window. Returns the
// size the window is to show at.
QSize ShowContentsScrolled(QWidget* window, QSize natural, QSize room) {
    auto* page = new QWidget;
    if (QLayout* layout = window->layout()) {
        // The style gives a window's layout other margins than a widget's inside it.
        const QMargins margins = layout->contentsMargins();
        page->setLayout(layout);
        layout->setContentsMargins(margins);
    }
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow()) child->setParent(page);
    }
    page->setFixedSize(natural);

    auto* area = new QScrollArea(window);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    area->setWidget(page);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);

    const int scrollBar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
    // The window may shrink to what the scroll area needs and grow until nothing scrolls.
    window->setMinimumSize(0, 0);
    window->setMaximumSize(natural + QSize(scrollBar + kRounding, scrollBar + kRounding));
    return ScrolledSize(natural, room, scrollBar);
}

// Called as the window is first polished, before its first showing sizes it; returns the size
// it is to show at when it does not fit.
std::optional<QSize> FitToScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (screen == nullptr) return std::nullopt;
    // The layout sets the window's minimum size only when activated.
    if (QLayout* layout = window->layout()) layout->activate();
    const QSize room =
        screen->availableGeometry().size() - FrameSize() - QSize(kRounding, kRounding);
    if (Fits(window->minimumSize(), room)) return std::nullopt;
    const QSize natural = window->testAttribute(Qt::WA_Resized)
                              ? window->size()
                              : window->sizeHint().expandedTo(window->minimumSize());
    return ShowContentsScrolled(window, natural, room);
}

}  // namespace

ScreenFit::ScreenFit() {
    qApp->installEventFilter(this);
}

ScreenFit::~ScreenFit() {
    qApp->removeEventFilter(this);
}

// A window is polished as its first showing begins, and sized by Qt after that, from its size
// hint, which a scroll area keeps small: the fitted size is given at the show event that follows.
bool ScreenFit::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Polish && type != QEvent::Show) || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow()) return false;
    if (type == QEvent::Show) {
        if (const auto fitted = fittedSizes_.find(widget); fitted != fittedSizes_.end()) {
            widget->resize(fitted->second);
            fittedSizes_.erase(fitted);
        }
        return false;
    }
    // A window polished without being shown may have left its address to this one.
    fittedSizes_.erase(widget);
    const Qt::WindowType kind = widget->windowType();
    if (kind != Qt::Window && kind != Qt::Dialog) return false;
    if (const std::optional<QSize> size = FitToScreen(widget)) fittedSizes_[widget] = *size;
    return false;
}

}  // namespace tessel::platform
