#include "http/worker_thread.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/wait_lock.h"

namespace vask {
namespace {

// Workers waiting for a task, and the tasks handed to them. A task goes into
// `handedOver` only for a waiting worker, which it takes from `idle` at once;
// whichever worker looks next runs it.
//
// A worker never ends: under Wine, a thread ending while another starts can
// keep the new one from ever running its task. So the state is never
// destroyed either; waiting workers are still blocked on it when the process
// ends. There are as many workers as requests ever ran at once: for the
// program's one caller, whose requests come one after the other, one, and one
// more for each request given up by its time limit while still running.
struct Workers {
    WaitLock mutex;
    WaitCondition taskReady;
    int idle = 0;  // waiting workers that no handed-over task has claimed yet
    std::deque<std::function<void()>> handedOver;
};

Workers& TheWorkers() {
    static Workers* const workers = new Workers;
    return *workers;
}

// How long a worker that has finished its task looks for the next one before
// it sleeps. The requests of an upload follow each other within a fraction of
// a millisecond, and waking a sleeping thread costs about as much as a small
// request over the loopback.
constexpr auto kLookForNextTask = std::chrono::microseconds(200);

void WorkerLife(std::function<void()> task) {
    Workers& workers = TheWorkers();
    for (;;) {
        task();
        task = nullptr;
        std::unique_lock<WaitLock> lock(workers.mutex);
        ++workers.idle;
        const auto until = std::chrono::steady_clock::now() + kLookForNextTask;
        while (workers.handedOver.empty() && std::chrono::steady_clock::now() < until) {
            lock.unlock();
            std::this_thread::yield();
            lock.lock();
        }
        workers.taskReady.Wait(lock, [&workers] { return !workers.handedOver.empty(); });
        task = std::move(workers.handedOver.front());
        workers.handedOver.pop_front();
    }
}

}  // namespace

void RunOnWorkerThread(std::function<void()> task) {
    Workers& workers = TheWorkers();
    {
        std::lock_guard<WaitLock> lock(workers.mutex);
        if (workers.idle > 0) {
            --workers.idle;
            workers.handedOver.push_back(std::move(task));
            workers.taskReady.NotifyOne();
            return;
        }
    }
    std::thread(&WorkerLife, std::move(task)).detach();
}

}  // namespace vask
