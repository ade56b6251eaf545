#pragma once
// The main form's icon in the notification area, with its balloon and tooltip.
#include <windows.h>

#include <string>

namespace vask {

class TrayIcon {
public:
    // Puts the icon into the notification area on behalf of window.
    TrayIcon(HWND window, HICON icon);
    // Takes the icon, and any balloon of it, out of the notification area.
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Hides a balloon still up, then shows this one: the title cut to 63 and
    // the text to 255 characters, infoFlags NIIF_INFO or NIIF_ERROR.
    void ShowBalloon(const std::string& title, const std::string& text, DWORD infoFlags, UINT milliseconds);
    // The tooltip, cut to what the field holds (127 bytes); "" for none.
    void SetTip(const std::string& tip);

    // The notification the icon sends to its window: its mouse messages in
    // lParam (the icon keeps the first version of the notification protocol).
    static constexpr UINT kCallbackMessage = WM_APP + 1;

private:
    NOTIFYICONDATAA Data(UINT flags) const;

    HWND window_;
    HICON icon_;
};

}  // namespace vask
