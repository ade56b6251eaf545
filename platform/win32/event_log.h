#pragma once
// The call by which the Windows event log is written, replaceable so that
// tests see every event as the log would get it.
#include <windows.h>

namespace vask {

using ReportEventCall = BOOL(WINAPI*)(HANDLE source, WORD type, WORD category, DWORD eventId, PSID user,
                                      WORD stringCount, DWORD dataSize, LPCSTR* strings, LPVOID data);

// Replaces ReportEventA for events written from now on; null restores it.
void SetReportEventCall(ReportEventCall call);

}  // namespace vask
