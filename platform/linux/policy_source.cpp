/*
 * Turns the policy file at one fixed path into a PolicySource and reports file errors in the
 * returned value. A missing file gives the default PolicySource, a regular file within the size
 * limit its text, other outcomes the Unreadable form with a problem or system reason.
 */
#include "platform/policy_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/file_descriptor.h"
#include "platform/linux/policy_file.h"

namespace vask {
namespace {

PolicySource Unreadable(const std::string& path, const std::string& reason) {
    return {PolicySource::Form::Unreadable, "", path, PolicySource::Problem::SystemError, reason};
}

PolicySource Unreadable(const std::string& path, PolicySource::Problem problem) {
    return {PolicySource::Form::Unreadable, "", path, problem, ""};
}

}  // namespace

PolicySource ReadPolicyFile(const std::string& path) {
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.valid()) {
        // No file where it would be: no policy. (O_NONBLOCK: a FIFO there must not
        // hold the program up; it is refused below.)
        if (errno == ENOENT || errno == ENOTDIR) return PolicySource();
        return Unreadable(path, std::strerror(errno));
    }
    struct stat st {};
    // Asked of the open descriptor, so the checks hold for the very file read below, even if the
    // path is replaced meanwhile.
    if (fstat(file.get(), &st) != 0) return Unreadable(path, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return Unreadable(path, PolicySource::Problem::NotAFile);
    if (st.st_size > static_cast<off_t>(kLargestPolicy)) return Unreadable(path, PolicySource::Problem::TooLarge);

    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(file.get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return Unreadable(path, std::strerror(errno));
        }
        text.append(buffer, static_cast<std::size_t>(n));
        // The file may grow after fstat, so the bytes received are counted too; text passes the
        // limit by at most one buffer, 4096 bytes.
        if (text.size() > kLargestPolicy) return Unreadable(path, PolicySource::Problem::TooLarge);
    }
    // An empty file also ends here, as Form::File with empty text.
    return {PolicySource::Form::File, text, path, PolicySource::Problem::SystemError, ""};
}

PolicySource ReadPolicySource() { return ReadPolicyFile("/etc/vask/policy.conf"); }

}  // namespace vask
