#include "OrdinaryUser.h"

#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tessel::testing {

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

}  // namespace

OrdinaryUser::OrdinaryUser() {
    if (::geteuid() != 0) return;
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

OrdinaryUser::~OrdinaryUser() {
    if (!switched_) return;
    ::setresuid(0, 0, 0);
    ::setresgid(0, 0, 0);
    ::setgroups(rootGroups_.size(), rootGroups_.data());
}

}  // namespace tessel::testing
