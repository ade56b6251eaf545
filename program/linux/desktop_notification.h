#pragma once
// The balloon as a freedesktop notification, for a desktop without a
// notification area.
#include <string>

#include "platform/desktop.h"

namespace vask {

// The balloon as a freedesktop notification (org.freedesktop.Notifications on
// the session bus); false when no notification service took it. A balloon of
// an earlier call is replaced.
bool NotifyDesktop(const std::string& title, const std::string& text, BalloonKind kind, int milliseconds);

}  // namespace vask
