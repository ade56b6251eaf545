#pragma once
// How long a run that waits keeps trying its batch again, counted from its
// first failure: the schedule's limit, which the user's message and the
// event of a recording given up both name.
namespace vask {

inline constexpr int kRetryLimitHours = 12;

}  // namespace vask
