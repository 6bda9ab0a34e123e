// A probe preloaded into the tessel program by its plain-start test (LD_PRELOAD): once the
// application object exists it acts as a user would. It clicks "Evaluation Demo" when the main
// window enables it, names on standard output every modal window or message box that comes up
// and closes it, and then closes the main window, which ends the program its own way.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int kLookEveryMs = 20;

void say(const QString& line) {
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// A left click in the middle of the widget, as the mouse gives it.
void click(QWidget* widget) {
    const QPointF centre = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

QWidget* mainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "QM4730TopLevelFrm" && w->isVisible()) return w;
    }
    return nullptr;
}

class Probe {
public:
    void Look() {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            answer(modal);
            return;
        }
        QWidget* main = mainWindow();
        if (main == nullptr) return;
        if (demoSeen_) {
            main->close();
            return;
        }
        auto* demo = main->findChild<QAbstractButton*>("CmdDemo");
        if (!clicked_ && demo != nullptr && demo->isEnabled()) {
            clicked_ = true;
            say("clicks: " + demo->text());
            // Later, so that this look returns before the window's modal loop starts.
            QTimer::singleShot(0, demo, [demo] { click(demo); });
        }
    }

private:
    void answer(QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            say("message box: " + box->text());
            if (QAbstractButton* ok = box->buttons().value(0)) click(ok);
            return;
        }
        say("window: " + modal->objectName());
        demoSeen_ = true;
        modal->close();
    }

    bool clicked_ = false;
    bool demoSeen_ = false;
};

void startProbe() {
    auto* timer = new QTimer(qApp);
    static Probe probe;
    QObject::connect(timer, &QTimer::timeout, [] { probe.Look(); });
    timer->start(kLookEveryMs);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)
