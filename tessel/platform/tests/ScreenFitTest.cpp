// A window larger than its screen (the tests' screen is 1920 x 1080) shows its contents at their
// natural size in a scroll area and fits the screen; a window that fits is left as it is. The
// test main installs the fit, as the program does.
#include <gtest/gtest.h>

#include <QDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

namespace tessel::platform {
namespace {

struct Case {
    const char* name;
    QSize block;  // what the window holds besides its far box
    bool laidOut;
    QLayout::SizeConstraint constraint;
    bool scrolls;
};

// A window holding a block of the given size and, beyond it, the box "FarBox": laid out, or
// placed by hand in a window given its size as minimum.
std::unique_ptr<QDialog> WindowFor(const Case& c) {
    auto window = std::make_unique<QDialog>();
    auto* block = new QWidget(window.get());
    block->setFixedSize(c.block);
    auto* far = new QLineEdit("far", window.get());
    far->setObjectName("FarBox");
    if (c.laidOut) {
        auto* grid = new QGridLayout(window.get());
        grid->setSizeConstraint(c.constraint);
        grid->addWidget(block, 0, 0);
        grid->addWidget(far, 1, 1);
    } else {
        far->move(c.block.width(), c.block.height());
        window->setMinimumSize(c.block + far->sizeHint());
    }
    return window;
}

TEST(ScreenFit, WindowLargerThanItsScreenScrollsWhereOneThatFitsIsLeftAsItIs) {
    const Case cases[] = {
        {"fits", {800, 500}, true, QLayout::SetDefaultConstraint, false},
        {"taller", {800, 1200}, true, QLayout::SetDefaultConstraint, true},
        {"wider, fixed size", {2100, 500}, true, QLayout::SetFixedSize, true},
        {"placed by hand", {2000, 1200}, false, QLayout::SetDefaultConstraint, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QDialog> window = WindowFor(c);
        const QSize natural = window->sizeHint().expandedTo(window->minimumSize());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

        auto* far = window->findChild<QLineEdit*>("FarBox");
        ASSERT_NE(far, nullptr);
        EXPECT_EQ(far->window(), window.get());
        auto* area = window->findChild<QScrollArea*>();
        if (!c.scrolls) {
            EXPECT_EQ(area, nullptr);
            EXPECT_EQ(window->size(), natural);
            EXPECT_EQ(far->parentWidget(), window.get());
            continue;
        }
        ASSERT_NE(area, nullptr);
        EXPECT_TRUE(window->screen()->availableGeometry().contains(window->frameGeometry()))
            << window->frameGeometry().width() << " x " << window->frameGeometry().height();
        EXPECT_EQ(area->widget()->size(), natural);

        QWidget* viewport = area->viewport();
        const auto farInView = [&] {
            return viewport->rect().contains(
                QRect(far->mapTo(viewport, QPoint(0, 0)), far->size()));
        };
        EXPECT_FALSE(farInView());
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        EXPECT_TRUE(farInView());
    }
}

}  // namespace
}  // namespace tessel::platform
