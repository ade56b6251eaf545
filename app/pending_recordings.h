#pragma once
// The recordings of this account's that wait in the dictation folder, as
// `vask --pending` tells a support desk, and the servers they are noted for,
// which the logon run sends them to. Nothing here sends, shows or changes
// anything but the report's own text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "upload/recording_owners.h"

namespace vask {

struct PendingRecording {
    std::string name;
    std::int64_t bytes = 0;
    long long minutes = 0;              // since it was last written
    std::optional<OwnerRecord> owner;   // whom and which server it is noted for
    std::string why;                    // why it waits (Spanish, as the user reads it)
};

// Every recording of the folder that is this account's to send. Never
// throws: without the records folder, each is listed as noted for nobody,
// waiting until that folder can be used.
std::vector<PendingRecording> PendingRecordings(const std::string& folder);

// The servers that recordings are noted for (not the ambiguous ones), each
// once, in the order of the listing: the logon run's.
std::vector<std::string> NotedServers(const std::vector<PendingRecording>& recordings);

// One line per recording, "" for none.
std::string PendingReport(const std::vector<PendingRecording>& recordings);

// `vask --pending`: the report on standard output; 0 when nothing waits, 1
// otherwise.
int ListPendingRecordings();

// Whether the logon run has anything to send: a recording noted for a server.
bool LogonRunHasWork();

}  // namespace vask
