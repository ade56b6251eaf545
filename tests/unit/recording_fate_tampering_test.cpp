// What a recording's fate makes of what may have been left to catch a
// dictation, from facts as the systems report them, without such a file:
// another account's file that changed while a viewer of this account was
// open (Windows lets a user who may add files to the folder create one with
// rights of his choosing, and Wine gives every file the prefix's user as
// owner, so no test can make one), a link and a FIFO under a recording's name.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/state_folder_for_tests.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "upload/attribution.h"
#include "upload/open_viewers.h"
#include "upload/recording_fate.h"

namespace vask::test {
namespace tampering {

const std::string kServer = "https://pacs1";
const ViewerWindow kWindow{1000, 2000};

// A file of another account's under a recording's name, last written at
// `modified`.
RecordingFacts OthersFile(std::int64_t modified) {
    RecordingFacts facts;
    facts.kind = EntryKind::Regular;
    facts.links = 1;
    facts.owner = FileOwner::Other;
    facts.writers = FileWriters::None;
    facts.size = 5000;
    facts.modified = modified;
    facts.identity = "803-1a2b-5f";
    return facts;
}

struct Case {
    const char* what;
    RecordingFacts facts;
    std::optional<ViewerWindow> window;  // this run's viewer; none in the logon run
    RecordingFate::Kind kind;
    std::optional<StayReason> reason;
};

RecordingFacts With(RecordingFacts facts, void (*change)(RecordingFacts&)) {
    change(facts);
    return facts;
}

class RecordingFateTampering : public ::testing::Test {
protected:
    // The account's records in a folder of the test's own, with no other
    // run's viewer open.
    TempDir state_;
    StateFolderForTests stateBase_{state_.Path().string()};
    TempDir dictation_;
};

TEST_F(RecordingFateTampering, AnotherAccountsFileThatChangedWhileTheViewerWasOpenIsNamedAsPossibleTampering) {
    const Case cases[] = {
        {"changed while the viewer was open", OthersFile(1500), kWindow, RecordingFate::Kind::Stays,
         StayReason::OtherAccountChangedIt},
        {"changed as the viewer started", OthersFile(1000), kWindow, RecordingFate::Kind::Stays,
         StayReason::OtherAccountChangedIt},
        {"changed as the viewer exited", OthersFile(2000), kWindow, RecordingFate::Kind::Stays,
         StayReason::OtherAccountChangedIt},
        {"changed before the viewer started", OthersFile(999), kWindow, RecordingFate::Kind::Stays,
         StayReason::OtherAccount},
        {"changed after the viewer exited", OthersFile(2001), kWindow, RecordingFate::Kind::Stays,
         StayReason::OtherAccount},
        {"no viewer in this run (the logon run)", OthersFile(1500), std::nullopt, RecordingFate::Kind::Stays,
         StayReason::OtherAccount},
        {"with a second name too", With(OthersFile(1500), [](RecordingFacts& f) { f.links = 2; }), kWindow,
         RecordingFate::Kind::Stays, StayReason::OtherAccountChangedIt},
        {"still open for writing", With(OthersFile(1500), [](RecordingFacts& f) { f.writers = FileWriters::Writing; }),
         kWindow, RecordingFate::Kind::Stays, StayReason::OtherAccountChangedIt},
        {"this account's own recording goes", With(OthersFile(1500), [](RecordingFacts& f) { f.owner = FileOwner::Mine; }),
         kWindow, RecordingFate::Kind::Send, std::nullopt},
        {"an owner that could not be told",
         With(OthersFile(1500), [](RecordingFacts& f) { f.owner = FileOwner::Unknown; }), kWindow,
         RecordingFate::Kind::Stays, StayReason::OwnerUnknown},
        {"a link, whoever's it is", With(OthersFile(1500), [](RecordingFacts& f) { f.kind = EntryKind::Link; }),
         std::nullopt, RecordingFate::Kind::Stays, StayReason::Link},
        {"a FIFO, whoever's it is", With(RecordingFacts(), [](RecordingFacts& f) {
             f.kind = EntryKind::Fifo;
             f.owner = FileOwner::Other;
         }),
         std::nullopt, RecordingFate::Kind::Stays, StayReason::Fifo},
        {"a socket or a folder is no recording", With(RecordingFacts(), [](RecordingFacts& f) { f.kind = EntryKind::Other; }),
         kWindow, RecordingFate::Kind::NoRecording, std::nullopt},
    };
    for (const Case& c : cases) {
        Attribution records(kServer, dictation_.Path().string());
        records.SetThisViewer(c.window);
        const RecordingFate fate = DecideRecordingFate("next.mp3", "C:\\vask\\next.mp3", c.facts, &records, "reader7");
        EXPECT_EQ(fate.kind, c.kind) << c.what;
        if (c.kind == RecordingFate::Kind::Send) {
            EXPECT_EQ(fate.sendAs, "reader7") << c.what;
        }
        if (!c.reason) continue;
        ASSERT_TRUE(fate.stays) << c.what;
        EXPECT_EQ(fate.stays->Reason(), *c.reason) << c.what << ": " << fate.stays->what();
        EXPECT_NE(std::string(fate.stays->what()).find("next.mp3"), std::string::npos) << fate.stays->what();
    }
}

// Another run of this account whose viewer is open still, and was open
// when the file changed: that viewer may have written into it.
TEST_F(RecordingFateTampering, AnotherRunsOpenViewerCountsAsThisAccountsViewer) {
    const ViewerEntry other("reader9", kServer);
    const std::int64_t opened = other.Viewer().started;
    Attribution records(kServer, dictation_.Path().string());
    ASSERT_TRUE(records.Usable()) << records.Error();
    EXPECT_EQ(DecideRecordingFate("next.mp3", "next.mp3", OthersFile(opened), &records, "reader7").stays->Reason(),
              StayReason::OtherAccountChangedIt);
    Attribution before(kServer, dictation_.Path().string());
    EXPECT_EQ(DecideRecordingFate("next.mp3", "next.mp3", OthersFile(opened - 1), &before, "reader7").stays->Reason(),
              StayReason::OtherAccount);
}

TEST(RecordingFateTamperingReasons, LinksFifosAndChangedFilesOfOthersAreToldToIt) {
    for (const StayReason reason : {StayReason::Link, StayReason::Fifo, StayReason::OtherAccountChangedIt})
        EXPECT_TRUE(PossibleTampering(reason)) << static_cast<int>(reason);
    for (const StayReason reason : {StayReason::OtherAccount, StayReason::MoreThanOneLink, StayReason::OwnerUnknown,
                                    StayReason::BeingWritten, StayReason::Ambiguous})
        EXPECT_FALSE(PossibleTampering(reason)) << static_cast<int>(reason);
}

}  // namespace tampering
}  // namespace vask::test
