#include "platform/event_log.h"

#include <syslog.h>

namespace vask {

LogReaderRules SystemLogReaderRules() { return LogReaderRules{true, false}; }

// syslog(3) keeps its connection itself; only the writer thread uses it.
struct SystemEventLog::Opened {};

SystemEventLog::SystemEventLog() {
    // No LOG_CONS: a log that can't be written shows nothing anywhere.
    openlog("vask", LOG_PID, LOG_USER);
}

SystemEventLog::~SystemEventLog() { closelog(); }

void SystemEventLog::Write(const EventEntry& entry, const std::string& fields) {
    int priority = LOG_INFO;
    if (entry.severity == EventSeverity::Warning) priority = LOG_WARNING;
    if (entry.severity == EventSeverity::Error) priority = LOG_ERR;
    syslog(priority, "%s", EventLine(entry.id, fields).c_str());
}

}  // namespace vask
