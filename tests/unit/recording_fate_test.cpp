// A recording's fate, decided from the facts the systems report and the
// records of who recorded what, without a file: every reason a recording
// stays, the order in which they are asked, and the facts each system may
// report (Linux: no leases, no inode; Windows: a file ID of 0, a file system
// that keeps no owner).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "upload/recording_fate.h"

namespace vask {
namespace {

const std::string kServer = "https://pacs1";

// The records as a table: what is noted, under which name, and which other
// runs' viewers are open.
class TableRecords : public AttributionView {
public:
    bool usable = true;
    std::string serverBase = kServer;
    std::optional<OwnerRecord> record;  // noted for the recording, whatever its stamp
    std::vector<OpenViewer> viewers;
    std::optional<ViewerWindow> thisViewer;

    bool Usable() const override { return usable; }
    const std::string& ServerBase() const override { return serverBase; }
    std::optional<OwnerRecord> Find(const RecordingStamp&, const std::string&) const override { return record; }
    const std::vector<OpenViewer>& OtherViewers() override { return viewers; }
    const std::optional<ViewerWindow>& ThisViewer() const override { return thisViewer; }
};

// A recording of this account's, written at time 100, that may be sent.
RecordingFacts Sendable() {
    RecordingFacts facts;
    facts.kind = EntryKind::Regular;
    facts.links = 1;
    facts.owner = FileOwner::Mine;
    facts.writers = FileWriters::None;
    facts.size = 1000;
    facts.modified = 100;
    facts.identity = "803-1a2b-5f";
    return facts;
}

OwnerRecord Noted(const std::string& user, const std::string& server, bool ambiguous = false) {
    return OwnerRecord{"rec.mp3", user, server, ambiguous};
}

struct Case {
    const char* what = "";
    std::string name = "rec.mp3";
    RecordingFacts facts = Sendable();
    TableRecords records;
    bool withRecords = true;
    std::string linkUser = "reader7";
    // What it comes to: no recording, or sent as sendAs, or stays for reason.
    RecordingFate::Kind kind = RecordingFate::Kind::Send;
    std::string sendAs = "reader7";
    std::optional<StayReason> reason;
    std::string detail;     // the stay's detail
    std::string unchecked;  // the writers' check that could not be made
    bool recorded = false;  // sent by a record, which goes once it is gone
};

Case Sent(const char* what) {
    Case c;
    c.what = what;
    return c;
}

Case Stays(const char* what, StayReason reason) {
    Case c;
    c.what = what;
    c.kind = RecordingFate::Kind::Stays;
    c.reason = reason;
    return c;
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    const auto add = [&cases](Case c, auto&& change) {
        change(c);
        cases.push_back(c);
    };
    add(Sent("a recording of the account's goes under the link's user"), [](Case&) {});
    add(Sent("no file any more"), [](Case& c) {
        c.facts = RecordingFacts();
        c.kind = RecordingFate::Kind::NoRecording;
    });
    add(Sent("a FIFO, socket, device or folder"), [](Case& c) {
        c.facts.kind = EntryKind::Other;
        c.kind = RecordingFate::Kind::NoRecording;
    });
    // The name first: before anything is known of the file.
    add(Stays("a name with a line break", StayReason::NameCannotTravel), [](Case& c) { c.name = "rec\r\n.mp3"; });
    add(Stays("a name with a double quote, gone", StayReason::NameCannotTravel), [](Case& c) {
        c.name = "re\"c.mp3";
        c.facts = RecordingFacts();
    });
    add(Stays("a name with a backslash, another account's", StayReason::NameCannotTravel), [](Case& c) {
        c.name = "re\\c.mp3";
        c.facts.owner = FileOwner::Other;
    });
    // The identity before the records and the account's rule.
    add(Stays("no inode (Linux) or a file ID of 0 (Windows)", StayReason::IdentityUnknown), [](Case& c) {
        c.facts.identity = "";
        c.facts.identityUnknown = "statx gave no inode";
        c.facts.writers = FileWriters::Writing;
        c.detail = "statx gave no inode";
    });
    // The records before the account's rule.
    add(Sent("noted for a radiologist of this server"), [](Case& c) {
        c.records.record = Noted("readerB", "HTTPS://PACS1");
        c.sendAs = "readerB";
        c.recorded = true;
    });
    add(Sent("noted, the logon run's empty link user"), [](Case& c) {
        c.linkUser = "";
        c.records.record = Noted("readerB", kServer);
        c.sendAs = "readerB";
        c.recorded = true;
    });
    add(Stays("noted for another server", StayReason::WaitsForItsServer), [](Case& c) {
        c.records.record = Noted("readerB", "https://pacs2");
        c.detail = "https://pacs2";
    });
    add(Sent("noted for any server, as --pending reads it"), [](Case& c) {
        c.records.record = Noted("readerB", "https://pacs2");
        c.records.serverBase = "";
        c.sendAs = "readerB";
        c.recorded = true;
    });
    add(Stays("two viewers were open, though another program writes it", StayReason::Ambiguous), [](Case& c) {
        c.records.record = Noted("", "", true);
        c.facts.writers = FileWriters::Writing;
    });
    add(Stays("made while another run's viewer is open", StayReason::LeftForItsViewer), [](Case& c) {
        c.records.viewers = {{"readerC", kServer, 100}};
    });
    add(Sent("another run's viewer opened after it was written"), [](Case& c) {
        c.records.viewers = {{"readerC", kServer, 101}};
    });
    add(Sent("records that could not be had are not consulted"), [](Case& c) {
        c.records.usable = false;
        c.records.record = Noted("readerB", "https://pacs2");
        c.records.viewers = {{"readerC", kServer, 0}};
    });
    add(Sent("without records, an open viewer counts for nothing"), [](Case& c) {
        c.withRecords = false;
        c.records.viewers = {{"readerC", kServer, 0}};
    });
    add(Stays("another account's is never noted, whatever the records say", StayReason::OtherAccount),
        [](Case& c) {
            c.facts.owner = FileOwner::Other;
            c.records.record = Noted("readerB", kServer);
        });
    // Then the account's rule, in its order.
    add(Stays("another program writes it, a link with a second name", StayReason::BeingWritten), [](Case& c) {
        c.facts.writers = FileWriters::Writing;
        c.facts.kind = EntryKind::Link;
        c.facts.links = 2;
    });
    add(Stays("the system would not open it", StayReason::Unreadable), [](Case& c) {
        c.facts.kind = EntryKind::Unopened;
        c.facts.openError = "Cannot open file \"/dictation/rec.mp3\". Permission denied";
        c.detail = c.facts.openError;
    });
    add(Stays("not opened, another account's", StayReason::OtherAccount), [](Case& c) {
        c.facts.kind = EntryKind::Unopened;
        c.facts.owner = FileOwner::Other;
    });
    add(Stays("a link with a second name", StayReason::Link), [](Case& c) {
        c.facts.kind = EntryKind::Link;
        c.facts.links = 2;
    });
    add(Stays("a second name, another account's", StayReason::MoreThanOneLink), [](Case& c) {
        c.facts.links = 2;
        c.facts.owner = FileOwner::Other;
    });
    add(Stays("another account's, of 2 GiB", StayReason::OtherAccount), [](Case& c) {
        c.facts.owner = FileOwner::Other;
        c.facts.size = std::int64_t{1} << 31;
    });
    add(Stays("owner unknown (a file system that keeps none)", StayReason::OwnerUnknown), [](Case& c) {
        c.facts.owner = FileOwner::Unknown;
        c.facts.ownerUnknown = "The file system keeps no owner";
        c.facts.size = std::int64_t{1} << 31;
        c.detail = "The file system keeps no owner";
    });
    add(Sent("no leases to look for writers (Linux): sent, said once"), [](Case& c) {
        c.facts.writers = FileWriters::Unknown;
        c.facts.writersUnknown = "leases are switched off";
        c.unchecked = "leases are switched off";
    });
    add(Stays("of 2 GiB, and the writers' check says why it was not made", StayReason::TooLarge), [](Case& c) {
        c.facts.size = std::int64_t{1} << 31;
        c.facts.writers = FileWriters::Unknown;
        c.facts.writersUnknown = "leases are switched off";
        c.unchecked = "leases are switched off";
    });
    add(Sent("one byte under 2 GiB"), [](Case& c) { c.facts.size = std::numeric_limits<std::int32_t>::max(); });
    return cases;
}

TEST(RecordingFate, EachReasonInItsOrder) {
    for (Case c : Cases()) {
        SCOPED_TRACE(c.what);
        const RecordingFate fate = DecideRecordingFate(c.name, "/dictation/" + c.name, c.facts,
                                                       c.withRecords ? &c.records : nullptr, c.linkUser);
        EXPECT_EQ(fate.kind, c.kind);
        if (c.kind == RecordingFate::Kind::Stays) {
            ASSERT_TRUE(fate.stays.has_value());
            EXPECT_EQ(fate.stays->Reason(), *c.reason);
            EXPECT_EQ(fate.stays->Detail(), c.detail);
            // The message names the file as a local file error does.
            EXPECT_NE(std::string(fate.stays->what()).find("/dictation/"), std::string::npos) << fate.stays->what();
        }
        if (c.kind == RecordingFate::Kind::Send) {
            EXPECT_EQ(fate.sendAs, c.sendAs);
            EXPECT_EQ(fate.recorded.has_value(), c.recorded);
        }
        EXPECT_EQ(fate.unchecked.writers, c.unchecked);
    }
}

}  // namespace
}  // namespace vask
