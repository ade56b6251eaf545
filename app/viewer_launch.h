#pragma once
// What the job makes of the viewer's launch: the system's log hears whether
// the viewer started (and the system's reason when it did not), and the
// run's watch looks at the folder at each wait step.
#include <functional>
#include <string>

#include "platform/process_launcher.h"

namespace vask {

LaunchReport ViewerLaunchReport(const std::string& viewer, std::function<void()> eachStep);

}  // namespace vask
