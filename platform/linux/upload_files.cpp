#include "platform/upload_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>

#include "platform/linux/file_descriptor.h"
#include "platform/report_rules.h"
#include "platform/recording_stamp.h"

namespace vask {
namespace {

RecordingError Unreadable(const std::string& action, const std::string& path) {
    return RecordingError(StayReason::Unreadable, LocalFileError(action, path).what());
}

std::int64_t ModificationStamp(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The read lease of the recording being sent: one at a time, as the batch
// sends one recording after the other. When another program opens the file
// for writing, the kernel signals here; the handler lets go of the lease at
// once, so that the writer's open goes on without waiting, and notes it.
std::atomic<int> leasedFd{-1};
volatile std::sig_atomic_t leaseBroken = 0;

void OnLeaseBreak(int, siginfo_t* info, void*) {
    const int saved = errno;
    const int fd = leasedFd.load();
    if (fd >= 0 && info->si_fd == fd) {
        fcntl(fd, F_SETLEASE, F_UNLCK);
        leaseBroken = 1;
    }
    errno = saved;
}

// The handler stays for the life of the process: a break signal still on its
// way when a lease is let go must not meet SIGIO's default, which ends the
// process. It touches only the lease it was set up for.
bool HandleLeaseBreaks() {
    static const bool installed = [] {
        struct sigaction handler {};
        handler.sa_sigaction = OnLeaseBreak;
        handler.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&handler.sa_mask);
        return sigaction(SIGIO, &handler, nullptr) == 0;
    }();
    return installed;
}

}  // namespace

struct RecordingFile::Opened {
    explicit Opened(FileDescriptor file) : fd(std::move(file)) {}
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;

    FileDescriptor fd;
    bool leased = false;

    ~Opened() {
        if (!leased) return;
        leasedFd.store(-1);
        fcntl(fd.get(), F_SETLEASE, F_UNLCK);
    }

    // Takes the read lease. It can't be had while any program holds the
    // file open for writing. "" when taken; otherwise why no lease could
    // be checked.
    std::string TakeLease(const std::string& path) {
        if (!HandleLeaseBreaks()) return "SIGIO can't be handled";
        leaseBroken = 0;
        leasedFd.store(fd.get());
        // With its own signal number set, the signal carries the descriptor.
        if (fcntl(fd.get(), F_SETSIG, SIGIO) == 0 && fcntl(fd.get(), F_SETLEASE, F_RDLCK) == 0) {
            leased = true;
            return "";
        }
        const int error = errno;
        leasedFd.store(-1);
        if (error == EAGAIN)
            throw RecordingError(StayReason::BeingWritten,
                                 FileError("Cannot send", path, kOpenForWriting).what());
        // Leases disabled (/proc/sys/fs/leases-enable), or a file system
        // without them (NFS, some FUSE file systems).
        return std::strerror(error);
    }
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
    // Each account sends its own recordings alone; a second name could lead
    // from the folder to any file the account can read.
    if (st.st_uid != geteuid())
        throw RecordingError(StayReason::OtherAccount,
                             FileError("Cannot send", path, kBelongsToAnotherAccount).what());
    if (st.st_nlink != 1)
        throw RecordingError(StayReason::MoreThanOneLink,
                             FileError("Cannot send", path, kHasMoreThanOneLink).what());
    opened_ = std::make_unique<Opened>(std::move(file));
    unchecked_.writers = opened_->TakeLease(path);
    size_ = st.st_size;
    modified_ = ModificationStamp(st);
}

RecordingFile::~RecordingFile() = default;

void RecordingFile::Close() { opened_.reset(); }

bool RecordingFile::WriterArrived() const { return opened_ && opened_->leased && leaseBroken; }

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

std::optional<RecordingStamp> OwnRecordingStamp(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1)
        return std::nullopt;
    char key[48];
    std::snprintf(key, sizeof key, "%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return RecordingStamp{key, static_cast<std::int64_t>(st.st_size), ModificationStamp(st)};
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
