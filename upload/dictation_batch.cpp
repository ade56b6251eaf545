#include "upload/dictation_batch.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/failure_texts.h"
#include "platform/events.h"
#include "platform/folder_lock.h"
#include "platform/private_folders.h"
#include "platform/recording_file.h"
#include "platform/system.h"
#include "platform/wait_in_steps.h"
#include "upload/attribution.h"
#include "upload/chunk_file.h"
#include "upload/left_recordings.h"
#include "upload/recording_fate.h"
#include "upload/recording_pattern.h"
#include "upload/upload_big_file.h"

namespace vask {
namespace {

// Recordings that can't be reached by any name the program's text holds
// stay in the folder; the host hears of them once per look.
void ReportUnreachable(const std::string& folder, const std::vector<std::string>& unreachable,
                       BatchListener& listener) {
    if (unreachable.empty()) return;
    for (const std::string& name : unreachable)
        events::RecordingLeft(name, "the system cannot read its name in the program's text");
    listener.NamesUnreadable(folder, unreachable);
}

// One process at a time sends from the folder: waits for another one's
// batch, letting the host handle its messages meanwhile, for the params'
// limit at most. The host has been told when it gave up; a lock that cannot
// be had at all throws the system's reason.
bool WaitForTheFolder(FolderLock& lock, const DictationBatchParams& params, BatchListener& listener) {
    const auto waitStart = std::chrono::steady_clock::now();
    const auto giveUp = waitStart + params.waitLimit;
    bool waited = false;
    const bool held = WaitInSteps([&](std::chrono::milliseconds step) { return lock.TryFor(step); },
                                  [&] {
                                      waited = true;
                                      listener.WaitStep();
                                      return std::chrono::steady_clock::now() < giveUp;
                                  });
    if (!held) {
        events::LockGivenUp(params.folder, std::chrono::steady_clock::now() - waitStart);
        listener.FolderGivenUp(params.folder);
        return false;
    }
    if (waited) events::LockWaited(params.folder, std::chrono::steady_clock::now() - waitStart);
    return true;
}

// The account's records folder, or its lock of the dictation folder, can't
// be had: nothing is sent, as another run of the account could hold the lock
// elsewhere and send the same recording at once, and nobody could tell
// whose a new recording is. The recordings stay; the host says why.
void NothingSent(const DictationBatchParams& params, const std::string& reason, BatchListener& listener) {
    for (const std::string& name : FindFiles(params.folder, kRecordingPattern))
        if (OwnRecordingStamp(RecordingFile(params.folder + PathSeparator() + name, WritersCheck::Skip).Facts()))
            events::RecordingLeft(name, "the account's records and locks cannot be kept: " + reason);
    listener.AccountFolderUnusable(params.folder, reason);
}

// Chunk files of a run that was killed while it sent are removed, under the
// lock of the account's chunk folder: when another batch of this account
// holds it (from another program folder), they wait for a later run.
void RemoveStrayChunkFilesOfKilledRuns() {
    const std::string chunkFolder = ChunkFolder();
    FolderLock chunkLock(chunkFolder);
    if (chunkLock.TryFor(std::chrono::milliseconds(0))) RemoveStrayChunkFiles(chunkFolder);
}

RecordingEnd EndOf(UploadEnd end) {
    switch (end) {
        case UploadEnd::Failed: return RecordingEnd::RequestFailed;
        case UploadEnd::Refused: return RecordingEnd::Refused;
        case UploadEnd::RedirectRefused: return RecordingEnd::RedirectRefused;
        case UploadEnd::Accepted:
        case UploadEnd::Stays:
        case UploadEnd::NotThere: break;
    }
    return RecordingEnd::Sent;
}

RecordingOutcome Staying(const std::string& name, RecordingEnd end, const RecordingError& why) {
    RecordingOutcome stays;
    stays.name = name;
    stays.end = end;
    stays.reason = why.Reason();
    stays.detail = why.Detail();
    return stays;
}

// One recording's upload, as the batch hands it over.
UploadBigFileParams UploadOf(const DictationBatchParams& params, const std::string& name, Attribution& records) {
    UploadBigFileParams upload;
    upload.filePath = params.folder + PathSeparator() + name;
    upload.uploadUrl = params.uploadUrl;
    upload.userId = params.userId;
    upload.redirectCheck = params.redirectCheck;
    upload.records = &records;
    upload.notedOnly = params.notedOnly;
    return upload;
}

// Sends each recording in turn. A recording that can't be sent for a local
// reason stays and goes on the outcome; the batch goes on with the next
// one. Only the server's refusal or a failed request ends the batch.
BatchOutcome SendEach(const std::vector<std::string>& names, const DictationBatchParams& params,
                      Attribution& records, BatchListener& listener) {
    BatchOutcome outcome;
    for (std::size_t index = 0; index < names.size(); ++index) {
        const std::string& name = names[index];
        UploadBigFileParams upload = UploadOf(params, name, records);
        upload.progress = [&](std::int64_t sent, std::int64_t size) {
            listener.Progress({static_cast<int>(index + 1), static_cast<int>(names.size()), sent, size});
        };
        upload.failed = [&](UploadEnd end, const std::string& message) {
            listener.RequestFailed({name, EndOf(end), message});
        };
        const UploadResult result = UploadBigFile(upload);
        // The first reason of each kind.
        if (outcome.unchecked.writers.empty()) outcome.unchecked.writers = result.unchecked.writers;
        if (result.end == UploadEnd::Stays) {
            outcome.recordings.push_back(Staying(name, RecordingEnd::Stays, *result.stays));
            continue;
        }
        if (result.end == UploadEnd::NotThere) continue;
        outcome.tried = true;
        if (result.end == UploadEnd::Accepted) {
            if (result.kept)
                outcome.recordings.push_back(Staying(name, RecordingEnd::SentButKept, *result.kept));
            else
                outcome.recordings.push_back({name, RecordingEnd::Sent, StayReason::Unreadable, "", RecordingEnd::Sent});
            continue;
        }
        const RecordingEnd failed = EndOf(result.end);
        outcome.recordings.push_back({name, failed, StayReason::Unreadable, result.failure, RecordingEnd::Sent});
        for (std::size_t later = index + 1; later < names.size(); ++later)
            outcome.recordings.push_back({names[later], RecordingEnd::NotTried, StayReason::Unreadable, name, failed});
        break;
    }
    outcome.recordsError = !params.watchError.empty() ? params.watchError : records.Error();
    for (const RecordingOutcome& recording : outcome.recordings) {
        if (recording.end != RecordingEnd::Stays) continue;
        const std::string why = LeftRecordingLogReason({recording.name, recording.reason, recording.detail});
        events::RecordingLeft(recording.name, why);
        if (PossibleTampering(recording.reason)) events::PossibleTampering(recording.name, why);
    }
    return outcome;
}

}  // namespace

// Each listed recording that would go under the link's user because no
// record names it is noted so, tried or not: the run's later attempts send
// only noted recordings, and these are the click's.
void NoteUnrecorded(const std::vector<std::string>& names, const DictationBatchParams& params,
                    Attribution& records) {
    for (const std::string& name : names) {
        const std::string path = params.folder + PathSeparator() + name;
        const RecordingFile file(path, WritersCheck::Skip);
        const RecordingFate fate = DecideRecordingFate(name, path, file.Facts(), &records, params.userId);
        const std::optional<RecordingStamp> stamp = OwnRecordingStamp(file.Facts());
        if (fate.kind == RecordingFate::Kind::Send && !fate.recorded && stamp)
            records.NoteAs(*stamp, name, params.userId);
    }
}

// Recordings that a run which ended while it deleted them left under a hidden
// name get their names back, so that they are listed and sent again. Only
// under the folder's lock: no run of this account is then between renaming
// one of its recordings aside and deleting it (a process number alone could
// be another's). Another account's are its own runs' to give back. One that
// can't have its name back is named, never left hidden unsaid.
std::vector<RecordingOutcome> GiveHiddenRecordingsTheirNames(const std::string& folder) {
    std::vector<RecordingOutcome> stay;
    for (const HiddenRecording& hidden : HiddenRecordings(folder, kRecordingPattern)) {
        {
            const RecordingFile file(folder + PathSeparator() + hidden.hidden, WritersCheck::Skip);
            if (file.Facts().kind != EntryKind::Regular || file.Facts().owner != FileOwner::Mine) continue;
        }
        try {
            GiveNameBack(folder, hidden);
        } catch (const std::runtime_error& refused) {
            stay.push_back({hidden.hidden, RecordingEnd::Stays, StayReason::StaysHidden, refused.what(),
                            RecordingEnd::Sent});
            events::RecordingLeft(hidden.hidden,
                                  LeftRecordingLogReason({hidden.hidden, StayReason::StaysHidden, refused.what()}));
        }
    }
    return stay;
}

BatchOutcome SendDictationBatch(const DictationBatchParams& params, BatchListener& listener) {
    std::vector<std::string> unreachable;
    if (FindFiles(params.folder, kRecordingPattern, &unreachable).empty() &&
        HiddenRecordings(params.folder, kRecordingPattern).empty()) {
        ReportUnreachable(params.folder, unreachable, listener);
        return BatchOutcome();
    }

    // Without the account's records folder, which holds its locks too,
    // nothing is sent (NothingSent).
    Attribution records(params.serverBase, params.folder);
    std::string unusable = records.Error();
    std::unique_ptr<FolderLock> lock;
    if (records.Usable()) {
        try {
            lock = std::make_unique<FolderLock>(params.folder);
        } catch (const std::runtime_error& e) {
            unusable = e.what();
        }
    }
    bool held = false;
    if (lock) {
        try {
            held = WaitForTheFolder(*lock, params, listener);
        } catch (const std::runtime_error& e) {
            lock.reset();
            unusable = e.what();
        }
    }
    if (!lock) {
        NothingSent(params, unusable.empty() ? kUnknownError : unusable, listener);
        return BatchOutcome();
    }
    if (!held) {
        BatchOutcome busy;
        for (const std::string& name : FindFiles(params.folder, kRecordingPattern))
            busy.recordings.push_back({name, RecordingEnd::FolderBusy, StayReason::Unreadable, "", RecordingEnd::Sent});
        return busy;
    }
    RemoveStrayChunkFilesOfKilledRuns();
    const std::vector<RecordingOutcome> hidden = GiveHiddenRecordingsTheirNames(params.folder);

    // What the other batch has left.
    unreachable.clear();
    const std::vector<std::string> names = FindFiles(params.folder, kRecordingPattern, &unreachable);
    ReportUnreachable(params.folder, unreachable, listener);
    BatchOutcome outcome;
    if (!names.empty()) {
        // The records of recordings that are gone, or whose name now leads to
        // another file, go before any is consulted: a record counts only for
        // the file it was made for.
        records.SetThisViewer(params.viewerWindow);
        records.RemoveStale();
        if (params.noteUnrecorded) NoteUnrecorded(names, params, records);
        outcome = SendEach(names, params, records, listener);
    }
    outcome.recordings.insert(outcome.recordings.begin(), hidden.begin(), hidden.end());
    return outcome;
}

}  // namespace vask
