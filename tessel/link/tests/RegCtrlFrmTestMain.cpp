#include <gtest/gtest.h>

#include <QApplication>

// The editor's tests build windows, so they need an application object.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
