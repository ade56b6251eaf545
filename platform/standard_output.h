#pragma once
// The program's standard output, for the reports a support desk asks for on
// the command line. One implementation per OS.
#include <string>

namespace vask {

// Writes text as it stands; where the program has no standard output (a
// Windows program started from a console without redirection), to the
// console it was started from. Never throws; what can't be written is lost.
void WriteStandardOutput(const std::string& text);

}  // namespace vask
