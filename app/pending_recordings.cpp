#include "app/pending_recordings.h"

#include <chrono>
#include <exception>
#include <filesystem>

#include "app/time_of_day.h"
#include "base/user_texts.h"
#include "base/utf8.h"
#include "platform/recording_file.h"
#include "platform/standard_output.h"
#include "platform/system.h"
#include "platform/text.h"
#include "upload/recording_pattern.h"
#include "upload/attribution.h"
#include "upload/left_recordings.h"
#include "upload/recording_fate.h"
#include "app/waiting_runs.h"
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

// Why a recording the batch may send waits: what a waiting run says of it,
// else what its note leaves it to.
std::string WhyItWaits(const PendingRecording& recording, const std::vector<WaitingRun>& runs) {
    for (const WaitingRun& run : runs) {
        // A recording noted for another server is not this run's.
        if (Noted(recording.owner) && !NotedFor(recording.owner, run.serverBase)) continue;
        for (const WaitingRecording& waiting : run.recordings)
            if (waiting.name == recording.name)
                return texts::PendingNextAttempt(
                    waiting.why, TimeOfDay(std::chrono::system_clock::from_time_t(run.nextAttempt)));
    }
    return Noted(recording.owner) ? texts::kPendingNoRunWaits : texts::kPendingForALink;
}

}  // namespace

std::vector<PendingRecording> PendingRecordings(const std::string& folder) {
    // Never throws: without the records nothing is noted.
    Attribution records = Attribution::ForEveryServer(folder);
    std::vector<WaitingRun> runs;
    try {
        runs = WaitingRuns();
    } catch (const std::exception&) {
        // No run is known to wait.
    }
    std::vector<PendingRecording> pending;
    for (const std::string& name : FindFiles(folder, kRecordingPattern)) {
        const std::string path = folder + PathSeparator() + name;
        const RecordingFile file(path, WritersCheck::Skip);
        const std::optional<RecordingStamp> stamp = OwnRecordingStamp(file.Facts());
        if (!stamp) continue;  // another account's, or no recording
        PendingRecording recording;
        recording.name = name;
        recording.bytes = stamp->size;
        recording.minutes = MinutesSinceWritten(path);
        recording.owner = records.Find(*stamp, name);
        // Why it stays, as the batch would find it; else why it waits. Without
        // the account's records no batch sends anything.
        const RecordingFate fate = DecideRecordingFate(name, path, file.Facts(), &records, "");
        recording.why = !records.Usable() ? texts::PendingAccountFolderUnusable(records.Error())
                        : fate.kind == RecordingFate::Kind::Stays
                            ? LeftRecordingShownReason({name, fate.stays->Reason(), fate.stays->Detail()})
                            : WhyItWaits(recording, runs);
        pending.push_back(recording);
    }
    return pending;
}

std::vector<std::string> NotedServers(const std::vector<PendingRecording>& recordings) {
    std::vector<std::string> servers;
    for (const PendingRecording& recording : recordings) {
        if (!Noted(recording.owner)) continue;
        bool known = false;
        for (const std::string& server : servers) known = known || NotedFor(recording.owner, server);
        if (!known) servers.push_back(recording.owner->serverBase);
    }
    return servers;
}

std::string PendingReport(const std::vector<PendingRecording>& recordings) {
    std::string report;
    for (const PendingRecording& recording : recordings) {
        const std::string noted = Noted(recording.owner)
                                      ? texts::PendingNoted(recording.owner->userId, recording.owner->serverBase)
                                      : texts::kPendingNotNoted;
        // Names, users, servers and their replies come from outside: none of
        // their bytes may steer the support desk's terminal.
        report += EscapedForTerminal(texts::PendingLine(recording.name, recording.bytes,
                                                        texts::PendingAge(recording.minutes), noted, recording.why),
                                     NativeTextIsUtf8()) +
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
