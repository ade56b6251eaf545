/*
 * Keeps one window for the life of the object, pumps the thread's messages in Run and shows modal
 * boxes owned by that window. The constructor settles the title first, since the window and later
 * the boxes use it, and throws if there is no window, so the other methods can count on a valid
 * handle. Run ends when a quit request is fetched.
 */
#include "program/win32/application.h"

#include <stdexcept>

#include "platform/report_rules.h"
#include "platform/system.h"
#include "platform/win32/message_queue.h"

namespace vask {
namespace {

constexpr char kWindowClass[] = "vaskApplication";

LRESULT CALLBACK ApplicationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

Win32Application::Win32Application(HINSTANCE instance) : title_(ApplicationTitle(ProgramPath())) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ApplicationWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
    windowClass.lpszClassName = kWindowClass;
    RegisterClassA(&windowClass);
    // The window that would carry the taskbar button. It is never shown, and
    // the windows it owns get no button of their own, so none ever appears.
    window_ = CreateWindowExA(0, kWindowClass, title_.c_str(),
                              WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
                              nullptr, nullptr, instance, nullptr);
    if (!window_) throw std::runtime_error("Cannot create the application window");
}

Win32Application::~Win32Application() { DestroyWindow(window_); }

int Win32Application::Run() {
    MSG msg;
    BOOL got;
    // GetMessageA gives 0 for WM_QUIT and -1 on failure, so a plain truth test would go on to
    // dispatch a message that was never fetched.
    while ((got = GetMessageA(&msg, nullptr, 0, 0)) != 0) {
        if (got == -1) return 1;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // WM_QUIT carries the exit code in wParam: PostQuitMessage(0) makes Run return 0.
    return static_cast<int>(msg.wParam);
}

void Win32Application::ProcessMessages() { ProcessPendingMessages(); }

void Win32Application::ShowMessage(const std::string& text) {
    MessageBoxA(window_, text.c_str(), title_.c_str(), MB_OK);
}

void Win32Application::ShowException(const std::string& message) {
    MessageBoxA(window_, ErrorReportText(message).c_str(), title_.c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace vask
