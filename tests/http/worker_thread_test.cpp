#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "http/worker_thread.h"

namespace vask {
namespace {

using namespace std::chrono_literals;

// Runs one task on a worker and waits for it; returns how many tasks the
// worker's thread has run so far, this one included.
int RunAndCount() {
    thread_local int tasksOnThisThread = 0;
    std::promise<int> count;
    std::future<int> done = count.get_future();
    RunOnWorkerThread([&count] { count.set_value(++tasksOnThisThread); });
    return done.get();
}

TEST(WorkerThread, ATaskThatDoesNotReturnLeavesTheNextOneItsOwnThread) {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    bool firstRunning = false;
    RunOnWorkerThread([&] {
        std::unique_lock<std::mutex> lock(mutex);
        firstRunning = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return firstRunning; }));
    }

    std::promise<void> second;
    std::future<void> secondDone = second.get_future();
    RunOnWorkerThread([&second] { second.set_value(); });
    EXPECT_EQ(secondDone.wait_for(10s), std::future_status::ready);

    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
}

TEST(WorkerThread, ThreadsAreReusedForRequestsOneAfterTheOther) {
    int last = 0;
    for (int i = 0; i < 20; ++i) {
        last = RunAndCount();
        // The worker goes back to waiting just after its task has returned.
        std::this_thread::sleep_for(5ms);
    }
    // A new thread for every task would count 1 each time.
    EXPECT_GE(last, 10);
}

TEST(WorkerThread, EveryTaskFromManyCallersRunsOnce) {
    constexpr int kCallers = 4;
    constexpr int kTasksEach = 50;
    std::mutex mutex;
    std::condition_variable allDone;
    int runs = 0;
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c) {
        callers.emplace_back([&] {
            for (int t = 0; t < kTasksEach; ++t) {
                RunOnWorkerThread([&] {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (++runs == kCallers * kTasksEach) allDone.notify_all();
                });
            }
        });
    }
    for (auto& caller : callers) caller.join();
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(allDone.wait_for(lock, 10s, [&] { return runs == kCallers * kTasksEach; }));
    EXPECT_EQ(runs, kCallers * kTasksEach);
}

}  // namespace
}  // namespace vask
