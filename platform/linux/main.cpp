#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "app/form1.h"
#include "platform/linux/application.h"
#include "platform/linux/command_line_argument.h"
#include "platform/linux/form_window.h"
#include "platform/linux/headless_form.h"

namespace {

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// Creates the form (FormCreate), shows it when the loop starts (FormShow)
// and runs the loop until the form is closed.
template <typename Host>
int Run(vask::Application& application, Host& host, QWidget* window) {
    vask::TForm1 form(application, host);
    host.Timers().Bind(form);
    form.FormCreate();
    if (window)
        QTimer::singleShot(0, window, [window] { window->show(); });
    else
        QTimer::singleShot(0, &host.Timers(), [&form] { form.FormShow(); });
    return QCoreApplication::exec();
}

// The whole job without a GUI; every report is a line on standard error.
int RunHeadless() {
    vask::HeadlessApplication application;
    vask::HeadlessForm host(application);
    return Run(application, host, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    vask::SetCommandLineArgument1(argc > 1 ? argv[1] : "");
    if (!HasDisplay()) {
        QCoreApplication app(argc, argv);
        return RunHeadless();
    }
    // A display that cannot be reached must not cost the job: Qt then falls
    // back to its offscreen platform, and the program runs as without one.
    const bool ownPlatformChoice = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (ownPlatformChoice)
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "xcb;offscreen"
                                                                                 : "wayland;xcb;offscreen");
    QApplication app(argc, argv);
    // The fallback is this program's own; the viewer it starts chooses for itself.
    if (ownPlatformChoice) qunsetenv("QT_QPA_PLATFORM");
    if (QGuiApplication::platformName() == "offscreen") return RunHeadless();
    // Only closing the main form ends the program, not closing a message box.
    QApplication::setQuitOnLastWindowClosed(false);
    vask::DesktopApplication application;
    vask::FormWindow window(application);
    return Run(application, window, &window);
}
