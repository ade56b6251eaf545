/*
 * Starts the program with its desktop module when a display is set, and otherwise, or when the
 * module can't be loaded, without one; either way the run's result is the exit code.
 */
#include <QCoreApplication>
#include <cstdlib>
#include <string>

#include "platform/linux/command_line_argument.h"
#include "platform/linux/desktop_module.h"
#include "platform/linux/report.h"
#include "platform/linux/run_form.h"

namespace {

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Kept before Qt sees argv, since its application object may take options out of it.
    vask::SetCommandLineArgument1(argc > 1 ? argv[1] : "");
    if (HasDisplay()) {
        std::string error;
        if (vask::RunOnDesktopFunction* runOnDesktop = vask::LoadDesktopModule(error))
            return runOnDesktop(argc, argv);
        // Without its desktop half the program still does the job, as without a display.
        vask::WriteReportLine("error", "The desktop module could not be loaded: " + error);
    }
    QCoreApplication app(argc, argv);
    return vask::RunHeadless();
}
