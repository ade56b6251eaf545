#pragma once
// The program's record of what it did, for the system's log: the Windows
// Application log (source "vask") or syslog (identity "vask"). Each event
// is its catalogue text and one line of name="value" fields. Events are handed
// to a writer thread and never wait for the log: when it falls behind, events
// are dropped, and a log that can't be written is ignored.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/event_catalogue.h"

namespace vask {

enum class EventSeverity { Information, Warning, Error };

enum class EventId : std::uint16_t {
#define VASK_EVENT_ID(id, severity, name, text, fields) name = id,
    VASK_EVENTS(VASK_EVENT_ID)
#undef VASK_EVENT_ID
};

struct EventEntry {
    EventId id;
    EventSeverity severity;
    const char* text;
    const char* fieldNames;  // separated by blanks
};

// The catalogue, in its order.
const std::vector<EventEntry>& EventCatalogue();
const EventEntry& CatalogueEntry(EventId id);

// What the reader of the system's log makes of a value's bytes.
struct LogReaderRules {
    // It reads UTF-8 (the journal): bytes that are no well-formed character,
    // C1 controls and bidirectional controls must not reach it raw.
    bool utf8 = false;
    // It expands %n and %%n inside a value (Event Viewer).
    bool expandsPercent = false;
};

// A field's value as it stands between the double quotes: backslash and
// double quote get a backslash before them; the other bytes below 32, 127,
// and what the reader's rules name (see LogReaderRules: each byte of it)
// become \xHH; every other byte is kept.
std::string EscapedFieldValue(const std::string& value, const LogReaderRules& rules);

// The escaped value, at most maxBytes long: when it is longer, it is cut
// where a character starts and "[...]" ends it.
std::string EscapedExcerpt(const std::string& value, std::size_t maxBytes, const LogReaderRules& rules);

// An escaped value never takes more than this; a reply's text no more than
// kReplyExcerptBytes, since every user of a workstation may read its log.
constexpr std::size_t kFieldValueBytes = 1024;
constexpr std::size_t kReplyExcerptBytes = 200;

// The fields line: the entry's field names with their escaped values, in
// order, name="value" separated by blanks.
std::string EventFields(EventId id, const std::vector<std::string>& escapedValues);
// The whole line as the system's log shows it: text (event N): fields.
std::string EventLine(EventId id, const std::string& fields);

// Queues the event for the writer thread; the values are escaped already.
void QueueEvent(EventId id, std::vector<std::string> escapedValues);

// Waits until the queue is written, at most for limit. Also done, with a
// short limit, when the program ends.
void FlushEvents(std::chrono::milliseconds limit);

// One call per event of the catalogue; values are escaped here.
namespace events {
void LinkRefused(const std::string& value, const std::string& why);
void PolicyBroken(const std::string& where, const std::string& why);
void ViewerStarted(const std::string& program);
void ViewerNotStarted(const std::string& program, const std::string& why);
void RecordingSent(const std::string& file, std::int64_t bytes, const std::string& host, const std::string& user,
                   int requests, std::chrono::steady_clock::duration took);
// message: what the user was shown; only its first kReplyExcerptBytes go out.
void RecordingFailed(const std::string& file, const std::string& host, const std::string& message);
// A recording that stays in the folder without being tried, and why.
void RecordingLeft(const std::string& file, const std::string& why);
void PossibleTampering(const std::string& file, const std::string& why);
void RedirectRefused(const std::string& host, const std::string& why);
// A recording the server filed but that stays in the folder: why (another
// program opened it for writing, or the system refused to delete it).
void RecordingKept(const std::string& file, const std::string& host, const std::string& why);
void RedirectFollowed(const std::string& from, const std::string& to, int code);
void LockWaited(const std::string& folder, std::chrono::steady_clock::duration waited);
void LockGivenUp(const std::string& folder, std::chrono::steady_clock::duration waited);
void RegistrationWritten(const std::string& program);
void RegistrationFailed(const std::string& why);
// A run that waits: its next attempt at the server (protocol + "//" +
// host), after `next`; a recording it gave up on after 12 hours; the logon
// run's start with recordings noted for the server.
void AttemptScheduled(int recordings, const std::string& server, std::chrono::steady_clock::duration next);
void RecordingGivenUp(const std::string& file, const std::string& server);
void LogonRunStarted(int recordings, const std::string& server);
}  // namespace events

}  // namespace vask
