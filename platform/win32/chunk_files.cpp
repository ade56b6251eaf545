/*
 * Makes uniquely named files in the chunk folder and writes buffers to files. MakeTempFileName
 * leaves an empty file behind its name, so WriteChunkFile needs ownFile true for it; with false, a
 * path already taken gives false.
 */
#include "platform/chunk_files.h"

#include <windows.h>

#include "base/failure_texts.h"
#include "platform/private_folders.h"
#include "platform/system_error.h"
#include "platform/win32/scoped_handle.h"

namespace vask {

std::string MakeTempFileName() {
    const std::string folder = ChunkFolder();
    char buffer[MAX_PATH];
    // The system's temporary-name call; the file must really be there (some
    // implementations report a name they could not create).
    if (GetTempFileNameA(folder.c_str(), "", 0, buffer) == 0)
        throw LocalFileError(FileAction::CreateTemporaryFileIn, folder);
    if (GetFileAttributesA(buffer) == INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_ACCESS_DENIED);
        throw LocalFileError(FileAction::CreateTemporaryFileIn, folder);
    }
    return buffer;
}

bool WriteChunkFile(const std::string& path, const char* data, std::size_t size, bool ownFile) {
    ScopedHandle file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  ownFile ? TRUNCATE_EXISTING : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        if (!ownFile && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)) return false;
        throw LocalFileError(FileAction::Create, path);
    }
    while (size > 0) {
        DWORD written = 0;
        // WriteFile counts in 32 bits, so larger data goes in pieces of at most 0x10000000 bytes
        // (256 MiB): 600 MiB takes 256, 256 and 88.
        const DWORD wanted = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
        const BOOL ok = WriteFile(file.get(), data, wanted, &written, nullptr);
        // A write that succeeds with zero bytes would repeat this loop forever, so it counts as a
        // full disk.
        if (ok && written == 0) SetLastError(ERROR_DISK_FULL);
        if (!ok || written == 0) throw LocalFileError(FileAction::Write, path);
        data += written;
        size -= written;
    }
    // Closed here because the destructor could not report a failing close to the caller.
    if (!file.Close()) throw LocalFileError(FileAction::Write, path);
    return true;
}

}  // namespace vask
