#include "platform/event_log.h"

#include <windows.h>

#include <atomic>

#include "platform/win32/event_log.h"
#include "platform/win32/scoped_handle.h"

namespace vask {
namespace {

std::atomic<ReportEventCall> reportEvent{&ReportEventA};

}  // namespace

// Event Viewer expands %n and %%n inside an insertion string, so no '%'
// reaches it; its texts are in the ANSI code page, UTF-8 where the system
// was switched to it.
LogReaderRules SystemLogReaderRules() { return LogReaderRules{GetACP() == CP_UTF8, true}; }

void SetReportEventCall(ReportEventCall call) { reportEvent = call ? call : &ReportEventA; }

// The source "vask" of the Application log. Without the installer's
// registration the system still takes the events, showing them without
// their text.
struct SystemEventLog::Opened {
    ScopedEventSource source;
};

SystemEventLog::SystemEventLog()
    : opened_(std::make_unique<Opened>(Opened{ScopedEventSource(RegisterEventSourceA(nullptr, "vask"))})) {}

SystemEventLog::~SystemEventLog() = default;

void SystemEventLog::Write(const EventEntry& entry, const std::string& fields) {
    WORD type = EVENTLOG_INFORMATION_TYPE;
    if (entry.severity == EventSeverity::Warning) type = EVENTLOG_WARNING_TYPE;
    if (entry.severity == EventSeverity::Error) type = EVENTLOG_ERROR_TYPE;
    // The message table's text for the event holds the fields as %1.
    LPCSTR strings[] = {fields.c_str()};
    reportEvent.load()(opened_->source.get(), type, 0, static_cast<DWORD>(entry.id), nullptr, 1, 0, strings, nullptr);
}

}  // namespace vask
