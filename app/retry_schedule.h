#pragma once
// When a run tries its batch again after recordings stayed for a reason that
// waiting can cure: 30 s after the failed batch, then 1, 2, 4, 8 and 15
// minutes after each failed attempt, then every 15 minutes, and never later
// than kRetryLimitHours (12) after the first failure. The caller's clock gives the times,
// so the schedule can be followed without waiting.
#include <chrono>
#include <optional>

#include "base/retry_limit.h"

namespace vask {

class RetrySchedule {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::hours kLimit{kRetryLimitHours};

    // The batch first failed at firstFailure.
    explicit RetrySchedule(Clock::time_point firstFailure) : giveUp_(firstFailure + kLimit) {}

    // After the batch (or an attempt) failed at now: when to try next, or
    // none when that would fall later than kLimit after the first failure.
    std::optional<Clock::time_point> Next(Clock::time_point now);

    // How long the run waits after its nth failed attempt (0: the batch).
    static std::chrono::seconds Delay(int failedAttempts);

    // The last moment an attempt may start at.
    Clock::time_point GiveUp() const { return giveUp_; }

private:
    Clock::time_point giveUp_;
    int failures_ = 0;  // the batch and every attempt that failed
};

}  // namespace vask
