#include "platform/process_launcher.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/command_line.h"
#include "platform/linux/file_descriptor.h"
#include "platform/wait_in_steps.h"

extern char** environ;

namespace vask {
namespace {

void ProcessPendingEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

// The child's exit as a descriptor to wait on with a timeout; -1 where the
// kernel has no process descriptors.
class ProcessDescriptor {
public:
    explicit ProcessDescriptor(pid_t pid) : fd_(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))) {}

    // Sleeps until the process ends or the step is over.
    void WaitStep(std::chrono::milliseconds step) const {
        if (fd_.valid()) {
            pollfd p{fd_.get(), POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(step.count())) >= 0 || errno == EINTR) return;
        }
        const timespec pause{0, static_cast<long>(std::chrono::nanoseconds(step).count())};
        nanosleep(&pause, nullptr);
    }

private:
    FileDescriptor fd_;
};

class SpawnAttributes {
public:
    SpawnAttributes() {
        posix_spawnattr_init(&attr_);
        posix_spawn_file_actions_init(&actions_);
    }
    ~SpawnAttributes() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attr_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    posix_spawnattr_t attr_;
    posix_spawn_file_actions_t actions_;
};

// The viewer writes the dictations: what it creates is its user's alone
// (mode 0600), whatever the session's umask, also where an administrator
// changed the dictation folder's default ACL. The umask belongs to the
// process, so it is changed for the start alone.
class PrivateFilesForTheChild {
public:
    PrivateFilesForTheChild() : saved_(umask(077)) {}
    ~PrivateFilesForTheChild() { umask(saved_); }
    PrivateFilesForTheChild(const PrivateFilesForTheChild&) = delete;
    PrivateFilesForTheChild& operator=(const PrivateFilesForTheChild&) = delete;

private:
    mode_t saved_;
};

}  // namespace

std::int32_t ShellExecAndWait(const std::string& verb, const std::string& file, const std::string& parameters,
                              const std::string& directory, std::uint16_t, bool wait,
                              const LaunchReport& report) {
    // The program itself is run, never a shell: "open" (and the empty default
    // verb) is the only verb a plain executable has.
    if (!verb.empty() && verb != "open") return -1;
    if (file.empty()) return -1;

    std::vector<std::string> arguments = SplitCommandLine(parameters);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(file.c_str()));
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    SpawnAttributes spawn;
    // The viewer starts with a clean signal state, whatever this process blocks.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&spawn.attr_, &none);
    posix_spawnattr_setsigdefault(&spawn.attr_, &defaults);
    posix_spawnattr_setflags(&spawn.attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (!directory.empty() && posix_spawn_file_actions_addchdir_np(&spawn.actions_, directory.c_str()) != 0)
        return -1;

    pid_t pid = 0;
    const int spawned = [&] {
        const PrivateFilesForTheChild privateFiles;
        return posix_spawn(&pid, file.c_str(), &spawn.actions_, &spawn.attr_, argv.data(), environ);
    }();
    if (spawned != 0) {
        if (report.notStarted) report.notStarted(std::strerror(spawned));
        return -1;
    }
    if (report.started) report.started();
    if (!wait) return 0;

    const ProcessDescriptor process(pid);
    int status = 0;
    bool lost = false;  // no child to wait for: no exit code
    WaitInSteps(
        [&](std::chrono::milliseconds step) {
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) return true;
            if (done < 0 && errno != EINTR) return lost = true;
            process.WaitStep(step);
            return false;
        },
        [&] {
            ProcessPendingEvents();
            if (report.eachStep) report.eachStep();
            return true;
        });
    if (lost) return -1;
    // A process ended by a signal has no exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vask
