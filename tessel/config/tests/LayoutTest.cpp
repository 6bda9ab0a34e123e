// The two windows laid out: every control of the drawing inside it, none covering another, and
// texts not cut. Set TESSEL_SCREENSHOT_DIR to keep a picture of each window for a look.
#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

#include "AmbCompFrm.h"
#include "BoardFixture.h"
#include "DiagramFrm.h"

namespace tessel {
namespace {

using namespace testing;

void KeepPicture(QWidget& window, const char* name) {
    window.adjustSize();
    const QPixmap picture = window.grab();
    EXPECT_FALSE(picture.isNull());
    const QString dir = qEnvironmentVariable("TESSEL_SCREENSHOT_DIR");
    if (!dir.isEmpty()) picture.save(QDir(dir).filePath(QString(name) + ".png"));
}

// Visible children of parent that overlap one another.
QStringList Overlaps(QWidget* parent) {
    QList<QWidget*> children;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w != nullptr && w->isVisibleTo(parent)) children << w;
    }
    QStringList overlaps;
    for (int i = 0; i < children.size(); ++i) {
        for (int j = i + 1; j < children.size(); ++j) {
            if (children[i]->geometry().intersects(children[j]->geometry())) {
                overlaps << children[i]->objectName() + " / " + children[j]->objectName();
            }
        }
    }
    return overlaps;
}

// Labels, boxes and buttons whose text needs more room than they have.
QStringList CutTexts(QWidget& window) {
    QStringList cut;
    for (auto* label : window.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&window) && !label->wordWrap() &&
            label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
            cut << label->text();
    }
    for (auto* box : window.findChildren<QLineEdit*>()) {
        if (box->isVisibleTo(&window) &&
            box->fontMetrics().horizontalAdvance(box->text()) > box->contentsRect().width() - 8)
            cut << box->text();
    }
    for (auto* button : window.findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(&window) && button->sizeHint().width() > button->width() + 2)
            cut << button->text();
    }
    return cut;
}

class LayoutTest : public BoardTest {};

TEST_F(LayoutTest, BlockDiagramIsTidy) {
    DiagramFrm frm;
    frm.Form_Load();
    frm.show();
    KeepPicture(frm, "DiagramFrm");
    QWidget* canvas = frm.CinLbl[0]->parentWidget();
    EXPECT_EQ(Overlaps(canvas), QStringList{});
    for (QObject* o : canvas->children()) {
        if (auto* w = qobject_cast<QWidget*>(o)) {
            EXPECT_TRUE(canvas->rect().contains(w->geometry())) << w->objectName().toStdString();
        }
    }
    EXPECT_EQ(CutTexts(frm), QStringList{});
}

TEST_F(LayoutTest, AmbientCompensationDialogIsTidy) {
    AmbCompFrm frm;
    frm.Form_Load();
    frm.show();
    KeepPicture(frm, "AmbCompFrm");
    EXPECT_EQ(CutTexts(frm), QStringList{});
}

}  // namespace
}  // namespace tessel
