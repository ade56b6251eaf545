#include "platform/private_folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "base/failure_texts.h"
#include "platform/linux/file_descriptor.h"

namespace vask {
namespace {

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
    if (home.empty()) throw (FolderNotFound("user's home folder", "HOME is not set"));
    return WithoutTrailingSlashes(home);
}

// Makes the folder when it is missing, readable by the user alone.
void MakeMissing(const std::string& folder) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw FileError(FileAction::Create, folder, std::strerror(errno));
}

// The vask folder in base, made when missing. What stands there must be a
// folder of this account's, not a link to somewhere else; it is made
// private again if it is not.
std::string PrivateFolderIn(const std::string& base) {
    const std::string folder = base + "/vask";
    MakeMissing(folder);
    FileDescriptor opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened.valid()) throw FileError(FileAction::Use, folder, std::strerror(errno));
    struct stat st {};
    if (fstat(opened.get(), &st) != 0) throw FileError(FileAction::Use, folder, std::strerror(errno));
    if (st.st_uid != geteuid()) throw FileError(FileAction::Use, folder, FileProblem::BelongsToAnotherAccount);
    if ((st.st_mode & 07777) != 0700 && fchmod(opened.get(), 0700) != 0)
        throw FileError(FileAction::Use, folder, std::strerror(errno));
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

// Unlike the runtime folder, the user's state folder outlives the session.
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

std::string LocksFolder() {
    std::string folder;
    try {
        folder = OwnersFolder() + "/locks";
    } catch (const std::runtime_error&) {
        folder = ChunkFolder() + "/locks";
    }
    MakeMissing(folder);
    return folder;
}

}  // namespace vask
