#include "app/retry_schedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace vask {
namespace {

using Clock = RetrySchedule::Clock;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// The attempts of a run whose every attempt fails after `takes`, as seconds
// from the first failure, until the schedule gives up.
std::vector<long long> AttemptTimes(seconds takes) {
    const Clock::time_point start{};  // the test's own clock
    RetrySchedule schedule(start);
    std::vector<long long> times;
    Clock::time_point failedAt = start;
    while (const auto next = schedule.Next(failedAt)) {
        times.push_back(std::chrono::duration_cast<seconds>(*next - start).count());
        failedAt = *next + takes;
        if (times.size() > 1000) break;
    }
    return times;
}

TEST(RetrySchedule, DelaysGrowToAQuarterOfAnHour) {
    const struct {
        int failedAttempts;
        seconds delay;
    } cases[] = {
        {0, seconds(30)}, {1, minutes(1)}, {2, minutes(2)},   {3, minutes(4)},
        {4, minutes(8)},  {5, minutes(15)}, {6, minutes(15)}, {40, minutes(15)},
    };
    for (const auto& c : cases) EXPECT_EQ(RetrySchedule::Delay(c.failedAttempts), c.delay) << c.failedAttempts;
}

TEST(RetrySchedule, AttemptsFollowEachFailureUntilTwelveHours) {
    const std::vector<long long> times = AttemptTimes(seconds(0));
    ASSERT_GE(times.size(), 7u);
    const std::vector<long long> first(times.begin(), times.begin() + 7);
    EXPECT_EQ(first, (std::vector<long long>{30, 90, 210, 450, 930, 1830, 2730}));
    // 1830 s and then every 900 s: the last at 11 h 45 min 30 s, the next
    // would come after 12 hours.
    EXPECT_EQ(times.size(), 51u);
    EXPECT_EQ(times.back(), 42330);
    for (std::size_t i = 6; i < times.size(); ++i) EXPECT_EQ(times[i] - times[i - 1], 900) << i;
}

TEST(RetrySchedule, EachDelayCountsFromTheEndOfTheFailedAttempt) {
    // Attempts that take 20 s each (a slow link; a server that answers
    // nothing holds an attempt up to the requests' time limits, far longer)
    // come 20 s later each time, and still never after 12 hours.
    const std::vector<long long> times = AttemptTimes(seconds(20));
    ASSERT_GE(times.size(), 3u);
    EXPECT_EQ(times[0], 30);
    EXPECT_EQ(times[1], 30 + 20 + 60);
    EXPECT_EQ(times[2], 30 + 20 + 60 + 20 + 120);
    EXPECT_LE(times.back(), 12 * 3600);
    EXPECT_GT(times.back() + 20 + 900, 12 * 3600);
}

TEST(RetrySchedule, NoAttemptAfterTheLimit) {
    const Clock::time_point start{};
    RetrySchedule schedule(start);
    EXPECT_EQ(schedule.GiveUp(), start + hours(12));
    // A failure discovered late (a run that slept through a suspended
    // machine) gets no attempt past the limit.
    EXPECT_FALSE(schedule.Next(start + hours(12)).has_value());
    // One that falls on the limit itself is still made.
    EXPECT_EQ(RetrySchedule(start).Next(start + hours(12) - seconds(30)), start + hours(12));
}

}  // namespace
}  // namespace vask
