/*
 * Tests how the USB library is found and loaded: the default path under the program folder, the
 * errors for a missing library or missing functions, and a fake function table that is used while
 * it exists. After a failed load, Functions and Symbol both give null.
 */
#include <gtest/gtest.h>

#include "FakeUsbLibrary.h"
#include "Platform.h"
#include "UsbLibrary.h"

namespace tessel::platform {
namespace {

class UsbLibraryTest : public ::testing::Test {
protected:
    // Resets the library path and program folder a test may set, so neither carries into the next
    // test.
    void TearDown() override {
        UsbLibrary::UseLibraryPath("");
        SetProgramFolder("");
    }
};

TEST_F(UsbLibraryTest, LoadsFromTheProgramFoldersUsbDriversFolder) {
    SetProgramFolder("/opt/tessel");
    EXPECT_EQ(UsbLibrary::LibraryPath(), "/opt/tessel/usb-drivers/libOVR_CYUSB_USB4.so");
}

TEST_F(UsbLibraryTest, AMissingLibraryIsReportedWithItsPath) {
    UsbLibrary::UseLibraryPath("/nonexistent/libOVR_CYUSB_USB4.so");
    EXPECT_EQ(UsbLibrary::Functions(), nullptr);
    EXPECT_NE(UsbLibrary::LoadError().find("/nonexistent/libOVR_CYUSB_USB4.so"), std::string::npos)
        << UsbLibrary::LoadError();
    EXPECT_EQ(UsbLibrary::Symbol("Vendor_Request"), nullptr);
}

TEST_F(UsbLibraryTest, ALibraryWithoutTheFunctionsIsReportedByName) {
    UsbLibrary::UseLibraryPath(TESSEL_LIBRARY_WITHOUT_USB_FUNCTIONS);
    EXPECT_EQ(UsbLibrary::Functions(), nullptr);
    // A library without the expected functions is reported by a function name, here
    // Search_For_Boards.
    EXPECT_NE(UsbLibrary::LoadError().find("Search_For_Boards"), std::string::npos)
        << UsbLibrary::LoadError();
}

TEST_F(UsbLibraryTest, AnInstalledTableIsUsedUntilForgotten) {
    {
        testing::FakeUsbLibrary fake;
        const UsbFunctions* usb = UsbLibrary::Functions();
        ASSERT_NE(usb, nullptr);
        std::int32_t handle = 0;
        EXPECT_EQ(usb->Connect(0x0456, 0xB032, 1, &handle), 0);
        // The connect succeeds through the fake's table and hands back the fake's own handle.
        EXPECT_EQ(handle, fake.handle);
    }
    // The fake is gone after the block: pointing at a missing library now yields null, so its
    // table is no longer used.
    UsbLibrary::UseLibraryPath("/nonexistent/libOVR_CYUSB_USB4.so");
    EXPECT_EQ(UsbLibrary::Functions(), nullptr);
}

}  // namespace
}  // namespace tessel::platform
