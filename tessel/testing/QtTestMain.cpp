// The main() of Tessel's test programs: widgets need a QApplication before the first test.
// Tests run headless, test discovery included, on one screen of 1920 x 1080 (DesktopScreen.json;
// QT_SCALE_FACTOR scales it as a user's display setting does), and windows larger than their
// screen scroll as in the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <cstdio>

#include "ScreenFit.h"

namespace {

// Fails a test that leaves a widget behind that was not there before it, whatever it deleted
// meanwhile. The sanitizer's leak check does not see them: Qt keeps every widget reachable from
// its list of all widgets until the program ends.
class WidgetLeakCheck : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        const QList<QWidget*> alive = LiveWidgets();
        before_ = QList<QPointer<QWidget>>(alive.begin(), alive.end());
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        // A widget deleted during the test no longer counts as earlier, so one that a new
        // widget took the place (and address) of does not hide it.
        QSet<QWidget*> earlier;
        for (const QPointer<QWidget>& widget : before_) {
            if (widget) earlier.insert(widget);
        }
        QStringList left;
        for (QWidget* widget : LiveWidgets()) {
            // A widget left behind is named once, not with every widget inside it.
            const bool parentLeft =
                widget->parentWidget() != nullptr && !earlier.contains(widget->parentWidget());
            if (!earlier.contains(widget) && !parentLeft) left << Describe(widget);
        }
        if (left.isEmpty()) return;
        ADD_FAILURE() << left.size()
                      << " widget(s) outlive the test: " << left.join(", ").toStdString();
    }

private:
    // The widgets alive now, once those whose deletion is already posted are gone. Qt's own
    // desktop widget of a screen is left out: under a window system Qt makes one the first time
    // it places a window on that screen, and keeps it to the program's end.
    static QList<QWidget*> LiveWidgets() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QWidget*> widgets = QApplication::allWidgets();
        widgets.removeIf([](const QWidget* widget) { return widget->windowType() == Qt::Desktop; });
        return widgets;
    }

    static QString Describe(const QWidget* widget) {
        QString text = widget->metaObject()->className();
        if (!widget->objectName().isEmpty()) text += " " + widget->objectName();
        const QWidget* window = widget->window();
        if (window != widget) {
            text += " in " + QString(window->metaObject()->className());
            if (!window->objectName().isEmpty()) text += " " + window->objectName();
        }
        return text;
    }

    QList<QPointer<QWidget>> before_;
};

}  // namespace

int main(int argc, char** argv) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool offscreen = platform.isEmpty() || platform == "offscreen";
    // Qt reads the platform's setting as Latin-1 and splits it at colons, so the screen file is
    // named by this process's descriptor of it, whatever letters the build's path holds. The
    // programs a test starts get the plain setting.
    const int screen = offscreen ? ::open(TESSEL_TEST_SCREEN, O_RDONLY | O_CLOEXEC) : -1;
    if (offscreen && screen < 0) {
        std::perror(TESSEL_TEST_SCREEN);
        return 1;
    }
    if (offscreen) {
        qputenv("QT_QPA_PLATFORM",
                "offscreen:configfile=/proc/self/fd/" + QByteArray::number(screen));
    }
    QApplication app(argc, argv);
    if (offscreen) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        ::close(screen);
    }
    const tessel::platform::ScreenFit screenFit;
    ::testing::InitGoogleTest(&argc, argv);
    // Appended after the result printer, so that its end-of-test failure is printed with the
    // test (end events reach listeners in reverse order).
    ::testing::UnitTest::GetInstance()->listeners().Append(new WidgetLeakCheck);
    return RUN_ALL_TESTS();
}
