#include "upload/upload_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vask {
namespace {

std::runtime_error ErrorWithReason(const std::string& action, const std::string& path, const std::string& reason) {
    return std::runtime_error(action + " file \"" + path + "\". " + reason);
}

std::int64_t ModificationStamp(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

std::runtime_error LocalFileError(const std::string& action, const std::string& path) {
    return ErrorWithReason(action, path, std::strerror(errno));
}

RecordingFile::RecordingFile(const std::string& path) : path_(path), handle_(-1) {
    // O_NONBLOCK: a FIFO under the recording's name must not hang the upload.
    // O_NOFOLLOW: a symbolic link could lead to another user's file; the
    // check is the open itself, so it cannot be raced.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        // A socket can't be opened at all (ENXIO), and a link is refused
        // (ELOOP): both are entries of another kind.
        struct stat entry {};
        if (error == ELOOP || (lstat(path.c_str(), &entry) == 0 && !S_ISREG(entry.st_mode)))
            throw NotARecording("\"" + path + "\" is not a regular file");
        errno = error;
        throw LocalFileError("Cannot open", path);
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        throw LocalFileError("Cannot open", path);
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        throw NotARecording("\"" + path + "\" is not a regular file");
    }
    handle_ = fd;
    size_ = st.st_size;
    modified_ = ModificationStamp(st);
}

RecordingFile::~RecordingFile() { Close(); }

void RecordingFile::Close() {
    if (handle_ >= 0) close(Descriptor(handle_));
    handle_ = -1;
}

void RecordingFile::ReadExactly(char* buffer, std::size_t size) {
    while (size > 0) {
        const ssize_t n = read(Descriptor(handle_), buffer, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw LocalFileError("Cannot read", path_);
        if (n == 0) throw ErrorWithReason("Cannot read", path_, "The file ended before its recorded size");
        buffer += n;
        size -= static_cast<std::size_t>(n);
    }
}

bool RecordingFile::UnchangedSinceOpened() const {
    struct stat opened {};
    struct stat named {};
    return handle_ >= 0 && fstat(Descriptor(handle_), &opened) == 0 && opened.st_size == size_ &&
           ModificationStamp(opened) == modified_ && stat(path_.c_str(), &named) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

bool WriteChunkFile(const std::string& path, const char* data, std::size_t size, bool ownFile) {
    const int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (ownFile ? O_TRUNC : O_CREAT | O_EXCL);
    const int fd = open(path.c_str(), flags, 0600);
    if (fd < 0 && !ownFile && errno == EEXIST) return false;
    if (fd < 0) throw LocalFileError("Cannot create", path);
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            const int error = errno;
            close(fd);
            errno = error;
            throw LocalFileError("Cannot write", path);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    if (close(fd) != 0) throw LocalFileError("Cannot write", path);
    return true;
}

}  // namespace vask
