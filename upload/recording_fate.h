#pragma once
// A recording's fate, decided in one place: whether it is a recording at
// all, whether this account may send it, under which user and to which
// server, or why it stays in the folder. The systems report what they see
// of the open file (platform/recording_file.h); the rule and its order are
// here, the same on both.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/recording_file.h"
#include "upload/open_viewers.h"
#include "upload/recording_owners.h"

namespace vask {

// What the fate asks of the records of who recorded what: Attribution
// answers from the account's records and open viewers; a test may answer
// from a table of its own.
class AttributionView {
public:
    virtual ~AttributionView() = default;
    // False when the records could not be had: nobody's record is consulted.
    virtual bool Usable() const = 0;
    // The run's server, protocol + "//" + host; "" to take a record of any
    // server as it stands (`vask --pending`).
    virtual const std::string& ServerBase() const = 0;
    // The record of the recording, when one was noted under this name.
    virtual std::optional<OwnerRecord> Find(const RecordingStamp& stamp, const std::string& name) const = 0;
    // The open viewers of the account's other runs.
    virtual const std::vector<OpenViewer>& OtherViewers() = 0;
    // When this run's own viewer was open (none in a run without a viewer).
    virtual const std::optional<ViewerWindow>& ThisViewer() const = 0;
};

// Why a recording stays in the folder for this run although the server is
// not at fault: the batch names it and goes on with the next one.
enum class StayReason {
    TooLarge,           // 2 GiB or more: the exchange counts in signed 32 bits
    Unreadable,         // the system refused to open or read it
    NameCannotTravel,   // its name holds bytes that a request can't carry
    OtherAccount,       // another account owns it: that account sends it
    OwnerUnknown,       // whose it is could not be told: it may be another account's
    MoreThanOneLink,    // another name leads to it too: it may be anyone's file
    Link,               // a symbolic link, junction or other reparse point
    BeingWritten,       // another program has it open for writing
    WriterArrived,      // another program opened it for writing while it was sent
    WaitsForItsServer,  // recorded for a radiologist of another server: sent to that one alone
    LeftForItsViewer,   // appeared while another run's viewer is open: that run notes and sends it
    Ambiguous,          // two viewers of different users were open when it was made
    IdentityUnknown,    // the system tells not which file it is: nobody can say who recorded it
    SentButKept,        // the server filed it, but another program opened it for writing meanwhile
    Fifo,               // a FIFO under a recording's name: what a viewer writes into it goes to its reader
    // Another account's file that changed while a viewer of this account was
    // open: it may hold this account's dictation, which that account can read.
    OtherAccountChangedIt,
    SentNotDeleted,     // the server filed it, but the system refused to delete it: it is sent again
    StaysHidden,        // left under a hidden name by a run that ended while it deleted it, and its name
                        // could not be given back
};

// Whether what stays under a recording's name could have been left there
// to catch a dictation (a link, a FIFO, another account's file that changed
// while this account's viewer was open): IT hears of it.
bool PossibleTampering(StayReason reason);

// A local error of one recording: the batch leaves it and goes on. The
// message names the file and the reason, as a local file error does; the
// detail is what the user's message adds to the reason (the system's words,
// or the server the recording waits for).
class RecordingError : public std::runtime_error {
public:
    RecordingError(StayReason reason, const std::string& message, std::string detail = "")
        : std::runtime_error(message), reason_(reason), detail_(std::move(detail)) {}
    StayReason Reason() const { return reason_; }
    const std::string& Detail() const { return detail_; }

private:
    StayReason reason_;
    std::string detail_;
};

// The checks that could not be made on a recording, with the system's
// reason ("" when it was made); the recording is then sent as before.
struct UncheckedRecording {
    std::string writers;  // whether another program writes it (Linux: no leases there)
};

struct RecordingFate {
    enum class Kind {
        NoRecording,  // nothing, or no file (any more): passed over without a word
        Stays,        // stays in the folder: `stays` says why
        Send,         // sent under `sendAs`
    };
    Kind kind = Kind::NoRecording;
    std::optional<RecordingError> stays;
    std::string sendAs;
    // The record it is sent by, which goes once the recording is gone.
    std::optional<RecordingStamp> recorded;
    // What could not be checked on a recording that this account may send.
    UncheckedRecording unchecked;
};

// False when the name holds a byte that a request's form part can't carry
// as it is: a control byte (0 to 31, 127), a double quote or a backslash.
bool NameCanTravel(const std::string& name);

// The recording's identity when the facts make it this account's own: a
// regular file with one name that no other account owns.
std::optional<RecordingStamp> OwnRecordingStamp(const RecordingFacts& facts);

// The recording's fate, in this order: a name that can't travel stays; what
// is no regular file is no recording; a file whose identity the system
// can't tell stays, as nobody can tell who recorded it; a recording of the account's that the
// records name goes as the records say, or waits for its server, and one
// made while another run's viewer was open is left for that run; then the
// rule of what this account may send: not while another program writes it,
// not when it can't be opened, not a link, not one with a second name, not
// another account's nor one whose owner can't be told, not of 2 GiB or
// more; another account's file that changed while a viewer of this account
// was open (records->ThisViewer(), records->OtherViewers()) stays before all
// of these. Everything else goes under the link's user. Without records
// (null), nobody's record is consulted.
RecordingFate DecideRecordingFate(const std::string& name, const std::string& path, const RecordingFacts& facts,
                                  AttributionView* records, const std::string& linkUser);

// Whether the records name a radiologist of the records' server for the
// recording (the logon run sends those alone).
bool NotedForTheServer(const std::string& name, const RecordingFacts& facts, AttributionView* records);

}  // namespace vask
