#pragma once
// Who recorded a recording: while its viewer is open, a run notes each
// recording of its account's that appears or changes in the dictation folder
// as that run's `userid` and server. A later run sends such a recording
// under that user, to that server alone. The records lie in a folder of the
// account's own (OwnersFolder), where other accounts can neither write nor
// forge them, keyed by the file's identity (device and inode, or volume and
// file ID) and checked against its name.
#include <cstdint>
#include <optional>
#include <string>

namespace vask {

// A recording of this account's, as the system identifies it.
struct RecordingStamp {
    std::string key;  // device and inode, or volume serial and file ID, in hexadecimal
    std::int64_t size = 0;
    std::int64_t modified = 0;
};

struct OwnerRecord {
    std::string name;        // the recording's file name when it was noted
    std::string userId;      // the noting run's `userid`
    std::string serverBase;  // and its server, as ServerBase gives it
    // Two viewers of different users were open when it was made: it is
    // neither's, and is never sent by itself.
    bool ambiguous = false;
};

class RecordingOwners {
public:
    // Throws std::runtime_error when the folder can't be had.
    RecordingOwners();

    // Records the recording as the owner's, in place of any earlier record.
    void Note(const RecordingStamp& stamp, const OwnerRecord& owner);
    // The record of the recording, when one was noted under this name.
    std::optional<OwnerRecord> Find(const RecordingStamp& stamp, const std::string& name) const;
    // Drops the record, once the recording is sent and gone.
    void Forget(const RecordingStamp& stamp);

private:
    std::string PathOf(const RecordingStamp& stamp) const;
    std::string folder_;
};

}  // namespace vask
