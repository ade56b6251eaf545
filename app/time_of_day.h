#pragma once
// A moment as the user reads it on the workstation's clock: "14:32".
#include <chrono>
#include <string>

namespace vask {

std::string TimeOfDay(std::chrono::system_clock::time_point when);

}  // namespace vask
