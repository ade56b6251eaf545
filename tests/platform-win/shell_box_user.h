#pragma once
// A user who presses OK in the first box the shell shows in this process (its
// own report of a file it cannot start), while the object lives, for 10 s at
// most. Other programs in the prefix have boxes of their own, not to be touched.
#include <windows.h>

#include <atomic>
#include <thread>

namespace vask::test {

class ShellBoxUser {
public:
    ShellBoxUser()
        : user_([this] {
              for (int i = 0; i < 200 && !done_; ++i) {
                  if (HWND box = OwnBox()) {
                      PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                      return;
                  }
                  Sleep(50);
              }
          }) {}
    ~ShellBoxUser() {
        done_ = true;
        user_.join();
    }
    ShellBoxUser(const ShellBoxUser&) = delete;
    ShellBoxUser& operator=(const ShellBoxUser&) = delete;

private:
    static HWND OwnBox() {
        for (HWND box = FindWindowExA(nullptr, nullptr, "#32770", nullptr); box;
             box = FindWindowExA(nullptr, box, "#32770", nullptr)) {
            DWORD process = 0;
            GetWindowThreadProcessId(box, &process);
            if (process == GetCurrentProcessId()) return box;
        }
        return nullptr;
    }

    std::atomic<bool> done_{false};
    std::thread user_;
};

}  // namespace vask::test
