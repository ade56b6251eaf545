#include "upload/upload_dictations.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/failure_texts.h"
#include "base/user_texts.h"
#include "platform/events.h"
#include "platform/folder_lock.h"
#include "platform/private_folders.h"
#include "platform/recording_file.h"
#include "platform/system.h"
#include "platform/wait_in_steps.h"
#include "upload/attribution.h"
#include "upload/chunk_file.h"
#include "upload/dictation_folder.h"
#include "upload/left_recordings.h"
#include "upload/recording_fate.h"
#include "upload/upload_big_file.h"

namespace vask {
namespace {

// What the batch has to tell once every recording had its turn.
struct SendingResult {
    std::vector<LeftRecording> left;  // stayed for a local reason
    std::vector<LeftRecording> kept;  // filed by the server, but kept (its event is written)
    UncheckedRecording unchecked;     // the first reason of each kind
    bool tried = false;               // a request went to the server
    const std::string* failed = nullptr;  // the recording whose upload failed
    bool failureCurable = false;      // a failed request, not a refused redirect
    std::string failure;              // what the user was told of it
    std::vector<std::string> untried; // after the failed one, in the listing's order
    std::string recordsError;         // why the records could not be used
};

// Shows nothing: a later attempt of a run that waits tells the system's
// log alone.
class QuietApplication : public Application {
public:
    explicit QuietApplication(Application& app) : app_(app) {}
    void ProcessMessages() override { app_.ProcessMessages(); }
    void ShowMessage(const std::string&) override {}
    void ShowException(const std::string& message) override { app_.ShowException(message); }

private:
    Application& app_;
};

std::string WithNotice(const UploadDictationsParams& params, const std::string& message) {
    return params.retryNotice.empty() ? message : message + "\n" + params.retryNotice;
}

// Recordings that can't be reached by any name the program's text holds
// stay in the folder; the user hears of them once per look.
void TellUnreachable(const std::string& folder, const std::vector<std::string>& unreachable, Application& app) {
    if (unreachable.empty()) return;
    for (const std::string& name : unreachable)
        events::RecordingLeft(name, "the system cannot read its name in the program's text");
    app.ShowMessage(texts::UnreadableNames(folder, unreachable));
}

// The account's records folder, or its lock of the dictation folder, can't
// be had: nothing is sent, as another run of the account could hold the lock
// elsewhere and send the same recording at once, and nobody could tell
// whose a new recording is. The recordings stay; the message says why.
void TellNothingSent(const UploadDictationsParams& params, const std::string& reason, Application& app) {
    for (const std::string& name : FindFiles(params.folder, kRecordingPattern))
        if (OwnRecordingStamp(RecordingFile(params.folder + PathSeparator() + name, WritersCheck::Skip).Facts()))
            events::RecordingLeft(name, "the account's records and locks cannot be kept: " + reason);
    app.ShowMessage(texts::AccountFolderUnusable(params.folder, reason));
}

// How the wait for the folder's lock ended.
enum class FolderHold { Held, GivenUp, CannotBeHad };

// One process at a time sends from the folder: waits for another one's
// batch, handling messages meanwhile, for the params' limit at most. The user
// has been told when it gave up, or the lock could not be had.
FolderHold WaitForTheFolder(FolderLock& lock, const UploadDictationsParams& params, Application& app) {
    const auto waitStart = std::chrono::steady_clock::now();
    const auto giveUp = waitStart + params.waitLimit;
    bool waited = false;
    bool held = false;
    try {
        held = WaitInSteps([&](std::chrono::milliseconds step) { return lock.TryFor(step); },
                           [&] {
                               waited = true;
                               app.ProcessMessages();
                               return std::chrono::steady_clock::now() < giveUp;
                           });
    } catch (const std::runtime_error& e) {
        TellNothingSent(params, e.what(), app);
        return FolderHold::CannotBeHad;
    }
    if (!held) {
        events::LockGivenUp(params.folder, std::chrono::steady_clock::now() - waitStart);
        app.ShowMessage(WithNotice(params, texts::AnotherBatchSends(params.folder)));
        return FolderHold::GivenUp;
    }
    if (waited) events::LockWaited(params.folder, std::chrono::steady_clock::now() - waitStart);
    return FolderHold::Held;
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
SendingResult SendEach(const std::vector<std::string>& names, const UploadDictationsParams& params,
                       Attribution& records, Application& app) {
    SendingResult outcome;
    for (std::size_t index = 0; index < names.size(); ++index) {
        const std::string& name = names[index];
        const std::string path = params.folder + PathSeparator() + name;
        UploadEnd end = UploadEnd::NotThere;
        RecordingNotes notes;
        const auto noteUnchecked = [&] {
            if (outcome.unchecked.writers.empty()) outcome.unchecked.writers = notes.unchecked.writers;
        };
        UploadReport report;
        report.failureNotice = params.retryNotice;
        report.notedOnly = params.notedOnly;
        if (params.progress)
            report.progress = [&](std::int64_t sent, std::int64_t size) {
                params.progress({static_cast<int>(index + 1), static_cast<int>(names.size()), sent, size});
            };
        try {
            end = UploadBigFile(app, path, params.uploadUrl, params.userId, UploadTimeouts(), params.redirectCheck,
                                &records, &notes, &report);
        } catch (const RecordingError& e) {
            noteUnchecked();
            outcome.left.push_back({name, e.Reason(), e.Detail()});
            continue;
        }
        noteUnchecked();
        if (notes.kept) outcome.kept.push_back({name, notes.kept->Reason(), notes.kept->Detail()});
        if (end == UploadEnd::NotThere) continue;
        outcome.tried = true;
        if (end == UploadEnd::Refused || end == UploadEnd::RedirectRefused) {
            outcome.failed = &name;
            outcome.failureCurable = end == UploadEnd::Refused;
            outcome.failure = report.failure;
            outcome.untried.assign(names.begin() + static_cast<std::ptrdiff_t>(index) + 1, names.end());
            break;
        }
    }
    outcome.recordsError = !params.watchError.empty() ? params.watchError : records.Error();
    return outcome;
}

// What waits for a run that tries again: the recordings left for a reason
// that waiting cures, the one whose request failed (unless a redirect was
// refused) and those the batch did not try after it.
std::vector<WaitingRecording> WaitingOf(const SendingResult& outcome) {
    std::vector<WaitingRecording> waiting;
    for (const LeftRecording& stays : outcome.left)
        if (WaitingCanCure(stays.reason)) waiting.push_back({stays.name, LeftRecordingShownReason(stays)});
    if (outcome.failed && outcome.failureCurable) {
        waiting.push_back({*outcome.failed, texts::WaitsAfterFailure(outcome.failure)});
        for (const std::string& name : outcome.untried)
            if (NameCanTravel(name)) waiting.push_back({name, texts::WaitsBehind(*outcome.failed)});
    }
    return waiting;
}

// One message for what stayed and what could not be checked, then the
// balloon, which speaks of the recordings that were tried alone.
BatchOutcome TellTheOutcome(const SendingResult& outcome, const UploadDictationsParams& params, Application& app,
                            FormHost& host) {
    BatchOutcome result;
    result.tried = outcome.tried;
    result.waiting = WaitingOf(outcome);
    bool curableLeft = false;
    for (const LeftRecording& stays : outcome.left) {
        events::RecordingLeft(stays.name, LeftRecordingLogReason(stays));
        curableLeft = curableLeft || WaitingCanCure(stays.reason);
    }
    std::vector<LeftRecording> named = outcome.left;
    named.insert(named.end(), outcome.kept.begin(), outcome.kept.end());
    std::string message = LeftRecordingsMessage(params.folder, named, outcome.unchecked);
    if (!outcome.recordsError.empty()) {
        if (!message.empty()) message += "\n";
        message += texts::AttributionFailed(outcome.recordsError);
    }
    if (!message.empty()) app.ShowMessage(curableLeft ? WithNotice(params, message) : message);
    if (!outcome.tried) return result;
    if (outcome.failed) {
        if (!params.quiet)
            host.ShowTrayBalloon(texts::kUploadBalloonTitle, texts::UploadFailed(*outcome.failed), BalloonKind::Error,
                                 10);
    } else {
        host.ShowTrayBalloon(texts::kUploadBalloonTitle, texts::kUploadSaved, BalloonKind::Info, 10);
    }
    app.ProcessMessages();
    return result;
}

BatchOutcome Send(const UploadDictationsParams& params, Application& app, FormHost& host) {
    std::vector<std::string> unreachable;
    if (FindFiles(params.folder, kRecordingPattern, &unreachable).empty()) {
        TellUnreachable(params.folder, unreachable, app);
        return BatchOutcome();
    }

    // Without the account's records folder, which holds its locks too,
    // nothing is sent (TellNothingSent).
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
    if (!lock) {
        TellNothingSent(params, unusable.empty() ? kUnknownError : unusable, app);
        return BatchOutcome();
    }
    switch (WaitForTheFolder(*lock, params, app)) {
        case FolderHold::Held: break;
        case FolderHold::CannotBeHad: return BatchOutcome();
        case FolderHold::GivenUp: {
            BatchOutcome busy;
            for (const std::string& name : FindFiles(params.folder, kRecordingPattern))
                if (NameCanTravel(name)) busy.waiting.push_back({name, texts::kWaitsFolderBusy});
            return busy;
        }
    }
    RemoveStrayChunkFilesOfKilledRuns();

    // What the other batch has left.
    unreachable.clear();
    const std::vector<std::string> names = FindFiles(params.folder, kRecordingPattern, &unreachable);
    TellUnreachable(params.folder, unreachable, app);
    if (names.empty()) return BatchOutcome();
    // The records of recordings that are gone, or whose name now leads to
    // another file, go before any is consulted: a record counts only for the
    // file it was made for.
    records.RemoveStale();
    return TellTheOutcome(SendEach(names, params, records, app), params, app, host);
}

}  // namespace

BatchOutcome UploadDictations(const UploadDictationsParams& params, Application& app, FormHost& host) {
    if (!params.quiet) return Send(params, app, host);
    QuietApplication quiet(app);
    return Send(params, quiet, host);
}

}  // namespace vask
