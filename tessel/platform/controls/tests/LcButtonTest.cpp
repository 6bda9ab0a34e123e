/*
 * Checks that the button raises Click for both mouse and programmatic clicks, but only while
 * enabled. It also checks that the caption keeps its ampersand while the marked letter becomes the
 * shortcut.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "LcButton.h"

using tessel::platform::LcButton;

TEST(LcButton, ClicksOnlyWhileEnabled) {
    LcButton button("E&xit");
    button.show();
    QSignalSpy clicks(&button, &LcButton::Click);

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);

    button.setEnabled(false);
    EXPECT_FALSE(button.Enabled());
    QTest::mouseClick(&button, Qt::LeftButton);
    // A programmatic click is tried as well, so neither route raises Click while the button is
    // disabled.
    button.click();
    EXPECT_EQ(clicks.count(), 1);

    button.setEnabled(true);
    button.click();
    EXPECT_EQ(clicks.count(), 2);
}

TEST(LcButton, CaptionKeepsItsAcceleratorAndShowsAtOnce) {
    LcButton button("E&xit");
    EXPECT_EQ(button.Caption(), "E&xit");
    EXPECT_EQ(button.shortcut(), QKeySequence::mnemonic("E&xit"));

    button.setCaption("Stop");
    EXPECT_EQ(button.Caption(), "Stop");
    EXPECT_EQ(button.text(), "Stop");
}
