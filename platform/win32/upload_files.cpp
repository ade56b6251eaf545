#include "upload/upload_files.h"

#include <windows.h>

#include "platform/report_rules.h"
#include "platform/win32/scoped_handle.h"
#include "platform/win32/system_error.h"

namespace vask {
namespace {

struct Snapshot {
    bool ok = false;
    std::int64_t size = 0;
    std::int64_t modified = 0;
};

RecordingError Unreadable(const std::string& action, const std::string& path) {
    return RecordingError(StayReason::Unreadable, LocalFileError(action, path).what());
}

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

struct RecordingFile::Opened {
    ScopedHandle file;
};

std::runtime_error LocalFileError(const std::string& action, const std::string& path) {
    return FileError(action, path, SystemErrorText(GetLastError()));
}

RecordingFile::RecordingFile(const std::string& path) : path_(path) {
    // Shared for reading, writing and deleting: the upload must not get in
    // the way of the program that made the recording.
    ScopedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            throw NotARecording("\"" + path + "\" is gone");
        SetLastError(error);
        throw Unreadable("Cannot open", path);
    }
    // A device's name (such as CON) opens the device, not a file.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) throw NotARecording("\"" + path + "\" is not a regular file");
    const Snapshot s = TakeSnapshot(file.get());
    if (!s.ok) throw Unreadable("Cannot open", path);
    opened_ = std::make_unique<Opened>(Opened{std::move(file)});
    size_ = s.size;
    modified_ = s.modified;
}

RecordingFile::~RecordingFile() = default;

void RecordingFile::Close() { opened_.reset(); }

void RecordingFile::ReadExactly(char* buffer, std::size_t size) {
    while (size > 0) {
        const DWORD wanted = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
        DWORD got = 0;
        if (!ReadFile(opened_->file.get(), buffer, wanted, &got, nullptr)) throw Unreadable("Cannot read", path_);
        if (got == 0)
            throw RecordingError(StayReason::Unreadable, FileError("Cannot read", path_, kEndedBeforeItsSize).what());
        buffer += got;
        size -= got;
    }
}

bool RecordingFile::UnchangedSinceOpened() const {
    if (!opened_) return false;
    const HANDLE file = opened_->file.get();
    const Snapshot s = TakeSnapshot(file);
    if (!s.ok || s.size != size_ || s.modified != modified_) return false;
    // The name must still lead to the file that was sent, not to one put in its place.
    const ScopedHandle named(CreateFileA(path_.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION a, b;
    return named.valid() && GetFileInformationByHandle(named.get(), &a) && GetFileInformationByHandle(file, &b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

bool WriteChunkFile(const std::string& path, const char* data, std::size_t size, bool ownFile) {
    ScopedHandle file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  ownFile ? TRUNCATE_EXISTING : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        if (!ownFile && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)) return false;
        throw LocalFileError("Cannot create", path);
    }
    while (size > 0) {
        DWORD written = 0;
        const DWORD wanted = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
        const BOOL ok = WriteFile(file.get(), data, wanted, &written, nullptr);
        if (ok && written == 0) SetLastError(ERROR_DISK_FULL);
        if (!ok || written == 0) throw LocalFileError("Cannot write", path);
        data += written;
        size -= written;
    }
    if (!file.Close()) throw LocalFileError("Cannot write", path);
    return true;
}

}  // namespace vask
