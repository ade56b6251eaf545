#include "platform/folder_lock.h"

#include <windows.h>
#include <sddl.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "platform/report_rules.h"
#include "platform/win32/scoped_handle.h"
#include "platform/win32/system_error.h"

namespace vask {
namespace {

std::runtime_error LockError(const std::string& folder, DWORD error) {
    return FolderLockError(folder, SystemErrorText(error));
}

// The path's own name: the full path in capitals, hashed (FNV-1a), as object
// names are short and hold no backslash. Used only where the file system
// gives the folder no identity of its own.
std::string PathHash(const std::string& folder) {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = GetFullPathNameA(folder.c_str(), static_cast<DWORD>(path.size()), &path[0], nullptr);
        if (n == 0) {
            path = folder;
            break;
        }
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(n);
    }
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    CharUpperBuffA(&path[0], static_cast<DWORD>(path.size()));
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : path) {
        hash ^= static_cast<unsigned char>(c == '/' ? '\\' : c);
        hash *= 1099511628211ull;
    }
    char name[64];
    std::snprintf(name, sizeof name, "Global\\vask-dictation-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

// One name per folder, however its path is spelt: in other letters' case,
// with "..", as 8.3 short names, through another drive letter or share. The
// folder itself names the lock: its volume's serial number and its file ID,
// which stay the folder's while it exists. Opening a folder needs backup
// semantics; no access right is asked beyond its attributes, and nobody
// else is kept from the folder meanwhile.
std::string MutexName(const std::string& folder) {
    ScopedHandle opened(CreateFileA(folder.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!opened.valid()) throw LockError(folder, GetLastError());
    BY_HANDLE_FILE_INFORMATION identity;
    if (!GetFileInformationByHandle(opened.get(), &identity)) throw LockError(folder, GetLastError());
    if (identity.nFileIndexHigh == 0 && identity.nFileIndexLow == 0) return PathHash(folder);
    char name[64];
    std::snprintf(name, sizeof name, "Global\\vask-dictation-%08lx-%08lx%08lx",
                  static_cast<unsigned long>(identity.dwVolumeSerialNumber),
                  static_cast<unsigned long>(identity.nFileIndexHigh),
                  static_cast<unsigned long>(identity.nFileIndexLow));
    return name;
}

// Users of other sessions (terminal servers) share the program's folder:
// every signed-in user may wait for the mutex and release it, nothing more.
class OpenToSignedInUsers {
public:
    OpenToSignedInUsers() : descriptor_(MakeDescriptor()) {
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = descriptor_.get();
        attributes_.bInheritHandle = FALSE;
    }
    OpenToSignedInUsers(const OpenToSignedInUsers&) = delete;
    OpenToSignedInUsers& operator=(const OpenToSignedInUsers&) = delete;

    SECURITY_ATTRIBUTES* get() { return descriptor_.valid() ? &attributes_ : nullptr; }

private:
    // Null when it cannot be made.
    static PSECURITY_DESCRIPTOR MakeDescriptor() {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(A;;0x00100001;;;AU)(A;;0x001F0001;;;SY)", SDDL_REVISION_1,
                                                             &descriptor, nullptr);
        return descriptor;
    }

    ScopedLocalMemory descriptor_;
    SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace

struct FolderLock::Exclusion {
    ScopedHandle mutex;
};

// A named mutex: the kernel releases it when its owner ends, however it ends
// (the next owner then finds it abandoned, which is as good as free).
FolderLock::FolderLock(const std::string& folder) : folder_(folder) {
    OpenToSignedInUsers security;
    ScopedHandle mutex(CreateMutexExA(security.get(), MutexName(folder).c_str(), 0, SYNCHRONIZE | MUTEX_MODIFY_STATE));
    if (!mutex.valid()) throw LockError(folder_, GetLastError());
    exclusion_ = std::make_unique<Exclusion>(Exclusion{std::move(mutex)});
}

FolderLock::~FolderLock() {
    if (held_) ReleaseMutex(exclusion_->mutex.get());
}

bool FolderLock::TryFor(std::chrono::milliseconds step) {
    if (held_) return true;
    switch (WaitForSingleObject(exclusion_->mutex.get(), static_cast<DWORD>(step.count()))) {
        case WAIT_OBJECT_0:
        case WAIT_ABANDONED:
            return held_ = true;
        case WAIT_TIMEOUT:
            return false;
        default:
            throw LockError(folder_, GetLastError());
    }
}

}  // namespace vask
