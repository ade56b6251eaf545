#pragma once
// A run's watch over the dictation folder while its viewer is open: every
// recording of the account's that appears or changes meanwhile was made by
// that viewer, so it is recorded as the run's (RecordingOwners); unless a
// viewer of another user of the account's was open too, when it could have
// been either's: it is then recorded as neither's, for good. The watch is
// the run's entry among the open viewers (OtherOpenViewers) for its life.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "upload/open_viewers.h"
#include "upload/recording_owners.h"

namespace vask {

class DictationWatch {
public:
    // Takes what the folder holds now, before the viewer starts. Never
    // throws: when the records can't be kept, Error() says why.
    DictationWatch(std::string folder, std::string userId, std::string serverBase);
    ~DictationWatch();
    DictationWatch(const DictationWatch&) = delete;
    DictationWatch& operator=(const DictationWatch&) = delete;

    // Notes each recording that appeared or changed since the last look; at
    // each of the viewer's wait steps and once after it exits. Never throws.
    void Step();
    // When the viewer was open: from before it started until now, which is
    // after it exited; none when the watch could not be kept.
    std::optional<ViewerWindow> Window() const;
    // Why recordings could not be noted ("" when they could).
    const std::string& Error() const { return error_; }

private:
    void Look(bool note);

    std::string folder_;
    OwnerRecord owner_;
    std::unique_ptr<RecordingOwners> owners_;
    std::unique_ptr<ViewerEntry> entry_;
    std::map<std::string, RecordingStamp> seen_;  // by name
    std::string error_;
};

}  // namespace vask
