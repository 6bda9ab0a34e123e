#include "OrdinaryUser.h"

#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "TmpFolder.h"

namespace tessel::testing {

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

}  // namespace

OrdinaryUser::OrdinaryUser() {
    MakeFolder();
    if (!failure_.empty() || ::geteuid() != 0) return;
    if (::chown(folder_.c_str(), kNobody, kNogroup) != 0) {
        failure_ =
            "cannot give " + folder_.string() + " to the user nobody: " + std::strerror(errno);
        return;
    }
    BecomeNobody();
    // The real user is nobody now, whom access() asks for.
    if (switched_ && ::access(folder_.c_str(), R_OK | W_OK | X_OK) != 0) {
        failure_ = "the user nobody cannot reach " + folder_.string() + ": " + std::strerror(errno);
        ReturnToRoot();
    }
}

OrdinaryUser::~OrdinaryUser() {
    ReturnToRoot();
    RemoveFolder();
}

// Made by the user the tests run as, before any switch, and given to nobody after.
void OrdinaryUser::MakeFolder() {
    folder_ = MakeTmpFolder("tessel-user-");
    if (folder_.empty())
        failure_ = std::string("cannot make a folder of the user's: ") + std::strerror(errno);
}

void OrdinaryUser::BecomeNobody() {
    rootGroups_.resize(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    ::getgroups(static_cast<int>(rootGroups_.size()), rootGroups_.data());
    // Groups first: once the user is no longer root, it may not change them.
    const gid_t nogroup = kNogroup;
    if (::setgroups(1, &nogroup) != 0 || ::setresgid(kNogroup, kNogroup, 0) != 0 ||
        ::setresuid(kNobody, kNobody, 0) != 0) {
        failure_ = std::string("cannot act as the user nobody: ") + std::strerror(errno);
        ::setresgid(0, 0, 0);
        ::setgroups(rootGroups_.size(), rootGroups_.data());
        return;
    }
    switched_ = true;
}

void OrdinaryUser::ReturnToRoot() {
    if (!switched_) return;
    ::setresuid(0, 0, 0);
    ::setresgid(0, 0, 0);
    ::setgroups(rootGroups_.size(), rootGroups_.data());
    switched_ = false;
}

std::filesystem::path OrdinaryUser::ReadOnlyFile(const std::string& name,
                                                 const std::string& content) const {
    const std::filesystem::path file = folder_ / name;
    std::ofstream(file, std::ios::binary) << content;
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    return file;
}

// Folders a test made read-only are opened again first, so that their files can go.
void OrdinaryUser::RemoveFolder() {
    if (folder_.empty()) return;
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (fs::recursive_directory_iterator it(folder_, ignored), end; it != end;
         it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(folder_, ignored);
}

}  // namespace tessel::testing
