#include "platform/chunk_memory.h"

#include <malloc.h>

#include <mutex>

namespace vask {

void KeepChunkMemory() {
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr int kKept = 1 << 20;
        mallopt(M_TRIM_THRESHOLD, kKept);  // no trimming of the heap's top after each request
        mallopt(M_MMAP_THRESHOLD, kKept);  // request buffers come from the heap, not from fresh mappings
    });
}

}  // namespace vask
