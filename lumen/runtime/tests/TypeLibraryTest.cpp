/*
 * Exercises the text form of GUIDs, the line-by-line type library parser and loading a library
 * from a file, each through its public functions. Every parser case starts from kLibraryLine. Each
 * rejected case must also leave an error that says where reading stopped. The file test writes a
 * plain text file into the temp directory, expects LoadTypeLib to refuse it and null its out
 * pointer, and then removes the file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "runtime/ElfSection.h"
#include "runtime/TypeLib.h"
#include "runtime/TypeLibRegistration.h"

namespace {

const std::string kLibraryLine =
    "library {DD20E3B4-C6AA-4F2B-9337-A30D9D9E52F5} Lib 2.3 409 \"A library\"\n";

TEST(GuidText, RoundTripsAndRejectsAnythingElse) {
    const GUID guid{0xEADEDCF1, 0x696C, 0x4C18, {0xB6, 0x0A, 0xC0, 0x2D, 0xD2, 0x04, 0x2D, 0xE6}};
    EXPECT_EQ(guidToString(guid), "{EADEDCF1-696C-4C18-B60A-C02DD2042DE6}");
    // Parsing accepts lowercase digits even though guidToString writes uppercase.
    EXPECT_EQ(guidFromString("{eadedcf1-696c-4c18-b60a-c02dd2042de6}"), guid);
    // Rejected in turn: the braces missing, one digit short, a hyphen moved one place, and a
    // non-hex final digit.
    for (const char* bad :
         {"EADEDCF1-696C-4C18-B60A-C02DD2042DE6", "{EADEDCF1-696C-4C18-B60A-C02DD2042DE}",
          "{EADEDCF1-696C-4C18-B60AC-02DD2042DE6}", "{EADEDCF1-696C-4C18-B60A-C02DD2042DEG}"}) {
        EXPECT_FALSE(guidFromString(bad).has_value()) << bad;
    }
}

TEST(TypeLibraryText, ParsesEntriesAttributesAndAccessors) {
    std::string error;
    const auto library = parseTypeLibrary(
        kLibraryLine +
            "# comment\n"
            "interface {26B51850-5431-4738-BB84-529B17834340} IThing \"Thing\" dual\n"
            "propget 7 Size long 7 \"property Size\"\n"
            "coclass {EADEDCF1-696C-4C18-B60A-C02DD2042DE6} Thing \"Thing Class\" creatable "
            "default IThing\n",
        error);
    ASSERT_TRUE(library.has_value()) << error;
    EXPECT_EQ(library->majorVersion, 2);
    EXPECT_EQ(library->minorVersion, 3);
    EXPECT_EQ(library->lcid, 0x409u);
    ASSERT_EQ(library->types.size(), 2u);
    // Only "dual" is written, yet the dispatchable flag is expected as well.
    EXPECT_EQ(library->types[0].flags, TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE);
    ASSERT_EQ(library->types[0].functions.size(), 1u);
    EXPECT_EQ(library->types[0].functions[0].memid, 7);
    // The coclass's "default IThing" is resolved by name to the interface declared two lines
    // earlier.
    EXPECT_EQ(library->types[1].implemented[0].name, "IThing");
}

TEST(TypeLibraryText, NamesTheLineItCannotRead) {
    // Each pair holds the input and a substring its error must contain. The last case differs from
    // an accepted line only in 4096 where the accepted one has 7.
    const std::pair<std::string, std::string> cases[] = {
        {kLibraryLine + "interface {bad} I \"x\"\n", "line 2"},
        {kLibraryLine + "propget 1 Orphan long 7 \"x\"\n", "line 2"},
        {kLibraryLine + "interface {26B51850-5431-4738-BB84-529B17834340} I \"x\"\n"
                        "propget 1 Text BSTR 7 \"x\"\n",
         "line 3"},
        {kLibraryLine + "coclass {26B51850-5431-4738-BB84-529B17834340} C \"x\" default Nope\n",
         "unknown type"},
        {"interface {26B51850-5431-4738-BB84-529B17834340} I \"x\"\n", "line 1"},
        {kLibraryLine + "unheard of\n", "line 2"},
        {kLibraryLine + "interface {26B51850-5431-4738-BB84-529B17834340} I \"x\"\n"
                        "propget 1 Far long 4096 \"x\"\n",
         "line 3"},
    };
    for (const auto& [text, where] : cases) {
        std::string error;
        EXPECT_FALSE(parseTypeLibrary(text, error).has_value()) << text;
        EXPECT_NE(error.find(where), std::string::npos) << error;
    }
}

TEST(TypeLibraryFile, AFileWithoutTheResourceCannotBeLoaded) {
    const auto path =
        std::filesystem::temp_directory_path() / ("lumen-not-elf-" + std::to_string(::getpid()));
    std::ofstream(path) << "not a library";
    // A non-null sentinel, so the check below proves that a failed load clears the out pointer.
    ITypeLib* library = reinterpret_cast<ITypeLib*>(1);
    EXPECT_EQ(LoadTypeLib(path.c_str(), &library), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(library, nullptr);
    EXPECT_EQ(LoadTypeLib("/nonexistent/lib.so", &library), TYPE_E_CANTLOADLIBRARY);
    std::filesystem::remove(path);
    // The running test binary serves as an ELF file that surely has .text.
    EXPECT_FALSE(readElfSection("/proc/self/exe", ".no-such-section").has_value());
    EXPECT_TRUE(readElfSection("/proc/self/exe", ".text").has_value());
}

}  // namespace
