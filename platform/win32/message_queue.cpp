/*
 * Drains the thread's queue without blocking. PM_REMOVE has already taken WM_QUIT out, hence its
 * reposting with the same exit code.
 */
#include "platform/win32/message_queue.h"

#include <windows.h>

namespace vask {

void ProcessPendingMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace vask
