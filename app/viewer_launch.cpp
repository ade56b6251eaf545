/*
 * Builds the callbacks that report a viewer's start or failure as events; each holds its own copy
 * of the viewer string.
 */
#include "app/viewer_launch.h"

#include <utility>

#include "platform/events.h"

namespace vask {

LaunchReport ViewerLaunchReport(const std::string& viewer, std::function<void()> eachStep) {
    LaunchReport report;
    report.started = [viewer] { events::ViewerStarted(viewer); };
    report.notStarted = [viewer](const std::string& why) { events::ViewerNotStarted(viewer, why); };
    report.eachStep = std::move(eachStep);
    return report;
}

}  // namespace vask
