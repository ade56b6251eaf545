#include "upload/make_temp_file_name.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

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

std::string UserTemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    std::string result = folder && *folder ? folder : "/tmp";
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

}  // namespace

std::string MakeTempFileName() {
    std::string path = MakeUniqueFileIn(".");
    if (!path.empty()) return path;
    const std::string here = std::strerror(errno);
    // Browsers often start link handlers in a folder the user can't write to.
    const std::string folder = UserTemporaryFolder();
    path = MakeUniqueFileIn(folder);
    if (!path.empty()) return path;
    throw std::runtime_error("Cannot create a temporary file in \".\" (" + here + ") or in \"" + folder + "\" (" +
                             std::strerror(errno) + ")");
}

}  // namespace vask
