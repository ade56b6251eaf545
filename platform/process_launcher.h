#pragma once
// The process launcher: starts a program and waits for it. It reports what
// happened to its caller, which decides what to note of it.
#include <cstdint>
#include <functional>
#include <string>

namespace vask {

// What the launcher tells its caller while it runs; each call may be left empty.
struct LaunchReport {
    std::function<void()> started;                         // the program runs
    std::function<void(const std::string& why)> notStarted;  // the system's reason
    std::function<void()> eachStep;                        // between two wait steps
};

// Starts file with the verb and parameters in directory (empty: the current
// one). With wait, waits in steps (WaitInSteps), processing pending messages
// and calling report.eachStep between steps, and returns the exit code.
// Returns 0 when started without waiting, and -1 when the program cannot be
// started or its exit code cannot be read. Never throws (nor may the
// report's calls).
std::int32_t ShellExecAndWait(const std::string& verb, const std::string& file,
                              const std::string& parameters, const std::string& directory,
                              std::uint16_t showCommand, bool wait, const LaunchReport& report = {});

}  // namespace vask
