#include "http/worker_thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace vask {
namespace {

// At most one worker waits. The state is never destroyed: a waiting worker
// may still be blocked on it while the process ends.
struct WaitingWorker {
    std::mutex mutex;
    std::condition_variable handedOver;
    bool waiting = false;
    std::function<void()> task;  // set for the waiting worker to take
};

WaitingWorker& TheWaitingWorker() {
    static WaitingWorker* const state = new WaitingWorker;
    return *state;
}

// How long a worker that has finished its task looks for the next one before
// it sleeps. The requests of an upload follow each other within a fraction of
// a millisecond, and waking a sleeping thread costs about as much as a small
// request over the loopback.
constexpr auto kLookForNextTask = std::chrono::microseconds(200);

void WorkerLife(std::function<void()> task) {
    WaitingWorker& state = TheWaitingWorker();
    for (;;) {
        task();
        task = nullptr;
        std::unique_lock<std::mutex> lock(state.mutex);
        if (state.waiting) return;  // one waiting worker is enough
        state.waiting = true;
        const auto until = std::chrono::steady_clock::now() + kLookForNextTask;
        while (!state.task && std::chrono::steady_clock::now() < until) {
            lock.unlock();
            std::this_thread::yield();
            lock.lock();
        }
        state.handedOver.wait(lock, [&state] { return static_cast<bool>(state.task); });
        task = std::move(state.task);
        state.task = nullptr;
    }
}

}  // namespace

void RunOnWorkerThread(std::function<void()> task) {
    WaitingWorker& state = TheWaitingWorker();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.waiting) {
            state.waiting = false;
            state.task = std::move(task);
            state.handedOver.notify_one();
            return;
        }
    }
    std::thread(&WorkerLife, std::move(task)).detach();
}

}  // namespace vask
