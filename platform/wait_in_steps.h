#pragma once
// The program's one way of waiting for something that takes long (the
// viewer, another vask's batch): in steps of 100 ms, with the caller's work
// between two steps, so that its windows keep answering meanwhile.
#include <chrono>
#include <functional>

namespace vask {

constexpr std::chrono::milliseconds kWaitStep(100);

// Repeats `step`, which waits at most the step it is given and tells whether
// what is awaited has come, running `between` after each step that ended
// without it. `between` tells whether to go on waiting. True when what was
// awaited came, false when `between` gave up.
bool WaitInSteps(const std::function<bool(std::chrono::milliseconds step)>& step,
                 const std::function<bool()>& between);

}  // namespace vask
