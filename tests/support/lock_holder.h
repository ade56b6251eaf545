#pragma once
// Holds a dictation folder's lock from a thread of its own, as another
// vask would, until told to let go. The lock is taken and released on that
// thread, as Windows' mutexes belong to a thread.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/folder_lock.h"

namespace vask::test {

class LockHolder {
public:
    // Returns once the thread holds the folder. beforeRelease runs on that
    // thread, while it still holds the folder, when it is told to let go.
    explicit LockHolder(const std::string& folder, std::function<void()> beforeRelease = {})
        : thread_([this, folder, beforeRelease] {
              FolderLock lock(folder);
              while (!lock.TryFor(std::chrono::milliseconds(100))) {
              }
              std::unique_lock<std::mutex> guard(mutex_);
              held_ = true;
              changed_.notify_all();
              changed_.wait(guard, [this] { return release_; });
              if (beforeRelease) beforeRelease();
          }) {
        std::unique_lock<std::mutex> guard(mutex_);
        changed_.wait(guard, [this] { return held_; });
    }
    ~LockHolder() {
        JoinReleaser();
        Release();
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // Lets go, after beforeRelease; returns once the folder is free.
    void Release() {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            release_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    // Lets go after delay, from a thread of its own, while the caller waits.
    void ReleaseLater(std::chrono::milliseconds delay) {
        releaser_ = std::thread([this, delay] {
            std::this_thread::sleep_for(delay);
            Release();
        });
    }
    void JoinReleaser() {
        if (releaser_.joinable()) releaser_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool release_ = false;
    std::thread thread_;
    std::thread releaser_;
};

}  // namespace vask::test
