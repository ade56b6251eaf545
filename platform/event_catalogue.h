#pragma once
// The catalogue of the program's events, the one source of their numbers,
// severities, texts and field names. The Windows message table (vask.mc) is
// made from these lines when CMake runs, so each entry stays on one line in
// exactly this form, with no ";" in a text (CMake would split it there):
//   VASK_EVENT(id, severity, Name, "text", "field names, separated by blanks")
// The numbers are fixed once published: administrators filter on them.

#define VASK_EVENTS(VASK_EVENT) \
    VASK_EVENT(100, Warning, LinkRefused, "A link was refused: no viewer was started and nothing was sent", "value why") \
    VASK_EVENT(101, Error, PolicyBroken, "The administrator's server policy cannot be used: every link is refused", "where why") \
    VASK_EVENT(110, Information, ViewerStarted, "The viewer was started", "program") \
    VASK_EVENT(111, Error, ViewerNotStarted, "The viewer could not be started", "program why") \
    VASK_EVENT(120, Information, LogonRunStarted, "The logon run started: recordings noted for a server wait to be sent", "recordings server") \
    VASK_EVENT(200, Information, RecordingSent, "A recording was sent and the server filed it", "file bytes host user requests seconds") \
    VASK_EVENT(201, Error, RecordingFailed, "A recording could not be sent: it stays in the dictation folder", "file host message") \
    VASK_EVENT(202, Warning, RecordingLeft, "A recording was left in the dictation folder", "file why") \
    VASK_EVENT(203, Warning, RedirectRefused, "A redirect was refused: nothing was sent to its target", "host why") \
    VASK_EVENT(204, Warning, RecordingKept, "A recording was sent but kept in the dictation folder: it is sent again", "file host why") \
    VASK_EVENT(205, Information, RedirectFollowed, "A redirect was followed: the request went again, to its target", "from to code") \
    VASK_EVENT(206, Warning, PossibleTampering, "Something under a recording's name in the dictation folder could catch a dictation for another account: possible tampering", "file why") \
    VASK_EVENT(210, Information, LockWaited, "The dictation folder was busy: the upload waited for another vask", "folder seconds") \
    VASK_EVENT(211, Warning, LockGivenUp, "The dictation folder stayed busy: nothing was sent this time", "folder seconds") \
    VASK_EVENT(212, Warning, AttemptScheduled, "Recordings wait for the server: vask tries again by itself", "recordings server seconds") \
    VASK_EVENT(213, Error, RecordingGivenUp, "A recording was not sent within 12 hours of attempts: it stays in the dictation folder", "file server") \
    VASK_EVENT(300, Information, RegistrationWritten, "vask was registered as the handler of vask links", "program") \
    VASK_EVENT(301, Error, RegistrationFailed, "vask could not be registered as the handler of vask links", "why")
