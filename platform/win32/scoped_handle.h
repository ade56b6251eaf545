#pragma once
// An open handle of a kernel object (file, mutex, event, process), closed
// when it goes out of scope. The system's calls give null or
// INVALID_HANDLE_VALUE for none, depending on the call: both count as none.
#include <windows.h>

#include <utility>

namespace vask {

class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE handle = nullptr) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~ScopedHandle() {
        if (handle_) CloseHandle(handle_);
    }
    ScopedHandle(ScopedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != nullptr; }

    // Closes now; false when the close reports an error (for a written file:
    // the data may not have reached the disk).
    bool Close() { return CloseHandle(std::exchange(handle_, nullptr)) != 0; }

private:
    HANDLE handle_;
};

}  // namespace vask
