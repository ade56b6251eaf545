#include "platform/chunk_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "base/failure_texts.h"
#include "platform/linux/file_descriptor.h"
#include "platform/private_folders.h"
#include "platform/system_error.h"

namespace vask {
namespace {

// Makes a new, empty file named with up to four hexadecimal digits and ".TMP"
// in folder, readable by the user alone, and returns its path; "" with
// errno set when the folder takes none.
std::string MakeUniqueFileIn(const std::string& folder) {
    // The first number tried changes with the clock, as the system call of
    // the Windows program does it; taken names are skipped.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const unsigned start =
        static_cast<unsigned>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) ^
        static_cast<unsigned>(getpid());
    for (unsigned i = 0; i < 0x10000; ++i) {
        const unsigned number = (start + i) & 0xFFFF;
        if (number == 0) continue;
        char name[16];
        std::snprintf(name, sizeof name, "%X.TMP", number);
        const std::string path = folder + "/" + name;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        if (errno != EEXIST) return {};
    }
    errno = EEXIST;
    return {};
}

}  // namespace

std::string MakeTempFileName() {
    const std::string folder = ChunkFolder();
    const std::string path = MakeUniqueFileIn(folder);
    if (path.empty()) throw FileError(FileAction::CreateTemporaryFileIn, folder, std::strerror(errno));
    return path;
}

bool WriteChunkFile(const std::string& path, const char* data, std::size_t size, bool ownFile) {
    // Our own file is emptied by cutting it to the chunk's length after the
    // write, not by O_TRUNC: ext4 writes a file that was cut to 0 bytes out
    // to the disk as it is closed, a disk write for every chunk.
    const int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (ownFile ? 0 : O_CREAT | O_EXCL);
    FileDescriptor file(open(path.c_str(), flags, 0600));
    if (!file.valid() && !ownFile && errno == EEXIST) return false;
    if (!file.valid()) throw LocalFileError(FileAction::Create, path);
    const off_t length = static_cast<off_t>(size);
    while (size > 0) {
        const ssize_t n = write(file.get(), data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) throw LocalFileError(FileAction::Write, path);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    if (ownFile && ftruncate(file.get(), length) != 0) throw LocalFileError(FileAction::Write, path);
    if (!file.Close()) throw LocalFileError(FileAction::Write, path);
    return true;
}

}  // namespace vask
