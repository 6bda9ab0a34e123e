#include "LineFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform.h"
#include "RegularFile.h"

namespace tessel::platform {

bool LineFile::Open(const std::string& path) {
    Close();
    fd_ = OpenRegularFile(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd_ < 0) return false;
    end_ = 0;
    closerId_ = RegisterOpenFile([this] {
        // The program's end forgets the closer by itself.
        closerId_ = -1;
        Close();
    });
    return true;
}

bool LineFile::Append(std::string_view line) {
    if (!IsOpen()) return false;
    if (WriteAll(fd_, line) && StillNamed()) {
        end_ += static_cast<off_t>(line.size());
        return true;
    }
    // What the kernel took of the line goes again, so the next reader meets no cut line.
    ::ftruncate(fd_, end_);
    ::lseek(fd_, end_, SEEK_SET);
    return false;
}

// A file deleted while open still takes lines, into a file no one can reach.
bool LineFile::StillNamed() const {
    struct stat now {};
    return ::fstat(fd_, &now) == 0 && now.st_nlink > 0;
}

void LineFile::Close() {
    if (closerId_ >= 0) UnregisterOpenFile(closerId_);
    closerId_ = -1;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace tessel::platform
