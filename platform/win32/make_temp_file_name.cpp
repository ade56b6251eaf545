#include "upload/make_temp_file_name.h"

#include <windows.h>

#include "upload/upload_files.h"

namespace vask {
namespace {

// The system's temporary-name call in folder; true only when the file is
// really there (some implementations report a name they could not create).
bool MakeIn(const char* folder, char (&buffer)[MAX_PATH]) {
    if (GetTempFileNameA(folder, "", 0, buffer) == 0) return false;
    if (GetFileAttributesA(buffer) != INVALID_FILE_ATTRIBUTES) return true;
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

}  // namespace

std::string MakeTempFileName() {
    char buffer[MAX_PATH];
    if (MakeIn(".", buffer)) return buffer;
    // Browsers often start link handlers in a folder the user can't write to.
    char folder[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof folder, folder);
    if (n == 0 || n > sizeof folder) throw LocalFileError("Cannot create temporary", ".");
    if (MakeIn(folder, buffer)) return buffer;
    throw LocalFileError("Cannot create temporary", std::string(folder) + "*.TMP");
}

}  // namespace vask
