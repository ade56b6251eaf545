#pragma once
// Where the program's reports go on a Linux desktop when no window can carry
// them: a desktop notification, or one line on standard error.
#include <string>

#include "platform/desktop.h"

namespace vask {

// "TITLE: KIND: TEXT" on standard error, one line, never waiting for anyone.
void WriteReportLine(const std::string& kind, const std::string& text);

// The balloon as a freedesktop notification (org.freedesktop.Notifications on
// the session bus); false when no notification service took it. A balloon of
// an earlier call is replaced.
bool NotifyDesktop(const std::string& title, const std::string& text, BalloonKind kind, int milliseconds);

// The application's title for boxes and report lines.
std::string Title();

}  // namespace vask
