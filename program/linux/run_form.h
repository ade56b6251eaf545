#pragma once
// The main form's run on Qt, with a window (in the desktop module) or without
// one (in the program): the application object must exist.
#include <functional>

#include "app/form1.h"
#include "program/linux/form_driver.h"

namespace vask {

// Creates the form (FormCreate), has `start` run once the event loop runs
// (showing the window, or FormShow without one) and runs the loop until the
// form is closed; returns the loop's exit code.
int RunForm(Application& application, FormHost& host, FormDriver& driver,
            const std::function<void(TForm1&)>& start);

// The whole job without a GUI; every report is a line on standard error.
int RunHeadless();

}  // namespace vask
