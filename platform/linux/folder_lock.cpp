#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/linux/file_descriptor.h"
#include "platform/private_folders.h"
#include "platform/report_rules.h"

namespace vask {
namespace {

constexpr std::chrono::milliseconds kRetry(10);

std::runtime_error LockError(const std::string& folder, int error) {
    return FolderLockError(folder, std::strerror(error));
}

// The lock file of folder, named after the folder's device and inode, so that
// every spelling of its path is one lock: in the account's own locks folder,
// which no other account can open.
std::string LockFileOf(const std::string& folder) {
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) throw LockError(folder, errno);
    if (!S_ISDIR(st.st_mode)) throw LockError(folder, ENOTDIR);
    const std::string locks = LocksFolder();
    char name[64];
    std::snprintf(name, sizeof name, "/%llx-%llx.lock", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return locks + name;
}

}  // namespace

struct FolderLock::Exclusion {
    std::string path;
    FileDescriptor file;  // open and locked while held
};

// flock on a file of the account's own: another account cannot open it, so
// nobody but this account's runs can hold a batch up; the kernel lets go when
// the process ends, however it ends. The file goes with its lock.
FolderLock::FolderLock(const std::string& folder) : folder_(folder) {
    exclusion_ = std::make_unique<Exclusion>(Exclusion{LockFileOf(folder), FileDescriptor()});
}

FolderLock::~FolderLock() {
    // Removed while still held: a run that opened the file meanwhile finds,
    // once it holds it, that its file is no longer the one of that name.
    if (held_) unlink(exclusion_->path.c_str());
}

bool FolderLock::TryFor(std::chrono::milliseconds step) {
    if (held_) return true;
    const auto deadline = std::chrono::steady_clock::now() + step;
    for (;;) {
        FileDescriptor file(open(exclusion_->path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!file.valid()) throw LockError(folder_, errno);
        if (flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
            struct stat opened {};
            struct stat named {};
            if (fstat(file.get(), &opened) != 0) throw LockError(folder_, errno);
            if (stat(exclusion_->path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
                named.st_ino == opened.st_ino) {
                exclusion_->file = std::move(file);
                return held_ = true;
            }
            continue;  // its holder removed it as it let go: the name has a new file, or none
        }
        if (errno != EWOULDBLOCK && errno != EINTR) throw LockError(folder_, errno);
        if (std::chrono::steady_clock::now() >= deadline) return false;
        const timespec pause{0, std::chrono::nanoseconds(kRetry).count()};
        nanosleep(&pause, nullptr);
    }
}

}  // namespace vask
