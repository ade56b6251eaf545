#include "program/win32/tray_icon.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "platform/report_rules.h"

namespace vask {
namespace {

constexpr UINT kIconId = 1;

// Copies text into the fixed field, as much as fits, and ends it with a zero.
template <std::size_t N>
void CopyCut(char (&field)[N], const std::string& text) {
    const std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

}  // namespace

TrayIcon::TrayIcon(HWND window, HICON icon) : window_(window), icon_(icon) {
    NOTIFYICONDATAA data = Data(NIF_ICON | NIF_MESSAGE);
    // Without a notification area (no shell running) the program works all the same.
    Shell_NotifyIconA(NIM_ADD, &data);
}

TrayIcon::~TrayIcon() {
    NOTIFYICONDATAA data = Data(0);
    Shell_NotifyIconA(NIM_DELETE, &data);
}

void TrayIcon::ShowBalloon(const std::string& title, const std::string& text, DWORD infoFlags,
                           UINT milliseconds) {
    NOTIFYICONDATAA hide = Data(NIF_INFO);
    Shell_NotifyIconA(NIM_MODIFY, &hide);

    NOTIFYICONDATAA data = Data(NIF_INFO);
    CopyCut(data.szInfoTitle, BalloonTitle(title));
    CopyCut(data.szInfo, BalloonText(text));
    data.dwInfoFlags = infoFlags;
    data.uTimeout = milliseconds;
    Shell_NotifyIconA(NIM_MODIFY, &data);
}

void TrayIcon::SetTip(const std::string& tip) {
    NOTIFYICONDATAA data = Data(NIF_TIP);
    CopyCut(data.szTip, tip);
    Shell_NotifyIconA(NIM_MODIFY, &data);
}

NOTIFYICONDATAA TrayIcon::Data(UINT flags) const {
    NOTIFYICONDATAA data;
    std::memset(&data, 0, sizeof data);
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = kIconId;
    data.uFlags = flags;
    data.uCallbackMessage = kCallbackMessage;
    data.hIcon = icon_;
    return data;
}

}  // namespace vask
