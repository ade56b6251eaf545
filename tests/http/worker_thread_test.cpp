#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "http/worker_thread.h"

namespace vask {
namespace {

using namespace std::chrono_literals;

// Set on a worker thread by the first task of these tests that it runs. This
// program runs no other tasks, so every worker was started for one of them:
// a task that finds it unset runs on a thread started for it.
thread_local bool ranATaskBefore = false;

// Runs `task` on a worker, marking the worker's thread as one that has run a
// task.
void RunMarked(std::function<void()> task) {
    RunOnWorkerThread([task = std::move(task)] {
        ranATaskBefore = true;
        task();
    });
}

// Runs one task on a worker and waits for it; true when the worker was
// started for it.
bool RunAndWait() {
    const auto ran = std::make_shared<std::promise<bool>>();
    std::future<bool> done = ran->get_future();
    RunOnWorkerThread([ran] { ran->set_value(!std::exchange(ranATaskBefore, true)); });
    return done.get();
}

TEST(WorkerThread, ATaskThatDoesNotReturnLeavesTheNextOneItsOwnThread) {
    // Shared with the first task, which outlives this test's wait for it.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool running = false;
        bool released = false;
    };
    const auto gate = std::make_shared<Gate>();
    RunMarked([gate] {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->running = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [&] { return gate->released; });
    });
    {
        std::unique_lock<std::mutex> lock(gate->mutex);
        ASSERT_TRUE(gate->changed.wait_for(lock, 10s, [&] { return gate->running; }));
    }

    const auto second = std::make_shared<std::promise<void>>();
    std::future<void> secondDone = second->get_future();
    RunMarked([second] { second->set_value(); });
    EXPECT_EQ(secondDone.wait_for(10s), std::future_status::ready);

    std::lock_guard<std::mutex> lock(gate->mutex);
    gate->released = true;
    gate->changed.notify_all();
}

TEST(WorkerThread, ThreadsAreReusedForRequestsOneAfterTheOther) {
    int started = 0;
    for (int i = 0; i < 20; ++i) {
        if (RunAndWait()) ++started;
        // The worker goes back to waiting just after its task has returned.
        std::this_thread::sleep_for(5ms);
    }
    // One thread at most, none if a worker was waiting already; one more
    // allowed for a task handed over before its worker was back.
    EXPECT_LE(started, 2);
}

TEST(WorkerThread, EveryTaskFromManyCallersRunsOnce) {
    constexpr int kCallers = 4;
    constexpr int kTasksEach = 200;
    struct Count {
        std::mutex mutex;
        std::condition_variable allDone;
        int runs = 0;
    };
    const auto count = std::make_shared<Count>();
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c) {
        callers.emplace_back([count] {
            for (int t = 0; t < kTasksEach; ++t) {
                RunMarked([count] {
                    std::lock_guard<std::mutex> lock(count->mutex);
                    if (++count->runs == kCallers * kTasksEach) count->allDone.notify_all();
                });
            }
        });
    }
    for (auto& caller : callers) caller.join();
    std::unique_lock<std::mutex> lock(count->mutex);
    EXPECT_TRUE(count->allDone.wait_for(lock, 10s, [&] { return count->runs == kCallers * kTasksEach; }));
    EXPECT_EQ(count->runs, kCallers * kTasksEach);
}

}  // namespace
}  // namespace vask
