#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "runtime/Registry.h"

namespace {

TEST(RegistryTree, SerializedStoreReadsBackWithAwkwardTexts) {
    RegistryTree tree;
    tree.setValue("A\\B", "", "path with \\ and \"quotes\"");
    tree.setValue("A\\B", "Name \"x\"", "two\nlines");
    tree.createKey("Empty\\Key");
    const auto parsed = RegistryTree::parse(tree.serialize());
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->keys(), tree.keys());
    EXPECT_EQ(parsed->value("A\\B"), "path with \\ and \"quotes\"");
    EXPECT_EQ(parsed->value("A\\B", "Name \"x\""), "two\nlines");
    EXPECT_TRUE(parsed->hasKey("Empty"));
    EXPECT_TRUE(parsed->values("Empty\\Key")->empty());
}

TEST(RegistryTree, RejectsMalformedStores) {
    for (const char* text :
         {"@=\"value before any key\"\n", "[Key]\n@=unquoted\n", "[Key]\n\"name\"\"no equals\"\n",
          "[Key]\n@=\"open\n", "[Key]\n@=\"a\" trailing\n"}) {
        EXPECT_FALSE(RegistryTree::parse(text).has_value()) << text;
    }
}

TEST(RegistryTree, NamesCompareWithoutCaseAndTreesDeleteOnlyBelowThemselves) {
    RegistryTree tree;
    tree.setValue("Lumen.Export\\CLSID", "", "{1}");
    tree.setValue("Lumen.Export.1\\CLSID", "", "{2}");
    tree.setValue("CLSID\\{X}\\InprocServer32", "ThreadingModel", "Apartment");
    EXPECT_EQ(tree.value("lumen.export\\clsid"), "{1}");
    EXPECT_EQ(tree.value("clsid\\{x}\\inprocserver32", "threadingmodel"), "Apartment");
    EXPECT_EQ(tree.subkeys("CLSID"), std::vector<std::string>{"{X}"});

    tree.deleteTree("LUMEN.EXPORT");
    EXPECT_FALSE(tree.hasKey("Lumen.Export"));
    EXPECT_FALSE(tree.hasKey("Lumen.Export\\CLSID"));
    EXPECT_EQ(tree.value("Lumen.Export.1\\CLSID"), "{2}");
    tree.deleteTree("CLSID\\{X}");
    EXPECT_TRUE(tree.hasKey("CLSID"));
}

class RegistryStore : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = std::filesystem::temp_directory_path() /
                     ("lumen-registry-test-" + std::to_string(::getpid()));
        ::setenv("LUMEN_REGISTRY", (directory_ / "store" / "registry").c_str(), 1);
    }
    void TearDown() override {
        std::filesystem::remove_all(directory_);
        ::unsetenv("LUMEN_REGISTRY");
    }
    std::filesystem::path directory_;
};

TEST_F(RegistryStore, MissingStoreIsEmptyAndAnUnreadableOneIsAnError) {
    RegistryTree tree;
    tree.setValue("Stale", "", "x");
    EXPECT_EQ(readRegistry(tree), S_OK);
    EXPECT_TRUE(tree.keys().empty());

    ASSERT_EQ(updateRegistry([](RegistryTree& t) { t.setValue("Key", "", "v"); }), S_OK);
    std::filesystem::resize_file(registryLocation(), 3);
    EXPECT_EQ(readRegistry(tree), REGDB_E_READREGDB);
    EXPECT_EQ(updateRegistry([](RegistryTree&) {}), REGDB_E_READREGDB);
}

TEST_F(RegistryStore, ConcurrentEditorsLoseNoKey) {
    std::vector<std::thread> editors;
    for (int editor = 0; editor < 8; ++editor) {
        editors.emplace_back([editor] {
            for (int key = 0; key < 10; ++key) {
                const std::string path =
                    "Editor" + std::to_string(editor) + "\\Key" + std::to_string(key);
                EXPECT_EQ(updateRegistry([&](RegistryTree& t) { t.setValue(path, "", "v"); }),
                          S_OK);
            }
        });
    }
    for (auto& editor : editors) editor.join();
    RegistryTree tree;
    ASSERT_EQ(readRegistry(tree), S_OK);
    for (int editor = 0; editor < 8; ++editor) {
        EXPECT_EQ(tree.subkeys("Editor" + std::to_string(editor)).size(), 10u) << editor;
    }
}

}  // namespace
