#pragma once
// What the program needs of the desktop it runs on. The portable job (app/)
// and the upload (upload/) talk to these interfaces only; platform/win32 and
// platform/linux implement them, and tests use recording fakes.
#include <chrono>
#include <string>

namespace vask {

// Icon kinds of the tray balloon; the numbers are the tray icon's own.
enum class BalloonKind { Info = 1, Error = 3 };

// The application object: its message queue and its modal boxes.
class Application {
public:
    virtual ~Application() = default;
    // Takes every queued message and dispatches it, until the queue is empty.
    virtual void ProcessMessages() = 0;
    // A plain modal box: the text, one OK button, no icon, the application's title.
    virtual void ShowMessage(const std::string& text) = 0;
    // The default error report: a modal box with the message (full stop added
    // when its last character is above '.'), a stop icon and the title.
    virtual void ShowException(const std::string& message) = 0;
};

// The main form's window, its two timers and its notification-area icon.
class FormHost {
public:
    virtual ~FormHost() = default;
    virtual void SetTimer1Enabled(bool enabled) = 0;  // 10 ms, runs Timer1Timer
    virtual void SetTimer2Enabled(bool enabled) = 0;  // 3000 ms, runs Timer2Timer
    // Hides the application's top-level window that carries the taskbar button.
    virtual void HideApplicationWindow() = 0;
    // The tray icon's operation that hides the main form.
    virtual void HideMainForm() = 0;
    // Hides a balloon still up, then shows this one; title cut to 63 and text
    // to 255 characters.
    virtual void ShowTrayBalloon(const std::string& title, const std::string& text,
                                 BalloonKind kind, int seconds) = 0;
    // Closing the main form ends the program once the current handler returns.
    virtual void Close() = 0;

    // The run waits to try its batch again: RetryTimer runs RetryTimerTimer once,
    // after delay; the icon's tooltip becomes tip, and its menu offers
    // "Enviar ahora" (MenuSendNowClick) and "Salir" (MenuQuitClick). The end
    // of the session runs SessionEnd. Without a display, line goes to
    // standard error after "vask: waiting: ".
    virtual void StartWaiting(std::chrono::milliseconds delay, const std::string& tip,
                              const std::string& line) = 0;
    // RetryTimer stopped and the menu withdrawn: the run no longer waits.
    virtual void StopWaiting() = 0;
    // The icon's tooltip, "" for none; where it can't be shown, nothing.
    virtual void SetTrayTip(const std::string& tip) = 0;
};

}  // namespace vask
