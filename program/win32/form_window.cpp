#include "program/win32/form_window.h"

#include <exception>
#include <stdexcept>

#include "platform/win32/tray_icon_image.h"

namespace vask {
namespace {

constexpr char kWindowClass[] = "vaskForm1";
constexpr char kCaption[] = "Interfaz VaskViewer";
constexpr int kClientWidth = 344;
constexpr int kClientHeight = 162;
constexpr UINT_PTR kTimer1 = 1;
constexpr UINT kTimer1Interval = 10;
constexpr UINT_PTR kTimer2 = 2;
constexpr UINT kTimer2Interval = 3000;

}  // namespace

FormWindow::FormWindow(Win32Application& application, HINSTANCE instance)
    : application_(application), instance_(instance) {}

FormWindow::~FormWindow() {
    // The icon leaves the notification area before its window goes.
    trayIcon_.reset();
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
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassA(&windowClass);

    // A dialog frame around a client area of 344 x 162, centred on the desktop.
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_LAYERED;
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN) + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - width) / 2;
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN) + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - height) / 2;

    // Owned by the application window: no taskbar button of its own.
    window_ = CreateWindowExA(exStyle, kWindowClass, kCaption, style, left, top, width, height,
                              application_.Handle(), nullptr, instance_, this);
    if (!window_) throw std::runtime_error("Cannot create the main form");
    // Fully transparent whenever shown.
    SetLayeredWindowAttributes(window_, 0, 0, LWA_ALPHA);
    CreateControls();

    trayIcon_ = std::make_unique<TrayIcon>(window_, icon_);
    form_ = &form;
    form_->FormCreate();
}

void FormWindow::Show() { ShowWindow(window_, SW_SHOWNORMAL); }

void FormWindow::CreateControls() {
    font_ = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
    struct Control {
        const char* windowClass;
        const char* caption;
        DWORD style;
        int x, y, width, height;
    };
    // Label1, Edit1, Button1, Button2, RadioButton1, RadioButton2, CheckBox1,
    // SpeedButton1: nothing reads or handles them.
    const Control controls[] = {
        {"STATIC", "Direcci\xF3n IP/nombre del servidor PACS", SS_LEFT | WS_VISIBLE, 16, 16, 312, 16},
        {"EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 16, 36, 280, 21},
        {"BUTTON", "Guardar", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 168, 124, 75, 25},
        {"BUTTON", "Cancelar", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 253, 124, 75, 25},
        {"BUTTON", "Http", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 16, 68, 80, 17},
        {"BUTTON", "Https", BS_AUTORADIOBUTTON | WS_VISIBLE, 104, 68, 80, 17},
        {"BUTTON", "Crear protocolo vask://", BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 16, 94, 200,
         17},
        {"BUTTON", "", BS_PUSHBUTTON, 300, 36, 23, 22},
    };
    HWND created[sizeof controls / sizeof controls[0]];
    int i = 0;
    for (const Control& c : controls) {
        created[i] = CreateWindowExA(0, c.windowClass, c.caption, WS_CHILD | c.style, c.x, c.y, c.width,
                                     c.height, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(100 + i)),
                                     instance_, nullptr);
        if (created[i]) SendMessageA(created[i], WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        ++i;
    }
    SendMessageA(created[4], BM_SETCHECK, BST_CHECKED, 0);  // RadioButton1 selected
    SendMessageA(created[6], BM_SETCHECK, BST_CHECKED, 0);  // CheckBox1 ticked
}

void FormWindow::SetTimer(UINT_PTR id, UINT interval, bool enabled) {
    if (enabled)
        ::SetTimer(window_, id, interval, nullptr);
    else
        KillTimer(window_, id);
}

void FormWindow::SetTimer1Enabled(bool enabled) { SetTimer(kTimer1, kTimer1Interval, enabled); }

void FormWindow::SetTimer2Enabled(bool enabled) { SetTimer(kTimer2, kTimer2Interval, enabled); }

void FormWindow::HideApplicationWindow() { ShowWindow(application_.Handle(), SW_HIDE); }

void FormWindow::HideMainForm() {
    ShowWindow(window_, SW_HIDE);
    if (IsWindowVisible(application_.Handle())) ShowWindow(application_.Handle(), SW_HIDE);
}

void FormWindow::ShowTrayBalloon(const std::string& title, const std::string& text, BalloonKind kind,
                                 int seconds) {
    if (!trayIcon_) return;
    trayIcon_->ShowBalloon(title, text, kind == BalloonKind::Error ? NIIF_ERROR : NIIF_INFO,
                           static_cast<UINT>(seconds) * 1000u);
}

// Closing the main form ends the program: the message loop ends on the quit
// request once the running handler has returned.
void FormWindow::Close() { PostQuitMessage(0); }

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
        self->application_.ShowException("Unknown error");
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
            break;
        case WM_CLOSE:
            Close();
            return 0;
        default:
            break;
    }
    return DefWindowProcA(window_, message, wParam, lParam);
}

}  // namespace vask
