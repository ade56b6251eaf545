// TForm1's batch and the run that waits to try it again: when recordings
// stay for a reason that waiting can cure, the run keeps its tray icon and
// makes the batch again on RetrySchedule's times, each time as a new run
// would make it now, until nothing it may send is left, the session ends,
// the user says "Salir", or 12 hours have passed.
#include <chrono>
#include <exception>
#include <optional>

#include "app/addresses.h"
#include "app/batch_teller.h"
#include "app/form1.h"
#include "app/pending_recordings.h"
#include "app/server_scripts.h"
#include "app/time_of_day.h"
#include "base/failure_texts.h"
#include "base/user_texts.h"
#include "http/request_address.h"
#include "platform/events.h"
#include "platform/policy_source.h"
#include "platform/system.h"
#include "upload/dictation_batch.h"

namespace vask {
namespace {

// The server's waiting-run entry, or none when another run holds it or the
// account's records can't be had (the batch's message then says so).
std::unique_ptr<WaitingRunEntry> TakeWaitingRunEntry(const std::string& serverBase) {
    try {
        return WaitingRunEntry::Take(serverBase);
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

void TForm1::UploadDictations(const std::string& serverBase, const std::string& userId) {
    Target target;
    target.serverBase = serverBase;
    target.userId = userId;
    // Only one run of the account waits for a server: a run that finds
    // another one waiting leaves its recordings to it and ends as before.
    target.entry = TakeWaitingRunEntry(serverBase);
    targets_.clear();
    targets_.push_back(std::move(target));
    const BatchOutcome outcome = SendBatch(targets_.back(), true);
    AfterBatches(outcome.tried, true);
}

// The logon run: every server that recordings are noted for, which the
// administrator still allows and no other run of the account waits for,
// gets its noted recordings, under their radiologists.
void TForm1::SendPending() {
    policy_ = PolicyFromSource(ReadPolicySource());
    const std::vector<PendingRecording> pending = PendingRecordings(dictationFolder_);
    targets_.clear();
    for (const std::string& server : NotedServers(pending)) {
        Target target;
        target.serverBase = server;
        target.notedOnly = true;
        if (!StillAllowed(target)) continue;
        target.entry = TakeWaitingRunEntry(server);
        if (!target.entry) continue;  // its waiting run sends them
        int noted = 0;
        for (const PendingRecording& recording : pending)
            if (NotedFor(recording.owner, server)) ++noted;
        events::LogonRunStarted(noted, server);
        targets_.push_back(std::move(target));
    }
    bool tried = false;
    for (Target& target : targets_) {
        tried = SendBatch(target, true).tried || tried;
    }
    AfterBatches(tried, true);
}

// The server as a link would reach it now, by the rules a redirect of its
// upload passes: http or https, a plain host, and the administrator's list.
bool TForm1::StillAllowed(const Target& target) {
    const AddressSplit split = SplitRequestAddress(target.serverBase + kUploadScript);
    const std::string why =
        split.error != 0 ? "it is not an http or https address"
                         : RedirectRefusal(policy_, split.address.scheme, split.address.host, split.address.port);
    if (why.empty()) return true;
    if (policy_.state == ServerPolicy::State::Broken) events::PolicyBroken(policy_.where, policy_.problem);
    events::LinkRefused(target.serverBase, why);
    return false;
}

BatchOutcome TForm1::SendBatch(Target& target, bool first) {
    DictationBatchParams batch;
    batch.folder = dictationFolder_;
    batch.serverBase = target.serverBase;
    batch.uploadUrl = target.serverBase + kUploadScript;
    batch.userId = target.userId;
    // A redirect of an upload must lead where a link could.
    const ServerPolicy& policy = policy_;
    batch.redirectCheck = [&policy](const std::string& scheme, const std::string& host, int port) {
        return RedirectRefusal(policy, scheme, host, port);
    };
    batch.waitLimit = folderWaitLimit_;
    // A later attempt sends what is noted for the server alone: the click's
    // own recordings were noted under its user by the first, and what others
    // made since then waits for their own link or logon.
    batch.notedOnly = target.notedOnly || !first;
    batch.noteUnrecorded = first && !target.notedOnly;
    batch.viewerWindow = viewerWindow_;
    // The first failure is told as always, and says when the run tries
    // again; later attempts only write their events.
    if (first) batch.watchError = watchError_;
    const std::string notice = first && target.entry ? texts::RetryNotice(RetrySchedule::Delay(0).count()) : "";
    BatchTeller teller(app_, host_, notice, !first);
    BatchOutcome outcome = SendDictationBatch(batch, teller);
    teller.TellOutcome(batch.folder, outcome);
    host_.SetTrayTip("");
    target.waiting = WaitingOf(outcome);
    return outcome;
}

void TForm1::AfterBatches(bool tried, bool inJob) {
    KeepTargetsThatWait();
    const RetrySchedule::Clock::time_point now = now_();
    const std::optional<RetrySchedule::Clock::time_point> next = NextAttempt(now);
    if (next)
        WaitForTheNextAttempt(std::chrono::ceil<std::chrono::milliseconds>(*next - now));
    else
        EndTheRun(tried, inJob);
}

// A target waits on only while its recordings wait for a reason that
// waiting cures, and only the run that holds its entry waits for it.
void TForm1::KeepTargetsThatWait() {
    std::vector<Target> left;
    for (Target& target : targets_)
        if (!target.waiting.empty() && target.entry) left.push_back(std::move(target));
    targets_ = std::move(left);
}

// When to try again: none when nothing waits, the session ends, or the
// schedule has no attempt left, when each recording gets its event.
std::optional<RetrySchedule::Clock::time_point> TForm1::NextAttempt(RetrySchedule::Clock::time_point now) {
    if (targets_.empty() || ending_) return std::nullopt;
    if (!schedule_) schedule_.emplace(now);
    const std::optional<RetrySchedule::Clock::time_point> next = schedule_->Next(now);
    if (!next)
        for (const Target& target : targets_)
            for (const WaitingRecording& recording : target.waiting)
                events::RecordingGivenUp(recording.name, target.serverBase);
    return next;
}

// The end as without waiting: 3000 ms after a balloon, at once when no
// recording was tried. Within the job its guard arms Timer2.
void TForm1::EndTheRun(bool tried, bool inJob) {
    targets_.clear();
    // A later attempt that ends the wait says once what it leaves.
    const bool told = !inJob && TellWhatStays();
    if (!tried && !told)
        host_.Close();
    else if (!inJob)
        host_.SetTimer2Enabled(true);
}

// Each target's entry says what it waits with, for `vask --pending`; the
// host arms RetryTimer and shows the wait.
void TForm1::WaitForTheNextAttempt(std::chrono::milliseconds delay) {
    const auto wallClock = std::chrono::system_clock::now() + delay;
    int count = 0;
    for (const Target& target : targets_) {
        count += static_cast<int>(target.waiting.size());
        events::AttemptScheduled(static_cast<int>(target.waiting.size()), target.serverBase, delay);
        WaitingRun run;
        run.serverBase = target.serverBase;
        run.userId = target.userId;
        run.recordings = target.waiting;
        run.nextAttempt = static_cast<long long>(std::chrono::system_clock::to_time_t(wallClock));
        target.entry->Write(run);
    }
    waiting_ = true;
    host_.StartWaiting(delay, texts::WaitingTip(count, TimeOfDay(wallClock)),
                       texts::WaitingLine(count, std::chrono::ceil<std::chrono::seconds>(delay).count()));
}

bool TForm1::TellWhatStays() {
    int staying = 0;
    for (const std::string& name : waitedFor_)
        if (FileExists(dictationFolder_ + PathSeparator() + name)) ++staying;
    waitedFor_.clear();
    if (staying == 0) return false;
    host_.ShowTrayBalloon(texts::kUploadBalloonTitle, texts::WaitingGaveUp(staying), BalloonKind::Error, 10);
    return true;
}

void TForm1::RetryTimerTimer() {
    if (!waiting_) return;
    waiting_ = false;
    host_.StopWaiting();
    waitedFor_.clear();
    for (const Target& target : targets_)
        for (const WaitingRecording& recording : target.waiting) waitedFor_.push_back(recording.name);
    for (Target& target : targets_) target.entry->Clear();
    // The attempt is the batch a new run would make now: the policy read
    // again, and a server it no longer allows gets nothing more.
    policy_ = PolicyFromSource(ReadPolicySource());
    watchError_.clear();
    bool tried = false;
    std::string error;
    try {
        for (Target& target : targets_) {
            if (!StillAllowed(target)) {
                target.waiting.clear();
                continue;
            }
            tried = SendBatch(target, false).tried || tried;
        }
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = kUnknownError;
    }
    if (!error.empty()) {
        // An error of the attempt's own ends the run as one of the job does.
        targets_.clear();
        host_.SetTimer2Enabled(true);
        app_.ShowException(error);
        return;
    }
    AfterBatches(tried, false);
}

void TForm1::MenuSendNowClick() { RetryTimerTimer(); }

void TForm1::MenuQuitClick() { EndWaiting(); }

// Between attempts the run ends at once; during the job or an attempt, it
// ends when that is over instead of waiting.
void TForm1::SessionEnd() {
    ending_ = true;
    EndWaiting();
}

void TForm1::EndWaiting() {
    if (!waiting_) return;
    waiting_ = false;
    host_.StopWaiting();
    targets_.clear();
    host_.Close();
}

}  // namespace vask
