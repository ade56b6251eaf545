#pragma once
// What a batch reports: while it runs, to its listener, at the moments the
// user hears of it; at its end, its outcome. The batch shows nothing: the
// host (app/) decides what the user is told, and when.
#include <cstdint>
#include <string>
#include <vector>

#include "upload/recording_fate.h"

namespace vask {

// How one recording's turn in the batch ended.
enum class RecordingEnd {
    Sent,             // the server filed it; it is gone from the folder (or its deletion was let go)
    SentButKept,      // the server filed it, but another program opened it for writing meanwhile: it stays
    Stays,            // it stays for a reason of its own (`reason`); the batch went on
    RequestFailed,    // a request of its upload failed with an error
    Refused,          // a reply other than the accepting one
    RedirectRefused,  // a request's redirect was refused
    NotTried,         // after the recording whose request failed or was refused
    FolderBusy,       // another process's batch held the folder past the wait
};

struct RecordingOutcome {
    std::string name;
    RecordingEnd end = RecordingEnd::Sent;
    StayReason reason = StayReason::Unreadable;  // Stays and SentButKept: why it stays
    // Stays and SentButKept: the system's words or the server's address;
    // RequestFailed, Refused and RedirectRefused: the failure as the user
    // reads it; NotTried: the name of the recording that failed.
    std::string detail;
    RecordingEnd behind = RecordingEnd::Sent;  // NotTried: how that recording's upload ended
};

// Whether the recording may go if the batch is made again later: the one
// rule for a run that waits. A failed or refused request (and the
// recordings behind it), a folder held by another batch, another program
// still writing it, another run's viewer still open: yes. A refused
// redirect, and a recording's own faults (size, name, owner, links, an
// ambiguous or another server's note, unreadable): no.
bool WaitingCanCure(const RecordingOutcome& recording);

struct BatchOutcome {
    // A request went to the server: the host tells how it went in a balloon.
    bool tried = false;
    // Every recording the batch met, in the listing's order, but those it
    // passed over without a word (no regular file, not noted for the logon
    // run's server).
    std::vector<RecordingOutcome> recordings;
    // The checks that could not be made on the recordings sent.
    UncheckedRecording unchecked;
    // Why the records of who recorded what could not be used ("" when they
    // could): the recordings went under the link's user.
    std::string recordsError;

    // The recording whose request failed, was refused or had its redirect
    // refused: the batch stopped there. Null when none did.
    const RecordingOutcome* Failed() const;
};

// How far a batch is, between two of its requests: recording `index` (from
// 1) of `count`, `sent` of its `size` bytes.
struct BatchProgress {
    int index = 0;
    int count = 0;
    std::int64_t sent = 0;
    std::int64_t size = 0;
};

// A failed request, at the moment it failed: the connection opened ahead
// for the next request is closed and the event written; the chunk file and
// the clients are still there, and go once the listener returns.
struct RequestFailure {
    std::string name;  // the recording's
    RecordingEnd end = RecordingEnd::RequestFailed;  // RequestFailed, Refused or RedirectRefused
    std::string message;  // "1 " or "2 " and the client's error, or the reply text as a box shows it
};

// What the batch tells its host as it goes.
class BatchListener {
public:
    virtual ~BatchListener() = default;
    // A look at the folder found recordings whose names the program's text
    // cannot hold: they stay (each has its event).
    virtual void NamesUnreadable(const std::string& folder, const std::vector<std::string>& names) = 0;
    // Between the steps of the wait for another process's batch.
    virtual void WaitStep() = 0;
    // The wait for the folder was given up (its event is written).
    virtual void FolderGivenUp(const std::string& folder) = 0;
    // The account's folder of records and locks, or its lock of the dictation
    // folder, can't be had: nothing was sent (each recording has its event).
    virtual void AccountFolderUnusable(const std::string& folder, const std::string& reason) = 0;
    // Before each request.
    virtual void Progress(const BatchProgress& progress) = 0;
    virtual void RequestFailed(const RequestFailure& failure) = 0;
};

}  // namespace vask
