#pragma once

namespace vask {

// Takes every message queued for this thread and dispatches it, until the
// queue is empty. A quit request met on the way is put back and ends the
// pass, so that the message loop still ends on it.
void ProcessPendingMessages();

}  // namespace vask
