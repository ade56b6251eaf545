#pragma once
// A recording's identity as the system gives it, and the account's private
// folder for what the program notes about recordings. One implementation per OS.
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

}  // namespace vask
