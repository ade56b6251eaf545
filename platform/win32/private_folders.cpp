#include "platform/private_folders.h"

#include <windows.h>
#include <aclapi.h>
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

#include <optional>
#include <stdexcept>

#include "base/failure_texts.h"
#include "platform/state_folder_for_tests.h"
#include "platform/system_error.h"
#include "platform/win32/scoped_handle.h"
#include "platform/win32/system_error.h"
#include "platform/win32/this_account.h"
#include "platform/win32/wide_text.h"

namespace vask {
namespace {

// Rights that let a holder change a folder or what it holds: add, write or
// remove files, change their rights or owner.
constexpr ACCESS_MASK kChangingRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD |
                                        FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                        GENERIC_ALL;

// The rights a new private folder gets: this account and SYSTEM, nobody
// else, nothing taken from the parent.
class PrivateRights {
public:
    explicit PrivateRights(PSID user) {
        LPSTR sid = nullptr;
        if (!ConvertSidToStringSidA(user, &sid)) return;
        const ScopedLocalMemory heldSid(sid);
        const std::string sddl = std::string("O:") + sid + "D:P(A;OICI;FA;;;" + sid + ")(A;OICI;FA;;;SY)";
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
            descriptor_ = ScopedLocalMemory(descriptor);
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = descriptor_.get();
    }
    SECURITY_ATTRIBUTES* get() { return descriptor_.valid() ? &attributes_ : nullptr; }

private:
    ScopedLocalMemory descriptor_;
    SECURITY_ATTRIBUTES attributes_{};
};

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) { return IsWellKnownSid(sid, type) != FALSE; }

// Why the folder is not this account's own ("" when it is): another account
// owns it, or an account but this one, SYSTEM and the administrators may
// change it or what it will hold (an entry inherited by new files counts).
// An owner that is the token's default owner (for an elevated administrator,
// the Administrators group) is what this account's earlier runs gave it.
std::string NotOwnReason(HANDLE folder, const ThisAccount& account) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error = GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                        &owner, nullptr, &dacl, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) return SystemErrorText(error);
    const ScopedLocalMemory held(descriptor);  // owner and dacl point into it
    const bool ownedHere =
        owner && (account.IsUser(owner) || (account.DefaultOwner() && EqualSid(owner, account.DefaultOwner())));
    if (!ownedHere) return FileProblemText(FileProblem::BelongsToAnotherAccount);
    if (!dacl) return FileProblemText(FileProblem::OthersMayWrite);  // no list of rights: everyone may do everything
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry)) return SystemErrorText(GetLastError());
        const auto* header = static_cast<ACE_HEADER*>(entry);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        if (!(allowed->Mask & kChangingRights) || account.IsUser(sid) || IsWellKnown(sid, WinLocalSystemSid) ||
            IsWellKnown(sid, WinBuiltinAdministratorsSid) || IsWellKnown(sid, WinCreatorOwnerSid) ||
            IsWellKnown(sid, WinCreatorOwnerRightsSid))
            continue;
        return FileProblemText(FileProblem::OthersMayWrite);
    }
    return "";
}

// The vask folder in base (which ends in a separator), made when missing
// with rights for this account and SYSTEM alone. One that stands there
// already must be a plain folder (a junction would lead elsewhere) of this
// account's that nobody else may change: where base is shared (a TEMP of
// C:\Temp), another account may have made it first.
std::string PrivateFolderIn(std::string folder) {
    folder += "vask";
    const ThisAccount& account = ThisProcessAccount();
    if (!account.Known()) throw FileError(FileAction::Use, folder, account.Error());
    PrivateRights rights(account.User());
    if (!CreateDirectoryA(folder.c_str(), rights.get()) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw LocalFileError(FileAction::Create, folder);
    const ScopedHandle opened(CreateFileA(folder.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                          nullptr));
    if (!opened.valid()) throw LocalFileError(FileAction::Use, folder);
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(opened.get(), &information)) throw LocalFileError(FileAction::Use, folder);
    if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        throw FileError(FileAction::Use, folder, FileProblem::NoPlainFolder);
    const std::string notOwn = NotOwnReason(opened.get(), account);
    if (!notOwn.empty()) throw FileError(FileAction::Use, folder, notOwn);
    return folder;
}

std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder;
}

std::string TemporaryFolder() {
    char temporary[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof temporary, temporary);
    if (n == 0 || n > sizeof temporary)
        throw (FolderNotFound("temporary folder", SystemErrorText(GetLastError())));
    return WithSeparator(temporary);
}

// The user's local application data folder as the shell knows it for this
// account's token, not the LOCALAPPDATA variable: two runs of the account
// may have two environments, and each must find the same records and locks.
std::string LocalApplicationData() {
    const std::string folder = "user's local application data folder";
    PWSTR path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path);
    const ScopedTaskMemory heldPath(path);  // freed also when the call failed
    if (FAILED(result)) throw FolderNotFound(folder, SystemErrorText(static_cast<DWORD>(result)));
    const std::wstring wide(path);
    // A path the code page cannot hold would name another folder, or none.
    const std::optional<std::string> narrow = NarrowOf(wide, CP_ACP, Missing::DefaultCharacter);
    if (!narrow || narrow->empty() || WideOf(*narrow) != wide)
        throw FolderNotFound(folder, "its path cannot be written in the system's code page");
    return WithSeparator(*narrow);
}

}  // namespace

// The records of who recorded what lie in the user's local application
// data; no other folder stands in for it.
std::string OwnersFolder() {
    if (const std::optional<std::string> placed = StateFolderSetByTest())
        return PrivateFolderIn(WithSeparator(*placed));
    return PrivateFolderIn(LocalApplicationData());
}

// The user's temporary folder lies in the user's profile, as a rule; an
// administrator may have pointed TEMP at a shared folder.
std::string ChunkFolder() { return PrivateFolderIn(TemporaryFolder()); }

// No other folder stands in for the records folder: two runs of one
// account holding locks in two places would send one recording at once.
std::string LocksFolder() {
    const std::string folder = OwnersFolder() + "\\locks";
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw LocalFileError(FileAction::Create, folder);
    return folder;
}

}  // namespace vask
