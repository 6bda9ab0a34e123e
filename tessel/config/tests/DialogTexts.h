#pragma once
// A check shared by the dialogs' tests: the texts a dialog cuts short.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QStringList>

namespace tessel::testing {

// Labels and buttons whose text needs more room than they were given; the picture of the window
// is kept in TESSEL_SCREENSHOT_DIR when that is set.
inline QStringList CutTexts(QDialog& window) {
    window.adjustSize();
    const QPixmap picture = window.grab();
    EXPECT_FALSE(picture.isNull());
    const QString dir = qEnvironmentVariable("TESSEL_SCREENSHOT_DIR");
    if (!dir.isEmpty()) picture.save(QDir(dir).filePath(window.objectName() + ".png"));
    QStringList cut;
    for (auto* label : window.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&window) &&
            label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
            cut << label->text();
    }
    for (auto* button : window.findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(&window) && button->sizeHint().width() > button->width() + 2)
            cut << button->text();
    }
    return cut;
}

}  // namespace tessel::testing
