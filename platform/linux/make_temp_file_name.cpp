#include "platform/make_temp_file_name.h"
#include "platform/recording_stamp.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "base/user_texts.h"
#include "platform/linux/file_descriptor.h"
#include "platform/report_rules.h"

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

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    // Relative paths in these variables are invalid and are ignored.
    return value && value[0] == '/' ? value : "";
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string HomeFolder() {
    std::string home = Variable("HOME");
    if (home.empty()) {
        const passwd* user = getpwuid(geteuid());
        if (user && user->pw_dir && user->pw_dir[0] == '/') home = user->pw_dir;
    }
    if (home.empty()) throw std::runtime_error(texts::FolderNotFound("user's home folder", "HOME is not set"));
    return WithoutTrailingSlashes(home);
}

// Makes the folder when it is missing, readable by the user alone.
void MakeMissing(const std::string& folder) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw FileError("Cannot create", folder, std::strerror(errno));
}

// The vask folder in base, made when missing. What stands there must be a
// folder of this account's, not a link to somewhere else; it is made
// private again if it is not.
std::string PrivateFolderIn(const std::string& base) {
    const std::string folder = base + "/vask";
    MakeMissing(folder);
    FileDescriptor opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened.valid()) throw FileError("Cannot use", folder, std::strerror(errno));
    struct stat st {};
    if (fstat(opened.get(), &st) != 0) throw FileError("Cannot use", folder, std::strerror(errno));
    if (st.st_uid != geteuid()) throw FileError("Cannot use", folder, kBelongsToAnotherAccount);
    if ((st.st_mode & 07777) != 0700 && fchmod(opened.get(), 0700) != 0)
        throw FileError("Cannot use", folder, std::strerror(errno));
    return folder;
}

// The folder under which the chunk folder goes: the runtime folder, which
// is the user's own and emptied at logout, else the user's cache folder.
std::string BaseFolder() {
    std::string base = Variable("XDG_RUNTIME_DIR");
    if (!base.empty()) return WithoutTrailingSlashes(base);
    base = Variable("XDG_CACHE_HOME");
    if (base.empty()) base = HomeFolder() + "/.cache";
    base = WithoutTrailingSlashes(base);
    // The cache folder of a new account may not exist yet.
    MakeMissing(base);
    return base;
}

}  // namespace

std::string ChunkFolder() { return PrivateFolderIn(BaseFolder()); }

// The records of who recorded what must outlive the session, unlike the
// runtime folder: the user's state folder.
std::string OwnersFolder() {
    std::string base = Variable("XDG_STATE_HOME");
    if (base.empty()) {
        const std::string local = HomeFolder() + "/.local";
        MakeMissing(local);
        base = local + "/state";
    }
    base = WithoutTrailingSlashes(base);
    MakeMissing(base);
    return PrivateFolderIn(base);
}

std::string MakeTempFileName() {
    const std::string folder = ChunkFolder();
    const std::string path = MakeUniqueFileIn(folder);
    if (path.empty()) throw FileError("Cannot create a temporary file in", folder, std::strerror(errno));
    return path;
}

}  // namespace vask
