/*
 * Tests RegistryTree alone, without a store file: texts with quotes, backslashes and newlines
 * survive serialize and parse; malformed lines are refused; CRLF reads as LF; deeply nested keys
 * stay cheap; and names compare without case while deleteTree removes only its own subtree.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <string>
#include <vector>

#include "runtime/Registry.h"

namespace {

TEST(RegistryTree, SerializedStoreReadsBackWithAwkwardTexts) {
    RegistryTree tree;
    tree.setValue("A\\B", "", "path with \\ and \"quotes\"");
    tree.setValue("A\\B", "Name \"x\"", "two\nlines");
    // createKey makes its parent "Empty" as well, which the checks below rely on.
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
    // Each text breaks one rule: a value before any key, an unquoted value, a name with no "=", an
    // unclosed quote, and text after the closing quote.
    for (const char* text :
         {"@=\"value before any key\"\n", "[Key]\n@=unquoted\n", "[Key]\n\"name\"\"no equals\"\n",
          "[Key]\n@=\"open\n", "[Key]\n@=\"a\" trailing\n"}) {
        EXPECT_FALSE(RegistryTree::parse(text).has_value()) << text;
    }
}

TEST(RegistryTree, CrLfLinesReadAsLfLines) {
    // The blank CRLF line between the two values is skipped like a blank LF line.
    const auto parsed =
        RegistryTree::parse("[Key\\Sub]\r\n@=\"v\"\r\n\r\n\"n\"=\"w\"\r\n[Other]\r\n");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->value("Key\\Sub"), "v");
    EXPECT_EQ(parsed->value("Key\\Sub", "n"), "w");
    EXPECT_TRUE(parsed->hasKey("Other"));
}

long peakMemoryKilobytes() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is a peak that only grows, so a difference measures growth past the earlier peak.
    return usage.ru_maxrss;
}

// A key nested 40,000 deep once cost every reader a minute and 800 MB: each parent was spelled
// out in full. It must cost what its line costs, read and written back.
TEST(RegistryTree, DeeplyNestedKeysCostTheirOwnLengthOnly) {
    // One key line of 40,000 backslashes, and one of "a" nested 20,001 deep holding a default
    // value.
    const std::string backslashes = '[' + std::string(40000, '\\') + "]\n";
    std::string names = "[a";
    for (int level = 0; level < 20000; ++level) names += "\\a";
    names += "]\n@=\"deep\"\n";
    const auto start = std::chrono::steady_clock::now();
    const long memoryBefore = peakMemoryKilobytes();
    for (const std::string& text : {backslashes, names}) {
        const auto parsed = RegistryTree::parse(text);
        ASSERT_TRUE(parsed.has_value());
        // The first 99 characters after "[" name a prefix of the key, which must itself be a key.
        EXPECT_TRUE(parsed->hasKey(text.substr(1, 99)));
        EXPECT_EQ(parsed->subkeys("").size(), 1u);
        // The serialized form must not grow past the input: each key costs about its own line, not
        // its parents spelled out again.
        EXPECT_LE(parsed->serialize().size(), text.size());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // 64 * 1024 kilobytes gives a 64 MB ceiling on growth across both parses.
    EXPECT_LT(peakMemoryKilobytes() - memoryBefore, 64 * 1024);
}

TEST(RegistryTree, NamesCompareWithoutCaseAndTreesDeleteOnlyBelowThemselves) {
    RegistryTree tree;
    tree.setValue("Lumen.Export\\CLSID", "", "{1}");
    tree.setValue("Lumen.Export.1\\CLSID", "", "{2}");
    tree.setValue("CLSID\\{X}\\InprocServer32", "ThreadingModel", "Apartment");
    EXPECT_EQ(tree.value("lumen.export\\clsid"), "{1}");
    EXPECT_EQ(tree.value("clsid\\{x}\\inprocserver32", "threadingmodel"), "Apartment");
    EXPECT_EQ(tree.subkeys("CLSID"), std::vector<std::string>{"{X}"});

    // Deleting "LUMEN.EXPORT" removes Lumen.Export and its subkeys but not Lumen.Export.1, which
    // only shares the prefix.
    tree.deleteTree("LUMEN.EXPORT");
    EXPECT_FALSE(tree.hasKey("Lumen.Export"));
    EXPECT_FALSE(tree.hasKey("Lumen.Export\\CLSID"));
    EXPECT_EQ(tree.value("Lumen.Export.1\\CLSID"), "{2}");
    tree.deleteTree("CLSID\\{X}");
    // deleteTree leaves the parent of the deleted key in place.
    EXPECT_TRUE(tree.hasKey("CLSID"));
}

}  // namespace
