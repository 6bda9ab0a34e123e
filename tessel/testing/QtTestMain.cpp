// The main() of Tessel's test programs: widgets need a QApplication before the first test.
// Tests run headless, test discovery included.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSet>
#include <QStringList>
#include <QWidget>

namespace {

// Fails a test that leaves widgets behind. The sanitizer's leak check does not see them: Qt
// keeps every widget reachable from its list of all widgets until the program ends.
class WidgetLeakCheck : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { before_ = LiveWidgets(); }

    void OnTestEnd(const ::testing::TestInfo&) override {
        const QSet<QWidget*> after = LiveWidgets();
        if (after.size() <= before_.size()) return;
        QStringList left;
        for (QWidget* widget : after) {
            if (!before_.contains(widget)) left << Describe(widget);
        }
        ADD_FAILURE() << after.size() - before_.size()
                      << " widget(s) outlive the test: " << left.join(", ").toStdString();
    }

private:
    // The widgets alive now, once those whose deletion is already posted are gone.
    static QSet<QWidget*> LiveWidgets() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QWidgetList all = QApplication::allWidgets();
        return QSet<QWidget*>(all.begin(), all.end());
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

    QSet<QWidget*> before_;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Appended after the result printer, so that its end-of-test failure is printed with the
    // test (end events reach listeners in reverse order).
    ::testing::UnitTest::GetInstance()->listeners().Append(new WidgetLeakCheck);
    return RUN_ALL_TESTS();
}
