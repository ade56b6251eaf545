/*
 * Wraps a standard mutex and condition variable in Native structs, so that WaitCondition can wait
 * on a WaitLock held through std::unique_lock. WaitOnce may wake spuriously and returns nothing,
 * so callers must recheck what they wait for.
 */
#include "platform/wait_lock.h"

#include <condition_variable>

namespace vask {

struct WaitLock::Native {
    std::mutex mutex;
};

struct WaitCondition::Native {
    std::condition_variable condition;
};

WaitLock::WaitLock() : native_(std::make_unique<Native>()) {}
WaitLock::~WaitLock() = default;
void WaitLock::lock() { native_->mutex.lock(); }
void WaitLock::unlock() { native_->mutex.unlock(); }

WaitCondition::WaitCondition() : native_(std::make_unique<Native>()) {}
WaitCondition::~WaitCondition() = default;
void WaitCondition::NotifyOne() { native_->condition.notify_one(); }
void WaitCondition::NotifyAll() { native_->condition.notify_all(); }

void WaitCondition::WaitOnce(std::unique_lock<WaitLock>& lock, Duration limit) {
    // The caller's lock is held already; the wait borrows it and leaves it held.
    std::unique_lock<std::mutex> held(lock.mutex()->native_->mutex, std::adopt_lock);
    // The largest Duration means no limit: wait_for would add it to the current time, which can
    // overflow.
    if (limit == Duration::max())
        native_->condition.wait(held);
    else
        native_->condition.wait_for(held, limit);
    // Without release, held would unlock the mutex on return while the caller's lock still counts
    // as owning it.
    held.release();
}

}  // namespace vask
