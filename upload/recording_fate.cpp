/*
 * Turns the facts the system reports about one file, and what the records say of it, into one
 * RecordingFate: no recording, stays, or send. DecideRecordingFate runs its checks in sequence and
 * the first that applies decides, so their order is part of the rule. It fills one fate as it
 * goes: the link's user first, then AttributedFate may put the noted user in its place, and the
 * later checks can still turn the file away. Nothing here opens, sends or deletes a file.
 */
#include "upload/recording_fate.h"

#include <cstdint>
#include <limits>

#include "base/failure_texts.h"

namespace vask {
namespace {

// Sets the kind and its error together, so a fate built here has a reason to show. sendAs,
// recorded and unchecked are left empty; a caller that needs them copies them in.
RecordingFate Stays(StayReason reason, const std::string& message, const std::string& detail = "") {
    RecordingFate fate;
    fate.kind = RecordingFate::Kind::Stays;
    fate.stays.emplace(reason, message, detail);
    return fate;
}

RecordingFate Refused(StayReason reason, const std::string& path, FileProblem why) {
    return Stays(reason, FileError(FileAction::Send, path, why).what());
}

RecordingFate Refused(StayReason reason, const std::string& path, const std::string& why) {
    return Stays(reason, FileError(FileAction::Send, path, why).what());
}

// What the records say of a recording of the account's own: none when they
// let it go under the link's user.
std::optional<RecordingFate> AttributedFate(const std::string& name, const std::string& path,
                                            const RecordingStamp& stamp, AttributionView& records,
                                            RecordingFate& fate) {
    // A matching record is weighed before the open viewers: once the recording is noted for this
    // server, another run's open viewer no longer holds it back.
    if (const std::optional<OwnerRecord> owner = records.Find(stamp, name)) {
        if (owner->ambiguous) return Refused(StayReason::Ambiguous, path, FileProblem::TwoViewersOpen);
        if (!records.ServerBase().empty() && !NotedFor(owner, records.ServerBase()))
            return Stays(StayReason::WaitsForItsServer,
                         FileError(FileAction::Send, path, FileProblem::RecordedForAnotherServer, owner->serverBase).what(),
                         owner->serverBase);
        // Overwrites the link's user already in the fate. The empty result means "go on", not
        // "send": the caller still checks writers, links and size.
        fate.sendAs = owner->userId;
        fate.recorded = stamp;
        return std::nullopt;
    }
    // Without a record, time decides. With another viewer started at 100, a file modified at 100
    // or 150 is left for that run, and one modified at 90 goes on.
    for (const OpenViewer& other : records.OtherViewers())
        if (other.started <= stamp.modified) return Refused(StayReason::LeftForItsViewer, path, FileProblem::AnotherViewerOpen);
    return std::nullopt;
}

// Whether another account's file changed while a viewer of this account was
// open: this run's, or another run's that is open still and was open then.
bool ChangedWhileAViewerWasOpen(const RecordingFacts& facts, AttributionView& records) {
    if (facts.kind != EntryKind::Regular || facts.owner != FileOwner::Other) return false;
    // Both ends count: for a window of 100 to 200, a change at 100 or 200 is inside, one at 201 is
    // not. This run's window is looked at even when the records are not usable.
    if (const std::optional<ViewerWindow>& window = records.ThisViewer())
        if (window->opened <= facts.modified && facts.modified <= window->closed) return true;
    if (!records.Usable()) return false;
    // These viewers are still open, so there is no closing time to compare with.
    for (const OpenViewer& other : records.OtherViewers())
        if (other.started <= facts.modified) return true;
    return false;
}

}  // namespace

bool PossibleTampering(StayReason reason) {
    return reason == StayReason::Link || reason == StayReason::Fifo || reason == StayReason::OtherAccountChangedIt;
}

// Bytes from 128 up pass, so UTF-8 names can travel. The cast matters: where char is signed, such
// a byte would be negative and count as below 32.
bool NameCanTravel(const std::string& name) {
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127 || c == '"' || c == '\\') return false;
    }
    return true;
}

std::optional<RecordingStamp> OwnRecordingStamp(const RecordingFacts& facts) {
    // An unknown owner gives no stamp either, so no record is consulted for such a file.
    if (facts.kind != EntryKind::Regular || facts.links != 1 || facts.owner != FileOwner::Mine) return std::nullopt;
    return RecordingStamp{facts.identity, facts.size, facts.modified};
}

RecordingFate DecideRecordingFate(const std::string& name, const std::string& path, const RecordingFacts& facts,
                                  AttributionView* records, const std::string& linkUser) {
    if (!NameCanTravel(name)) return Refused(StayReason::NameCannotTravel, path, FileProblem::NameCannotTravel);
    if (facts.kind == EntryKind::Gone || facts.kind == EntryKind::Other) return RecordingFate();
    if (facts.kind == EntryKind::Fifo) return Refused(StayReason::Fifo, path, FileProblem::IsAFifo);
    // Its record, and the check before it is deleted, go by its identity.
    if (facts.kind == EntryKind::Regular && facts.identity.empty())
        return Stays(StayReason::IdentityUnknown,
                     FileError(FileAction::Send, path, FileProblem::IdentityUnknown, facts.identityUnknown).what(),
                     facts.identityUnknown);

    RecordingFate fate;
    fate.kind = RecordingFate::Kind::Send;
    fate.sendAs = linkUser;
    if (const std::optional<RecordingStamp> stamp = OwnRecordingStamp(facts); stamp && records && records->Usable())
        if (std::optional<RecordingFate> attributed = AttributedFate(name, path, *stamp, *records, fate))
            return *attributed;

    // What this account may send; first, what may hold this account's
    // dictation although another account owns it.
    if (records && ChangedWhileAViewerWasOpen(facts, *records))
        return Refused(StayReason::OtherAccountChangedIt, path, FileProblem::ChangedWhileViewerOpen);
    if (facts.writers == FileWriters::Writing) return Refused(StayReason::BeingWritten, path, FileProblem::OpenForWriting);
    // An unopened file of another account is reported as that account's, not as unreadable.
    // Otherwise the system's error serves as both message and detail.
    if (facts.kind == EntryKind::Unopened)
        return facts.owner == FileOwner::Other ? Refused(StayReason::OtherAccount, path, FileProblem::BelongsToAnotherAccount)
                                               : Stays(StayReason::Unreadable, facts.openError, facts.openError);
    if (facts.kind == EntryKind::Link) return Refused(StayReason::Link, path, FileProblem::IsALink);
    if (facts.links != 1) return Refused(StayReason::MoreThanOneLink, path, FileProblem::HasMoreThanOneLink);
    if (facts.owner == FileOwner::Other) return Refused(StayReason::OtherAccount, path, FileProblem::BelongsToAnotherAccount);

    // Only what is known to be this account's goes: a file whose owner can't
    // be told may be another account's.
    if (facts.owner == FileOwner::Unknown)
        return Stays(StayReason::OwnerUnknown,
                     FileError(FileAction::Send, path, FileProblem::OwnerUnknown, facts.ownerUnknown).what(), facts.ownerUnknown);
    // Not knowing the writers doesn't hold the recording back; the reason travels with the fate.
    if (facts.writers == FileWriters::Unknown) fate.unchecked.writers = facts.writersUnknown;
    // The counts of the exchange are signed 32-bit numbers.
    if (facts.size > std::numeric_limits<std::int32_t>::max()) {
        RecordingFate tooLarge = Refused(StayReason::TooLarge, path, TooLargeReason(facts.size));
        // Refused builds a new fate, so the note on unchecked writers would be lost without this
        // copy. A size of 2147483647 still goes, 2147483648 ends here.
        tooLarge.unchecked = fate.unchecked;
        return tooLarge;
    }
    return fate;
}

bool NotedForTheServer(const std::string& name, const RecordingFacts& facts, AttributionView* records) {
    const std::optional<RecordingStamp> stamp = OwnRecordingStamp(facts);
    if (!stamp || !records || !records->Usable()) return false;
    // An empty ServerBase() doesn't stand for every server here, as it does in AttributedFate: the
    // record's server must equal it. No record, or an ambiguous one, gives false.
    return NotedFor(records->Find(*stamp, name), records->ServerBase());
}

}  // namespace vask
