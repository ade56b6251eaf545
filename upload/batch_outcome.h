#pragma once
// What a batch leaves behind, and what it is told to do besides sending: the
// run that waits to try it again decides from the outcome, and tells the
// batch how to speak to the user.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "upload/waiting_runs.h"

namespace vask {

struct BatchOutcome {
    // A recording was tried; the balloon said how it went (a quiet batch
    // shows only the balloon of success).
    bool tried = false;
    // The recordings that stay for a reason that waiting can cure: a failed
    // or refused request (with those the batch then did not try), the
    // folder's lock given up, a recording being written or being made by
    // another run's open viewer. Each with that reason, as the user reads it.
    std::vector<WaitingRecording> waiting;
};

// How far a batch is, between two of its requests: recording `index` (from
// 1) of `count`, `sent` of its `size` bytes.
struct BatchProgress {
    int index = 0;
    int count = 0;
    std::int64_t sent = 0;
    std::int64_t size = 0;
};
using BatchProgressReport = std::function<void(const BatchProgress&)>;

}  // namespace vask
