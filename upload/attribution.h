#pragma once
// Who each recording is sent as. A recording noted as another run's goes
// under that run's user, and only to its server: to this run's server when
// it is that one, which has passed the checks; otherwise it waits for a run
// with that server. One that two viewers could have made is never sent by
// itself. One without a record that appeared while another run's viewer is
// open is that run's to note and send. Without the records (no folder for
// them), every recording goes under the link's user, as before, and the
// outcome says so.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "upload/left_recordings.h"
#include "upload/open_viewers.h"
#include "upload/recording_owners.h"

namespace vask {

class Attribution {
public:
    // Never throws: without the records, Error() says why.
    Attribution(const std::string& userId, const std::string& serverBase);

    // Why the recording stays, or none, with sendAs set to the user it goes as.
    std::optional<LeftRecording> Decide(const std::string& name, const std::string& path, std::string& sendAs);
    // The recording was accepted and is gone: so is its record.
    void Sent(const std::string& name);
    // Why the records could not be used ("" when they could).
    const std::string& Error() const { return error_; }

private:
    const std::vector<OpenViewer>& OtherViewers();

    std::string userId_;
    std::string serverBase_;
    std::unique_ptr<RecordingOwners> owners_;
    std::map<std::string, RecordingStamp> stamps_;  // of the recorded ones, by name
    std::vector<OpenViewer> others_;
    bool othersKnown_ = false;
    std::string error_;
};

}  // namespace vask
