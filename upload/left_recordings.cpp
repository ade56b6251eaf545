/*
 * Turns the reason a recording stayed into words. StayTextOf gives each reason a pair of texts,
 * one for the user and one for the log, and WithDetail adds the recording's own detail where the
 * pair asks for it. The two reason functions pick one side of the pair each; LeftRecordingsMessage
 * builds on the user's side and adds the note on unchecked writers. No state is kept between
 * calls.
 */
#include "upload/left_recordings.h"

#include "base/user_texts.h"

namespace vask {
namespace {

// Takes an unsigned char because a plain char may be negative, and bytes from 128 up would then
// count as below 32. As it is they pass, so accented letters are left alone.
bool ControlByte(unsigned char c) { return c < 32 || c == 127; }

// A name as the message shows it: control bytes would break the message's
// lines (or, headless, its one line), so they show as "?".
std::string ShownName(const std::string& name) {
    // Changes a copy, so the entry keeps the real name; "a", a line feed and "b" show as "a?b".
    std::string shown = name;
    for (char& c : shown)
        if (ControlByte(static_cast<unsigned char>(c))) c = '?';
    return shown;
}

// Why a recording stays, for the user (Spanish) and for the system's log
// (English). Where detail follows, the system's words or the server's
// address end both texts.
struct StayText {
    const char* shown;
    const char* logged;
    // When true, the logged text ends in ": " so that the detail reads on from it. When false, a
    // detail is dropped even if the entry holds one.
    bool detailFollows;
};

StayText StayTextOf(StayReason reason) {
    // Without a default, a compiler that warns about switches can point out a reason added without
    // its texts.
    switch (reason) {
        case StayReason::TooLarge: return {texts::kStaysTooLarge, "it holds 2 GiB or more", false};
        case StayReason::Unreadable: return {texts::kStaysUnreadable, "it cannot be read: ", true};
        case StayReason::NameCannotTravel:
            return {texts::kStaysNameCannotTravel, "its name holds bytes a request cannot carry", false};
        case StayReason::OtherAccount: return {texts::kStaysOtherAccount, "another account owns it", false};
        case StayReason::OwnerUnknown: return {texts::kStaysOwnerUnknown, "whose it is could not be told: ", true};
        case StayReason::MoreThanOneLink:
            return {texts::kStaysMoreThanOneLink, "it has more than one name on the disk", false};
        case StayReason::Link: return {texts::kStaysLink, "it is a link", false};
        case StayReason::BeingWritten:
            return {texts::kStaysBeingWritten, "another program has it open for writing", false};
        case StayReason::WriterArrived:
            return {texts::kStaysWriterArrived, "another program opened it for writing while it was sent", false};
        case StayReason::WaitsForItsServer:
            return {texts::kStaysWaitsForItsServer, "it was recorded for another server: ", true};
        case StayReason::LeftForItsViewer:
            return {texts::kStaysLeftForItsViewer, "it appeared while another run's viewer is open", false};
        case StayReason::Ambiguous:
            return {texts::kStaysAmbiguous, "viewers of two different users were open when it was made", false};
        case StayReason::IdentityUnknown:
            return {texts::kStaysIdentityUnknown, "the system does not tell which file it is: ", true};
        case StayReason::SentButKept:
            return {texts::kStaysSentButKept,
                    "it was sent, but another program opened it for writing meanwhile: it is sent again", false};
        case StayReason::Fifo: return {texts::kStaysFifo, "it is a FIFO, no recording", false};
        case StayReason::OtherAccountChangedIt:
            return {texts::kStaysOtherAccountChangedIt,
                    "another account owns it and it changed while this account's viewer was open", false};
        case StayReason::StaysHidden:
            return {texts::kStaysHidden,
                    "a run that ended while it deleted it left it hidden, and its name could not be given back: ",
                    true};
        case StayReason::SentNotDeleted:
            return {texts::kStaysSentNotDeleted, "it was sent, but it could not be deleted: it is sent again: ",
                    true};
    }
    return {"", "it stays", false};  // unreachable: every reason has its texts
}

std::string WithDetail(const StayText& entry, const char* text, const LeftRecording& left) {
    // For Unreadable with the detail "Access denied", the log's text becomes "it cannot be read:
    // Access denied".
    return entry.detailFollows ? text + left.detail : text;
}

}  // namespace

std::string LeftRecordingsMessage(const std::string& folder, const std::vector<LeftRecording>& left,
                                  const UncheckedRecording& unchecked) {
    std::string text;
    // The heading goes in only with at least one recording under it, so a message about unchecked
    // writers alone starts with that line.
    if (!left.empty()) {
        text = texts::LeftRecordingsHeading(folder);
        for (const LeftRecording& entry : left)
            text += "\n" + texts::LeftRecordingLine(ShownName(entry.name), LeftRecordingShownReason(entry));
    }
    // Puts a line feed before the line only if text already holds something, so the message never
    // opens with an empty line.
    const auto say = [&text](const std::string& line) { text += (text.empty() ? "" : "\n") + line; };
    if (!unchecked.writers.empty())
        say(texts::WritersUnchecked(unchecked.writers));
    return text;
}

// The name is not part of the result: a caller passes it to the log beside this reason.
std::string LeftRecordingLogReason(const LeftRecording& left) {
    const StayText stays = StayTextOf(left.reason);
    return WithDetail(stays, stays.logged, left);
}

std::string LeftRecordingShownReason(const LeftRecording& left) {
    const StayText stays = StayTextOf(left.reason);
    return WithDetail(stays, stays.shown, left);
}

}  // namespace vask
