#pragma once
// The recordings that a batch leaves in the folder for a local reason, and
// the one message that names them at the end of the run.
#include <string>
#include <vector>

#include "upload/recording_fate.h"

namespace vask {

struct LeftRecording {
    std::string name;
    StayReason reason;
    std::string detail;  // the system's own words, where it gave any
};

// Why the recording stays, in the English of the system's log.
std::string LeftRecordingLogReason(const LeftRecording& left);
// And as the user reads it, in the outcome message.
std::string LeftRecordingShownReason(const LeftRecording& left);

// The outcome message (Spanish, like the program's other messages): every
// recording left, by name with its reason, and the checks that could not be
// made on the recordings sent, with the system's reason. "" when there is
// nothing to say.
std::string LeftRecordingsMessage(const std::string& folder, const std::vector<LeftRecording>& left,
                                  const UncheckedRecording& unchecked);

}  // namespace vask
