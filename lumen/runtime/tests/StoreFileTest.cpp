// The store's file as users keep it: where its path leads (links, folders not there yet, paths
// the kernel refuses), its mode, owner and lock, and what stays as it was when an edit is refused.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "runtime/Registry.h"
#include "runtime/StoreFile.h"

namespace {

// The folders are made with the common umask, whatever the tester's, so that those the tests
// open to another user are open all the way down.
class RegistryStore : public ::testing::Test {
protected:
    void SetUp() override {
        umask_ = ::umask(022);
        directory_ = std::filesystem::temp_directory_path() /
                     ("lumen registry test-" + std::to_string(::getpid()));
        ::setenv("LUMEN_REGISTRY", (directory_ / "store" / "registry").c_str(), 1);
    }
    void TearDown() override {
        std::filesystem::remove_all(directory_);
        ::unsetenv("LUMEN_REGISTRY");
        ::umask(umask_);
    }
    std::filesystem::path directory_;
    mode_t umask_ = 0;
};

std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

mode_t modeOf(const std::filesystem::path& file) {
    struct stat status {};
    ::stat(file.c_str(), &status);
    return status.st_mode & 07777;
}

// Root reads every file: to find one it cannot read, it edits as another user for a while.
// That user may not reach the store's folder where the folders above it are closed to others
// (a private TMPDIR): the test then skips. The check is made with the effective user, as the
// edit is.
class ActingAsNobody {
public:
    explicit ActingAsNobody(const std::filesystem::path& folder) {
        if (::geteuid() == 0) acting_ = ::seteuid(65534) == 0;
        reaches_ = ::eaccess(folder.c_str(), X_OK) == 0;
    }
    ~ActingAsNobody() {
        if (acting_) {
            EXPECT_EQ(::seteuid(0), 0);
        }
    }
    bool reaches() const { return reaches_; }

private:
    bool acting_ = false;
    bool reaches_ = false;
};

TEST_F(RegistryStore, MissingStoreIsEmpty) {
    RegistryTree tree;
    tree.setValue("Stale", "", "x");
    EXPECT_EQ(readRegistry(tree), S_OK);
    EXPECT_TRUE(tree.keys().empty());
}

// Taken for empty, such a store would be rewritten without every key it holds.
TEST_F(RegistryStore, AStoreThatCannotBeReadFailsEditsAndIsLeftAsItIs) {
    const auto store = *registryLocation();
    const auto other = [](RegistryTree& t) { t.setValue("CLSID\\{Other}", "", "kept"); };
    struct Case {
        const char* name;
        void (*spoil)(const std::filesystem::path&);
        bool byAnotherUser;
    };
    const Case cases[] = {
        {"cut short", [](const auto& file) { std::filesystem::resize_file(file, 3); }, false},
        {"not readable by its user",
         [](const auto& file) {
             std::filesystem::permissions(file, std::filesystem::perms::none);
             // Its folder writable by all and no lock file of root's: only the reading can stop
             // an edit.
             std::filesystem::permissions(file.parent_path(), std::filesystem::perms::all);
             std::filesystem::remove(file.string() + ".lock");
         },
         true},
        {"a folder in its place",
         [](const auto& file) {
             std::filesystem::remove(file);
             std::filesystem::create_directory(file);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(store);
        ASSERT_EQ(updateRegistry(other), S_OK);
        c.spoil(store);
        const std::string before = std::filesystem::is_directory(store) ? "" : contentOf(store);
        const mode_t mode = modeOf(store);
        {
            std::optional<ActingAsNobody> nobody;
            if (c.byAnotherUser) nobody.emplace(store.parent_path());
            if (nobody && !nobody->reaches()) {
                GTEST_SKIP() << "skipped: user 65534 cannot reach " << store.parent_path();
            }
            RegistryTree tree;
            EXPECT_EQ(readRegistry(tree), REGDB_E_READREGDB);
            EXPECT_EQ(updateRegistry([](RegistryTree& t) { t.setValue("New", "", "v"); }),
                      REGDB_E_READREGDB);
        }
        EXPECT_EQ(modeOf(store), mode);
        if (!std::filesystem::is_directory(store)) {
            EXPECT_EQ(contentOf(store), before);
        }
    }
}

TEST_F(RegistryStore, ARewriteKeepsTheStoresMode) {
    const auto store = *registryLocation();
    ASSERT_EQ(updateRegistry([](RegistryTree& t) { t.setValue("Key", "", "v"); }), S_OK);
    for (const mode_t mode : {0600, 0644, 0640}) {
        std::filesystem::permissions(store, static_cast<std::filesystem::perms>(mode));
        ASSERT_EQ(updateRegistry([](RegistryTree& t) { t.setValue("Key", "", "w"); }), S_OK);
        EXPECT_EQ(modeOf(store), mode) << std::oct << mode;
    }
}

// The link is the user's: the file it points to is edited, its temporary file beside it. Links
// are followed as the kernel follows them: a relative link from the folder it really lies in,
// which a linked folder on the way may put elsewhere than its path's text says.
TEST_F(RegistryStore, AStoreKeptAsALinkStaysALink) {
    const auto store = *registryLocation();
    const auto real = directory_ / "real";
    const auto dots = directory_ / "dots";
    struct Link {
        std::filesystem::path where;
        std::filesystem::path target;
    };
    struct Case {
        const char* name;
        std::vector<Link> links;     // made in this order, the store's own last
        std::filesystem::path file;  // the file that must receive the edit
        bool targetExists;
    };
    // A configuration folder linked into a repository of dotfiles, with the store inside it a
    // relative link that climbs out of that folder.
    const std::vector<Link> dotfiles = {{directory_ / "cfg", "dots/cfg"},
                                        {dots / "cfg" / "registry", "../store file"}};
    const Case cases[] = {
        {"absolute link", {{store, real / "registry"}}, real / "registry", true},
        {"relative link", {{store, "../real/registry"}}, real / "registry", true},
        {"link to a link",
         {{real / "middle", real / "registry"}, {store, real / "middle"}},
         real / "registry",
         true},
        {"link to a store not made yet", {{store, real / "registry"}}, real / "registry", false},
        {"relative link in a linked folder",
         {dotfiles[0], dotfiles[1], {store, "../cfg/registry"}},
         dots / "store file",
         true},
        {"the same, its store not made yet",
         {dotfiles[0], dotfiles[1], {store, "../cfg/registry"}},
         dots / "store file",
         false},
        {"absolute link in a linked folder",
         {dotfiles[0],
          {dots / "cfg" / "registry", dots / "store file"},
          {store, "../cfg/registry"}},
         dots / "store file",
         true},
        {"absolute link to a relative link in a linked folder",
         {dotfiles[0], dotfiles[1], {store, directory_ / "cfg" / "registry"}},
         dots / "store file",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(directory_);
        for (const auto& folder : {real, dots / "cfg", store.parent_path()}) {
            std::filesystem::create_directories(folder);
        }
        if (c.targetExists) {
            std::ofstream(c.file) << "[Old]\n@=\"kept\"\n";
            std::filesystem::permissions(c.file, std::filesystem::perms(0640));
        }
        for (const Link& link : c.links) std::filesystem::create_symlink(link.target, link.where);

        ASSERT_EQ(updateRegistry([](RegistryTree& t) { t.setValue("New", "", "v"); }), S_OK);
        for (const Link& link : c.links) {
            EXPECT_TRUE(std::filesystem::is_symlink(link.where)) << link.where;
            EXPECT_EQ(std::filesystem::read_symlink(link.where), link.target);
        }
        RegistryTree tree;
        ASSERT_EQ(readRegistry(tree), S_OK);
        EXPECT_EQ(tree.value("New"), "v");
        EXPECT_EQ(tree.value("Old"),
                  c.targetExists ? std::optional<std::string>("kept") : std::nullopt);
        EXPECT_EQ(contentOf(c.file), tree.serialize());
        if (c.targetExists) {
            EXPECT_EQ(modeOf(c.file), 0640u);
        }
        EXPECT_TRUE(std::filesystem::exists(c.file.string() + ".lock"));
        EXPECT_FALSE(std::filesystem::exists(c.file.string() + ".new"));
        // Nothing lands where the links' text alone would lead.
        EXPECT_FALSE(std::filesystem::exists(directory_ / "store file"));
        EXPECT_FALSE(std::filesystem::exists(store.string() + ".new"));
    }
}

// A rename could replace a store its user may not write; the store's mode says no, so it stays
// byte for byte, and the refusal says why.
TEST_F(RegistryStore, AStoreItsUserMayNotWriteIsRefusedAndLeftAsItIs) {
    const auto store = *registryLocation();
    ASSERT_EQ(updateRegistry([](RegistryTree& t) { t.setValue("Key", "", "v"); }), S_OK);
    // Its folder and lock writable by all, so that only the store's own mode can refuse.
    std::filesystem::permissions(store.parent_path(), std::filesystem::perms::all);
    std::filesystem::permissions(store.string() + ".lock", std::filesystem::perms(0666));
    const bool root = ::geteuid() == 0;
    const std::string user = std::to_string(root ? 65534 : ::geteuid());
    struct Case {
        mode_t mode;
        bool ours;
        std::string why;
    };
    const Case cases[] = {
        {0444, true, "is read-only (mode 0444)"},
        {0400, true, "is read-only (mode 0400)"},
        {0644, false,
         "cannot be written by user " + user + ": it belongs to user 0 and has mode 0644"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (!c.ours && !root) {
            std::printf("[ SKIPPED  ] a store of another user needs root to make\n");
            continue;
        }
        if (root) {
            ASSERT_EQ(::chown(store.c_str(), c.ours ? 65534 : 0, 0), 0);
        }
        std::filesystem::permissions(store, static_cast<std::filesystem::perms>(c.mode));
        const std::string before = contentOf(store);
        ActingAsNobody nobody(store.parent_path());
        if (!nobody.reaches()) {
            GTEST_SKIP() << "skipped: user 65534 cannot reach " << store.parent_path();
        }
        RegistryTree tree;
        EXPECT_EQ(readRegistry(tree), S_OK) << "a read-only store still reads";
        EXPECT_EQ(updateRegistry([](RegistryTree& t) { t.setValue("New", "", "v"); }),
                  REGDB_E_WRITEREGDB);
        EXPECT_EQ(registryEditProblem(), "registration store " + store.string() + ' ' + c.why);
        EXPECT_EQ(contentOf(store), before);
        EXPECT_EQ(modeOf(store), c.mode);
        EXPECT_FALSE(std::filesystem::exists(store.string() + ".new"));
    }
}

bool belongsToNobody(const std::filesystem::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 && status.st_uid == 65534 && status.st_gid == 65534;
}

// Run by root with the user's HOME kept (sudo, say), an edit leaves the user's store the user's,
// and a store whose owner may not write it stays as it is for root too.
TEST_F(RegistryStore, RootEditsAUsersStoreOnlyAsItsOwnerMayAndLeavesItTheOwners) {
    if (::geteuid() != 0) {
        std::printf("[ SKIPPED  ] root's edit of another user's store needs root\n");
        return;
    }
    const auto store = *registryLocation();
    struct Case {
        mode_t mode;
        std::string refusal;  // empty: the edit is made
    };
    const Case cases[] = {
        {0644, ""},
        {0600, ""},
        {0444, "is read-only (mode 0444)"},
        {0400, "is read-only (mode 0400)"},
        {0464, "is read-only (mode 0464)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << std::oct << c.mode);
        std::filesystem::remove_all(directory_);
        ASSERT_EQ(updateRegistry([](RegistryTree& t) { t.setValue("Kept", "", "v"); }), S_OK);
        ASSERT_EQ(::chown(store.c_str(), 65534, 65534), 0);
        std::filesystem::permissions(store, static_cast<std::filesystem::perms>(c.mode));
        const std::string before = contentOf(store);

        const HRESULT hr = updateRegistry([](RegistryTree& t) { t.setValue("New", "", "v"); });
        EXPECT_TRUE(belongsToNobody(store));
        EXPECT_TRUE(belongsToNobody(store.string() + ".lock"));
        EXPECT_EQ(modeOf(store), c.mode);
        if (c.refusal.empty()) {
            EXPECT_EQ(hr, S_OK);
            EXPECT_NE(contentOf(store), before);
        } else {
            EXPECT_EQ(hr, REGDB_E_WRITEREGDB);
            EXPECT_EQ(registryEditProblem(),
                      "registration store " + store.string() + ' ' + c.refusal);
            EXPECT_EQ(contentOf(store), before);
        }
    }

    // A store that root makes new in the user's folder is the user's too, and so are its lock
    // and the folders made for it.
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(store.parent_path());
    ASSERT_EQ(::chown(store.parent_path().c_str(), 65534, 65534), 0);
    const auto deeper = store.parent_path() / "made" / "registry";
    for (const auto& made : {store, deeper}) {
        ::setenv("LUMEN_REGISTRY", made.c_str(), 1);
        ASSERT_EQ(updateRegistry([](RegistryTree& t) { t.setValue("New", "", "v"); }), S_OK);
        EXPECT_TRUE(belongsToNobody(made));
        EXPECT_TRUE(belongsToNobody(made.string() + ".lock"));
        EXPECT_TRUE(belongsToNobody(made.parent_path()));
    }
}

// A folder, a pipe or a device where the store should be is refused as it is found, before a lock
// file is made beside it (as root, beside the device in /dev).
TEST_F(RegistryStore, SomethingElseInTheStoresPlaceIsRefusedBeforeItsLockIsMade) {
    const auto store = *registryLocation();
    struct Case {
        const char* name;
        std::filesystem::path notAFile;
        void (*make)(const std::filesystem::path& store);
    };
    const Case cases[] = {
        {"a folder", store, [](const auto& at) { std::filesystem::create_directory(at); }},
        {"a pipe", store, [](const auto& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"a link to a device", "/dev/full",
         [](const auto& at) { std::filesystem::create_symlink("/dev/full", at); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(store.parent_path());
        c.make(store);
        const auto lock = c.notAFile.string() + ".lock";
        EXPECT_EQ(updateRegistry([](RegistryTree& t) { t.setValue("New", "", "v"); }),
                  REGDB_E_READREGDB);
        EXPECT_FALSE(std::filesystem::exists(lock));
        std::filesystem::remove(lock);
        EXPECT_TRUE(registryEditProblem().ends_with(" is not a regular file"))
            << registryEditProblem();
    }
}

// Every file and folder below `folder`, to show that nothing was made there.
std::vector<std::filesystem::path> everythingBelow(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The store's path is followed as the kernel follows it, by readers and editor alike: a path the
// kernel refuses is refused by both with the kernel's cause, and nothing is made for it (no
// folder, no store, no lock); one it takes leads both to the same file, and a reading makes
// nothing. Past a folder that is not there, the folders an edit would make answer as the kernel
// answers in a new folder: "." is the folder itself, so a store named "." there is a folder. A
// message calls the store a link only where one was followed.
TEST_F(RegistryStore, ReadersAndEditorFollowThePathAsTheKernelDoes) {
    const auto d = directory_.string();
    const std::string notADirectory = std::strerror(ENOTDIR);
    const std::string isADirectory = std::strerror(EISDIR);
    const std::string notThere = std::strerror(ENOENT);
    struct Case {
        std::string location;
        std::vector<std::pair<std::string, std::string>> links;  // where, target
        std::string refusal;    // after "registration store "; empty: the path is taken
        std::string file = {};  // where the path is taken, the file that holds the store
    };
    const auto refused = [](const std::string& path, const std::string& cause) {
        return path + " cannot be opened: " + cause;
    };
    const Case cases[] = {
        {d + "/file/../reg", {}, refused(d + "/file/../reg", notADirectory)},
        {d + "/l/",
         {{d + "/l", "file"}},
         refused(d + "/l/ (a link to " + d + "/file/)", notADirectory)},
        {d + "/l",
         {{d + "/l", "gone/"}},
         refused(d + "/l (a link to " + d + "/gone/)", isADirectory)},
        {d + "/a",
         {{d + "/a", "a"}},
         refused(d + "/a (a link to " + d + "/a)", std::strerror(ELOOP))},
        {d + "/new/../reg", {}, refused(d + "/new/../reg", notThere)},
        {d + "/new/./reg", {}, "", d + "/new/reg"},
        {d + "/new/sub/../reg", {}, "", d + "/new/reg"},
        {d + "/new/sub/../../reg", {}, refused(d + "/new/sub/../../reg", notThere)},
        // "." after a name that is not there, after a file and after a folder.
        {d + "/new/.", {}, refused(d + "/new/.", isADirectory)},
        {d + "/new/./.", {}, refused(d + "/new/./.", isADirectory)},
        {d + "/new//.", {}, refused(d + "/new//.", isADirectory)},
        {d + "/new/sub/.", {}, refused(d + "/new/sub/.", isADirectory)},
        {d + "/new/..", {}, refused(d + "/new/..", isADirectory)},
        {d + "/l",
         {{d + "/l", "new/./."}},
         refused(d + "/l (a link to " + d + "/new/./.)", isADirectory)},
        {d + "/file/.", {}, refused(d + "/file/.", notADirectory)},
        {d + "/file/./.", {}, refused(d + "/file/./.", notADirectory)},
        {d + "/file//.", {}, refused(d + "/file//.", notADirectory)},
        {d + "/folder/.", {}, d + "/folder/. is not a regular file"},
        {d + "/folder//.", {}, d + "/folder//. is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_ / "folder");
        std::ofstream(directory_ / "file") << "[Kept]\n";
        for (const auto& [where, target] : c.links) std::filesystem::create_symlink(target, where);
        ::setenv("LUMEN_REGISTRY", c.location.c_str(), 1);
        const auto before = everythingBelow(directory_);

        RegistryTree tree;
        const HRESULT readFirst = readRegistry(tree);
        EXPECT_EQ(everythingBelow(directory_), before) << "a reading makes nothing";
        const HRESULT edited = updateRegistry([](RegistryTree& t) { t.setValue("New", "", "v"); });
        const HRESULT read = readRegistry(tree);
        if (c.refusal.empty()) {
            EXPECT_EQ(readFirst, S_OK);
            EXPECT_EQ(edited, S_OK);
            EXPECT_EQ(read, S_OK);
            EXPECT_EQ(tree.value("New"), "v");
            EXPECT_TRUE(contentOf(c.file).find("[New]") != std::string::npos);
            continue;
        }
        EXPECT_EQ(readFirst, REGDB_E_READREGDB);
        EXPECT_EQ(edited, REGDB_E_READREGDB);
        EXPECT_EQ(read, REGDB_E_READREGDB);
        EXPECT_EQ(registryEditProblem(), "registration store " + c.refusal);
        EXPECT_EQ(registryReadProblem(), "registration store " + c.refusal);
        EXPECT_EQ(everythingBelow(directory_), before);
    }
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

// Each case sets the three variables (null: unset) and names the store expected, or none.
TEST(RegistryLocation, ComesFromAnAbsolutePathInTheEnvironmentOrNowhere) {
    struct Case {
        const char* lumenRegistry;
        const char* xdgConfigHome;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/tests/store", "/config", "/home/u", "/tests/store"},
        {nullptr, "/config", "/home/u", "/config/lumen/registry"},
        {nullptr, "", "/home/u", "/home/u/.config/lumen/registry"},
        {nullptr, "relative", "/home/u", "/home/u/.config/lumen/registry"},
        {nullptr, nullptr, "/home/u", "/home/u/.config/lumen/registry"},
        {nullptr, nullptr, nullptr, nullptr},
        {nullptr, "relative", "also/relative", nullptr},
        {"relative/store", "/config", "/home/u", nullptr},
    };
    const char* variables[] = {"LUMEN_REGISTRY", "XDG_CONFIG_HOME", "HOME"};
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i) {
        if (const char* value = std::getenv(variables[i])) saved[i] = value;
    }
    for (const Case& c : cases) {
        const char* values[] = {c.lumenRegistry, c.xdgConfigHome, c.home};
        for (int i = 0; i < 3; ++i) {
            if (values[i] != nullptr) {
                ::setenv(variables[i], values[i], 1);
            } else {
                ::unsetenv(variables[i]);
            }
        }
        std::string problem;
        const auto location = registryLocation(&problem);
        if (c.expected != nullptr) {
            EXPECT_EQ(location, std::filesystem::path(c.expected));
        } else {
            EXPECT_FALSE(location.has_value()) << *location;
            EXPECT_FALSE(problem.empty());
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (saved[i]) {
            ::setenv(variables[i], saved[i]->c_str(), 1);
        } else {
            ::unsetenv(variables[i]);
        }
    }
}

}  // namespace
