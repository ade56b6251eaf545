/*
 * Checks that WaitCondition works with a WaitLock held through std::unique_lock: a timed wait
 * lasts its full limit, and a notified thread sees the state changed under the lock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/wait_lock.h"

namespace vask {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The predicate stays false, so each wait must run out and return false with the lock held again.
// A limit of 300us cut down to 0 whole milliseconds would end too soon.
TEST(WaitCondition, WaitForGivesUpNoSoonerThanItsLimit) {
    WaitLock lock;
    WaitCondition condition;
    // Limits below a millisecond too: the system's wait counts whole ones.
    for (const auto limit : {Clock::duration(300us), Clock::duration(20ms)}) {
        std::unique_lock<WaitLock> held(lock);
        const auto start = Clock::now();
        EXPECT_FALSE(condition.WaitFor(held, limit, [] { return false; }));
        EXPECT_GE(Clock::now() - start, limit);
        EXPECT_TRUE(held.owns_lock());
    }
}

TEST(WaitCondition, ANotifiedWaiterSeesWhatWasSetUnderTheLock) {
    WaitLock lock;
    WaitCondition condition;
    bool ready = false;
    int seen = 0;
    std::thread waiter([&] {
        std::unique_lock<WaitLock> held(lock);
        condition.Wait(held, [&] { return ready; });
        seen = 1;
        held.unlock();
        condition.NotifyAll();
    });
    std::this_thread::sleep_for(20ms);  // most likely asleep by now; either way it must wake
    {
        std::lock_guard<WaitLock> held(lock);
        ready = true;
    }
    // One wake is enough: the main thread is not waiting yet, so the waiter is the only thread
    // that can be asleep here.
    condition.NotifyOne();
    std::unique_lock<WaitLock> held(lock);
    EXPECT_TRUE(condition.WaitFor(held, 10s, [&] { return seen == 1; }));
    held.unlock();
    waiter.join();
}

}  // namespace
}  // namespace vask
