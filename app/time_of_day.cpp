#include "app/time_of_day.h"

#include <cstdio>
#include <ctime>

namespace vask {

std::string TimeOfDay(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    // Only the GUI thread asks, so localtime's shared result is safe here.
    const std::tm* local = std::localtime(&seconds);
    if (!local) return "--:--";
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", local->tm_hour % 100, local->tm_min % 100);
    return text;
}

}  // namespace vask
