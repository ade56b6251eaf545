#include "app/retry_schedule.h"

#include <array>

namespace vask {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// Short at first, for a server that restarts or a network blip; then
// a quarter of an hour, so that a server down for the night is asked about
// fifty times, not thousands.
constexpr std::array<seconds, 6> kDelays = {seconds(30), minutes(1), minutes(2), minutes(4), minutes(8),
                                            minutes(15)};

}  // namespace

seconds RetrySchedule::Delay(int failedAttempts) {
    if (failedAttempts < 0) failedAttempts = 0;
    const auto last = static_cast<int>(kDelays.size()) - 1;
    return kDelays[static_cast<std::size_t>(failedAttempts < last ? failedAttempts : last)];
}

std::optional<RetrySchedule::Clock::time_point> RetrySchedule::Next(Clock::time_point now) {
    const Clock::time_point next = now + Delay(failures_);
    ++failures_;
    if (next > giveUp_) return std::nullopt;
    return next;
}

}  // namespace vask
