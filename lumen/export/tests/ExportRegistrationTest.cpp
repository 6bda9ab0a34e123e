/*
 * Checks the registration store that DllRegisterServer writes, as read back through readRegistry
 * into a RegistryTree. The fixture has already registered the library in SetUp. The tests cover
 * the exact key set and values, what unregistration removes, how re-registration replaces stale
 * entries but keeps other classes, and that a failed registration leaves the store byte-for-byte
 * unchanged. The LumenTools cases use a bare sandbox instead and run the command-line tools as
 * child processes. They check the tools' one-line error text and exit status, and that nothing in
 * the store or the working folder changes.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "ExportFixture.h"
#include "runtime/Registry.h"

namespace {

using ExportRegistration = ExportFixture;

const std::string kClassKey = "CLSID\\{EADEDCF1-696C-4C18-B60A-C02DD2042DE6}";
const std::string kTypeLibKey = "TypeLib\\{DD20E3B4-C6AA-4F2B-9337-A30D9D9E52F5}";
const std::string kLibId = "{DD20E3B4-C6AA-4F2B-9337-A30D9D9E52F5}";
const std::string kClsid = "{EADEDCF1-696C-4C18-B60A-C02DD2042DE6}";

// Uses EXPECT because it returns a value; on a read failure the test goes on with whatever the
// tree holds.
RegistryTree currentStore() {
    RegistryTree tree;
    EXPECT_EQ(readRegistry(tree), S_OK);
    return tree;
}

// A set makes the comparison ignore order but catch any extra or missing key.
std::set<std::string> keysOf(const RegistryTree& tree) {
    const auto keys = tree.keys();
    return {keys.begin(), keys.end()};
}

// Includes the bare "CLSID" parent, which registration must leave in the store along with the
// class's own keys.
std::set<std::string> partKeys() {
    return {"Lumen.Export.1",
            "Lumen.Export.1\\CLSID",
            "Lumen.Export",
            "Lumen.Export\\CLSID",
            "Lumen.Export\\CurVer",
            "CLSID",
            kClassKey,
            kClassKey + "\\ProgID",
            kClassKey + "\\VersionIndependentProgID",
            kClassKey + "\\Programmable",
            kClassKey + "\\InprocServer32",
            kClassKey + "\\TypeLib"};
}

// The type library keys plus the two interface keys that point back to it; "TypeLib" and
// "Interface" are parents as "CLSID" is.
std::set<std::string> typeLibraryKeys() {
    return {"TypeLib",
            kTypeLibKey,
            kTypeLibKey + "\\1.0",
            kTypeLibKey + "\\1.0\\409",
            kTypeLibKey + "\\1.0\\409\\elf",
            kTypeLibKey + "\\1.0\\FLAGS",
            kTypeLibKey + "\\1.0\\HELPDIR",
            "Interface",
            "Interface\\{26B51850-5431-4738-BB84-529B17834340}",
            "Interface\\{26B51850-5431-4738-BB84-529B17834340}\\TypeLib",
            "Interface\\{9BD6DF97-8FEA-4CF9-AC1D-DA2DCA59758C}",
            "Interface\\{9BD6DF97-8FEA-4CF9-AC1D-DA2DCA59758C}\\TypeLib"};
}

TEST_F(ExportRegistration, WritesExactlyTheClassAndTypeLibraryKeys) {
    const RegistryTree tree = currentStore();
    std::set<std::string> expected = partKeys();
    // The two sets share no key, so merge moves every element and expected is their exact union.
    expected.merge(typeLibraryKeys());
    EXPECT_EQ(keysOf(tree), expected);

    // The module path is expected in canonical form, so a relative or linked LUMEN_LIBRARY_PATH
    // still has to match what the server records.
    const std::string modulePath = std::filesystem::canonical(LUMEN_LIBRARY_PATH).string();
    struct Value {
        std::string key;
        std::string name;
        std::string value;
    };
    const Value values[] = {
        {"Lumen.Export.1", "", "Export Class"},
        {"Lumen.Export.1\\CLSID", "", kClsid},
        {"Lumen.Export", "", "Export Class"},
        {"Lumen.Export\\CLSID", "", kClsid},
        {"Lumen.Export\\CurVer", "", "Lumen.Export.1"},
        {kClassKey, "", "Export Class"},
        {kClassKey + "\\ProgID", "", "Lumen.Export.1"},
        {kClassKey + "\\VersionIndependentProgID", "", "Lumen.Export"},
        {kClassKey + "\\InprocServer32", "", modulePath},
        {kClassKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {kClassKey + "\\TypeLib", "", kLibId},
        {kTypeLibKey + "\\1.0", "", "Lumen 1.0 Type Library"},
        {kTypeLibKey + "\\1.0\\409\\elf", "", modulePath},
    };
    for (const Value& v : values) {
        EXPECT_EQ(tree.value(v.key, v.name), v.value) << v.key << " " << v.name;
    }
    // Programmable counts only by its presence: it has a key but no values.
    EXPECT_TRUE(tree.values(kClassKey + "\\Programmable")->empty());
    // The class key holds only its default value, the class description.
    EXPECT_EQ(tree.values(kClassKey)->size(), 1u);
}

TEST_F(ExportRegistration, UnregistrationRemovesItAllButTheParentKeys) {
    ASSERT_EQ(callEntry("DllUnregisterServer"), S_OK);
    // Only the three parent keys survive, and the class can then be found neither by ProgID nor by
    // CLSID.
    EXPECT_EQ(keysOf(currentStore()), (std::set<std::string>{"CLSID", "TypeLib", "Interface"}));
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(kExportProgId, &clsid), CO_E_CLASSSTRING);
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_Export, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
}

TEST_F(ExportRegistration, ReRegistrationReplacesTheClassKeyAndKeepsOtherClasses) {
    const std::string otherClass = "CLSID\\{11111111-2222-3333-4444-555555555555}";
    // Seeds another class and stale entries under this class key, one subkey and one named value,
    // before registering again.
    ASSERT_EQ(updateRegistry([&](RegistryTree& tree) {
                  tree.setValue(otherClass + "\\InprocServer32", "", "/elsewhere.so");
                  tree.setValue(kClassKey + "\\Stale", "", "left over");
                  tree.setValue(kClassKey + "\\InprocServer32", "Stale", "left over");
              }),
              S_OK);
    ASSERT_EQ(callEntry("DllRegisterServer"), S_OK);
    RegistryTree tree = currentStore();
    EXPECT_FALSE(tree.hasKey(kClassKey + "\\Stale"));
    EXPECT_FALSE(tree.value(kClassKey + "\\InprocServer32", "Stale").has_value());
    // value with only a key reads the default value.
    EXPECT_EQ(tree.value(otherClass + "\\InprocServer32"), "/elsewhere.so");

    ASSERT_EQ(callEntry("DllUnregisterServer"), S_OK);
    tree = currentStore();
    EXPECT_TRUE(tree.hasKey(otherClass + "\\InprocServer32"));
    // Unregistration takes the whole class key away but leaves the unrelated class under CLSID.
    EXPECT_FALSE(tree.hasKey(kClassKey));
}

// Reads the whole file as bytes so a comparison catches any change, including line endings.
std::string storeText(const std::filesystem::path& store) {
    std::ifstream in(store, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A copy of the library whose file is gone once it is loaded: its class keys could be written,
// its type library can no longer be read. Neither may then be registered.
TEST_F(ExportRegistration, ARegistrationThatFailsLeavesTheStoreAsItWas) {
    const auto copy = sandbox_.copyForEveryone(LUMEN_LIBRARY_PATH);
    void* server = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(server, nullptr) << ::dlerror();
    // The loaded copy stays mapped after its file is removed, so the entry point still runs but
    // anything that must read the file fails.
    std::filesystem::remove(copy);
    // The snapshot is taken after the removal and before the call, so only the call itself is
    // judged.
    const std::string before = storeText(sandbox_.registryFile());
    const auto registerServer =
        reinterpret_cast<DllRegisterServerFunction>(::dlsym(server, "DllRegisterServer"));
    EXPECT_EQ(registerServer(), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(storeText(sandbox_.registryFile()), before);
    ::dlclose(server);
}

// A refused registration names the store and says why beside the HRESULT; the store stays as
// it was. The tool runs as an ordinary user: root may write a read-only file.
TEST(LumenTools, ARefusedRegistrationNamesTheStoreAndTheCause) {
    LumenSandbox sandbox;
    const auto store = sandbox.registryFile();
    // As root, the tool runs as a fixed non-root uid, since the read-only case needs a user the
    // mode actually stops.
    const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
    const auto tool = sandbox.copyForEveryone(LUMEN_REGSVR_PATH);
    const auto library = sandbox.copyForEveryone(LUMEN_LIBRARY_PATH);
    // canRun runs test -x as that user; if the user cannot reach the copied tool, the test is
    // skipped rather than failed.
    if (!canRun(user, tool)) {
        GTEST_SKIP() << "skipped: user " << user << " cannot reach " << sandbox.programsFolder();
    }
    // asUser leaves the command unchanged when the user is the current one, and otherwise wraps it
    // in setpriv.
    const auto command = asUser(user, {tool.string(), library.string()});
    struct Case {
        const char* text;  // null: a folder in the store's place
        mode_t mode;
        std::string hresult;
        std::string why;
    };
    const Case cases[] = {
        {"[Kept]\n@=\"v\"\n", 0444, "0x80040151", "is read-only (mode 0444)"},
        {"not a store\n", 0644, "0x80040150", "does not hold keys and values in the store's form"},
        {nullptr, 0755, "0x80040150", "is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Clears whatever the previous case left, file or folder, before building this case's
        // store.
        std::filesystem::remove_all(store);
        if (c.text != nullptr) {
            std::ofstream(store, std::ios::binary) << c.text;
        } else {
            std::filesystem::create_directory(store);
        }
        // The mode is applied after the text is written, so the 0444 case still holds its content.
        std::filesystem::permissions(store, static_cast<std::filesystem::perms>(c.mode));
        // Both the sandbox folder and the store belong to the tool's user, so the refusal comes
        // from the mode, the content or the file type, not from ownership.
        ASSERT_EQ(::chown(sandbox.directory().c_str(), user, -1), 0);
        ASSERT_EQ(::chown(store.c_str(), user, -1), 0);
        std::string output;
        // ChildErrors::InOutput folds standard error into output, so the error line is compared as
        // the tool's whole output.
        EXPECT_EQ(runProgram(command, &output, ChildErrors::InOutput), 1);
        EXPECT_EQ(output, "lumen-regsvr: DllRegisterServer in " + library.string() +
                              " failed: " + c.hresult + ": registration store " + store.string() +
                              ' ' + c.why + '\n');
        if (c.text != nullptr) {
            EXPECT_EQ(storeText(store), c.text);
        }
        // Folder cases must still be a folder and file cases still a file, so the tool must not
        // replace the store.
        EXPECT_TRUE(std::filesystem::is_directory(store) == (c.text == nullptr));
    }
}

// Without a place for the store a tool says so, and writes nothing in the working folder.
TEST(LumenTools, WithoutHomeOrConfigFolderTheToolsSaySoAndWriteNothing) {
    LumenSandbox sandbox;
    const std::string folder = sandbox.directory().string();
    // env removes HOME, XDG_CONFIG_HOME and the LUMEN_REGISTRY the sandbox set, and makes the
    // sandbox folder the working folder.
    const std::vector<std::string> withoutStore = {
        "/usr/bin/env",   "-u", "HOME", "-u", "XDG_CONFIG_HOME", "-u",
        "LUMEN_REGISTRY", "-C", folder};
    const std::vector<std::string> tools[] = {{LUMEN_REGSVR_PATH, LUMEN_LIBRARY_PATH},
                                              {LUMEN_CLIENT_PATH, "NewUpdate"}};
    for (const auto& tool : tools) {
        std::vector<std::string> command = withoutStore;
        command.insert(command.end(), tool.begin(), tool.end());
        std::string output;
        EXPECT_EQ(runProgram(command, &output, ChildErrors::InOutput), 1);
        // Each tool prefixes its message with its own file name.
        const std::string name = std::filesystem::path(tool[0]).filename().string();
        EXPECT_EQ(output, name +
                              ": no registration store: neither HOME nor XDG_CONFIG_HOME is set "
                              "to an absolute folder\n");
    }
    // The sandbox folder starts empty, so any store a tool fell back to creating there would show
    // here.
    EXPECT_TRUE(std::filesystem::is_empty(sandbox.directory()));
}

}  // namespace
