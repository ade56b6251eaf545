#include "platform/recording_file.h"

#include <windows.h>
#include <aclapi.h>

#include <cstdio>

#include "base/failure_texts.h"
#include "platform/system_error.h"
#include "platform/win32/scoped_handle.h"
#include "platform/win32/system_error.h"
#include "platform/win32/this_account.h"

namespace vask {
namespace {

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

// Whether the file's owner is this account: its token's user, and nobody
// else (not the token's default owner, which for an elevated administrator
// is the Administrators group, and so every administrator's). Sets why it
// could not be told, when it couldn't.
FileOwner OwnerOf(HANDLE file, std::string& unknown) {
    const ThisAccount& account = ThisProcessAccount();
    if (!account.Known()) {
        unknown = account.Error();
        return FileOwner::Unknown;
    }
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error =
        GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) {
        unknown = SystemErrorText(error);
        return FileOwner::Unknown;
    }
    const ScopedLocalMemory heldDescriptor(descriptor);  // owner points into it
    if (!owner) {
        unknown = FileProblemText(FileProblem::KeepsNoOwner);
        return FileOwner::Unknown;
    }
    return account.IsUser(owner) ? FileOwner::Mine : FileOwner::Other;
}

// Whether another program has the open file open for writing: a second
// open of the same file that lets others read but not write fails while a
// writer has it. Closed at once, so that a writer that comes next finds only
// today's sharing. It sees only writers that are there at this moment; a
// failure of another kind tells nothing, and the file goes as it did.
FileWriters WritersOf(HANDLE file) {
    const ScopedHandle probe(ReOpenFile(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, 0));
    if (!probe.valid() && GetLastError() == ERROR_SHARING_VIOLATION) return FileWriters::Writing;
    return FileWriters::None;
}

// Which file it is: volume serial, file ID and creation time, so that a new
// file that took a gone one's ID is another file. Empty, with the reason in
// unknown, where the file system gives no ID.
std::string IdentityOf(const BY_HANDLE_FILE_INFORMATION& information, std::string& unknown) {
    if (information.nFileIndexHigh == 0 && information.nFileIndexLow == 0) {
        unknown = FileProblemText(FileProblem::NoFileId);
        return "";
    }
    char identity[80];
    std::snprintf(identity, sizeof identity, "%lx-%lx%08lx-%lx%08lx",
                  static_cast<unsigned long>(information.dwVolumeSerialNumber),
                  static_cast<unsigned long>(information.nFileIndexHigh),
                  static_cast<unsigned long>(information.nFileIndexLow),
                  static_cast<unsigned long>(information.ftCreationTime.dwHighDateTime),
                  static_cast<unsigned long>(information.ftCreationTime.dwLowDateTime));
    return identity;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// Whether path still leads to the open file, not to one put in its place.
bool NamedBy(const std::string& path, HANDLE file) {
    const ScopedHandle named(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION a, b;
    return named.valid() && GetFileInformationByHandle(named.get(), &a) && GetFileInformationByHandle(file, &b) &&
           SameFile(a, b);
}

// The removal once the server has filed it, through a second open of the
// same file that keeps writers out: it can't be had while a program has the
// file open for writing, and while it is held none can open it so. Checked
// through it, the file is marked for deletion on it, and goes when the last
// of vask's handles closes; meanwhile nobody can open it any more.
// `failure`: the local file error of a deletion the system refused.
DeleteOutcome DeleteHeld(HANDLE file, const std::string& path, const RecordingFacts& facts, std::string& failure) {
    const auto refused = [&] {
        failure = LocalFileError(FileAction::Delete, path).what();
        return DeleteOutcome::NotDeleted;
    };
    const ScopedHandle held(ReOpenFile(file, GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, 0));
    if (!held.valid()) {
        const bool sharing = GetLastError() == ERROR_SHARING_VIOLATION;
        const DeleteOutcome outcome = refused();  // made from the last error, before another call sets it
        // A writer, or a program that lets others write but keeps deleters out.
        if (sharing && WritersOf(file) == FileWriters::Writing) {
            failure.clear();
            return DeleteOutcome::WriterOpened;
        }
        return outcome;
    }
    BY_HANDLE_FILE_INFORMATION information;
    std::string unknown;
    const Snapshot s = TakeSnapshot(held.get());
    if (!s.ok || s.size != facts.size || s.modified != facts.modified ||
        !GetFileInformationByHandle(held.get(), &information) || IdentityOf(information, unknown) != facts.identity)
        return DeleteOutcome::Changed;
    if (!NamedBy(path, held.get())) return DeleteOutcome::Replaced;
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(held.get(), FileDispositionInfo, &disposition, sizeof disposition))
        return refused();  // a read-only file, for one
    return DeleteOutcome::Deleted;
}

}  // namespace

struct RecordingFile::Opened {
    ScopedHandle file;
};

RecordingFile::RecordingFile(const std::string& path, WritersCheck writers) : path_(path) {
    // Shared for reading, writing and deleting: the upload must not get in
    // the way of the program that made the recording. A reparse point
    // (symbolic link, junction) is opened itself, not followed.
    ScopedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        // A folder opens only with backup semantics; it is no recording.
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            facts_.kind = EntryKind::Gone;
        else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            facts_.kind = EntryKind::Other;
        else
            facts_.kind = EntryKind::Unopened;
        // A program that keeps even readers out holds it as a writer would.
        if (writers == WritersCheck::Look && error == ERROR_SHARING_VIOLATION) facts_.writers = FileWriters::Writing;
        SetLastError(error);
        facts_.openError = LocalFileError(FileAction::Open, path).what();
        return;
    }
    // A device's name (such as CON) opens the device, not a file.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        facts_.kind = EntryKind::Other;
        return;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool informed = GetFileInformationByHandle(file.get(), &information) != FALSE;
    const Snapshot s = informed ? TakeSnapshot(file.get()) : Snapshot();
    if (!informed || !s.ok) {
        facts_.kind = EntryKind::Unopened;
        facts_.openError = LocalFileError(FileAction::Open, path).what();
        return;
    }
    facts_.kind = information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT ? EntryKind::Link : EntryKind::Regular;
    facts_.links = information.nNumberOfLinks;
    facts_.owner = OwnerOf(file.get(), facts_.ownerUnknown);
    facts_.size = s.size;
    facts_.modified = s.modified;
    facts_.identity = IdentityOf(information, facts_.identityUnknown);
    if (writers == WritersCheck::Look) {
        facts_.writers = WritersOf(file.get());
    } else {
        facts_.writers = FileWriters::Unknown;
        facts_.writersUnknown = "not looked at";
    }
    if (facts_.kind == EntryKind::Regular) opened_ = std::make_unique<Opened>(Opened{std::move(file)});
}

RecordingFile::~RecordingFile() = default;

void RecordingFile::Close() { opened_.reset(); }

bool RecordingFile::WriterArrived() const { return false; }

std::size_t RecordingFile::Read(char* buffer, std::size_t size) {
    const DWORD wanted = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!ReadFile(opened_->file.get(), buffer, wanted, &got, nullptr)) throw LocalFileError(FileAction::Read, path_);
    return got;
}

// A recording is deleted through the handle that checked it, never renamed.
std::vector<HiddenRecording> HiddenRecordings(const std::string&, const std::string&) { return {}; }

std::string GiveNameBack(const std::string&, const HiddenRecording& recording) { return recording.hidden; }

DeleteOutcome RecordingFile::DeleteUnlessWritten() {
    if (!opened_) return DeleteOutcome::NotDeleted;
    const DeleteOutcome outcome = DeleteHeld(opened_->file.get(), path_, facts_, deleteFailure_);
    opened_.reset();  // the last handle: a file marked for deletion goes now
    return outcome;
}

}  // namespace vask
