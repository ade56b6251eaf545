#pragma once
// Every chunk request allocates and frees buffers of 64 KiB and more. Left to
// itself, the C library on Linux hands that memory back to the system after
// each request and faults it in again for the next, which costs more than
// the request's own work. One implementation per OS.

namespace vask {

// Keeps freed memory of up to a few MiB for reuse; once per process.
void KeepChunkMemory();

}  // namespace vask
