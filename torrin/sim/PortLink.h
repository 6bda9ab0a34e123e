#pragma once
// The link Ports/ComN that makes a simulated part's pseudo-terminal a port of Torrin's ports
// folder. The part holds a lock (flock) on a file beside the link, ComN.lock, for as long as it
// runs, and writes there the device it linked. The system drops the lock when the part ends,
// however it ends: a link whose lock nobody holds, and which leads where the file says, was left
// by a part that was killed, whatever program the system has since given its device to.

#include <filesystem>
#include <string>

namespace torrin::sim {

class PortLink {
public:
    // Links `device` as `link`, replacing a link left by a part that ended or one whose device is
    // gone. A link of a part that runs, and one that leads to another device (an adapter linked
    // by hand), are left alone: Problem() says why.
    PortLink(std::filesystem::path link, std::filesystem::path device);
    // Removes the link while it is still this part's (the user or another part may have linked
    // the port anew meanwhile), and the lock file.
    ~PortLink();
    PortLink(const PortLink&) = delete;
    PortLink& operator=(const PortLink&) = delete;

    // Empty when linked; else why not, in one line.
    const std::string& Problem() const { return problem_; }
    // The stale link replaced on the way, in one line; empty when there was none.
    const std::string& Replaced() const { return replaced_; }

private:
    bool Lock();
    void Link();

    std::filesystem::path link_;
    std::filesystem::path device_;
    std::filesystem::path lockFile_;
    int lock_ = -1;
    std::string problem_;
    std::string replaced_;
};

}  // namespace torrin::sim
