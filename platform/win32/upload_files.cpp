#include "platform/upload_files.h"

#include <windows.h>
#include <aclapi.h>

#include <cstdio>

#include "platform/report_rules.h"
#include "platform/win32/scoped_handle.h"
#include "platform/win32/system_error.h"
#include "platform/recording_stamp.h"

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

// True when the file's owner is this account: its user, or the owner that
// its token gives new files (for an administrator, the Administrators
// group). Sets why it could not be told, when it couldn't.
bool OwnedByThisAccount(HANDLE file, std::string& unknown) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error =
        GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) {
        unknown = SystemErrorText(error);
        return true;
    }
    const ScopedLocalMemory heldDescriptor(descriptor);  // owner points into it
    if (!owner) {
        unknown = "The file system keeps no owner";
        return true;
    }
    bool mine = false;
    HANDLE opened = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) {
        const ScopedHandle token(opened);
        for (const TOKEN_INFORMATION_CLASS kind : {TokenUser, TokenOwner}) {
            DWORD size = 0;
            GetTokenInformation(token.get(), kind, nullptr, 0, &size);
            std::string buffer(size, '\0');
            if (size == 0 || !GetTokenInformation(token.get(), kind, &buffer[0], size, &size)) continue;
            const PSID sid = kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(&buffer[0])->User.Sid
                                               : reinterpret_cast<TOKEN_OWNER*>(&buffer[0])->Owner;
            if (EqualSid(sid, owner)) mine = true;
        }
    } else {
        unknown = SystemErrorText(GetLastError());
        mine = true;
    }
    return mine;
}

}  // namespace

struct RecordingFile::Opened {
    ScopedHandle file;
};

namespace {

// Whether another program has the recording open for writing: an open that
// lets others read but not write fails while a writer has it open. Closed
// at once, so that a writer that comes next finds only today's sharing.
// It sees only writers that are there at this moment.
void RefuseWhileWritten(const std::string& path) {
    const ScopedHandle probe(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!probe.valid() && GetLastError() == ERROR_SHARING_VIOLATION)
        throw RecordingError(StayReason::BeingWritten,
                             FileError("Cannot open", path, kOpenForWriting).what());
}

}  // namespace

std::runtime_error LocalFileError(const std::string& action, const std::string& path) {
    return FileError(action, path, SystemErrorText(GetLastError()));
}

RecordingFile::RecordingFile(const std::string& path) : path_(path) {
    RefuseWhileWritten(path);
    // Shared for reading, writing and deleting: the upload must not get in
    // the way of the program that made the recording. A reparse point
    // (symbolic link, junction) is opened itself, not followed.
    ScopedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            throw NotARecording("\"" + path + "\" is gone");
        SetLastError(error);
        throw Unreadable("Cannot open", path);
    }
    // A device's name (such as CON) opens the device, not a file.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) throw NotARecording("\"" + path + "\" is not a regular file");
    // Each account sends its own recordings alone; a second name or a link
    // could lead from the folder to any file the account can read.
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file.get(), &information)) throw Unreadable("Cannot open", path);
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        throw RecordingError(StayReason::Link, FileError("Cannot send", path, "It is a link").what());
    if (information.nNumberOfLinks != 1)
        throw RecordingError(StayReason::MoreThanOneLink,
                             FileError("Cannot send", path, kHasMoreThanOneLink).what());
    if (!OwnedByThisAccount(file.get(), unchecked_.owner))
        throw RecordingError(StayReason::OtherAccount,
                             FileError("Cannot send", path, kBelongsToAnotherAccount).what());
    // A writer that opens the file after the probe goes unseen: the upload
    // then sends what the file held when it was opened, and the recording
    // stays if it changed meanwhile.
    const Snapshot s = TakeSnapshot(file.get());
    if (!s.ok) throw Unreadable("Cannot open", path);
    opened_ = std::make_unique<Opened>(Opened{std::move(file)});
    size_ = s.size;
    modified_ = s.modified;
}

RecordingFile::~RecordingFile() = default;

void RecordingFile::Close() { opened_.reset(); }

bool RecordingFile::WriterArrived() const { return false; }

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

std::optional<RecordingStamp> OwnRecordingStamp(const std::string& path) {
    const ScopedHandle file(CreateFileA(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file.get(), &information))
        return std::nullopt;
    if ((information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
        information.nNumberOfLinks != 1)
        return std::nullopt;
    std::string unknown;
    if (!OwnedByThisAccount(file.get(), unknown)) return std::nullopt;
    char key[48];
    std::snprintf(key, sizeof key, "%lx-%lx%08lx", static_cast<unsigned long>(information.dwVolumeSerialNumber),
                  static_cast<unsigned long>(information.nFileIndexHigh),
                  static_cast<unsigned long>(information.nFileIndexLow));
    const Snapshot s = TakeSnapshot(file.get());
    if (!s.ok) return std::nullopt;
    return RecordingStamp{key, s.size, s.modified};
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
