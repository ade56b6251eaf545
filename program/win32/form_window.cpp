#include "program/win32/form_window.h"

#include <exception>
#include <stdexcept>

#include "app/form1_layout.h"
#include "base/failure_texts.h"
#include "base/user_texts.h"
#include "platform/text.h"
#include "program/win32/tray_icon_image.h"

namespace vask {
namespace {

constexpr char kWindowClass[] = "vaskForm1";
constexpr UINT_PTR kTimer1 = 1;
constexpr UINT_PTR kTimer2 = 2;
constexpr UINT_PTR kRetryTimer = 3;
// The commands of the tray icon's menu, as WM_COMMAND brings them.
constexpr UINT kMenuSendNow = 10;
constexpr UINT kMenuQuit = 11;

}  // namespace

FormWindow::FormWindow(Win32Application& application, HINSTANCE instance)
    : application_(application), instance_(instance) {}

FormWindow::~FormWindow() {
    // The icon leaves the notification area before its window goes.
    trayIcon_.reset();
    // Destroying the window takes its child controls with it, so the font they draw with is
    // deleted only afterwards.
    if (window_) DestroyWindow(window_);
    if (font_) DeleteObject(font_);
    if (icon_) DestroyIcon(icon_);
}

void FormWindow::Create(TForm1& form) {
    icon_ = LoadTrayIconImage(instance_, 1);

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance_;
    windowClass.hIcon = LoadIconA(instance_, MAKEINTRESOURCEA(1));
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512) /* IDC_ARROW */);
    // A class brush may be given as a system colour index plus one, which keeps index 0 apart from
    // a null brush: COLOR_BTNFACE is 15, so 16 is passed.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassA(&windowClass);

    // A dialog frame around the form's client area, centred on the desktop.
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_LAYERED;
    // AdjustWindowRectEx moves the edges outwards from the client area, so left and top turn
    // negative and the outer size is the difference: edges -3 and 203 give a width of 206.
    RECT frame{0, 0, kFormClientWidth, kFormClientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // The virtual screen spans the monitors together and may start below zero: with origin -1920,
    // width 3840 and a window 200 wide, left is -1920 + 1820 = -100.
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN) + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - width) / 2;
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN) + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - height) / 2;

    // Owned by the application window: no taskbar button of its own.
    window_ = CreateWindowExA(exStyle, kWindowClass, UnicodeToNative(kFormCaption).c_str(), style, left, top, width, height,
                              application_.Handle(), nullptr, instance_, this);
    if (!window_) throw std::runtime_error("Cannot create the main form");
    // Fully transparent whenever shown.
    SetLayeredWindowAttributes(window_, 0, 0, LWA_ALPHA);
    CreateControls();

    trayIcon_ = std::make_unique<TrayIcon>(window_, icon_);
    // Bound only now, so that messages sent while the window and its controls are being made get
    // default handling. FormCreate follows when the window and the icon its host calls rely on
    // exist.
    form_ = &form;
    form_->FormCreate();
}

// WM_SHOWWINDOW is sent from within ShowWindow when the window becomes visible, so FormShow runs
// inside this call, before the message loop.
void FormWindow::Show() { ShowWindow(window_, SW_SHOWNORMAL); }

namespace {

struct ControlClass {
    const char* windowClass;
    DWORD style;
};

// The Windows control of each kind. The first radio button of a run starts a
// group, and so does the control after the run.
ControlClass ClassOf(const FormControl& control, bool afterRadioButton) {
    switch (control.kind) {
        case FormControlKind::Label:
            return {"STATIC", SS_LEFT};
        case FormControlKind::Edit:
            return {"EDIT", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP};
        case FormControlKind::Button:
            return {"BUTTON", static_cast<DWORD>((control.defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP)};
        case FormControlKind::RadioButton:
            // An automatic radio button clears the others in its group, so a run must share one:
            // for radio, radio, check box, WS_GROUP goes to the first and the third.
            return {"BUTTON", static_cast<DWORD>(BS_AUTORADIOBUTTON | (afterRadioButton ? 0 : WS_GROUP | WS_TABSTOP))};
        case FormControlKind::CheckBox:
            return {"BUTTON", static_cast<DWORD>(BS_AUTOCHECKBOX | WS_TABSTOP | (afterRadioButton ? WS_GROUP : 0))};
        case FormControlKind::SpeedButton:
            break;
    }
    return {"BUTTON", BS_PUSHBUTTON};
}

}  // namespace

void FormWindow::CreateControls() {
    // A negative height asks for characters 11 pixels high; a positive one would set the height of
    // the whole cell, leading included.
    font_ = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
    int id = 100;
    bool afterRadioButton = false;
    for (const FormControl& control : kFormControls) {
        const ControlClass kind = ClassOf(control, afterRadioButton);
        // Updated after ClassOf, which needs to know about the control before this one.
        afterRadioButton = control.kind == FormControlKind::RadioButton;
        const DWORD style = WS_CHILD | kind.style | (control.visible ? WS_VISIBLE : 0);
        const HWND created = CreateWindowExA(0, kind.windowClass, UnicodeToNative(control.caption).c_str(), style,
                                             control.x, control.y, control.width, control.height, window_,
                                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), instance_, nullptr);
        // A control that can't be made is left out and the rest still follow; its id stays used
        // up.
        if (!created) continue;
        SendMessageA(created, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        if (control.checked) SendMessageA(created, BM_SETCHECK, BST_CHECKED, 0);
    }
}

// Setting an id that is already running replaces that timer, so enabling it again restarts the
// interval. With no callback given, timeouts arrive as WM_TIMER and end up in Handle.
void FormWindow::SetTimer(UINT_PTR id, UINT interval, bool enabled) {
    if (enabled)
        ::SetTimer(window_, id, interval, nullptr);
    else
        KillTimer(window_, id);
}

void FormWindow::SetTimer1Enabled(bool enabled) { SetTimer(kTimer1, static_cast<UINT>(kTimer1Interval.count()), enabled); }

void FormWindow::SetTimer2Enabled(bool enabled) { SetTimer(kTimer2, static_cast<UINT>(kTimer2Interval.count()), enabled); }

void FormWindow::HideApplicationWindow() { ShowWindow(application_.Handle(), SW_HIDE); }

void FormWindow::HideMainForm() {
    ShowWindow(window_, SW_HIDE);
    if (IsWindowVisible(application_.Handle())) ShowWindow(application_.Handle(), SW_HIDE);
}

void FormWindow::ShowTrayBalloon(const std::string& title, const std::string& text, BalloonKind kind,
                                 int seconds) {
    // The icon exists only from Create on; a balloon asked for earlier is dropped.
    if (!trayIcon_) return;
    trayIcon_->ShowBalloon(title, text, kind == BalloonKind::Error ? NIIF_ERROR : NIIF_INFO,
                           static_cast<UINT>(seconds) * 1000u);
}

// Closing the main form ends the program: the message loop ends on the quit
// request once the running handler has returned.
void FormWindow::Close() { PostQuitMessage(0); }

void FormWindow::StartWaiting(std::chrono::milliseconds delay, const std::string& tip, const std::string&) {
    SetTrayTip(tip);
    waiting_ = true;
    // SetTimer takes at most USER_TIMER_MAXIMUM, about 24.8 days.
    ::SetTimer(window_, kRetryTimer, static_cast<UINT>(delay.count()), nullptr);
}

void FormWindow::StopWaiting() {
    KillTimer(window_, kRetryTimer);
    waiting_ = false;
}

void FormWindow::SetTrayTip(const std::string& tip) {
    if (trayIcon_) trayIcon_->SetTip(tip);
}

// The menu opens where the mouse is. The window comes to the foreground
// first, and gets a message after the menu, so that the menu closes when the
// user clicks elsewhere; the choice arrives as WM_COMMAND.
void FormWindow::ShowWaitingMenu() {
    const HMENU menu = CreatePopupMenu();
    if (!menu) return;
    AppendMenuA(menu, MF_STRING, kMenuSendNow, texts::kMenuSendNow);
    AppendMenuA(menu, MF_STRING, kMenuQuit, texts::kMenuQuit);
    POINT where{};
    GetCursorPos(&where);
    SetForegroundWindow(window_);
    TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, where.x, where.y, 0, window_, nullptr);
    PostMessageA(window_, WM_NULL, 0, 0);
    DestroyMenu(menu);
}

LRESULT CALLBACK FormWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!self || !self->form_) return DefWindowProcA(window, message, wParam, lParam);
    // No error may unwind through the system's code that called us: it is
    // reported here, as the application's default error report does.
    try {
        return self->Handle(message, wParam, lParam);
    } catch (const std::exception& e) {
        self->application_.ShowException(e.what());
    } catch (...) {
        self->application_.ShowException(kUnknownError);
    }
    return 0;
}

LRESULT FormWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SHOWWINDOW:
            if (wParam) form_->FormShow();
            break;
        case WM_TIMER:
            if (wParam == kTimer1) {
                form_->Timer1Timer();
                return 0;
            }
            if (wParam == kTimer2) {
                form_->Timer2Timer();
                return 0;
            }
            if (wParam == kRetryTimer) {
                // Once per wait: the next wait sets it anew.
                KillTimer(window_, kRetryTimer);
                form_->RetryTimerTimer();
                return 0;
            }
            break;
        case TrayIcon::kCallbackMessage:
            if (waiting_ && (lParam == WM_RBUTTONUP || lParam == WM_LBUTTONUP || lParam == WM_CONTEXTMENU))
                ShowWaitingMenu();
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == kMenuSendNow) {
                form_->MenuSendNowClick();
                return 0;
            }
            if (LOWORD(wParam) == kMenuQuit) {
                form_->MenuQuitClick();
                return 0;
            }
            break;
        case WM_QUERYENDSESSION:
            // Nothing the run holds needs saving: it lets the session end,
            // and a waiting run ends at once, whether the end is then
            // confirmed (WM_ENDSESSION) or not.
            form_->SessionEnd();
            return TRUE;
        case WM_ENDSESSION:
            if (wParam) form_->SessionEnd();
            return 0;
        case WM_CLOSE:
            Close();
            return 0;
        default:
            break;
    }
    return DefWindowProcA(window_, message, wParam, lParam);
}

}  // namespace vask
