// The main() of Torrin's test programs: the window's tests need a QApplication before the
// first test. Tests run headless, test discovery included.
#include <gtest/gtest.h>

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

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
        // A widget deleted during the test no longer counts as earlier, so a new widget that
        // took its place (and address) does not pass for it.
        QSet<QWidget*> earlier;
        for (const QPointer<QWidget>& widget : before_) {
            if (widget) earlier.insert(widget);
        }
        QStringList left;
        for (QWidget* widget : LiveWidgets()) {
            // A widget left behind is named once, not with every widget inside it.
            QWidget* parent = widget->parentWidget();
            if (!earlier.contains(widget) && (parent == nullptr || earlier.contains(parent))) {
                left << Describe(widget);
            }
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

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Appended after the result printer, so that its end-of-test failure is printed with the
    // test (end events reach listeners in reverse order).
    ::testing::UnitTest::GetInstance()->listeners().Append(new WidgetLeakCheck);
    return RUN_ALL_TESTS();
}
