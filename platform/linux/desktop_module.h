#pragma once
// The desktop half of the program (Qt's GUI: modal boxes, the main form's
// window and its tray icon) is a module of its own beside the program, loaded
// only when there is a display: a run without one never loads Qt's GUI
// libraries.
#include <string>

namespace vask {

// The module's file name, in the program's own folder.
constexpr const char* kDesktopModuleName = "vask-desktop.so";

// The module's one entry: runs the program on the display, from the
// application object on, and returns its exit code. argc must outlive the run.
using RunOnDesktopFunction = int(int& argc, char** argv);
constexpr const char* kRunOnDesktopSymbol = "vask_run_on_desktop";

// Loads the module from the folder the program itself is in (its real path),
// never from a search path; nullptr with `error` set when that fails.
RunOnDesktopFunction* LoadDesktopModule(std::string& error);

}  // namespace vask
