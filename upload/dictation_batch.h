#pragma once
// The batch: every pending recording of the dictation folder, one after the
// other, each under the user who recorded it. It decides and reports; its
// host (TForm1::UploadDictations) tells the user.
#include <chrono>
#include <optional>
#include <string>

#include "http/redirect.h"
#include "upload/batch_outcome.h"
#include "upload/open_viewers.h"

namespace vask {

struct DictationBatchParams {
    std::string folder;      // where the viewer leaves the recordings
    std::string serverBase;  // the link's server, protocol + "//" + host
    std::string uploadUrl;   // its upload script
    std::string userId;      // the link's `userid`
    // Whether a redirect of an upload may be followed (see RedirectCheck).
    RedirectCheck redirectCheck;
    // How long to wait for another process's batch on the same folder.
    std::chrono::milliseconds waitLimit = std::chrono::minutes(10);
    // Why the run could not note who recorded the recordings its viewer
    // made; empty when it could.
    std::string watchError;
    // The logon run, and a run's later attempts: only the recordings noted
    // for this server go, under their radiologists; the others are passed
    // over without a word.
    bool notedOnly = false;
    // The click's own attempt: each recording it lists that no record names
    // is noted under the link's user, so that the run's later attempts send
    // it under that user, and nothing made later by somebody else.
    bool noteUnrecorded = false;
    // When the run's viewer was open: another account's file that changed
    // meanwhile may hold this account's dictation (none without a viewer).
    std::optional<ViewerWindow> viewerWindow;
};

// Waits for the folder, sends each recording and reports what became of
// each. A recording that stays for a reason of its own holds back none of
// the others; only a failed or refused request ends the batch.
BatchOutcome SendDictationBatch(const DictationBatchParams& params, BatchListener& listener);

}  // namespace vask
