#include "app/pending_recordings.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>

#include "app/time_of_day.h"
#include "base/user_texts.h"
#include "platform/recording_file.h"
#include "platform/standard_output.h"
#include "platform/system.h"
#include "upload/dictation_folder.h"
#include "upload/recording_fate.h"
#include "upload/waiting_runs.h"
#include "app/addresses.h"

namespace vask {
namespace {

namespace fs = std::filesystem;

long long MinutesSinceWritten(const std::string& path) {
    std::error_code error;
    const fs::file_time_type written = fs::last_write_time(path, error);
    if (error) return 0;
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(fs::file_time_type::clock::now() - written);
    return minutes.count() > 0 ? minutes.count() : 0;
}

// The reasons of the batch's own checks first; then what a waiting run says
// of it; then what its note leaves it to.
std::string Why(const PendingRecording& recording, const std::vector<WaitingRun>& runs) {
    if (!NameCanTravel(recording.name)) return texts::kStaysNameCannotTravel;
    if (recording.bytes > std::numeric_limits<std::int32_t>::max()) return texts::kStaysTooLarge;
    if (recording.owner && recording.owner->ambiguous) return texts::kStaysAmbiguous;
    for (const WaitingRun& run : runs) {
        // A recording noted for another server is not this run's.
        if (recording.owner && !SameServer(recording.owner->serverBase, run.serverBase)) continue;
        for (const WaitingRecording& waiting : run.recordings)
            if (waiting.name == recording.name)
                return texts::PendingNextAttempt(
                    waiting.why, TimeOfDay(std::chrono::system_clock::from_time_t(run.nextAttempt)));
    }
    return recording.owner ? texts::kPendingNoRunWaits : texts::kPendingForALink;
}

}  // namespace

std::vector<PendingRecording> PendingRecordings(const std::string& folder) {
    std::unique_ptr<RecordingOwners> owners;
    std::vector<WaitingRun> runs;
    std::string unusable;
    try {
        owners = std::make_unique<RecordingOwners>(folder);
        runs = WaitingRuns();
    } catch (const std::exception& e) {
        // Without the records nothing is noted, no run is known to wait,
        // and no batch sends anything.
        if (!owners) unusable = e.what();
    }
    std::vector<PendingRecording> pending;
    for (const std::string& name : FindFiles(folder, kRecordingPattern)) {
        const std::string path = folder + PathSeparator() + name;
        const std::optional<RecordingStamp> stamp =
            OwnRecordingStamp(RecordingFile(path, WritersCheck::Skip).Facts());
        if (!stamp) continue;  // another account's, or no recording
        PendingRecording recording;
        recording.name = name;
        recording.bytes = stamp->size;
        recording.minutes = MinutesSinceWritten(path);
        if (owners) recording.owner = owners->Find(*stamp, name);
        recording.why = unusable.empty() ? Why(recording, runs) : texts::PendingAccountFolderUnusable(unusable);
        pending.push_back(recording);
    }
    return pending;
}

std::vector<std::string> NotedServers(const std::vector<PendingRecording>& recordings) {
    std::vector<std::string> servers;
    for (const PendingRecording& recording : recordings) {
        if (!recording.owner || recording.owner->ambiguous) continue;
        bool known = false;
        for (const std::string& server : servers)
            known = known || SameServer(server, recording.owner->serverBase);
        if (!known) servers.push_back(recording.owner->serverBase);
    }
    return servers;
}

std::string PendingReport(const std::vector<PendingRecording>& recordings) {
    std::string report;
    for (const PendingRecording& recording : recordings) {
        const std::string noted = recording.owner && !recording.owner->ambiguous
                                      ? texts::PendingNoted(recording.owner->userId, recording.owner->serverBase)
                                      : texts::kPendingNotNoted;
        report += texts::PendingLine(recording.name, recording.bytes, texts::PendingAge(recording.minutes), noted,
                                     recording.why) +
                  "\n";
    }
    return report;
}

bool LogonRunHasWork() { return !NotedServers(PendingRecordings(DictationFolder(ProgramDirectory()))).empty(); }

int ListPendingRecordings() {
    const std::vector<PendingRecording> recordings = PendingRecordings(DictationFolder(ProgramDirectory()));
    WriteStandardOutput(PendingReport(recordings));
    return recordings.empty() ? 0 : 1;
}

}  // namespace vask
