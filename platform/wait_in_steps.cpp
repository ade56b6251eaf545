/*
 * Tries step before between, so something already there returns true without the caller's work
 * running.
 */
#include "platform/wait_in_steps.h"

namespace vask {

bool WaitInSteps(const std::function<bool(std::chrono::milliseconds step)>& step,
                 const std::function<bool()>& between) {
    while (!step(kWaitStep))
        if (!between()) return false;
    return true;
}

}  // namespace vask
