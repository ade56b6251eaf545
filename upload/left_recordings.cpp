/*
 * Turns the reasons why recordings stay into one message for the user and a reason for each log
 * entry. Both take their wording from the same row of kStayTexts, found by its StayReason.
 */
#include "upload/left_recordings.h"

#include "base/user_texts.h"

namespace vask {
namespace {

// Takes an unsigned char because, where char is signed, the UTF-8 bytes of "ñ" (0xC3 0xB1) would
// be negative and pass for control bytes.
bool ControlByte(unsigned char c) { return c < 32 || c == 127; }

// A name as the message shows it: control bytes would break the message's
// lines (or, headless, its one line), so they show as "?".
std::string ShownName(const std::string& name) {
    std::string shown = name;
    for (char& c : shown)
        if (ControlByte(static_cast<unsigned char>(c))) c = '?';
    return shown;
}

// Why a recording stays, for the user (Spanish) and for the system's log
// (English). Where detail follows, the system's words or the server's
// address end both texts.
struct StayText {
    StayReason reason;
    const char* shown;
    const char* logged;
    bool detailFollows;
};

// The detail is appended directly, so a logged text that takes one ends in a colon and a space. A
// reason without a row still works, but the message then shows only its detail and the log "it
// stays".
constexpr StayText kStayTexts[] = {
    {StayReason::TooLarge, texts::kStaysTooLarge, "it holds 2 GiB or more", false},
    {StayReason::Unreadable, texts::kStaysUnreadable, "it cannot be read: ", true},
    {StayReason::NameCannotTravel, texts::kStaysNameCannotTravel, "its name holds bytes a request cannot carry", false},
    {StayReason::OtherAccount, texts::kStaysOtherAccount, "another account owns it", false},
    {StayReason::MoreThanOneLink, texts::kStaysMoreThanOneLink, "it has more than one name on the disk", false},
    {StayReason::Link, texts::kStaysLink, "it is a link", false},
    {StayReason::BeingWritten, texts::kStaysBeingWritten, "another program has it open for writing", false},
    {StayReason::WriterArrived, texts::kStaysWriterArrived, "another program opened it for writing while it was sent",
     false},
    {StayReason::WaitsForItsServer, texts::kStaysWaitsForItsServer, "it was recorded for another server: ", true},
    {StayReason::LeftForItsViewer, texts::kStaysLeftForItsViewer, "it appeared while another run's viewer is open",
     false},
    {StayReason::Ambiguous, texts::kStaysAmbiguous, "viewers of two different users were open when it was made", false},
};

const StayText* StayTextOf(StayReason reason) {
    for (const StayText& entry : kStayTexts)
        if (entry.reason == reason) return &entry;
    return nullptr;
}

// A detail given with a reason whose row does not ask for one is dropped.
std::string WithDetail(const StayText& entry, const char* text, const LeftRecording& left) {
    return entry.detailFollows ? text + left.detail : text;
}

}  // namespace

// Bytes from 128 up pass, and so does an empty name: "año.mp3" can travel, while a name with a
// quote, a backslash or a tab cannot.
bool NameCanTravel(const std::string& name) {
    for (const char c : name)
        if (ControlByte(static_cast<unsigned char>(c)) || c == '"' || c == '\\') return false;
    return true;
}

// The result is empty when no recording was left and both parts of unchecked are empty.
std::string LeftRecordingsMessage(const std::string& folder, const std::vector<LeftRecording>& left,
                                  const UncheckedRecording& unchecked) {
    std::string text;
    if (!left.empty()) {
        text = texts::LeftRecordingsHeading(folder);
        for (const LeftRecording& entry : left) {
            const StayText* stays = StayTextOf(entry.reason);
            const std::string reason = stays ? WithDetail(*stays, stays->shown, entry) : entry.detail;
            text += "\n" + texts::LeftRecordingLine(ShownName(entry.name), reason);
        }
    }
    // Adds the line break only between lines, so a note that comes first, with no recordings
    // listed, starts the text without a blank line.
    const auto say = [&text](const std::string& line) { text += (text.empty() ? "" : "\n") + line; };
    if (!unchecked.writers.empty())
        say(texts::WritersUnchecked(unchecked.writers));
    if (!unchecked.owner.empty())
        say(texts::OwnerUnchecked(unchecked.owner));
    return text;
}

// Gives the reason alone, without the recording's name.
std::string LeftRecordingLogReason(const LeftRecording& left) {
    const StayText* stays = StayTextOf(left.reason);
    return stays ? WithDetail(*stays, stays->logged, left) : "it stays";
}

}  // namespace vask
