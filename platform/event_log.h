#pragma once
// The system's log, as the event writer thread uses it: opened once by that
// thread, then written one event at a time. Failures are ignored: the log is
// never in the way of the job. One implementation per OS.
#include <memory>
#include <string>

#include "platform/events.h"

namespace vask {

// The rules of the log's reader (Linux: the journal reads UTF-8; Windows:
// Event Viewer expands %n, and reads UTF-8 where that is the ANSI code page).
LogReaderRules SystemLogReaderRules();

class SystemEventLog {
public:
    SystemEventLog();
    ~SystemEventLog();
    SystemEventLog(const SystemEventLog&) = delete;
    SystemEventLog& operator=(const SystemEventLog&) = delete;

    void Write(const EventEntry& entry, const std::string& fields);

private:
    struct Opened;
    std::unique_ptr<Opened> opened_;
};

}  // namespace vask
