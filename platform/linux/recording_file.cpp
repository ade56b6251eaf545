#include "platform/recording_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/linux/file_descriptor.h"
#include "platform/system_error.h"

namespace vask {
namespace {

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

// What an entry that could not be opened is, from the open's error.
EntryKind KindOfUnopened(const std::string& path, int error) {
    // A link is refused (ELOOP); a socket can't be opened at all (ENXIO).
    if (error == ELOOP) return EntryKind::Link;
    struct stat entry {};
    if (lstat(path.c_str(), &entry) == 0) {
        if (S_ISLNK(entry.st_mode)) return EntryKind::Link;
        if (!S_ISREG(entry.st_mode)) return EntryKind::Other;
    }
    if (error == ENOENT) return EntryKind::Gone;
    return EntryKind::Unopened;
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

    // Takes the read lease, which can't be had while any program holds the
    // file open for writing. Without one (leases disabled in
    // /proc/sys/fs/leases-enable, a file system without them such as NFS or
    // some FUSE file systems), why writers could not be checked.
    FileWriters TakeLease(std::string& unknown) {
        if (!HandleLeaseBreaks()) {
            unknown = "SIGIO can't be handled";
            return FileWriters::Unknown;
        }
        leaseBroken = 0;
        leasedFd.store(fd.get());
        // With its own signal number set, the signal carries the descriptor.
        if (fcntl(fd.get(), F_SETSIG, SIGIO) == 0 && fcntl(fd.get(), F_SETLEASE, F_RDLCK) == 0) {
            leased = true;
            return FileWriters::None;
        }
        const int error = errno;
        leasedFd.store(-1);
        if (error == EAGAIN) return FileWriters::Writing;
        unknown = std::strerror(error);
        return FileWriters::Unknown;
    }
};

RecordingFile::RecordingFile(const std::string& path, WritersCheck writers) : path_(path) {
    // O_NONBLOCK: a FIFO under the recording's name must not hang the upload.
    // O_NOFOLLOW: a symbolic link could lead to another user's file; the
    // check is the open itself, so it cannot be raced.
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (!file.valid()) {
        const int error = errno;
        facts_.kind = KindOfUnopened(path, error);
        errno = error;
        facts_.openError = LocalFileError("Cannot open", path).what();
        // Whose file the name shows, as far as it tells: one another account
        // keeps from this one is that account's.
        struct stat named {};
        if (facts_.kind == EntryKind::Unopened && lstat(path.c_str(), &named) == 0)
            facts_.owner = named.st_uid == geteuid() ? FileOwner::Mine : FileOwner::Other;
        return;
    }
    struct stat st {};
    if (fstat(file.get(), &st) != 0) {
        facts_.kind = EntryKind::Unopened;
        facts_.openError = LocalFileError("Cannot open", path).what();
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        facts_.kind = EntryKind::Other;
        return;
    }
    facts_.kind = EntryKind::Regular;
    facts_.links = static_cast<std::uint32_t>(st.st_nlink);
    facts_.owner = st.st_uid == geteuid() ? FileOwner::Mine : FileOwner::Other;
    facts_.size = st.st_size;
    facts_.modified = ModificationStamp(st);
    char identity[48];
    std::snprintf(identity, sizeof identity, "%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    facts_.identity = identity;
    opened_ = std::make_unique<Opened>(std::move(file));
    if (writers == WritersCheck::Look) {
        facts_.writers = opened_->TakeLease(facts_.writersUnknown);
    } else {
        facts_.writers = FileWriters::Unknown;
        facts_.writersUnknown = "not looked at";
    }
}

RecordingFile::~RecordingFile() = default;

void RecordingFile::Close() { opened_.reset(); }

bool RecordingFile::WriterArrived() const { return opened_ && opened_->leased && leaseBroken; }

std::size_t RecordingFile::Read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = read(opened_->fd.get(), buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw LocalFileError("Cannot read", path_);
    }
}

bool RecordingFile::UnchangedSinceOpened() const {
    struct stat opened {};
    struct stat named {};
    return opened_ && fstat(opened_->fd.get(), &opened) == 0 && opened.st_size == facts_.size &&
           ModificationStamp(opened) == facts_.modified && stat(path_.c_str(), &named) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

}  // namespace vask
