/*
 * Turns what the program did into lines for the system's log without making the job wait for that
 * log. The functions in `events` escape their values on the caller's thread and put them, with the
 * event's id, into a bounded queue. The first event starts a writer thread, which opens the log,
 * takes events out in order and joins the values with the catalogue's field names. The queue's
 * state is shared under one mutex, which is released during each write. When the program ends, the
 * writer gets a short time to finish and is otherwise left behind.
 */
#include "platform/events.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "base/retry_limit.h"
#include "base/utf8.h"
#include "platform/event_log.h"
#include "platform/text.h"
#include "platform/wait_lock.h"

namespace vask {
namespace {

// Far more than one run makes; past it the log has fallen behind.
constexpr std::size_t kQueueLimit = 64;
// How long the end of the program waits for events still queued.
constexpr std::chrono::milliseconds kExitFlushLimit(500);

struct PendingEvent {
    EventId id;
    std::vector<std::string> values;
};

// Shared by the program and the writer thread, so that a writer still stuck
// in the log when the program ends touches nothing that is gone.
struct EventQueue {
    WaitLock mutex;
    WaitCondition wake;  // an event came, or the end
    WaitCondition idle;  // the queue has been written
    std::deque<PendingEvent> events;
    // True while an event already taken out of `events` is on its way to the log, so an empty
    // queue alone doesn't mean that everything is written.
    bool writing = false;
    bool stop = false;
};

void WriteEvents(std::shared_ptr<EventQueue> queue) {
    // Opened before the mutex is taken, so a slow log doesn't hold up Push.
    SystemEventLog log;
    std::unique_lock<WaitLock> lock(queue->mutex);
    for (;;) {
        queue->wake.Wait(lock, [&] { return queue->stop || !queue->events.empty(); });
        // Empty after the wait means that stop is set. Events still queued at that moment are
        // written first, as stop alone doesn't end the loop.
        if (queue->events.empty()) return;
        PendingEvent event = std::move(queue->events.front());
        queue->events.pop_front();
        queue->writing = true;
        // The event is this thread's own by now, so the write needs no lock, and callers can go on
        // queueing while the log is slow.
        lock.unlock();
        log.Write(CatalogueEntry(event.id), EventFields(event.id, event.values));
        lock.lock();
        queue->writing = false;
        if (queue->events.empty()) queue->idle.NotifyAll();
    }
}

class EventWriter {
public:
    ~EventWriter() {
        // No thread was ever started, so there is nothing to flush or join.
        if (!thread_.joinable()) return;
        const bool written = Flush(kExitFlushLimit);
        {
            std::lock_guard<WaitLock> lock(queue_->mutex);
            queue_->stop = true;
        }
        queue_->wake.NotifyOne();
        // A writer stuck in the log is left to the end of the process.
        if (written)
            thread_.join();
        else
            thread_.detach();
    }

    void Push(PendingEvent event) {
        {
            std::lock_guard<WaitLock> lock(queue_->mutex);
            // A full queue drops the new event and keeps the older ones. The event being written
            // no longer counts: with one in the log, 64 more can wait.
            if (failed_ || queue_->events.size() >= kQueueLimit) return;
            // Started by the first event, under the mutex, so that two callers can't both start a
            // writer. The new thread can't look at the queue until Push lets go of the mutex.
            if (!thread_.joinable()) {
                try {
                    thread_ = std::thread(WriteEvents, queue_);
                } catch (const std::exception&) {
                    failed_ = true;  // no thread, no log: the job goes on
                    return;
                }
            }
            queue_->events.push_back(std::move(event));
        }
        queue_->wake.NotifyOne();
    }

    bool Flush(std::chrono::milliseconds limit) {
        std::unique_lock<WaitLock> lock(queue_->mutex);
        // True at once when nothing is pending; false when the limit passes first, which makes the
        // destructor detach the thread instead of joining it.
        return queue_->idle.WaitFor(lock, limit, [&] { return queue_->events.empty() && !queue_->writing; });
    }

private:
    std::shared_ptr<EventQueue> queue_ = std::make_shared<EventQueue>();
    std::thread thread_;
    bool failed_ = false;
};

EventWriter& Writer() {
    // Made on first use; its destructor, at the normal end of the program, does the last flush.
    static EventWriter writer;
    return writer;
}

std::string Seconds(std::chrono::steady_clock::duration took) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", std::chrono::duration<double>(took).count());
    return text;
}

// The values must come in the order of the event's field names in the catalogue, since EventFields
// pairs them by position alone.
void Queue(EventId id, std::initializer_list<std::string> values) {
    std::vector<std::string> escaped;
    escaped.reserve(values.size());
    const LogReaderRules rules = SystemLogReaderRules();
    for (const std::string& value : values) escaped.push_back(EscapedExcerpt(value, kFieldValueBytes, rules));
    QueueEvent(id, std::move(escaped));
}

}  // namespace

const std::vector<EventEntry>& EventCatalogue() {
    // Never destroyed: a writer thread left to the end of the process (a log
    // that fell behind) may still read it while the program's statics go.
    static const std::vector<EventEntry>* const catalogue = new std::vector<EventEntry>{
#define VASK_EVENT_ENTRY(id, severity, name, text, fields) {EventId::name, EventSeverity::severity, text, fields},
        VASK_EVENTS(VASK_EVENT_ENTRY)
#undef VASK_EVENT_ENTRY
    };
    return *catalogue;
}

// The message table takes the catalogue's texts as they stand, so the
// event of a recording given up names the waiting run's limit in its text:
// the build fails when the two part.
constexpr const char* CatalogueText(EventId id) {
// Each catalogue entry becomes one comparison, so the text can be looked up while compiling.
#define VASK_EVENT_TEXT(number, severity, name, text, fields) \
    if (id == EventId::name) return text;
    VASK_EVENTS(VASK_EVENT_TEXT)
#undef VASK_EVENT_TEXT
    return "";
}

// True when the first number followed by " hours" equals hours. In "within 12 hours of", the scan
// reaches the 1, reads 12, matches the unit and compares 12. Without such a number the result is
// false.
constexpr bool NamesHours(const char* text, int hours) {
    for (; *text; ++text) {
        const char* at = text;
        int number = 0;
        bool digits = false;
        while (*at >= '0' && *at <= '9') {
            number = number * 10 + (*at++ - '0');
            digits = true;
        }
        const char* unit = " hours";
        const char* after = at;
        while (*unit && *after == *unit) ++after, ++unit;
        // Without `digits`, a bare " hours" would count as the number 0.
        if (digits && !*unit) return number == hours;
    }
    return false;
}

static_assert(NamesHours(CatalogueText(EventId::RecordingGivenUp), kRetryLimitHours),
              "event 213's text must name the waiting run's limit");

const EventEntry& CatalogueEntry(EventId id) {
    for (const EventEntry& entry : EventCatalogue())
        if (entry.id == id) return entry;
    return EventCatalogue().front();  // unreachable: every EventId is in the catalogue
}

namespace {

// Appends the character at value[i] as it stands between the double quotes
// and returns how many bytes of value it took.
std::size_t AppendEscapedCharacter(std::string& out, const std::string& value, std::size_t i,
                                   const LogReaderRules& rules) {
    const char c = value[i];
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, so that a value holding the four characters \x41 comes out as
    // \\x41 and can't be taken for an escape made here.
    if (c == '\\' || c == '"') {
        out += '\\';
        out += c;
        return 1;
    }
    if (byte < 32 || byte == 127 || (c == '%' && rules.expandsPercent)) {
        AppendHexEscape(out, byte);
        return 1;
    }
    if (byte < 0x80 || !rules.utf8) {
        out += c;
        return 1;
    }
    return AppendNonAsciiForReader(out, value, i);
}

}  // namespace

std::string EscapedFieldValue(const std::string& value, const LogReaderRules& rules) {
    std::string escaped;
    escaped.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) i += AppendEscapedCharacter(escaped, value, i, rules);
    return escaped;
}

std::string EscapedExcerpt(const std::string& value, std::size_t maxBytes, const LogReaderRules& rules) {
    std::string escaped = EscapedFieldValue(value, rules);
    if (escaped.size() <= maxBytes) return escaped;
    static const std::string cut = "[...]";
    // The mark takes 5 bytes, so a limit of 200 leaves 195 for the text. The comparison keeps the
    // unsigned subtraction from wrapping round.
    const std::size_t room = maxBytes > cut.size() ? maxBytes - cut.size() : 0;
    // Whole escapes, and whole characters of the text's code page, as far as
    // they fit.
    std::string excerpt;
    std::size_t taken = 0;
    while (taken < value.size()) {
        std::string next;
        const std::size_t length = AppendEscapedCharacter(next, value, taken, rules);
        // An escape goes in whole or not at all: with 193 of 195 bytes used, a line feed's
        // four-byte \xHH no longer fits and the excerpt ends there.
        if (excerpt.size() + next.size() > room) break;
        excerpt += next;
        taken += length;
    }
    // Without UTF-8, bytes are taken singly, so the cut can fall inside a double-byte character.
    // `taken` counts bytes of the raw value, not of the escaped text, so the shorter piece is
    // escaped afresh.
    if (!rules.utf8 && CharacterStartAtOrBefore(value, taken) != taken)
        excerpt = EscapedFieldValue(value.substr(0, CharacterStartAtOrBefore(value, taken)), rules);
    return excerpt + cut;
}

// For the names "host why" and the values a and b, the first blank is at 4, giving host="a"; the
// search goes on from 5, finds no blank and takes the rest, giving why="b". There must not be more
// values than names; with fewer, the remaining names are left out.
std::string EventFields(EventId id, const std::vector<std::string>& escapedValues) {
    const std::string names = CatalogueEntry(id).fieldNames;
    std::string fields;
    std::size_t start = 0;
    for (const std::string& value : escapedValues) {
        std::size_t end = names.find(' ', start);
        if (end == std::string::npos) end = names.size();
        if (!fields.empty()) fields += ' ';
        fields.append(names, start, end - start).append("=\"").append(value).append("\"");
        start = end + 1;
    }
    return fields;
}

std::string EventLine(EventId id, const std::string& fields) {
    return std::string(CatalogueEntry(id).text) + " (event " + std::to_string(static_cast<int>(id)) + "): " + fields;
}

// Values go into the log line as given here, so an unescaped quote would end its field early.
void QueueEvent(EventId id, std::vector<std::string> escapedValues) {
    Writer().Push(PendingEvent{id, std::move(escapedValues)});
}

void FlushEvents(std::chrono::milliseconds limit) { Writer().Flush(limit); }

namespace events {

void LinkRefused(const std::string& value, const std::string& why) { Queue(EventId::LinkRefused, {value, why}); }

void PolicyBroken(const std::string& where, const std::string& why) { Queue(EventId::PolicyBroken, {where, why}); }

void ViewerStarted(const std::string& program) { Queue(EventId::ViewerStarted, {program}); }

void ViewerNotStarted(const std::string& program, const std::string& why) {
    Queue(EventId::ViewerNotStarted, {program, why});
}

void RecordingSent(const std::string& file, std::int64_t bytes, const std::string& host, const std::string& user,
                   int requests, std::chrono::steady_clock::duration took) {
    Queue(EventId::RecordingSent,
          {file, std::to_string(bytes), host, user, std::to_string(requests), Seconds(took)});
}

void RecordingFailed(const std::string& file, const std::string& host, const std::string& message) {
    const LogReaderRules rules = SystemLogReaderRules();
    // Not through Queue, which would allow the message kFieldValueBytes like the other fields.
    QueueEvent(EventId::RecordingFailed,
               {EscapedExcerpt(file, kFieldValueBytes, rules), EscapedExcerpt(host, kFieldValueBytes, rules),
                EscapedExcerpt(message, kReplyExcerptBytes, rules)});
}

void RecordingLeft(const std::string& file, const std::string& why) { Queue(EventId::RecordingLeft, {file, why}); }
void PossibleTampering(const std::string& file, const std::string& why) {
    Queue(EventId::PossibleTampering, {file, why});
}

void RedirectRefused(const std::string& host, const std::string& why) {
    Queue(EventId::RedirectRefused, {host, why});
}

void RecordingKept(const std::string& file, const std::string& host, const std::string& why) {
    Queue(EventId::RecordingKept, {file, host, why});
}

void RedirectFollowed(const std::string& from, const std::string& to, int code) {
    Queue(EventId::RedirectFollowed, {from, to, std::to_string(code)});
}

void LockWaited(const std::string& folder, std::chrono::steady_clock::duration waited) {
    Queue(EventId::LockWaited, {folder, Seconds(waited)});
}

void LockGivenUp(const std::string& folder, std::chrono::steady_clock::duration waited) {
    Queue(EventId::LockGivenUp, {folder, Seconds(waited)});
}

void RegistrationWritten(const std::string& program) { Queue(EventId::RegistrationWritten, {program}); }

void RegistrationFailed(const std::string& why) { Queue(EventId::RegistrationFailed, {why}); }

void AttemptScheduled(int recordings, const std::string& server, std::chrono::steady_clock::duration next) {
    // The delay is written in seconds with three decimals: 90 seconds become "90.000".
    Queue(EventId::AttemptScheduled, {std::to_string(recordings), server, Seconds(next)});
}

void RecordingGivenUp(const std::string& file, const std::string& server) {
    Queue(EventId::RecordingGivenUp, {file, server});
}

void LogonRunStarted(int recordings, const std::string& server) {
    Queue(EventId::LogonRunStarted, {std::to_string(recordings), server});
}

}  // namespace events

}  // namespace vask
