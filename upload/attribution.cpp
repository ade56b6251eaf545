/*
 * Gives a batch its records of who recorded what, and outlives a failure to open them. The
 * constructor turns that failure into a null owners_ and a text in error_, and the methods that
 * use the records test the pointer first. Later failures set error_ only while it is empty, so the
 * first reason stays.
 */
#include "upload/attribution.h"

#include <exception>

namespace vask {

Attribution::Attribution(const std::string& serverBase, const std::string& dictationFolder)
    : serverBase_(serverBase) {
    try {
        owners_ = std::make_unique<RecordingOwners>(dictationFolder);
    } catch (const std::exception& e) {
        error_ = e.what();
    }
}

std::optional<OwnerRecord> Attribution::Find(const RecordingStamp& stamp, const std::string& name) const {
    if (!owners_) return std::nullopt;
    return owners_->Find(stamp, name);
}

void Attribution::Sent(const RecordingStamp& stamp) {
    if (owners_) owners_->Forget(stamp);
}

void Attribution::NoteAs(const RecordingStamp& stamp, const std::string& name, const std::string& userId) {
    // Without a server base (ForEveryServer) the note would name no server, so none is written.
    if (!owners_ || serverBase_.empty()) return;
    try {
        owners_->Note(stamp, OwnerRecord{name, userId, serverBase_, false});
    } catch (const std::exception&) {
        // Unnoted, it waits for a link or is sent by this attempt.
    }
}

void Attribution::RemoveStale() {
    if (!owners_) return;
    try {
        owners_->RemoveStale();
    } catch (const std::exception& e) {
        if (error_.empty()) error_ = e.what();
    }
}

const std::vector<OpenViewer>& Attribution::OtherViewers() {
    if (!othersKnown_) {
        // Set before the lookup, so a failed one is not repeated and later calls return the empty
        // list.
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
