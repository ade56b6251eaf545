#include "platform/recording_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/failure_texts.h"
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

// The open file's identity: device and inode, and its birth time where the
// file system keeps one (ext4, xfs, btrfs, tmpfs), so that a new file that
// took a gone one's inode is another file. statx is missing before Linux
// 4.11 and may be refused by a sandbox: device and inode then stand alone.
// Empty, with the reason in unknown, when the system gives no inode.
std::string IdentityOf(int fd, const struct stat& st, std::string& unknown) {
    char identity[80];
    struct statx sx {};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &sx) != 0) {
        if (errno != ENOSYS && errno != EPERM) {
            unknown = std::strerror(errno);
            return "";
        }
        std::snprintf(identity, sizeof identity, "%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                      static_cast<unsigned long long>(st.st_ino));
        return identity;
    }
    if (!(sx.stx_mask & STATX_INO)) {
        unknown = FileProblemText(FileProblem::NoInodeNumber);
        return "";
    }
    const auto device = static_cast<unsigned long long>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    const auto inode = static_cast<unsigned long long>(sx.stx_ino);
    if (sx.stx_mask & STATX_BTIME)
        std::snprintf(identity, sizeof identity, "%llx-%llx-%llx-%x", device, inode,
                      static_cast<unsigned long long>(sx.stx_btime.tv_sec), static_cast<unsigned>(sx.stx_btime.tv_nsec));
    else
        std::snprintf(identity, sizeof identity, "%llx-%llx", device, inode);
    return identity;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

constexpr char kAsideMark[] = ".sent-";

// The name a recording has while it is checked before its removal: in its
// own folder, hidden, and no recording's name.
std::string AsideName(const std::string& path) {
    static std::atomic<unsigned> count{0};
    const std::string::size_type slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + kAsideMark + std::to_string(getpid()) + "-" + std::to_string(count++);
}

bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The recording's own name within an aside name, or "" for any other name.
std::string NameAside(const std::string& entry) {
    if (entry.size() < 2 || entry[0] != '.') return "";
    const std::string::size_type mark = entry.rfind(kAsideMark);
    if (mark == std::string::npos || mark < 2) return "";
    const std::string numbers = entry.substr(mark + sizeof kAsideMark - 1);
    const std::string::size_type dash = numbers.find('-');
    if (dash == std::string::npos || !AllDigits(numbers.substr(0, dash)) || !AllDigits(numbers.substr(dash + 1)))
        return "";
    return entry.substr(1, mark - 1);
}

// Gives the recording back its name; should another file have taken that
// name meanwhile, a free one beside it, so that it is sent again all the same.
// The name it has then, or "" with errno telling why it has none.
std::string GiveBack(const std::string& aside, const std::string& path) {
    if (renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return path;
    if (errno != EEXIST) return "";
    std::string::size_type dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < path.find_last_of('/') + 1) dot = path.size();
    for (int n = 1; n < 100; ++n) {
        const std::string other = path.substr(0, dot) + "-" + std::to_string(n) + path.substr(dot);
        if (renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, other.c_str(), RENAME_NOREPLACE) == 0) return other;
        if (errno != EEXIST) return "";
    }
    return "";  // errno: EEXIST
}

// What an entry that could not be opened is, from the open's error.
EntryKind KindOfUnopened(const std::string& path, int error) {
    // A link is refused (ELOOP); a socket can't be opened at all (ENXIO).
    if (error == ELOOP) return EntryKind::Link;
    struct stat entry {};
    if (lstat(path.c_str(), &entry) == 0) {
        if (S_ISLNK(entry.st_mode)) return EntryKind::Link;
        if (S_ISFIFO(entry.st_mode)) return EntryKind::Fifo;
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

    // True once a writer has opened the file: the lease was broken, or is
    // no longer held.
    bool WriterCame() const { return leased && (leaseBroken || fcntl(fd.get(), F_GETLEASE) != F_RDLCK); }

    bool Unchanged(const RecordingFacts& facts) const {
        struct stat now {};
        return fstat(fd.get(), &now) == 0 && now.st_size == facts.size && ModificationStamp(now) == facts.modified;
    }

    // Whether path names the open file itself (not a link to it).
    bool NamedBy(const std::string& path) const {
        struct stat opened {};
        struct stat named {};
        return fstat(fd.get(), &opened) == 0 && lstat(path.c_str(), &named) == 0 && SameFile(opened, named);
    }

    // The removal once the server has filed it. Renamed aside first, the
    // recording can no more be opened by its name, so only a program that
    // opened it before can still write to it, and the lease has told of
    // that; what is removed is then what was sent.
    // `failure`: the local file error of a deletion the system refused.
    DeleteOutcome DeleteUnlessWritten(const std::string& path, const RecordingFacts& facts,
                                      std::string& failure) const {
        const auto refused = [&](const std::string& name) {
            failure = LocalFileError(FileAction::Delete, name).what();
            return DeleteOutcome::NotDeleted;
        };
        if (WriterCame()) return DeleteOutcome::WriterOpened;
        if (!Unchanged(facts)) return DeleteOutcome::Changed;
        if (!NamedBy(path)) return DeleteOutcome::Replaced;
        const std::string aside = AsideName(path);
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0) {
            // A file system without the exclusive rename: removed after the checks.
            if (errno == EINVAL || errno == ENOSYS)
                return unlink(path.c_str()) == 0 ? DeleteOutcome::Deleted : refused(path);
            return refused(path);
        }
        DeleteOutcome outcome = DeleteOutcome::Deleted;
        if (!NamedBy(aside))
            outcome = DeleteOutcome::Replaced;  // another file took the name at the last moment
        else if (WriterCame())
            outcome = DeleteOutcome::WriterOpened;
        else if (!Unchanged(facts))
            outcome = DeleteOutcome::Changed;
        else if (unlink(aside.c_str()) != 0)
            outcome = refused(path);
        // Should that fail too, the next batch gives it back, or names it.
        if (outcome != DeleteOutcome::Deleted) GiveBack(aside, path);
        return outcome;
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
    // A FIFO is told by its name alone, never opened: an open for reading
    // would let a viewer's open for writing go on, and its bytes into it.
    struct stat named {};
    if (lstat(path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode)) {
        facts_.kind = EntryKind::Fifo;
        facts_.owner = named.st_uid == geteuid() ? FileOwner::Mine : FileOwner::Other;
        return;
    }
    // O_NONBLOCK: a FIFO under the recording's name must not hang the upload.
    // O_NOFOLLOW: a symbolic link could lead to another user's file; the
    // check is the open itself, so it cannot be raced.
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (!file.valid()) {
        const int error = errno;
        facts_.kind = KindOfUnopened(path, error);
        errno = error;
        facts_.openError = LocalFileError(FileAction::Open, path).what();
        // Whose file the name shows, as far as it tells: one another account
        // keeps from this one is that account's.
        if (facts_.kind == EntryKind::Unopened && lstat(path.c_str(), &named) == 0)
            facts_.owner = named.st_uid == geteuid() ? FileOwner::Mine : FileOwner::Other;
        return;
    }
    struct stat st {};
    if (fstat(file.get(), &st) != 0) {
        facts_.kind = EntryKind::Unopened;
        facts_.openError = LocalFileError(FileAction::Open, path).what();
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        facts_.kind = S_ISFIFO(st.st_mode) ? EntryKind::Fifo : EntryKind::Other;
        return;
    }
    facts_.kind = EntryKind::Regular;
    facts_.links = static_cast<std::uint32_t>(st.st_nlink);
    facts_.owner = st.st_uid == geteuid() ? FileOwner::Mine : FileOwner::Other;
    facts_.size = st.st_size;
    facts_.modified = ModificationStamp(st);
    facts_.identity = IdentityOf(file.get(), st, facts_.identityUnknown);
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
        if (errno != EINTR) throw LocalFileError(FileAction::Read, path_);
    }
}

std::vector<HiddenRecording> HiddenRecordings(const std::string& folder, const std::string& pattern) {
    std::vector<HiddenRecording> hidden;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return hidden;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = NameAside(entry->d_name);
        if (!name.empty() && fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
            hidden.push_back({entry->d_name, name});
    }
    return hidden;
}

std::string GiveNameBack(const std::string& folder, const HiddenRecording& recording) {
    const std::string given = GiveBack(folder + "/" + recording.hidden, folder + "/" + recording.name);
    if (given.empty()) throw LocalFileError(FileAction::Rename, folder + "/" + recording.hidden);
    return given.substr(folder.size() + 1);
}

DeleteOutcome RecordingFile::DeleteUnlessWritten() {
    if (!opened_) return DeleteOutcome::NotDeleted;
    const DeleteOutcome outcome = opened_->DeleteUnlessWritten(path_, facts_, deleteFailure_);
    opened_.reset();
    return outcome;
}

}  // namespace vask
