#include "platform/system.h"

#include "platform/linux/command_line_argument.h"

#include <dirent.h>
#include <fnmatch.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace vask {

std::string ProgramPath() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string ProgramDirectory() {
    const std::string path = ProgramPath();
    return path.substr(0, path.rfind('/') + 1);
}

namespace {
std::string& SavedArgument1() {
    static std::string argument1;
    return argument1;
}
}  // namespace

// main() hands argv[1] over as the launcher split it. A double quote never
// reaches the link, as on Windows, where the command line takes them all: the
// viewer gets the address between double quotes as its one argument, and a
// quote inside it would split it into several.
void SetCommandLineArgument1(const std::string& argument) {
    std::string link;
    for (const char c : argument)
        if (c != '"') link.push_back(c);
    SavedArgument1() = link;
}

std::string CommandLineArgument1() { return SavedArgument1(); }

bool IsLeadByte(unsigned char) { return false; }  // UTF-8 has no lead bytes in this sense

char PathSeparator() { return '/'; }

const char* ExecutableSuffix() { return ""; }

bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DeleteFileAt(const std::string& path) { return std::remove(path.c_str()) == 0; }

// UTF-8 holds every name, so none is unreachable.
std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern,
                                   std::vector<std::string>*) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return names;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;  // hidden, and "." and ".."
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        // Files and links to anything but a folder, as the Windows search
        // gives them, and FIFOs: a socket or device is no recording, and a
        // link or FIFO, which could pass a dictation on to another program,
        // is named for what it is when the batch meets it.
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) continue;
        struct stat target {};
        if (S_ISLNK(st.st_mode) && stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) continue;
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode) && !S_ISFIFO(st.st_mode)) continue;
        names.push_back(name);
    }
    return names;
}

}  // namespace vask
