/*
 * Checks that activating a class reports a different error for each missing link: no ProgID, no
 * class registration, and a registered server path that no file answers. The fixture points
 * LUMEN_REGISTRY at a store of this process's own, so registerServer's edits are seen by
 * CLSIDFromProgID and CoCreateInstance and are removed with their lock file after each test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "runtime/Activation.h"
#include "runtime/Registry.h"

namespace {

constexpr CLSID kClass{
    0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

class Activation : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run at once from sharing a store.
        store_ = std::filesystem::temp_directory_path() /
                 ("lumen-activation-test-" + std::to_string(::getpid()));
        ::setenv("LUMEN_REGISTRY", store_.c_str(), 1);
    }
    void TearDown() override {
        std::filesystem::remove(store_);
        // Edits leave a lock file beside the store, so both must go for the next test to start
        // from no store.
        std::filesystem::remove(store_.string() + ".lock");
        ::unsetenv("LUMEN_REGISTRY");
    }
    static void registerServer(const std::string& path) {
        ASSERT_EQ(updateRegistry([&](RegistryTree& tree) {
                      // Two entries are needed: the ProgID's CLSID value that CLSIDFromProgID
                      // reads, and the class's InprocServer32 path that CoCreateInstance loads.
                      tree.setValue("Some.Class\\CLSID", "", guidToString(kClass));
                      tree.setValue("CLSID\\" + guidToString(kClass) + "\\InprocServer32", "",
                                    path);
                  }),
                  S_OK);
    }
    std::filesystem::path store_;
};

TEST_F(Activation, EachMissingLinkHasItsOwnError) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID("Some.Class", &clsid), CO_E_CLASSSTRING);
    // Starts non-null so that the check below shows a failed creation sets the out pointer to
    // null.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);

    registerServer("/nonexistent/server.so");
    // The lower-case ProgID still resolves, so ProgID lookup ignores case.
    ASSERT_EQ(CLSIDFromProgID("some.class", &clsid), S_OK);
    EXPECT_EQ(clsid, kClass);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              CO_E_DLLNOTFOUND);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, 0x4, IID_IUnknown, &object), REGDB_E_CLASSNOTREG)
        << "only in-process servers exist here";
}

}  // namespace
