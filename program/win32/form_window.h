#pragma once
// TForm1's window in the Windows build: a transparent dialog-framed window
// owned by the application window, its eight inert controls, its timers,
// its notification-area icon with the menu of a waiting run, and the end of
// the session. The form's behaviour is TForm1's.
#include <windows.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/form1.h"
#include "platform/desktop.h"
#include "program/win32/application.h"
#include "program/win32/tray_icon.h"

namespace vask {

class FormWindow : public FormHost {
public:
    FormWindow(Win32Application& application, HINSTANCE instance);
    ~FormWindow() override;
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    // Creates the window, puts the icon into the notification area and runs
    // FormCreate. The form's handlers run on form from then on.
    void Create(TForm1& form);
    // Shows the (fully transparent) form, which runs FormShow.
    void Show();

    void SetTimer1Enabled(bool enabled) override;
    void SetTimer2Enabled(bool enabled) override;
    void HideApplicationWindow() override;
    void HideMainForm() override;
    void ShowTrayBalloon(const std::string& title, const std::string& text, BalloonKind kind,
                         int seconds) override;
    void Close() override;
    void StartWaiting(std::chrono::milliseconds delay, const std::string& tip, const std::string& line) override;
    void StopWaiting() override;
    void SetTrayTip(const std::string& tip) override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void SetTimer(UINT_PTR id, UINT interval, bool enabled);
    void ShowWaitingMenu();

    Win32Application& application_;
    HINSTANCE instance_;
    TForm1* form_ = nullptr;
    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    HICON icon_ = nullptr;
    std::unique_ptr<TrayIcon> trayIcon_;
    bool waiting_ = false;  // the icon's menu is offered
};

}  // namespace vask
