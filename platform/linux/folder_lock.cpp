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

#include "base/failure_texts.h"
#include "platform/linux/file_descriptor.h"
#include "platform/private_folders.h"

namespace vask {
namespace {

constexpr std::chrono::milliseconds kRetry(10);

std::runtime_error LockError(const std::string& folder, int error) {
    return FolderLockError(folder, std::strerror(error));
}

// What is locked: a folder of this account's own (the chunk folder, a
// viewer's entry, each within a folder only the account may enter) is locked
// itself, so that every run of the account finds the same lock whatever its
// state folder; another's (the shared dictation folder) through a lock file
// in the account's own locks folder, named after the folder's device and
// inode, so that every spelling of its path is one lock. Either way no other
// account can reach what is locked.
std::string LockedPathOf(const std::string& folder) {
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) throw LockError(folder, errno);
    if (!S_ISDIR(st.st_mode)) throw LockError(folder, ENOTDIR);
    if (st.st_uid == geteuid()) return folder;
    char name[64];
    std::snprintf(name, sizeof name, "/%llx-%llx.lock", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return LocksFolder() + name;
}

// True when path still names the open file: a lock file's holder removes it
// as it lets go.
bool StillNamed(const FileDescriptor& file, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return fstat(file.get(), &opened) == 0 && stat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}

}  // namespace

struct FolderLock::Exclusion {
    std::string path;
    bool lockFile;        // a lock file of its own, not the folder itself
    FileDescriptor file;  // open and locked while held
};

// flock on what only this account can open, so nobody but this account's
// runs can hold a batch up; the kernel lets go when the process ends, however
// it ends. A lock file goes with its lock.
FolderLock::FolderLock(const std::string& folder) : folder_(folder) {
    std::string path = LockedPathOf(folder);
    const bool lockFile = path != folder;
    exclusion_ = std::make_unique<Exclusion>(Exclusion{std::move(path), lockFile, FileDescriptor()});
}

FolderLock::~FolderLock() {
    // Removed while still held: a run that opened the file meanwhile finds,
    // once it holds it, that its file is no longer the one of that name.
    if (held_ && exclusion_->lockFile) unlink(exclusion_->path.c_str());
}

bool FolderLock::TryFor(std::chrono::milliseconds step) {
    if (held_) return true;
    const auto deadline = std::chrono::steady_clock::now() + step;
    for (;;) {
        FileDescriptor file(exclusion_->lockFile
                                ? open(exclusion_->path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)
                                : open(exclusion_->path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!file.valid()) throw LockError(folder_, errno);
        if (flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
            if (!exclusion_->lockFile || StillNamed(file, exclusion_->path)) {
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
