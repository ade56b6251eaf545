#include "upload/make_temp_file_name.h"

#include <windows.h>

#include "upload/upload_files.h"

namespace vask {

std::string MakeTempFileName() {
    char buffer[MAX_PATH];
    if (GetTempFileNameA(".", "", 0, buffer) != 0) return buffer;
    // Browsers often start link handlers in a folder the user can't write to.
    char folder[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof folder, folder);
    if (n == 0 || n > sizeof folder) throw LocalFileError("Cannot create temporary", ".");
    if (GetTempFileNameA(folder, "", 0, buffer) != 0) return buffer;
    throw LocalFileError("Cannot create temporary", std::string(folder) + "*.TMP");
}

}  // namespace vask
