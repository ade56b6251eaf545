#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "http/worker_thread.h"

namespace vask {
namespace {

using namespace std::chrono_literals;

// Runs one task on a worker and waits for it.
void RunAndWait() {
    const auto ran = std::make_shared<std::promise<void>>();
    std::future<void> done = ran->get_future();
    RunOnWorkerThread([ran] { ran->set_value(); });
    done.get();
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
    RunOnWorkerThread([gate] {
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
    RunOnWorkerThread([second] { second->set_value(); });
    EXPECT_EQ(secondDone.wait_for(10s), std::future_status::ready);

    std::lock_guard<std::mutex> lock(gate->mutex);
    gate->released = true;
    gate->changed.notify_all();
}

TEST(WorkerThread, ThreadsAreReusedForRequestsOneAfterTheOther) {
    const int before = WorkerThreadsStarted();
    for (int i = 0; i < 20; ++i) {
        RunAndWait();
        // The worker goes back to waiting just after its task has returned.
        std::this_thread::sleep_for(5ms);
    }
    // One thread at most, none if a worker was waiting already; one more
    // allowed for a task handed over before its worker was back.
    EXPECT_LE(WorkerThreadsStarted() - before, 2);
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
                RunOnWorkerThread([count] {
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
