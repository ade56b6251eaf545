#include "upload/make_temp_file_name.h"

#include <windows.h>

#include "platform/report_rules.h"
#include "upload/upload_files.h"

namespace vask {

// The user's temporary folder lies in the user's profile, whose rights let
// nobody else in; the vask folder inherits them.
std::string ChunkFolder() {
    char temporary[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof temporary, temporary);
    if (n == 0 || n > sizeof temporary) throw LocalFileError("Cannot find the temporary folder", "%TEMP%");
    std::string folder = temporary;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    folder += "vask";
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw LocalFileError("Cannot create", folder);
    // A junction under the name would lead the chunks elsewhere.
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) throw LocalFileError("Cannot use", folder);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        throw FileError("Cannot use", folder, "It is no plain folder");
    return folder;
}

std::string MakeTempFileName() {
    const std::string folder = ChunkFolder();
    char buffer[MAX_PATH];
    // The system's temporary-name call; the file must really be there (some
    // implementations report a name they could not create).
    if (GetTempFileNameA(folder.c_str(), "", 0, buffer) == 0)
        throw LocalFileError("Cannot create a temporary file in", folder);
    if (GetFileAttributesA(buffer) == INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_ACCESS_DENIED);
        throw LocalFileError("Cannot create a temporary file in", folder);
    }
    return buffer;
}

}  // namespace vask
