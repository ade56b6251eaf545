#pragma once
// The application object of the Windows build: its own hidden top-level
// window (the owner of the main form and of the message boxes), the message
// loop and the modal boxes.
#include <windows.h>

#include <string>

#include "platform/desktop.h"

namespace vask {

class Win32Application : public Application {
public:
    explicit Win32Application(HINSTANCE instance);
    ~Win32Application() override;
    Win32Application(const Win32Application&) = delete;
    Win32Application& operator=(const Win32Application&) = delete;

    HWND Handle() const { return window_; }
    const std::string& Title() const { return title_; }

    // Runs the message loop until a quit request; returns its exit code.
    int Run();

    void ProcessMessages() override;
    void ShowMessage(const std::string& text) override;
    void ShowException(const std::string& message) override;

private:
    std::string title_;
    HWND window_ = nullptr;
};

}  // namespace vask
