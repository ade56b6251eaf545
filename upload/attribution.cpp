/*
 * Chooses for each recording between the link's user, the user its record names, and staying.
 * Decide keeps the stamp of a recording it sends under a recorded user, and Sent uses that stamp
 * to drop the record, so Sent does nothing for a name without one.
 */
#include "upload/attribution.h"

#include <exception>

namespace vask {

Attribution::Attribution(const std::string& userId, const std::string& serverBase)
    : userId_(userId), serverBase_(serverBase) {
    try {
        owners_ = std::make_unique<RecordingOwners>();
    } catch (const std::exception& e) {
        error_ = e.what();
    }
}

std::optional<LeftRecording> Attribution::Decide(const std::string& name, const std::string& path,
                                                 std::string& sendAs) {
    sendAs = userId_;
    if (!owners_) return std::nullopt;
    const std::optional<RecordingStamp> stamp = OwnRecordingStamp(path);
    if (!stamp) return std::nullopt;  // not this account's to send: the upload tells why
    const std::optional<OwnerRecord> owner = owners_->Find(*stamp, name);
    if (owner) {
        if (owner->ambiguous) return LeftRecording{name, StayReason::Ambiguous, ""};
        if (owner->serverBase != serverBase_)
            return LeftRecording{name, StayReason::WaitsForItsServer, owner->serverBase};
        sendAs = owner->userId;
        stamps_[name] = *stamp;
        return std::nullopt;
    }
    // No record: a viewer started at 10:00 could have made a file modified at 10:05, but not one
    // modified at 09:55.
    for (const OpenViewer& other : OtherViewers())
        if (other.started <= stamp->modified) return LeftRecording{name, StayReason::LeftForItsViewer, ""};
    return std::nullopt;
}

void Attribution::Sent(const std::string& name) {
    const auto sent = stamps_.find(name);
    if (owners_ && sent != stamps_.end()) owners_->Forget(sent->second);
}

const std::vector<OpenViewer>& Attribution::OtherViewers() {
    if (!othersKnown_) {
        // Set before the call, so a failed lookup is not repeated: others_ stays empty and holds
        // no recording back.
        othersKnown_ = true;
        try {
            others_ = OtherOpenViewers();
        } catch (const std::exception& e) {
            if (error_.empty()) error_ = e.what();
        }
    }
    return others_;
}

}  // namespace vask
