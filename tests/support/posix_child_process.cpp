/*
 * Starts helper programs with posix_spawn, either waiting for their exit code or keeping them
 * running for the life of a BackgroundProgram. Both ways go through Spawn, and both collect the
 * child with waitpid so that no zombie stays behind.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "support/child_process.h"

extern char** environ;

namespace vask::test {

namespace {

pid_t Spawn(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // The pointers lead into the caller's strings, which outlive the call; posix_spawn takes char*
    // but does not change the text.
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // argv[0] must be a path, as posix_spawn does not search PATH.
    const int result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : 0;
}

}  // namespace

bool CanStartPrograms() { return true; }

int RunProgram(const std::vector<std::string>& arguments) {
    const pid_t pid = Spawn(arguments);
    if (pid <= 0) return -1;
    int status = 0;
    // A child ended by a signal has no exit code and gives -1, just like one that never started.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string PathForPrograms(const std::string& path) { return path; }

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& arguments) {
    id_ = Spawn(arguments);
    started_ = id_ > 0;
}

BackgroundProgram::~BackgroundProgram() {
    if (id_ <= 0) return;
    kill(static_cast<pid_t>(id_), SIGTERM);
    int status = 0;
    waitpid(static_cast<pid_t>(id_), &status, 0);
}

}  // namespace vask::test
