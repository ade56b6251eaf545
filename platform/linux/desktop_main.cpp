// The desktop module's entry (see desktop_module.h).
#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QGuiApplication>
#include <thread>
#include <type_traits>

#include "platform/linux/desktop_application.h"
#include "platform/linux/desktop_module.h"
#include "platform/linux/form_window.h"
#include "platform/linux/run_form.h"

extern "C" __attribute__((visibility("default"))) int vask_run_on_desktop(int& argc, char** argv) {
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
    QApplication app(argc, argv);
    fontConfiguration.thread.join();
    // The fallback is this program's own; the viewer it starts chooses for itself.
    if (ownPlatformChoice) qunsetenv("QT_QPA_PLATFORM");
    if (QGuiApplication::platformName() == "offscreen") return vask::RunHeadless();
    // Only closing the main form ends the program, not closing a message box.
    QApplication::setQuitOnLastWindowClosed(false);
    vask::DesktopApplication application;
    vask::FormWindow window(application);
    return vask::RunForm(application, window, window.Timers(), [&window](vask::TForm1&) { window.show(); });
}

static_assert(std::is_same_v<decltype(vask_run_on_desktop), vask::RunOnDesktopFunction>);
