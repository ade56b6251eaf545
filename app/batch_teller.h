#pragma once
// What the user is told of a batch, and when: the host's side of the batch
// (upload/dictation_batch), which decides and reports. The first batch of a
// run tells everything as it comes, and where waiting can cure a failure
// and the run will wait, says when it tries again; a later attempt of a run
// that waits is quiet: no message box and no balloon of failure, only the
// events; the balloon of success as always.
#include <string>
#include <vector>

#include "app/waiting_runs.h"
#include "platform/desktop.h"
#include "upload/batch_outcome.h"

namespace vask {

class BatchTeller : public BatchListener {
public:
    // retryNotice: the sentence that the message of a failure that waiting
    // can cure gains ("" when the run will not try again).
    BatchTeller(Application& app, FormHost& host, std::string retryNotice, bool quiet);

    void NamesUnreadable(const std::string& folder, const std::vector<std::string>& names) override;
    void WaitStep() override;
    void FolderGivenUp(const std::string& folder) override;
    void AccountFolderUnusable(const std::string& folder, const std::string& reason) override;
    void Progress(const BatchProgress& progress) override;
    // The message box comes at the moment the request failed: before the
    // chunk file is deleted and the clients are freed.
    void RequestFailed(const RequestFailure& failure) override;

    // Once the batch is over: one message for what stayed and what could
    // not be checked, then the balloon, which speaks of the recordings that
    // were tried alone.
    void TellOutcome(const std::string& folder, const BatchOutcome& outcome);

private:
    void Show(const std::string& message, bool curable);

    Application& app_;
    FormHost& host_;
    std::string retryNotice_;
    bool quiet_;
};

// The recordings of the outcome that waiting can cure, each with why it
// waits as the user reads it: what a run that waits waits with.
std::vector<WaitingRecording> WaitingOf(const BatchOutcome& outcome);

}  // namespace vask
