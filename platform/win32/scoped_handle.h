#pragma once
// Every handle the system gives out, closed when it goes out of scope by the
// call its kind needs: one class over a small traits type per kind, saying
// which values mean "none" and how a handle of the kind is closed.
#include <windows.h>
#include <objbase.h>
#include <wininet.h>

#include <utility>

namespace vask {

template <typename Traits>
class BasicScopedHandle {
public:
    using Handle = typename Traits::Handle;

    BasicScopedHandle() = default;
    // Every value the kind's calls give for none is kept as the one none.
    explicit BasicScopedHandle(Handle handle) : handle_(Traits::IsNone(handle) ? Traits::None() : handle) {}
    ~BasicScopedHandle() {
        if (valid()) Traits::Close(handle_);
    }
    BasicScopedHandle(BasicScopedHandle&& other) noexcept : handle_(std::exchange(other.handle_, Traits::None())) {}
    BasicScopedHandle& operator=(BasicScopedHandle&& other) noexcept {
        if (this != &other) {
            if (valid()) Traits::Close(handle_);
            handle_ = std::exchange(other.handle_, Traits::None());
        }
        return *this;
    }
    BasicScopedHandle(const BasicScopedHandle&) = delete;
    BasicScopedHandle& operator=(const BasicScopedHandle&) = delete;

    Handle get() const { return handle_; }
    bool valid() const { return handle_ != Traits::None(); }

    // Closes now; false when the close reports an error (for a written file:
    // the data may not have reached the disk).
    bool Close() { return Traits::Close(std::exchange(handle_, Traits::None())); }

private:
    Handle handle_ = Traits::None();
};

// A kernel object (file, mutex, event, process, access token). The system's
// calls give null or INVALID_HANDLE_VALUE for none, depending on the call:
// both count as none.
struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle None() { return nullptr; }
    static bool IsNone(Handle handle) { return handle == nullptr || handle == INVALID_HANDLE_VALUE; }
    static bool Close(Handle handle) { return CloseHandle(handle) != FALSE; }
};
using ScopedHandle = BasicScopedHandle<KernelHandleTraits>;

// A file search of FindFirstFileW: INVALID_HANDLE_VALUE is none, and the
// search is closed by FindClose, not CloseHandle.
struct FindHandleTraits {
    using Handle = HANDLE;
    static Handle None() { return INVALID_HANDLE_VALUE; }
    static bool IsNone(Handle handle) { return handle == INVALID_HANDLE_VALUE; }
    static bool Close(Handle handle) { return FindClose(handle) != FALSE; }
};
using ScopedFind = BasicScopedHandle<FindHandleTraits>;

// An open registry key (never one of the predefined roots, which are not closed).
struct KeyTraits {
    using Handle = HKEY;
    static Handle None() { return nullptr; }
    static bool IsNone(Handle handle) { return handle == nullptr; }
    static bool Close(Handle handle) { return RegCloseKey(handle) == ERROR_SUCCESS; }
};
using ScopedKey = BasicScopedHandle<KeyTraits>;

// A WinINet session, connection or request.
struct InternetHandleTraits {
    using Handle = HINTERNET;
    static Handle None() { return nullptr; }
    static bool IsNone(Handle handle) { return handle == nullptr; }
    static bool Close(Handle handle) { return InternetCloseHandle(handle) != FALSE; }
};
using ScopedInternetHandle = BasicScopedHandle<InternetHandleTraits>;

// An event source of RegisterEventSourceA.
struct EventSourceTraits {
    using Handle = HANDLE;
    static Handle None() { return nullptr; }
    static bool IsNone(Handle handle) { return handle == nullptr; }
    static bool Close(Handle handle) { return DeregisterEventSource(handle) != FALSE; }
};
using ScopedEventSource = BasicScopedHandle<EventSourceTraits>;

// A module loaded by LoadLibraryExW.
struct LibraryTraits {
    using Handle = HMODULE;
    static Handle None() { return nullptr; }
    static bool IsNone(Handle handle) { return handle == nullptr; }
    static bool Close(Handle handle) { return FreeLibrary(handle) != FALSE; }
};
using ScopedLibrary = BasicScopedHandle<LibraryTraits>;

// Memory the system allocated for the caller to free with LocalFree (a
// security descriptor, a message text).
struct LocalMemoryTraits {
    using Handle = HLOCAL;
    static Handle None() { return nullptr; }
    static bool IsNone(Handle handle) { return handle == nullptr; }
    static bool Close(Handle handle) { return LocalFree(handle) == nullptr; }
};
using ScopedLocalMemory = BasicScopedHandle<LocalMemoryTraits>;

// Memory the shell allocated for the caller to free with CoTaskMemFree (a
// known folder's path).
struct TaskMemoryTraits {
    using Handle = void*;
    static Handle None() { return nullptr; }
    static bool IsNone(Handle handle) { return handle == nullptr; }
    static bool Close(Handle handle) {
        CoTaskMemFree(handle);
        return true;
    }
};
using ScopedTaskMemory = BasicScopedHandle<TaskMemoryTraits>;

}  // namespace vask
