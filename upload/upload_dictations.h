#pragma once
// The batch: every pending recording of the dictation folder, one after the
// other, each under the user who recorded it, and the outcome in a balloon.
// TForm1::UploadDictations hands it what the job knows.
#include <chrono>
#include <optional>
#include <string>

#include "http/redirect.h"
#include "platform/desktop.h"
#include "upload/batch_outcome.h"
#include "upload/open_viewers.h"

namespace vask {

struct UploadDictationsParams {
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
    // When the run's viewer was open: another account's file that changed
    // meanwhile may hold this account's dictation (none without a viewer).
    std::optional<ViewerWindow> viewerWindow;
    // The sentence that the message of a failure that waiting can cure
    // gains: when the run tries again; empty when it will not.
    std::string retryNotice;
    // A later attempt of a run that waits: no message box and no balloon of
    // failure, only the events; the balloon of success as always.
    bool quiet = false;
    // The logon run: only the recordings noted for this server go, under
    // their radiologists; the others are passed over without a word.
    bool notedOnly = false;
    // Told before each request.
    BatchProgressReport progress;
};

// Waits for the folder, sends each recording and tells the outcome; what
// stays, and whether waiting can cure it, is the result. The caller ends
// the run: at once when nothing was tried, else 3000 ms after the balloon.
BatchOutcome UploadDictations(const UploadDictationsParams& params, Application& app, FormHost& host);

}  // namespace vask
