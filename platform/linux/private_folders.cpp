#include "platform/private_folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "base/failure_texts.h"
#include "platform/linux/file_descriptor.h"
#include "platform/state_folder_for_tests.h"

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

// The account's home as the user database has it. Not HOME: two runs of the
// account may have two environments, and each must find the same records
// and locks.
std::string AccountHome() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    int error;
    while ((error = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    const std::string folder = "account's home folder";
    if (error != 0) throw FolderNotFound(folder, std::strerror(error));
    const std::string user = "user " + std::to_string(geteuid());
    if (!found) throw FolderNotFound(folder, "the user database has no entry for " + user);
    if (!entry.pw_dir || entry.pw_dir[0] != '/')
        throw FolderNotFound(folder, "the user database gives " + user + " no absolute home folder");
    return WithoutTrailingSlashes(entry.pw_dir);
}

// The account's state folder: ~/.local/state of its home, made when
// missing; no variable moves it.
std::string StateFolder() {
    if (const std::optional<std::string> placed = StateFolderSetByTest()) return WithoutTrailingSlashes(*placed);
    const std::string local = AccountHome() + "/.local";
    MakeMissing(local);
    const std::string state = local + "/state";
    MakeMissing(state);
    return state;
}

}  // namespace

std::string ChunkFolder() { return PrivateFolderIn(BaseFolder()); }

// Unlike the runtime folder, the account's state folder outlives the
// session.
std::string OwnersFolder() { return PrivateFolderIn(StateFolder()); }

// No other folder stands in for it: two runs of the account holding locks in
// two places would send one recording at once.
std::string LocksFolder() {
    const std::string folder = OwnersFolder() + "/locks";
    MakeMissing(folder);
    return folder;
}

}  // namespace vask
