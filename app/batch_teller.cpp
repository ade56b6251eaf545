#include "app/batch_teller.h"

#include "base/user_texts.h"
#include "upload/left_recordings.h"

namespace vask {

BatchTeller::BatchTeller(Application& app, FormHost& host, std::string retryNotice, bool quiet)
    : app_(app), host_(host), retryNotice_(std::move(retryNotice)), quiet_(quiet) {}

void BatchTeller::Show(const std::string& message, bool curable) {
    if (quiet_) return;
    app_.ShowMessage(curable && !retryNotice_.empty() ? message + "\n" + retryNotice_ : message);
}

void BatchTeller::NamesUnreadable(const std::string& folder, const std::vector<std::string>& names) {
    Show(texts::UnreadableNames(folder, names), false);
}

void BatchTeller::WaitStep() { app_.ProcessMessages(); }

void BatchTeller::FolderGivenUp(const std::string& folder) {
    // Its recordings wait for that batch to end.
    RecordingOutcome busy;
    busy.end = RecordingEnd::FolderBusy;
    Show(texts::AnotherBatchSends(folder), WaitingCanCure(busy));
}

void BatchTeller::AccountFolderUnusable(const std::string& folder, const std::string& reason) {
    Show(texts::AccountFolderUnusable(folder, reason), false);
}

void BatchTeller::Progress(const BatchProgress& progress) {
    const int percent = progress.size > 0 ? static_cast<int>(progress.sent * 100 / progress.size) : 0;
    host_.SetTrayTip(texts::SendingTip(progress.index, progress.count, percent));
}

void BatchTeller::RequestFailed(const RequestFailure& failure) {
    RecordingOutcome failed;
    failed.name = failure.name;
    failed.end = failure.end;
    Show(failure.message, WaitingCanCure(failed));
}

void BatchTeller::TellOutcome(const std::string& folder, const BatchOutcome& outcome) {
    // Those that stay for a reason of their own, then those the server
    // filed but that stay all the same.
    std::vector<LeftRecording> named;
    bool curable = false;
    for (const RecordingOutcome& recording : outcome.recordings)
        if (recording.end == RecordingEnd::Stays) {
            named.push_back({recording.name, recording.reason, recording.detail});
            curable = curable || WaitingCanCure(recording);
        }
    for (const RecordingOutcome& recording : outcome.recordings)
        if (recording.end == RecordingEnd::SentButKept) named.push_back({recording.name, recording.reason, recording.detail});
    std::string message = LeftRecordingsMessage(folder, named, outcome.unchecked);
    if (!outcome.recordsError.empty()) {
        if (!message.empty()) message += "\n";
        message += texts::AttributionFailed(outcome.recordsError);
    }
    if (!message.empty()) Show(message, curable);
    if (!outcome.tried) return;
    if (const RecordingOutcome* failed = outcome.Failed()) {
        if (!quiet_)
            host_.ShowTrayBalloon(texts::kUploadBalloonTitle, texts::UploadFailed(failed->name), BalloonKind::Error, 10);
    } else {
        host_.ShowTrayBalloon(texts::kUploadBalloonTitle, texts::kUploadSaved, BalloonKind::Info, 10);
    }
    app_.ProcessMessages();
}

std::vector<WaitingRecording> WaitingOf(const BatchOutcome& outcome) {
    std::vector<WaitingRecording> waiting;
    for (const RecordingOutcome& recording : outcome.recordings) {
        if (!WaitingCanCure(recording)) continue;
        switch (recording.end) {
            case RecordingEnd::Stays:
                waiting.push_back({recording.name, LeftRecordingShownReason({recording.name, recording.reason, recording.detail})});
                break;
            case RecordingEnd::RequestFailed:
            case RecordingEnd::Refused:
                waiting.push_back({recording.name, texts::WaitsAfterFailure(recording.detail)});
                break;
            case RecordingEnd::NotTried:
                waiting.push_back({recording.name, texts::WaitsBehind(recording.detail)});
                break;
            case RecordingEnd::FolderBusy:
                waiting.push_back({recording.name, texts::kWaitsFolderBusy});
                break;
            case RecordingEnd::Sent:
            case RecordingEnd::SentButKept:
            case RecordingEnd::RedirectRefused:
                break;
        }
    }
    return waiting;
}

}  // namespace vask
