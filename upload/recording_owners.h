#pragma once
// Who recorded a recording: while its viewer is open, a run notes each
// recording of its account's that appears or changes in the dictation folder
// as that run's `userid` and server. A later run sends such a recording
// under that user, to that server alone. The records lie in a folder of the
// account's own (OwnersFolder), where other accounts can neither write nor
// forge them, keyed by the file's identity (which holds its birth, so that
// a new file in a gone one's place is another file) and checked against its
// dictation folder and name: a record counts only for the file it was made
// for, under the name it had.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vask {

// A recording of this account's, as the system identifies it.
struct RecordingStamp {
    std::string key;  // the file's identity (RecordingFacts::identity)
    std::int64_t size = 0;
    std::int64_t modified = 0;
};

struct OwnerRecord {
    std::string name;        // the recording's file name when it was noted
    std::string userId;      // the noting run's `userid`
    std::string serverBase;  // and its server, as ServerBase gives it
    // Two viewers of different users were open when it was made: it is
    // neither's, and is never sent by itself. Once noted so, it stays so
    // under that name, whatever is noted of it later.
    bool ambiguous = false;
};

// Servers compare as addresses do: the scheme and the host without regard
// to ASCII letter case, as the administrator's list compares hosts.
bool SameServer(const std::string& a, const std::string& b);

// "Noted for this server": the record names a radiologist (it is not
// ambiguous) of serverBase, the one rule by which a record sends a recording
// there, the logon run finds its servers and `vask --pending` reads it.
bool NotedFor(const std::optional<OwnerRecord>& record, const std::string& serverBase);
// Noted for some radiologist of some server.
bool Noted(const std::optional<OwnerRecord>& record);

class RecordingOwners {
public:
    // The records of the recordings in dictationFolder. Throws
    // std::runtime_error when the records' folder can't be had.
    explicit RecordingOwners(std::string dictationFolder);

    // Records the recording as the owner's, in place of any earlier record;
    // an ambiguous one stays ambiguous. Written under a name of its own and
    // then put in place, so that two runs noting one recording at once leave
    // one whole record. `beforeInPlace` runs between the two (for tests of
    // runs that note at the same moment).
    void Note(const RecordingStamp& stamp, const OwnerRecord& owner,
              const std::function<void()>& beforeInPlace = nullptr);
    // The record of the recording, when one was noted under this name.
    std::optional<OwnerRecord> Find(const RecordingStamp& stamp, const std::string& name) const;
    // Drops the record, once the recording is sent and gone.
    void Forget(const RecordingStamp& stamp);
    // Removes the records of this dictation folder whose file is gone, or
    // whose name now leads to another file, and records of earlier versions.
    // Run by the batch while it holds the dictation folder. A record that a
    // run notes anew meanwhile stays.
    void RemoveStale();

private:
    std::string PathOf(const RecordingStamp& stamp, const char* kind) const;
    std::string dictationFolder_;
    std::string folder_;
};

}  // namespace vask
