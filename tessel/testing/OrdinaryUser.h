#pragma once
// Tests of the user's files run as an ordinary user: root may write any file, so a test run by
// root takes the identity of the user "nobody" (and its group) for the lifetime of the object,
// keeping root as the saved identity it returns to. Run by an ordinary user, it keeps the
// user's identity. Either way the user gets a folder of its own in /tmp (TmpFolder.h),
// removed with the object.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tessel::testing {

class OrdinaryUser {
public:
    OrdinaryUser();
    ~OrdinaryUser();
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    // Empty while the process acts as an ordinary user with its folder; else why it could not,
    // for the test to skip with.
    const std::string& Failure() const { return failure_; }
    const std::filesystem::path& Folder() const { return folder_; }
    // A file of the user's in the folder, holding content, that the user may read only.
    std::filesystem::path ReadOnlyFile(const std::string& name, const std::string& content) const;

private:
    void MakeFolder();
    void BecomeNobody();
    void ReturnToRoot();
    void RemoveFolder();

    bool switched_ = false;
    std::vector<gid_t> rootGroups_;
    std::string failure_;
    std::filesystem::path folder_;
};

}  // namespace tessel::testing
