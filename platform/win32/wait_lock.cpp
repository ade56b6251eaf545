#include "platform/wait_lock.h"

#include <windows.h>

#include <algorithm>

namespace vask {

struct WaitLock::Native {
    SRWLOCK lock = SRWLOCK_INIT;
};

struct WaitCondition::Native {
    CONDITION_VARIABLE condition = CONDITION_VARIABLE_INIT;
};

WaitLock::WaitLock() : native_(std::make_unique<Native>()) {}
WaitLock::~WaitLock() = default;
void WaitLock::lock() { AcquireSRWLockExclusive(&native_->lock); }
void WaitLock::unlock() { ReleaseSRWLockExclusive(&native_->lock); }

WaitCondition::WaitCondition() : native_(std::make_unique<Native>()) {}
WaitCondition::~WaitCondition() = default;
void WaitCondition::NotifyOne() { WakeConditionVariable(&native_->condition); }
void WaitCondition::NotifyAll() { WakeAllConditionVariable(&native_->condition); }

void WaitCondition::WaitOnce(std::unique_lock<WaitLock>& lock, Duration limit) {
    DWORD milliseconds = INFINITE;
    if (limit != Duration::max()) {
        // Rounded up, so that a wait short of a millisecond still sleeps.
        const auto rounded = std::chrono::ceil<std::chrono::milliseconds>(limit).count();
        milliseconds = static_cast<DWORD>(std::clamp<long long>(rounded, 0, INFINITE - 1));
    }
    // FALSE means the time is up; the caller looks at its condition either way.
    SleepConditionVariableSRW(&native_->condition, &lock.mutex()->native_->lock, milliseconds, 0);
}

}  // namespace vask
