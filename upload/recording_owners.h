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

// The stamp of the recording at path when it is this account's to send (a
// regular file that this account owns, with one link, no link itself);
// none otherwise. Never throws. One implementation per OS.
std::optional<RecordingStamp> OwnRecordingStamp(const std::string& path);

// The account's own folder for the records, which nobody else can write:
// Linux $XDG_STATE_HOME/vask or ~/.local/state/vask, mode 0700; Windows the
// vask folder of %LOCALAPPDATA%. Made when missing; throws
// std::runtime_error when it can't be made or is not the account's own.
// One implementation per OS.
std::string OwnersFolder();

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
