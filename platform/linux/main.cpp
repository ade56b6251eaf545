#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "app/form1.h"
#include "platform/linux/application.h"
#include "platform/linux/form_window.h"
#include "platform/linux/headless_form.h"

namespace vask {
void SetCommandLineArgument1(const std::string& argument);
}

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

}  // namespace

int main(int argc, char** argv) {
    vask::SetCommandLineArgument1(argc > 1 ? argv[1] : "");
    if (!HasDisplay()) {
        // The whole job without a GUI; every report is a line on standard error.
        QCoreApplication app(argc, argv);
        vask::HeadlessApplication application;
        vask::HeadlessForm host(application);
        return Run(application, host, nullptr);
    }
    QApplication app(argc, argv);
    // Only closing the main form ends the program, not closing a message box.
    QApplication::setQuitOnLastWindowClosed(false);
    vask::DesktopApplication application;
    vask::FormWindow window(application);
    return Run(application, window, &window);
}
