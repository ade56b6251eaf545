#pragma once
// The batch: every pending recording of the dictation folder, one after the
// other, each under the user who recorded it, and the outcome in a balloon.
// TForm1::UploadDictations hands it what the job knows.
#include <chrono>
#include <string>

#include "http/redirect.h"
#include "platform/desktop.h"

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
};

// Waits for the folder, sends each recording and tells the outcome; closes
// the form when nothing was tried, so that the program ends at once.
void UploadDictations(const UploadDictationsParams& params, Application& app, FormHost& host);

}  // namespace vask
