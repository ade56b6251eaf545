#pragma once
// Where the program's reports go when no window can carry them: one line on
// standard error.
#include <string>

namespace vask {

// "TITLE: KIND: TEXT" on standard error, one line, never waiting for anyone.
void ReportOnStandardError(const std::string& kind, const std::string& text);

// The application's title for boxes and report lines.
std::string Title();

}  // namespace vask
