#pragma once
// The runs of this account that wait to try their batch again, one per
// server: a folder per server under `waiting/` in the account's records
// folder, held locked (FolderLock) by the run that waits for that server, and
// in it what that run waits with, for `vask --pending`. A second run for the
// same server finds the folder held and leaves its recordings to the one
// that waits. The lock dies with its process; what a killed run wrote is
// then no longer read.
#include <memory>
#include <string>
#include <vector>

namespace vask {

class FolderLock;

// A recording a run waits to send, and why it stays meanwhile, as the user
// reads it.
struct WaitingRecording {
    std::string name;
    std::string why;
};

struct WaitingRun {
    std::string serverBase;
    std::string userId;  // the link's user, "" for the logon run
    std::vector<WaitingRecording> recordings;
    long long nextAttempt = 0;  // seconds since 1970, UTC
};

// The server's entry, held by this run from before its first batch until it
// ends, whether it waits or not.
class WaitingRunEntry {
public:
    // The entry of serverBase, or none when another run of the account
    // holds it. Throws std::runtime_error when the records folder can't be
    // had.
    static std::unique_ptr<WaitingRunEntry> Take(const std::string& serverBase);
    ~WaitingRunEntry();  // what it wrote goes; the lock is let go
    WaitingRunEntry(const WaitingRunEntry&) = delete;
    WaitingRunEntry& operator=(const WaitingRunEntry&) = delete;

    // What the run waits with now, written aside and renamed into place, so
    // that a reader never meets half of it. Never throws: `vask --pending`
    // then says less.
    void Write(const WaitingRun& run);
    // The run no longer waits.
    void Clear();

private:
    WaitingRunEntry(std::string folder, std::unique_ptr<FolderLock> lock);

    std::string folder_;
    std::unique_ptr<FolderLock> lock_;
};

// The runs of the account that wait now. Throws std::runtime_error when the
// records folder can't be read.
std::vector<WaitingRun> WaitingRuns();

}  // namespace vask
