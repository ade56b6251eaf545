#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/linux/file_descriptor.h"
#include "platform/report_rules.h"

namespace vask {
namespace {

constexpr std::chrono::milliseconds kRetry(10);

std::runtime_error LockError(const std::string& folder, int error) {
    return FolderLockError(folder, std::strerror(error));
}

}  // namespace

struct FolderLock::Exclusion {
    FileDescriptor folder;
};

// The lock is flock on the folder itself: every user who may read the folder
// can take it, no lock file is left behind, and the kernel lets go when the
// process ends, however it ends.
FolderLock::FolderLock(const std::string& folder) : folder_(folder) {
    FileDescriptor opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened.valid()) throw LockError(folder_, errno);
    exclusion_ = std::make_unique<Exclusion>(Exclusion{std::move(opened)});
}

FolderLock::~FolderLock() = default;

bool FolderLock::TryFor(std::chrono::milliseconds step) {
    if (held_) return true;
    const auto deadline = std::chrono::steady_clock::now() + step;
    for (;;) {
        if (flock(exclusion_->folder.get(), LOCK_EX | LOCK_NB) == 0) return held_ = true;
        if (errno != EWOULDBLOCK && errno != EINTR) throw LockError(folder_, errno);
        if (std::chrono::steady_clock::now() >= deadline) return false;
        const timespec pause{0, std::chrono::nanoseconds(kRetry).count()};
        nanosleep(&pause, nullptr);
    }
}

}  // namespace vask
