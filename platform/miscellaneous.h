#pragma once
// Starting a program and waiting for it.
#include <cstdint>
#include <functional>
#include <string>

namespace vask {

// Starts file with the verb and parameters in directory (empty: the current
// one). With wait, waits in steps of 100 ms, processing pending messages and
// calling eachStep (when given) between steps, and returns the exit code.
// Returns 0 when started without waiting, and -1 when the program cannot be
// started or its exit code cannot be read. Never throws (nor may eachStep).
std::int32_t ShellExecAndWait(const std::string& verb, const std::string& file,
                              const std::string& parameters, const std::string& directory,
                              std::uint16_t showCommand, bool wait,
                              const std::function<void()>& eachStep = {});

}  // namespace vask
