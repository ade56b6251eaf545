#pragma once
// The recordings that a batch leaves in the folder for a local reason, and
// the one message that names them at the end of the run.
#include <string>
#include <vector>

#include "platform/upload_files.h"

namespace vask {

struct LeftRecording {
    std::string name;
    StayReason reason;
    std::string detail;  // the system's own words, where it gave any
};

// False when the name holds a byte that a request's form part can't carry
// as it is: a control byte (0 to 31, 127), a double quote or a backslash.
bool NameCanTravel(const std::string& name);

// Why the recording stays, in the English of the system's log.
std::string LeftRecordingLogReason(const LeftRecording& left);

// The outcome message (Spanish, like the program's other messages): every
// recording left, by name with its reason, and the checks that could not be
// made on the recordings sent, with the system's reason. "" when there is
// nothing to say.
std::string LeftRecordingsMessage(const std::string& folder, const std::vector<LeftRecording>& left,
                                  const UncheckedRecording& unchecked);

}  // namespace vask
