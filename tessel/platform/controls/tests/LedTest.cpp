/*
 * Checks that setLampColor takes a number laid out as blue, green, red, and that the lamp's centre
 * pixel shows that colour only while Value is 1.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "Led.h"

using tessel::platform::Led;

namespace {

QColor CentreOf(Led& led) {
    const QImage image = led.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

}  // namespace

TEST(Led, LitInItsLampColourGivenAsBlueGreenRed) {
    Led led;
    led.resize(20, 20);
    led.setLampColor(0x00FF8000);  // blue FF, green 80, red 00
    EXPECT_EQ(led.LampColor(), 0x00FF8000u);

    led.setValue(1);
    EXPECT_EQ(led.Value(), 1);
    EXPECT_EQ(CentreOf(led), QColor(0x00, 0x80, 0xFF));

    led.setValue(0);
    EXPECT_NE(CentreOf(led), QColor(0x00, 0x80, 0xFF));
}
