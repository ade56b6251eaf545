#include "upload/upload_dictations.h"

#include <vector>

#include "base/user_texts.h"
#include "platform/events.h"
#include "platform/folder_lock.h"
#include "platform/private_folders.h"
#include "platform/system.h"
#include "platform/wait_in_steps.h"
#include "upload/attribution.h"
#include "upload/chunk_file.h"
#include "upload/dictation_folder.h"
#include "upload/left_recordings.h"
#include "upload/upload_big_file.h"

namespace vask {
namespace {

// What the batch has to tell once every recording had its turn.
struct BatchOutcome {
    std::vector<LeftRecording> left;  // stayed for a local reason
    std::vector<LeftRecording> kept;  // filed by the server, but kept (its event is written)
    UncheckedRecording unchecked;     // the first reason of each kind
    bool tried = false;               // a request went to the server
    const std::string* failed = nullptr;  // the recording whose upload failed
    std::string recordsError;         // why the records could not be used
};

// Recordings that can't be reached by any name the program's text holds
// stay in the folder; the user hears of them once per look.
void TellUnreachable(const std::string& folder, const std::vector<std::string>& unreachable, Application& app) {
    if (unreachable.empty()) return;
    for (const std::string& name : unreachable)
        events::RecordingLeft(name, "the system cannot read its name in the program's text");
    app.ShowMessage(texts::UnreadableNames(folder, unreachable));
}

// One process at a time sends from the folder: waits for another one's
// batch, handling messages meanwhile, for the params' limit at most. False
// when it gave up, which the user has been told.
bool WaitForTheFolder(FolderLock& lock, const UploadDictationsParams& params, Application& app) {
    const auto waitStart = std::chrono::steady_clock::now();
    const auto giveUp = waitStart + params.waitLimit;
    bool waited = false;
    const bool held = WaitInSteps([&](std::chrono::milliseconds step) { return lock.TryFor(step); },
                                  [&] {
                                      waited = true;
                                      app.ProcessMessages();
                                      return std::chrono::steady_clock::now() < giveUp;
                                  });
    if (!held) {
        events::LockGivenUp(params.folder, std::chrono::steady_clock::now() - waitStart);
        app.ShowMessage(texts::AnotherBatchSends(params.folder));
        return false;
    }
    if (waited) events::LockWaited(params.folder, std::chrono::steady_clock::now() - waitStart);
    return true;
}

// Chunk files of a run that was killed while it sent are removed, under the
// lock of the account's chunk folder: when another batch of this account
// holds it (from another program folder), they wait for a later run.
void RemoveStrayChunkFilesOfKilledRuns() {
    const std::string chunkFolder = ChunkFolder();
    FolderLock chunkLock(chunkFolder);
    if (chunkLock.TryFor(std::chrono::milliseconds(0))) RemoveStrayChunkFiles(chunkFolder);
}

// Sends each recording in turn. A recording that can't be sent for a local
// reason stays and is named once, at the end; the batch goes on with the
// next one. Only the server's refusal or a failed request ends the batch.
BatchOutcome SendEach(const std::vector<std::string>& names, const UploadDictationsParams& params,
                      Attribution& records, Application& app) {
    BatchOutcome outcome;
    for (const std::string& name : names) {
        const std::string path = params.folder + PathSeparator() + name;
        UploadEnd end = UploadEnd::NotThere;
        RecordingNotes notes;
        const auto noteUnchecked = [&] {
            if (outcome.unchecked.writers.empty()) outcome.unchecked.writers = notes.unchecked.writers;
        };
        try {
            end = UploadBigFile(app, path, params.uploadUrl, params.userId, UploadTimeouts(), params.redirectCheck,
                                &records, &notes);
        } catch (const RecordingError& e) {
            noteUnchecked();
            outcome.left.push_back({name, e.Reason(), e.Detail()});
            continue;
        }
        noteUnchecked();
        if (notes.kept) outcome.kept.push_back({name, notes.kept->Reason(), notes.kept->Detail()});
        if (end == UploadEnd::NotThere) continue;
        outcome.tried = true;
        if (end == UploadEnd::Refused) {
            outcome.failed = &name;
            break;
        }
    }
    outcome.recordsError = !params.watchError.empty() ? params.watchError : records.Error();
    return outcome;
}

// One message for what stayed and what could not be checked, then the
// balloon, which speaks of the recordings that were tried alone.
void TellTheOutcome(const BatchOutcome& outcome, const UploadDictationsParams& params, Application& app,
                    FormHost& host) {
    for (const LeftRecording& stays : outcome.left) events::RecordingLeft(stays.name, LeftRecordingLogReason(stays));
    std::vector<LeftRecording> named = outcome.left;
    named.insert(named.end(), outcome.kept.begin(), outcome.kept.end());
    std::string message = LeftRecordingsMessage(params.folder, named, outcome.unchecked);
    if (!outcome.recordsError.empty()) {
        if (!message.empty()) message += "\n";
        message += texts::AttributionFailed(outcome.recordsError);
    }
    if (!message.empty()) app.ShowMessage(message);
    if (!outcome.tried) {
        host.Close();
        return;
    }
    if (outcome.failed)
        host.ShowTrayBalloon(texts::kUploadBalloonTitle, texts::UploadFailed(*outcome.failed), BalloonKind::Error, 10);
    else
        host.ShowTrayBalloon(texts::kUploadBalloonTitle, texts::kUploadSaved, BalloonKind::Info, 10);
    app.ProcessMessages();
}

}  // namespace

void UploadDictations(const UploadDictationsParams& params, Application& app, FormHost& host) {
    std::vector<std::string> unreachable;
    if (FindFiles(params.folder, kRecordingPattern, &unreachable).empty()) {
        TellUnreachable(params.folder, unreachable, app);
        host.Close();
        return;
    }

    FolderLock lock(params.folder);
    if (!WaitForTheFolder(lock, params, app)) return;
    RemoveStrayChunkFilesOfKilledRuns();

    // What the other batch has left.
    unreachable.clear();
    const std::vector<std::string> names = FindFiles(params.folder, kRecordingPattern, &unreachable);
    TellUnreachable(params.folder, unreachable, app);
    if (names.empty()) {
        host.Close();
        return;
    }
    // The records of recordings that are gone, or whose name now leads to
    // another file, go before any is consulted: a record counts only for the
    // file it was made for.
    Attribution records(params.serverBase, params.folder);
    records.RemoveStale();
    TellTheOutcome(SendEach(names, params, records, app), params, app, host);
}

}  // namespace vask
