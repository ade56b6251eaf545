#include "platform/upload_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vask {
namespace {

constexpr std::chrono::milliseconds kRetry(10);

std::runtime_error LockError(const std::string& folder, int error) {
    return std::runtime_error("Cannot lock folder \"" + folder + "\". " + std::strerror(error));
}

}  // namespace

// The lock is flock on the folder itself: every user who may read the folder
// can take it, no lock file is left behind, and the kernel lets go when the
// process ends, however it ends.
UploadLock::UploadLock(const std::string& folder)
    : folder_(folder), handle_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (handle_ < 0) throw LockError(folder_, errno);
}

UploadLock::~UploadLock() { close(static_cast<int>(handle_)); }

bool UploadLock::TryFor(std::chrono::milliseconds step) {
    if (held_) return true;
    const auto deadline = std::chrono::steady_clock::now() + step;
    for (;;) {
        if (flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) == 0) return held_ = true;
        if (errno != EWOULDBLOCK && errno != EINTR) throw LockError(folder_, errno);
        if (std::chrono::steady_clock::now() >= deadline) return false;
        const timespec pause{0, std::chrono::nanoseconds(kRetry).count()};
        nanosleep(&pause, nullptr);
    }
}

}  // namespace vask
