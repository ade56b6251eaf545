#pragma once
// The worker threads that run requests. Starting a thread costs about as much
// as a small request on the loopback, so a worker that has finished its
// request waits for the next one instead of ending: for a moment awake, as the
// next request of an upload comes at once, then asleep.
#include <functional>

namespace vask {

// Runs `task` on a worker thread: a waiting one if there is one, else a new
// one. A task that has not returned keeps its thread to itself; the next task
// gets another. Throws std::system_error when no thread can be started.
void RunOnWorkerThread(std::function<void()> task);

}  // namespace vask
