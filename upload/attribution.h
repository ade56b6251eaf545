#pragma once
// The records a batch consults on who each recording is sent as: the
// account's records of who recorded what (RecordingOwners) and the viewers
// of the account's other runs that are open now. What they mean for a
// recording is decided in upload/recording_fate. Without the records (no
// folder for them) the batch sends nothing (upload/upload_dictations); a
// record or a viewer's entry that can't be read or written there is said in
// the outcome, and the recording goes under the link's user.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "upload/open_viewers.h"
#include "upload/recording_fate.h"
#include "upload/recording_owners.h"

namespace vask {

class Attribution : public AttributionView {
public:
    // The records of the recordings in dictationFolder. Never throws:
    // without the records, Error() says why and Usable() is false.
    Attribution(const std::string& serverBase, const std::string& dictationFolder);
    // The records as `vask --pending` reads them, for no server of its own:
    // a recording noted for any server goes as noted.
    static Attribution ForEveryServer(const std::string& dictationFolder) { return Attribution("", dictationFolder); }

    bool Usable() const override { return owners_ != nullptr; }
    // This run's server, protocol + "//" + host; "" for every server.
    const std::string& ServerBase() const override { return serverBase_; }
    // The record of the recording, when one was noted under this name.
    std::optional<OwnerRecord> Find(const RecordingStamp& stamp, const std::string& name) const override;
    // The open viewers of the account's other runs, looked up once.
    const std::vector<OpenViewer>& OtherViewers() override;
    // When this run's own viewer was open (none in a run without a viewer).
    const std::optional<ViewerWindow>& ThisViewer() const override { return thisViewer_; }
    void SetThisViewer(const std::optional<ViewerWindow>& window) { thisViewer_ = window; }
    // The recording was accepted and is gone: so is its record.
    void Sent(const RecordingStamp& stamp);
    // Notes the recording, which no record names, as userId's of this
    // server. Never throws: a note that can't be written leaves it unnoted.
    void NoteAs(const RecordingStamp& stamp, const std::string& name, const std::string& userId);
    // Drops the records that no longer hold (RecordingOwners::RemoveStale);
    // the batch runs it once it holds the dictation folder.
    void RemoveStale();
    // Why the records could not be used ("" when they could).
    const std::string& Error() const { return error_; }

private:
    std::string serverBase_;
    std::unique_ptr<RecordingOwners> owners_;
    std::vector<OpenViewer> others_;
    bool othersKnown_ = false;
    std::optional<ViewerWindow> thisViewer_;
    std::string error_;
};

}  // namespace vask
