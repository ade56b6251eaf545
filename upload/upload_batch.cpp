#include "upload/upload_batch.h"

#include <vector>

#include "base/user_texts.h"
#include "platform/events.h"
#include "platform/make_temp_file_name.h"
#include "platform/system.h"
#include "platform/upload_lock.h"
#include "upload/attribution.h"
#include "upload/chunk_file.h"
#include "upload/dictation_folder.h"
#include "upload/left_recordings.h"
#include "upload/upload_big_file.h"

namespace vask {
namespace {

// The wait for another process goes in steps; pending messages are
// processed between them, so the program's windows keep answering.
constexpr std::chrono::milliseconds kWaitStep(100);

}  // namespace

void SendDictations(const UploadBatch& batch, Application& app, FormHost& host) {
    const std::string separator(1, PathSeparator());
    const std::string& folder = batch.folder;
    // Recordings that can't be reached by any name the program's text holds
    // stay in the folder; the user hears of them once per run.
    std::vector<std::string> unreachable;
    const auto tellUnreachable = [&] {
        if (unreachable.empty()) return;
        for (const std::string& name : unreachable)
            events::RecordingLeft(name, "the system cannot read its name in the program's text");
        app.ShowMessage(texts::UnreadableNames(folder, unreachable));
    };
    if (FindFiles(folder, kRecordingPattern, &unreachable).empty()) {
        tellUnreachable();
        host.Close();
        return;
    }

    // One process at a time sends from the folder; the batch then takes
    // what the other one has left.
    UploadLock lock(folder);
    const auto waitStart = std::chrono::steady_clock::now();
    const auto giveUp = waitStart + batch.waitLimit;
    bool waited = false;
    while (!lock.TryFor(kWaitStep)) {
        waited = true;
        app.ProcessMessages();
        if (std::chrono::steady_clock::now() >= giveUp) {
            events::LockGivenUp(folder, std::chrono::steady_clock::now() - waitStart);
            app.ShowMessage(texts::AnotherBatchSends(folder));
            return;
        }
    }
    if (waited) events::LockWaited(folder, std::chrono::steady_clock::now() - waitStart);
    // Chunk files of a run that was killed while it sent are removed, under
    // the lock of the account's chunk folder: when another batch of this
    // account holds it (from another program folder), they wait for a later
    // run.
    const std::string chunkFolder = ChunkFolder();
    UploadLock chunkLock(chunkFolder);
    if (chunkLock.TryFor(std::chrono::milliseconds(0))) RemoveStrayChunkFiles(chunkFolder);

    unreachable.clear();
    const std::vector<std::string> names = FindFiles(folder, kRecordingPattern, &unreachable);
    tellUnreachable();
    if (names.empty()) {
        host.Close();
        return;
    }

    // A recording that can't be sent for a local reason stays and is named
    // once, at the end; the batch goes on with the next one. Only the
    // server's refusal or a failed request ends the batch.
    std::vector<LeftRecording> left;
    UncheckedRecording unchecked;  // the first reason of each kind
    bool tried = false;
    const std::string* failed = nullptr;
    Attribution attribution(batch.userId, batch.serverBase);
    for (const std::string& name : names) {
        if (!NameCanTravel(name)) {
            left.push_back({name, StayReason::NameCannotTravel, ""});
            continue;
        }
        const std::string path = folder + separator + name;
        std::string sendAs;
        if (const auto stays = attribution.Decide(name, path, sendAs)) {
            left.push_back(*stays);
            continue;
        }
        UploadEnd end;
        UncheckedRecording uncheckedHere;
        const auto noteUnchecked = [&] {
            if (unchecked.writers.empty()) unchecked.writers = uncheckedHere.writers;
            if (unchecked.owner.empty()) unchecked.owner = uncheckedHere.owner;
        };
        try {
            end = SendRecording(app, path, batch.uploadUrl, sendAs, UploadTimeouts(), batch.redirectCheck,
                                &uncheckedHere);
        } catch (const RecordingError& e) {
            noteUnchecked();
            left.push_back({name, e.Reason(), e.what()});
            continue;
        }
        noteUnchecked();
        if (end == UploadEnd::NotThere) continue;
        tried = true;
        if (end == UploadEnd::Accepted && !FileExists(path)) attribution.Sent(name);
        if (end == UploadEnd::Refused) {
            failed = &name;
            break;
        }
    }
    for (const LeftRecording& stays : left) events::RecordingLeft(stays.name, LeftRecordingLogReason(stays));
    std::string outcome = LeftRecordingsMessage(folder, left, unchecked);
    const std::string notesError = !batch.watchError.empty() ? batch.watchError : attribution.Error();
    if (!notesError.empty()) {
        if (!outcome.empty()) outcome += "\n";
        outcome += texts::AttributionFailed(notesError);
    }
    if (!outcome.empty()) app.ShowMessage(outcome);
    if (!tried) {
        host.Close();
        return;
    }

    // The balloon speaks of the recordings that were tried alone.
    if (failed)
        host.ShowTrayBalloon(texts::kUploadBalloonTitle, texts::UploadFailed(*failed), BalloonKind::Error, 10);
    else
        host.ShowTrayBalloon(texts::kUploadBalloonTitle, texts::kUploadSaved, BalloonKind::Info, 10);
    app.ProcessMessages();
}

}  // namespace vask
