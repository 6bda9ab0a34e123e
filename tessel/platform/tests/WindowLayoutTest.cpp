// The layout check that every window's tests use, on small windows with one fault each.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>

#include "WindowLayout.h"

namespace tessel::testing {
namespace {

// Wider than the 40 or 80 pixel widths Narrow gives, so no narrowed control can show it whole.
const QString kLong = "A caption far too long for the room it was given";

// A window whose layout holds what add makes, each named after its case.
std::unique_ptr<QDialog> WindowWith(const std::function<void(QDialog*, QVBoxLayout*)>& add) {
    auto window = std::make_unique<QDialog>();
    auto* layout = new QVBoxLayout(window.get());
    // A control that fits, present in every window, so the one fault each case expects must belong
    // to the added control.
    layout->addWidget(new QLabel("Fits", window.get()));
    add(window.get(), layout);
    return window;
}

template <typename Widget>
Widget* Narrow(Widget* w, const char* name, int width = 40) {
    w->setObjectName(name);
    // Pinning the width keeps the layout from widening the control to fit its text.
    w->setFixedWidth(width);
    return w;
}

TEST(WindowLayout, FindsEachKindOfFaultAndNamesTheControl) {
    struct Case {
        const char* name;
        std::function<void(QDialog*, QVBoxLayout*)> add;
    };
    const Case cases[] = {
        {"Lamp",
         [](QDialog* w, QVBoxLayout* l) {
             // A control without a minimum of its own, squeezed out by its neighbour.
             auto* lamp = new QWidget(w);
             // The fault message must contain this name. With no minimum size, the plain widget
             // gets no room beside the long label.
             lamp->setObjectName("Lamp");
             l->addWidget(lamp);
             l->addWidget(new QLabel(kLong, w));
         }},
        {"Label",
         [](QDialog* w, QVBoxLayout* l) { l->addWidget(Narrow(new QLabel(kLong, w), "Label")); }},
        {"Button",
         [](QDialog* w, QVBoxLayout* l) {
             l->addWidget(Narrow(new QPushButton(kLong, w), "Button"));
         }},
        {"Check", [](QDialog* w,
                     QVBoxLayout* l) { l->addWidget(Narrow(new QCheckBox(kLong, w), "Check")); }},
        {"Frame", [](QDialog* w,
                     QVBoxLayout* l) { l->addWidget(Narrow(new QGroupBox(kLong, w), "Frame")); }},
        {"Box",
         [](QDialog* w, QVBoxLayout* l) { l->addWidget(Narrow(new QLineEdit(kLong, w), "Box")); }},
        {"List",
         [](QDialog* w, QVBoxLayout* l) {
             // 80 pixels hold the item "short" but not kLong, so the long item alone makes the
             // fault.
             auto* list = Narrow(new QComboBox(w), "List", 80);
             list->addItems({"short", kLong});
             l->addWidget(list);
         }},
        {"Menu",
         [](QDialog* w, QVBoxLayout* l) {
             auto* menu = Narrow(new QListWidget(w), "Menu", 80);
             menu->addItems({"short", kLong});
             l->addWidget(menu);
         }},
        {"Tabs",
         [](QDialog* w, QVBoxLayout* l) {
             // Two tabs with the long caption cannot share 80 pixels.
             auto* tabs = Narrow(new QTabWidget(w), "Tabs", 80);
             tabs->addTab(new QWidget, kLong);
             tabs->addTab(new QWidget, kLong);
             l->addWidget(tabs);
         }},
        {"Outside",
         [](QDialog* w, QVBoxLayout* l) {
             auto* canvas = new QWidget(w);
             canvas->setFixedSize(100, 40);
             auto* label = new QLabel("x", canvas);
             label->setObjectName("Outside");
             // The label spans x 90 to 110 on a 100 pixel canvas, so 10 pixels lie outside its
             // parent.
             label->setGeometry(90, 0, 20, 20);
             l->addWidget(canvas);
         }},
    };
    for (const auto& c : cases) {
        // Adds the case name to every failure reported in this iteration.
        SCOPED_TRACE(c.name);
        const auto window = WindowWith(c.add);
        const auto faults = LayoutFaults(*window);
        // Exactly one fault: the fitting label adds none, so any other fault would be a false
        // report. On failure the whole list is printed.
        ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
        EXPECT_NE(faults[0].find(c.name), std::string::npos) << faults[0];
    }
}

TEST(WindowLayout, AWindowWithRoomForEverythingHasNoFault) {
    const auto window = WindowWith([](QDialog* w, QVBoxLayout* l) {
        auto* lamp = new QWidget(w);
        lamp->setObjectName("Lamp");
        // A 16 by 16 minimum keeps the lamp from being squeezed, unlike the Lamp case above.
        lamp->setMinimumSize(16, 16);
        l->addWidget(lamp);
        for (QWidget* control : std::initializer_list<QWidget*>{
                 new QLabel(kLong, w), new QPushButton(kLong, w), new QCheckBox(kLong, w),
                 new QGroupBox(kLong, w), new QLineEdit(kLong, w)}) {
            // Each control is named after its class, so a fault would say which kind failed.
            control->setObjectName(control->metaObject()->className());
            l->addWidget(control);
        }
        // No fixed width here, so the layout can make the tab widget wide enough for its caption.
        auto* tabs = new QTabWidget(w);
        tabs->addTab(new QWidget, kLong);
        l->addWidget(tabs);
        auto* hidden = Narrow(new QLabel(kLong, w), "Hidden");
        // Too narrow for its caption, yet no fault is expected: a hidden control is passed over.
        hidden->hide();
        l->addWidget(hidden);
    });
    EXPECT_EQ(LayoutFaults(*window), std::vector<std::string>{});
    // The test never shows the window, so it is LayoutFaults that leaves it visible.
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
}  // namespace tessel::testing
