#include "platform/private_folders.h"

#include <windows.h>

#include "base/user_texts.h"
#include "platform/report_rules.h"
#include "platform/system_error.h"
#include "platform/win32/system_error.h"

namespace vask {
namespace {

// The vask folder in base (which ends in a separator), made when missing; a
// junction under the name would lead elsewhere.
std::string PrivateFolderIn(std::string folder) {
    folder += "vask";
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw LocalFileError("Cannot create", folder);
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) throw LocalFileError("Cannot use", folder);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        throw FileError("Cannot use", folder, "It is no plain folder");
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
        throw std::runtime_error(texts::FolderNotFound("temporary folder", SystemErrorText(GetLastError())));
    return WithSeparator(temporary);
}

}  // namespace

// The records of who recorded what lie in the user's local application
// data, private through the profile's rights, as the temporary folder is.
std::string OwnersFolder() {
    char local[MAX_PATH + 1];
    const DWORD n = GetEnvironmentVariableA("LOCALAPPDATA", local, sizeof local);
    if (n == 0 || n >= sizeof local) return PrivateFolderIn(TemporaryFolder());
    return PrivateFolderIn(WithSeparator(local));
}

// The user's temporary folder lies in the user's profile, whose rights let
// nobody else in; the vask folder inherits them.
std::string ChunkFolder() { return PrivateFolderIn(TemporaryFolder()); }

}  // namespace vask
