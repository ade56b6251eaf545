#pragma once
// A lock, and conditions that threads wait for under it, in each system's own
// form. The C++ library of the Windows build keeps its own on top of
// winpthreads, whose condition variable can lose a wake-up: a worker slept on
// beside the request handed to it, and the request never started. Windows'
// slim locks and condition variables do not.
#include <chrono>
#include <memory>
#include <mutex>

namespace vask {

// Locked through std::lock_guard or std::unique_lock.
class WaitLock {
public:
    WaitLock();
    ~WaitLock();
    WaitLock(const WaitLock&) = delete;
    WaitLock& operator=(const WaitLock&) = delete;

    void lock();
    void unlock();

private:
    friend class WaitCondition;
    struct Native;
    std::unique_ptr<Native> native_;
};

class WaitCondition {
public:
    using Duration = std::chrono::steady_clock::duration;

    WaitCondition();
    ~WaitCondition();
    WaitCondition(const WaitCondition&) = delete;
    WaitCondition& operator=(const WaitCondition&) = delete;

    void NotifyOne();
    void NotifyAll();

    // Waits, `lock` held, until `ready()`.
    template <typename Ready>
    void Wait(std::unique_lock<WaitLock>& lock, Ready ready) {
        while (!ready()) WaitOnce(lock, Duration::max());
    }

    // Waits, `lock` held, until `ready()` or for `limit` at most; what
    // `ready()` says at the end.
    template <typename Ready>
    bool WaitFor(std::unique_lock<WaitLock>& lock, Duration limit, Ready ready) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!ready()) {
            const Duration left = deadline - std::chrono::steady_clock::now();
            if (left <= Duration::zero()) return false;
            WaitOnce(lock, left);
        }
        return true;
    }

private:
    // One wait, which a notification, the limit (max: none) or nothing at
    // all may end.
    void WaitOnce(std::unique_lock<WaitLock>& lock, Duration limit);

    struct Native;
    std::unique_ptr<Native> native_;
};

}  // namespace vask
