#include "platform/folder_lock.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "base/failure_texts.h"
#include "platform/private_folders.h"
#include "platform/win32/scoped_handle.h"
#include "platform/win32/system_error.h"

namespace vask {
namespace {

constexpr DWORD kRetryMs = 10;

std::runtime_error LockError(const std::string& folder, DWORD error) {
    return FolderLockError(folder, SystemErrorText(error));
}

// The path's own name: the full path in capitals, hashed (FNV-1a), as a
// lock file's name is short and holds no backslash. Used only where the file system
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
    std::snprintf(name, sizeof name, "path-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

// One name per folder, however its path is spelt: in other letters' case,
// with "..", as 8.3 short names, through another drive letter or share. The
// folder itself names the lock: its volume's serial number and its file ID,
// which stay the folder's while it exists. Opening a folder needs backup
// semantics; no access right is asked beyond its attributes, and nobody
// else is kept from the folder meanwhile.
std::string FolderIdentity(const std::string& folder) {
    ScopedHandle opened(CreateFileA(folder.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!opened.valid()) throw LockError(folder, GetLastError());
    BY_HANDLE_FILE_INFORMATION identity;
    if (!GetFileInformationByHandle(opened.get(), &identity)) throw LockError(folder, GetLastError());
    if (identity.nFileIndexHigh == 0 && identity.nFileIndexLow == 0) return PathHash(folder);
    char name[64];
    std::snprintf(name, sizeof name, "%08lx-%08lx%08lx",
                  static_cast<unsigned long>(identity.dwVolumeSerialNumber),
                  static_cast<unsigned long>(identity.nFileIndexHigh),
                  static_cast<unsigned long>(identity.nFileIndexLow));
    return name;
}

}  // namespace

struct FolderLock::Exclusion {
    std::string path;
    ScopedHandle file;  // open while held
};

// A lock file of the account's own, in its private folder, opened without
// sharing: no other account can open it, so nobody but this account's runs
// can hold a batch up. The system closes it when its holder ends, however it
// ends, and the file goes with its last handle.
FolderLock::FolderLock(const std::string& folder) : folder_(folder) {
    exclusion_ = std::make_unique<Exclusion>(
        Exclusion{LocksFolder() + "\\" + FolderIdentity(folder) + ".lock", ScopedHandle()});
}

FolderLock::~FolderLock() = default;

bool FolderLock::TryFor(std::chrono::milliseconds step) {
    if (held_) return true;
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(step.count());
    for (;;) {
        ScopedHandle file(CreateFileA(exclusion_->path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (file.valid()) {
            exclusion_->file = std::move(file);
            return held_ = true;
        }
        // Held by another run; or let go just now, its file still being removed.
        const DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) throw LockError(folder_, error);
        if (GetTickCount64() >= deadline) return false;
        Sleep(kRetryMs);
    }
}

}  // namespace vask
