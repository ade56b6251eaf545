#pragma once
// The texts of the program's message boxes that the Windows build derives.
#include <string>

namespace vask {

// The application's title: the executable's file name without folder and
// extension, its first character unchanged and the rest in lower case
// ("C:\Programs\VASK.EXE" gives "VASK" -> "Vask", "vask.exe" gives "vask").
std::string ApplicationTitle(const std::string& executablePath);

// The default error report's text: the message, with a full stop added when it
// is not empty and its last character has a higher code than the full stop.
std::string ErrorReportText(const std::string& message);

}  // namespace vask
