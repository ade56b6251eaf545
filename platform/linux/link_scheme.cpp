// The freedesktop form of the registration: a desktop entry that handles
// x-scheme-handler/vask, and the user's default for it in mimeapps.list.
#include "platform/link_scheme.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/linux/file_descriptor.h"
#include "platform/linux/link_scheme_files.h"
#include "platform/report_rules.h"

namespace vask {
namespace {

[[noreturn]] void Fail() { throw RegistrationWriteError(); }

std::string HomeDirectory() {
    const char* home = getenv("HOME");
    if (home && *home) return home;
    const passwd* entry = getpwuid(getuid());
    if (entry && entry->pw_dir && *entry->pw_dir) return entry->pw_dir;
    Fail();
}

// An XDG base directory: the variable when it holds an absolute path, else
// the default below the home directory.
std::string BaseDirectory(const char* variable, const char* defaultBelowHome) {
    const char* value = getenv(variable);
    if (value && value[0] == '/') return value;
    return HomeDirectory() + "/" + defaultBelowHome;
}

// Creates the folder and any missing folder above it, private to the user
// as the base directory rules ask.
void MakeDirectories(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) Fail();
        if (slash == std::string::npos) break;
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) Fail();
}

// The file that a path names; a symbolic link (a managed dotfile, say) is
// followed, so that replacing the file keeps the link.
std::string LinkTarget(const std::string& path) {
    char resolved[PATH_MAX];
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && realpath(path.c_str(), resolved)) return resolved;
    return path;
}

// The current content of a file; "" when there is none. A file that exists
// but cannot be read fails: writing over it would lose the user's lines.
std::string ReadExisting(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        Fail();
    }
    if (!S_ISREG(st.st_mode)) Fail();
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail();
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) Fail();
    return content.str();
}

// Removes the temporary file unless it has been renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!path_.empty()) unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    void Keep() { path_.clear(); }

private:
    std::string path_;
};

// Writes the content into a temporary file beside the target and renames it
// over the target: a reader or a crash sees the old file or the new, never a
// part. The old file's permissions are kept.
void ReplaceFile(const std::string& target, const std::string& content) {
    const std::string path = LinkTarget(target);
    std::string temporary = path + ".XXXXXX";
    FileDescriptor fd(mkstemp(temporary.data()));
    if (fd.get() < 0) Fail();
    TemporaryFile guard(temporary);

    struct stat old {};
    mode_t mode = 0644;
    if (stat(path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    if (fchmod(fd.get(), mode) != 0) Fail();

    for (size_t written = 0; written < content.size();) {
        const ssize_t n = write(fd.get(), content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail();
        written += static_cast<size_t>(n);
    }
    if (fsync(fd.get()) != 0 || !fd.Close()) Fail();
    if (rename(temporary.c_str(), path.c_str()) != 0) Fail();
    guard.Keep();
}

}  // namespace

void RegisterLinkScheme() {
    const std::string program = ProgramToRegister();
    const std::string applications = BaseDirectory("XDG_DATA_HOME", ".local/share") + "/applications";
    MakeDirectories(applications);
    ReplaceFile(applications + "/" + kDesktopEntryName, DesktopEntry(program));

    const std::string config = BaseDirectory("XDG_CONFIG_HOME", ".config");
    MakeDirectories(config);
    const std::string mimeapps = config + "/mimeapps.list";
    ReplaceFile(mimeapps, WithDefaultHandler(ReadExisting(LinkTarget(mimeapps))));
}

}  // namespace vask
