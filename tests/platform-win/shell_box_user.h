#pragma once
// A user who presses OK in the first box the shell shows (its own report of
// a file it cannot start), while the object lives, for 10 s at most.
#include <windows.h>

#include <atomic>
#include <thread>

namespace vask::test {

class ShellBoxUser {
public:
    ShellBoxUser()
        : user_([this] {
              for (int i = 0; i < 200 && !done_; ++i) {
                  if (HWND box = FindWindowA("#32770", nullptr)) {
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
    std::atomic<bool> done_{false};
    std::thread user_;
};

}  // namespace vask::test
