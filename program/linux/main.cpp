// The Linux program. With a display: a Qt Widgets application, the main
// form's window and its tray icon. Without one, or with a display Qt cannot
// reach, the same job on Qt's event loop alone, its reports on standard error.
#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/pending_recordings.h"
#include "app/program_arguments.h"
#include "platform/logon_run_policy.h"
#include "platform/linux/command_line_argument.h"
#include "platform/system.h"
#include "program/linux/desktop_application.h"
#include "program/linux/form_window.h"
#include "program/linux/run_form.h"

namespace {

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// How often, and how far apart, a display that did not answer is asked
// again before the job runs without it: the display server of a session
// that is still starting, or busy with another client, answers a moment later.
constexpr int kDisplayAttempts = 5;
constexpr auto kDisplayRetryPause = std::chrono::milliseconds(100);

int RunOnDesktop(int& argc, char** argv) {
    // A display that cannot be reached must not cost the job: Qt then falls
    // back to its offscreen platform, and the program runs as without one.
    const bool ownPlatformChoice = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (ownPlatformChoice)
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "xcb;offscreen"
                                                                                 : "wayland;xcb;offscreen");
    // Fontconfig reads its configuration, some fifty files, when the first
    // text is laid out, which the main form's controls do. Read on a thread of
    // its own while QApplication waits on the display server, it no longer
    // stands between the link and the viewer.
    struct Joined {
        std::thread thread;
        ~Joined() {
            if (thread.joinable()) thread.join();
        }
    } fontConfiguration{std::thread([] { FcInit(); })};
    for (int attempt = 1;; ++attempt) {
        QApplication app(argc, argv);
        if (fontConfiguration.thread.joinable()) fontConfiguration.thread.join();
        const bool reached = QGuiApplication::platformName() != "offscreen";
        if (!reached && ownPlatformChoice && attempt < kDisplayAttempts) {
            std::this_thread::sleep_for(kDisplayRetryPause);
            continue;
        }
        // The fallback is this program's own; the viewer it starts chooses for itself.
        if (ownPlatformChoice) qunsetenv("QT_QPA_PLATFORM");
        if (!reached) return vask::RunHeadless();
        // Only closing the main form ends the program, not closing a message box.
        QApplication::setQuitOnLastWindowClosed(false);
        vask::DesktopApplication application;
        vask::FormWindow window(application);
        return vask::RunForm(application, window, window.Driver(), [&window](vask::TForm1&) { window.BuildAndShow(); });
    }
}

}  // namespace

int main(int argc, char** argv) {
    vask::SetCommandLineArgument1(argc > 1 ? argv[1] : "");
    // The report of what waits, and a logon run turned off or with nothing to
    // send, need no event loop, window or icon.
    const vask::RunKind kind = vask::RunKindOf(vask::CommandLineArgument1());
    if (kind == vask::RunKind::Pending) return vask::ListPendingRecordings();
    if (kind == vask::RunKind::SendPending && (vask::LogonRunTurnedOff() || !vask::LogonRunHasWork())) return 0;
    if (HasDisplay()) return RunOnDesktop(argc, argv);
    QCoreApplication app(argc, argv);
    return vask::RunHeadless();
}
