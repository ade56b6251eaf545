#include "upload/upload_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/file_descriptor.h"
#include "platform/report_rules.h"

namespace vask {
namespace {

RecordingError Unreadable(const std::string& action, const std::string& path) {
    return RecordingError(StayReason::Unreadable, LocalFileError(action, path).what());
}

std::int64_t ModificationStamp(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

struct RecordingFile::Opened {
    FileDescriptor fd;
};

std::runtime_error LocalFileError(const std::string& action, const std::string& path) {
    return FileError(action, path, std::strerror(errno));
}

RecordingFile::RecordingFile(const std::string& path) : path_(path) {
    // O_NONBLOCK: a FIFO under the recording's name must not hang the upload.
    // O_NOFOLLOW: a symbolic link could lead to another user's file; the
    // check is the open itself, so it cannot be raced.
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (!file.valid()) {
        const int error = errno;
        // A socket can't be opened at all (ENXIO), and a link is refused
        // (ELOOP): both are entries of another kind.
        struct stat entry {};
        if (error == ELOOP || (lstat(path.c_str(), &entry) == 0 && !S_ISREG(entry.st_mode)))
            throw NotARecording("\"" + path + "\" is not a regular file");
        if (error == ENOENT) throw NotARecording("\"" + path + "\" is gone");
        errno = error;
        throw Unreadable("Cannot open", path);
    }
    struct stat st {};
    if (fstat(file.get(), &st) != 0) throw Unreadable("Cannot open", path);
    if (!S_ISREG(st.st_mode)) throw NotARecording("\"" + path + "\" is not a regular file");
    opened_ = std::make_unique<Opened>(Opened{std::move(file)});
    size_ = st.st_size;
    modified_ = ModificationStamp(st);
}

RecordingFile::~RecordingFile() = default;

void RecordingFile::Close() { opened_.reset(); }

void RecordingFile::ReadExactly(char* buffer, std::size_t size) {
    while (size > 0) {
        const ssize_t n = read(opened_->fd.get(), buffer, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Unreadable("Cannot read", path_);
        if (n == 0)
            throw RecordingError(StayReason::Unreadable, FileError("Cannot read", path_, kEndedBeforeItsSize).what());
        buffer += n;
        size -= static_cast<std::size_t>(n);
    }
}

bool RecordingFile::UnchangedSinceOpened() const {
    struct stat opened {};
    struct stat named {};
    return opened_ && fstat(opened_->fd.get(), &opened) == 0 && opened.st_size == size_ &&
           ModificationStamp(opened) == modified_ && stat(path_.c_str(), &named) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

bool WriteChunkFile(const std::string& path, const char* data, std::size_t size, bool ownFile) {
    const int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (ownFile ? O_TRUNC : O_CREAT | O_EXCL);
    FileDescriptor file(open(path.c_str(), flags, 0600));
    if (!file.valid() && !ownFile && errno == EEXIST) return false;
    if (!file.valid()) throw LocalFileError("Cannot create", path);
    while (size > 0) {
        const ssize_t n = write(file.get(), data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) throw LocalFileError("Cannot write", path);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    if (!file.Close()) throw LocalFileError("Cannot write", path);
    return true;
}

}  // namespace vask
