#include "upload/upload_files.h"

#include <windows.h>

#include "platform/win32/system_error.h"

namespace vask {
namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::runtime_error ErrorWithReason(const std::string& action, const std::string& path, const std::string& reason) {
    return std::runtime_error(action + " file \"" + path + "\". " + reason);
}

struct Snapshot {
    bool ok = false;
    std::int64_t size = 0;
    std::int64_t modified = 0;
};

Snapshot TakeSnapshot(HANDLE file) {
    Snapshot s;
    LARGE_INTEGER size;
    FILETIME written;
    if (!GetFileSizeEx(file, &size) || !GetFileTime(file, nullptr, nullptr, &written)) return s;
    s.ok = true;
    s.size = size.QuadPart;
    s.modified = static_cast<std::int64_t>((static_cast<std::uint64_t>(written.dwHighDateTime) << 32) |
                                           written.dwLowDateTime);
    return s;
}

}  // namespace

std::runtime_error LocalFileError(const std::string& action, const std::string& path) {
    return ErrorWithReason(action, path, SystemErrorText(GetLastError()));
}

RecordingFile::RecordingFile(const std::string& path)
    : path_(path), handle_(reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE)) {
    // Shared for reading, writing and deleting: the upload must not get in
    // the way of the program that made the recording.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw LocalFileError("Cannot open", path);
    // A device's name (such as CON) opens the device, not a file.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        throw NotARecording("\"" + path + "\" is not a regular file");
    }
    const Snapshot s = TakeSnapshot(file);
    if (!s.ok) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        SetLastError(error);
        throw LocalFileError("Cannot open", path);
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    size_ = s.size;
    modified_ = s.modified;
}

RecordingFile::~RecordingFile() { Close(); }

void RecordingFile::Close() {
    if (AsHandle(handle_) != INVALID_HANDLE_VALUE) CloseHandle(AsHandle(handle_));
    handle_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
}

void RecordingFile::ReadExactly(char* buffer, std::size_t size) {
    while (size > 0) {
        const DWORD wanted = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
        DWORD got = 0;
        if (!ReadFile(AsHandle(handle_), buffer, wanted, &got, nullptr)) throw LocalFileError("Cannot read", path_);
        if (got == 0) throw ErrorWithReason("Cannot read", path_, "The file ended before its recorded size");
        buffer += got;
        size -= got;
    }
}

bool RecordingFile::UnchangedSinceOpened() const {
    if (AsHandle(handle_) == INVALID_HANDLE_VALUE) return false;
    const Snapshot s = TakeSnapshot(AsHandle(handle_));
    if (!s.ok || s.size != size_ || s.modified != modified_) return false;
    // The name must still lead to the file that was sent, not to one put in its place.
    HANDLE named = CreateFileA(path_.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a, b;
    const bool same = GetFileInformationByHandle(named, &a) && GetFileInformationByHandle(AsHandle(handle_), &b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                      a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(named);
    return same;
}

bool WriteChunkFile(const std::string& path, const char* data, std::size_t size, bool ownFile) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              ownFile ? TRUNCATE_EXISTING : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (!ownFile && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)) return false;
        SetLastError(error);
        throw LocalFileError("Cannot create", path);
    }
    while (size > 0) {
        DWORD written = 0;
        const DWORD wanted = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
        const BOOL ok = WriteFile(file, data, wanted, &written, nullptr);
        if (!ok || written == 0) {
            const DWORD error = ok ? ERROR_DISK_FULL : GetLastError();
            CloseHandle(file);
            SetLastError(error);
            throw LocalFileError("Cannot write", path);
        }
        data += written;
        size -= written;
    }
    if (!CloseHandle(file)) throw LocalFileError("Cannot write", path);
    return true;
}

}  // namespace vask
