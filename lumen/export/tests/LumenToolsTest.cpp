// The command-line tools as a user runs them: which library lumen-regsvr registers, whose store
// root leaves whose, what each tool names when the store or the registered server fails it, and
// how each fails when what it prints cannot be written.

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "LumenSandbox.h"
#include "export/LumenGuids.h"
#include "runtime/ElfSection.h"
#include "runtime/Registry.h"

namespace {

const std::string kServerKey = "CLSID\\" + guidToString(CLSID_Export) + "\\InprocServer32";

std::string libraryPath() {
    return std::filesystem::canonical(LUMEN_LIBRARY_PATH).string();
}

std::string textOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string run(const std::vector<std::string>& command, int expectedStatus) {
    std::string output;
    EXPECT_EQ(runProgram(command, &output, ChildErrors::InOutput), expectedStatus) << output;
    return output;
}

// The machine other than ours that a copy of the library is said to be built for.
unsigned anotherMachine() {
    return elfMachine(LUMEN_LIBRARY_PATH) == EM_AARCH64 ? EM_X86_64 : EM_AARCH64;
}

// A copy of the library whose header says it is built for anotherMachine().
void copyForAnotherMachine(const std::filesystem::path& file) {
    std::filesystem::copy_file(LUMEN_LIBRARY_PATH, file);
    std::fstream elf(file, std::ios::binary | std::ios::in | std::ios::out);
    elf.seekp(EI_NIDENT + 2);  // e_machine, little-endian on both machines
    elf.put(static_cast<char>(anotherMachine())).put('\0');
}

// A name on the command line is a file in the working folder, never a name for the loader to
// look for along LD_LIBRARY_PATH, and the tool names the full path it registered.
TEST(LumenTools, ALibraryNamedByItsFileNameIsTheFileInTheWorkingFolder) {
    LumenSandbox sandbox;
    const auto folder = sandbox.programsFolder() / "a folder";
    std::filesystem::create_directories(folder / "empty");
    std::filesystem::copy_file(LUMEN_LIBRARY_PATH, folder / "liblumen.so");
    const std::string searchPath =
        "LD_LIBRARY_PATH=" + std::filesystem::path(LUMEN_LIBRARY_PATH).parent_path().string();
    const std::string copy = std::filesystem::canonical(folder / "liblumen.so").string();

    EXPECT_EQ(run({"/usr/bin/env", "-C", folder, searchPath, LUMEN_REGSVR_PATH, "liblumen.so"}, 0),
              "DllRegisterServer in " + copy + " succeeded.\n");
    RegistryTree tree;
    ASSERT_EQ(readRegistry(tree), S_OK);
    EXPECT_EQ(tree.value(kServerKey), copy);

    const auto missing = std::filesystem::canonical(folder / "empty") / "liblumen.so";
    const std::string refused = run({"/usr/bin/env", "-C", folder / "empty", searchPath,
                                     LUMEN_REGSVR_PATH, "-u", "liblumen.so"},
                                    1);
    EXPECT_TRUE(refused.starts_with("lumen-regsvr: cannot load " + missing.string() + ": "))
        << refused;
    ASSERT_EQ(readRegistry(tree), S_OK);
    EXPECT_EQ(tree.value(kServerKey), copy) << "nothing was unregistered";
}

// A configuration folder linked into a repository of dotfiles, its store a relative link that
// climbs out of it: both tools find the store where the system does.
TEST(LumenTools, BothToolsFindAStoreBehindALinkedFolderWhereTheSystemDoes) {
    LumenSandbox sandbox;
    const auto top = sandbox.directory();
    std::filesystem::create_directories(top / "dots" / "cfg" / "lumen");
    std::filesystem::create_directory_symlink("dots/cfg", top / "cfg");
    std::filesystem::create_symlink("../../store", top / "dots" / "cfg" / "lumen" / "registry");
    std::filesystem::create_symlink("cfg/lumen/registry", sandbox.registryFile());
    const std::string server = libraryPath();

    EXPECT_EQ(run({LUMEN_REGSVR_PATH, LUMEN_LIBRARY_PATH}, 0),
              "DllRegisterServer in " + server + " succeeded.\n");
    EXPECT_EQ(run({LUMEN_CLIENT_PATH, "NewUpdate"}, 0), "NewUpdate=0\n");
    EXPECT_TRUE(textOf(top / "dots" / "store").find(server) != std::string::npos);
    EXPECT_EQ(run({LUMEN_REGSVR_PATH, "-u", LUMEN_LIBRARY_PATH}, 0),
              "DllUnregisterServer in " + server + " succeeded.\n");
    EXPECT_EQ(textOf(top / "dots" / "store").find(server), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(top / "store"));
}

// Where the kernel refuses the store's path, both tools refuse it with the kernel's cause and
// nothing is written: no store elsewhere for the client to miss, no folder, no lock. The store's
// place is given by LUMEN_REGISTRY, or it is the default place, where a link leads on.
TEST(LumenTools, BothToolsRefuseAStorePathTheKernelRefuses) {
    LumenSandbox sandbox;
    const std::string top = sandbox.directory().string();
    std::ofstream(top + "/reg", std::ios::binary) << "[Kept]\n@=\"v\"\n";
    std::filesystem::create_symlink("missing/../st", top + "/registry");
    std::filesystem::create_directories(top + "/config/lumen");
    std::filesystem::create_symlink("../../store/.", top + "/config/lumen/registry");
    const std::string server = libraryPath();
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> savedConfigHome =
        configHome ? std::optional<std::string>(configHome) : std::nullopt;
    const std::string notThere = std::strerror(ENOENT);
    const std::string notADirectory = std::strerror(ENOTDIR);
    const std::string isADirectory = std::strerror(EISDIR);
    struct Case {
        std::string store;    // empty: the default place in the configuration folder
        std::string refusal;  // after "registration store "
    };
    const auto refused = [](const std::string& path, const std::string& cause) {
        return path + " cannot be opened: " + cause;
    };
    const Case cases[] = {
        {top + "/nothere/../reg", refused(top + "/nothere/../reg", notThere)},
        {top + "/registry",
         refused(top + "/registry (a link to " + top + "/missing/../st)", notThere)},
        {top + "/reg/", refused(top + "/reg/", notADirectory)},
        {top + "/reg/.", refused(top + "/reg/.", notADirectory)},
        {top + "/trail/", refused(top + "/trail/", isADirectory)},
        {top + "/store/.", refused(top + "/store/.", isADirectory)},
        {top + "/store//.", refused(top + "/store//.", isADirectory)},
        {top + "/nothere/sub/.", refused(top + "/nothere/sub/.", isADirectory)},
        {top + "/trail/./.", refused(top + "/trail/./.", isADirectory)},
        {"", refused(top + "/config/lumen/registry (a link to " + top + "/store/.)", isADirectory)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store);
        if (c.store.empty()) {
            ::unsetenv("LUMEN_REGISTRY");
            ::setenv("XDG_CONFIG_HOME", (top + "/config").c_str(), 1);
        } else {
            ::setenv("LUMEN_REGISTRY", c.store.c_str(), 1);
        }
        const std::string cause = "registration store " + c.refusal;
        for (const char* entry : {"DllRegisterServer", "DllUnregisterServer"}) {
            std::vector<std::string> command{LUMEN_REGSVR_PATH, LUMEN_LIBRARY_PATH};
            if (entry == std::string("DllUnregisterServer"))
                command.insert(command.begin() + 1, "-u");
            EXPECT_EQ(run(command, 1), "lumen-regsvr: " + std::string(entry) + " in " + server +
                                           " failed: 0x80040150: " + cause + '\n');
        }
        EXPECT_EQ(run({LUMEN_CLIENT_PATH, "NewUpdate"}, 1),
                  "lumen-client: cannot look up ProgID Lumen.Export: " + cause + ": 0x80040150\n");
    }
    if (savedConfigHome) {
        ::setenv("XDG_CONFIG_HOME", savedConfigHome->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
        left.push_back(entry.path().lexically_relative(top));
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"config", "config/lumen", "config/lumen/registry",
                                              "reg", "registry"}));
    EXPECT_EQ(textOf(top + "/reg"), "[Kept]\n@=\"v\"\n");
}

// Root registering with the user's HOME kept (sudo, say) leaves the user's store the user's, so
// that the user's next edit is made; a store its owner made read-only is refused to root too.
TEST(LumenTools, RootRegisteringIntoAUsersStoreLeavesItTheUsers) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "skipped: root's registration in another user's store needs root";
    }
    LumenSandbox sandbox;
    const auto store = sandbox.registryFile();
    std::ofstream(store, std::ios::binary) << "[Kept]\n@=\"v\"\n";
    for (const auto& file : {sandbox.directory(), store}) {
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
    // The user runs copies that it can reach wherever the build sits.
    const auto tool = sandbox.copyForEveryone(LUMEN_REGSVR_PATH);
    const auto library = sandbox.copyForEveryone(LUMEN_LIBRARY_PATH);
    if (!canRun(65534, tool)) {
        GTEST_SKIP() << "skipped: user 65534 cannot reach " << sandbox.programsFolder();
    }
    const std::string server = std::filesystem::canonical(library).string();
    EXPECT_EQ(run({tool.string(), library.string()}, 0),
              "DllRegisterServer in " + server + " succeeded.\n");
    EXPECT_EQ(run(asUser(65534, {tool.string(), "-u", library.string()}), 0),
              "DllUnregisterServer in " + server + " succeeded.\n");
    struct stat status {};
    ASSERT_EQ(::stat(store.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);

    std::filesystem::permissions(store, std::filesystem::perms(0444));
    const std::string before = textOf(store);
    EXPECT_EQ(run({tool.string(), library.string()}, 1),
              "lumen-regsvr: DllRegisterServer in " + server +
                  " failed: 0x80040151: registration store " + store.string() +
                  " is read-only (mode 0444)\n");
    EXPECT_EQ(textOf(store), before);
}

// Mounts are made in a mount namespace of the tool's own, which only root may have, and not in
// every container: a trial mount on `folder` tells.
bool privateMountsAvailable(const std::filesystem::path& folder) {
    return ::geteuid() == 0 && runProgram({"/usr/bin/unshare", "-m", "/bin/sh", "-c",
                                           "mount -t tmpfs lumen \"$0\" 2>/dev/null", folder}) == 0;
}

// An edit that fails while it takes the lock, writes the new text or puts it in place names
// the cause; the store stays as it was.
TEST(LumenTools, AnEditThatFailsNamesItsCause) {
    LumenSandbox sandbox;
    const auto store = sandbox.registryFile();
    struct Case {
        const char* name;
        std::vector<std::string> runner;  // the command the tool runs under
        bool mounts;
        bool lockAFolder;
        std::string cause;
    };
    // Each script gets the store as $0, then the tool's command; a mount that fails ends it.
    const Case cases[] = {
        {"a file-size limit",
         {"/usr/bin/prlimit", "--fsize=100"},
         false,
         false,
         " could not be edited: " + std::string(std::strerror(EFBIG)) +
             " (files of this process are limited to 100 bytes)"},
        {"a lock file that is a folder",
         {},
         false,
         true,
         ": its lock " + store.string() + ".lock cannot be taken: " + std::strerror(EISDIR)},
        {"a full file system",
         {"/usr/bin/unshare", "-m", "/bin/sh", "-c",
          "mount -t tmpfs -o size=64k lumen \"${0%/*}\" || exit 99; "
          "head -c 1048576 /dev/zero >\"${0%/*}/filler\" 2>/dev/null; exec \"$@\"",
          store},
         true,
         false,
         " could not be edited: " + std::string(std::strerror(ENOSPC))},
        {"a file mounted in the store's place",
         {"/usr/bin/unshare", "-m", "/bin/sh", "-c",
          "mount --bind \"$0.elsewhere\" \"$0\" || exit 99; exec \"$@\"", store},
         true,
         false,
         " could not be replaced, as a file is mounted in its place: " +
             std::string(std::strerror(EBUSY))},
    };
    const bool mounts = privateMountsAvailable(sandbox.directory());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mounts && !mounts) {
            std::printf("[ SKIPPED  ] %s needs root and a mount namespace of its own\n", c.name);
            continue;
        }
        std::filesystem::remove_all(sandbox.directory());
        std::filesystem::create_directories(sandbox.directory());
        std::ofstream(store, std::ios::binary) << "[Kept]\n@=\"v\"\n";
        std::ofstream(store.string() + ".elsewhere", std::ios::binary) << "[Elsewhere]\n";
        if (c.lockAFolder) std::filesystem::create_directory(store.string() + ".lock");
        std::vector<std::string> command = c.runner;
        command.insert(command.end(), {LUMEN_REGSVR_PATH, LUMEN_LIBRARY_PATH});
        EXPECT_EQ(run(command, 1), "lumen-regsvr: DllRegisterServer in " + libraryPath() +
                                       " failed: 0x80040151: registration store " + store.string() +
                                       c.cause + '\n');
        EXPECT_EQ(textOf(store), "[Kept]\n@=\"v\"\n");
        EXPECT_FALSE(std::filesystem::exists(store.string() + ".new"));
    }
}

// The client names the store it cannot read, or the server file it cannot load and the loader's
// reason, beside the HRESULT.
TEST(LumenTools, TheClientNamesTheStoreOrServerThatFailsIt) {
    LumenSandbox sandbox;
    const auto store = sandbox.registryFile();
    const auto server = sandbox.directory() / "a server.so";
    Dl_info libc{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&::fflush), &libc), 0);
    const auto ours = elfMachine(LUMEN_LIBRARY_PATH);
    ASSERT_TRUE(ours.has_value());
    const unsigned other = anotherMachine();
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;  // null: a folder for the store
        std::string registered;
        std::string start;  // of the output
        std::string end;
    };
    const std::string storeName = "registration store " + store.string();
    const std::string serverName = "server " + server.string();
    const Case cases[] = {
        {"a folder in the store's place", nullptr, "",
         "lumen-client: cannot look up ProgID Lumen.Export: " + storeName +
             " is not a regular file: 0x80040150\n",
         ""},
        {"a server removed", [](const auto&) {}, server,
         "lumen-client: cannot create Export: " + serverName +
             " cannot be loaded: " + server.string() + ": ",
         ": 0x800401F8\n"},
        {"a server that is not a library",
         [](const auto& file) { std::ofstream(file) << "not a library\n"; }, server,
         "lumen-client: cannot create Export: " + serverName + " cannot be loaded: ",
         ": 0x800401F8\n"},
        {"a server built for another machine", copyForAnotherMachine, server,
         "lumen-client: cannot create Export: " + serverName + " cannot be loaded: ",
         " (it is built for ELF machine " + std::to_string(other) + ", this system for " +
             std::to_string(*ours) + "): 0x800401F8\n"},
        {"a library without the entry point", [](const auto&) {}, libc.dli_fname,
         "lumen-client: cannot create Export: server " + std::string(libc.dli_fname) +
             " has no entry point DllGetClassObject: 0x800401F9\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(store);
        std::filesystem::remove(server);
        if (c.make == nullptr) {
            std::filesystem::create_directory(store);
        } else {
            ASSERT_EQ(updateRegistry([&](RegistryTree& tree) {
                          tree.setValue(std::string(kExportVersionIndependentProgId) + "\\CLSID",
                                        "", guidToString(CLSID_Export));
                          tree.setValue(kServerKey, "", c.registered);
                      }),
                      S_OK);
            c.make(server);
        }
        const std::string output = run({LUMEN_CLIENT_PATH, "NewUpdate"}, 1);
        EXPECT_TRUE(output.starts_with(c.start)) << output;
        EXPECT_TRUE(output.ends_with(c.end)) << output;
        EXPECT_GE(output.size(), c.start.size() + c.end.size()) << output;
    }
}

// The loader says only "No such file or directory" of a library that is there but built for
// another machine; lumen-regsvr names both machines, as the client does.
TEST(LumenTools, RegSvrNamesTheMachineALibraryIsBuiltFor) {
    LumenSandbox sandbox;
    const auto library = sandbox.directory() / "a server.so";
    copyForAnotherMachine(library);
    const std::string output = run({LUMEN_REGSVR_PATH, library}, 1);
    EXPECT_TRUE(output.starts_with("lumen-regsvr: cannot load " + library.string() + ": "))
        << output;
    EXPECT_TRUE(output.ends_with(" (it is built for ELF machine " +
                                 std::to_string(anotherMachine()) + ", this system for " +
                                 std::to_string(*elfMachine(LUMEN_LIBRARY_PATH)) + ")\n"))
        << output;
}

// A command line without exactly one library, "-u" alone included, gets the usage and touches no
// store.
TEST(LumenTools, RegSvrWithoutALibraryPrintsItsUsage) {
    LumenSandbox sandbox;
    const std::vector<std::string> commandLines[] = {{},
                                                     {"-u"},
                                                     {"-u", LUMEN_LIBRARY_PATH, LUMEN_LIBRARY_PATH},
                                                     {LUMEN_LIBRARY_PATH, LUMEN_LIBRARY_PATH}};
    for (const auto& arguments : commandLines) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        std::vector<std::string> command{LUMEN_REGSVR_PATH};
        command.insert(command.end(), arguments.begin(), arguments.end());
        EXPECT_EQ(run(command, 2), "usage: lumen-regsvr [-u] <server library>\n");
    }
    EXPECT_TRUE(std::filesystem::is_empty(sandbox.directory()));
}

// A script that reads values through the tools must never take a lost line for a value: output
// that cannot be written (a full device, a closed standard output) fails the tool, which says why
// on standard error. A "holding" that is lost ends the client at once, as no one will answer it.
TEST(LumenTools, OutputThatCannotBeWrittenFailsTheToolWithAMessage) {
    LumenSandbox sandbox;
    ASSERT_TRUE(run({LUMEN_REGSVR_PATH, LUMEN_LIBRARY_PATH}, 0).ends_with(" succeeded.\n"));
    struct Output {
        const char* redirection;
        std::string cause;
    };
    const Output outputs[] = {{">/dev/full", std::strerror(ENOSPC)}, {">&-", std::strerror(EBADF)}};
    const std::vector<std::string> commands[] = {
        {LUMEN_CLIENT_PATH, "X_AxisSensorValue0", "NewUpdate"},
        {LUMEN_CLIENT_PATH, "--hold", "NewUpdate=1"},
        {LUMEN_REGSVR_PATH, LUMEN_LIBRARY_PATH},
        {LUMEN_REGSVR_PATH, "-u", LUMEN_LIBRARY_PATH},
    };
    for (const auto& command : commands) {
        for (const Output& output : outputs) {
            SCOPED_TRACE(command[1] + ' ' + output.redirection);
            // Its standard input stays open: a client that held would be ended by the time-out.
            std::vector<std::string> timed = withRedirection(output.redirection, command);
            timed.insert(timed.begin(), {"/usr/bin/timeout", "30"});
            ChildProcess tool(timed, ChildErrors::InOutput);
            const std::string name = std::filesystem::path(command[0]).filename().string();
            EXPECT_EQ(tool.readAll(),
                      name + ": cannot write standard output: " + output.cause + '\n');
            EXPECT_EQ(tool.wait(), 1);
        }
    }
}

// "holding" lasts until Enter, as a user at a terminal ends it, not only to the end of input.
TEST(LumenTools, AHoldingClientEndsAtEnter) {
    LumenSandbox sandbox;
    ASSERT_TRUE(run({LUMEN_REGSVR_PATH, LUMEN_LIBRARY_PATH}, 0).ends_with(" succeeded.\n"));
    // Should Enter not end it, the time-out does, with status 124.
    ChildProcess client({"/usr/bin/timeout", "30", LUMEN_CLIENT_PATH, "--hold", "NewUpdate=1"});
    ASSERT_EQ(client.readLine(), "holding");
    client.writeLine("");
    EXPECT_EQ(client.wait(), 0);
}

}  // namespace
