#include "platform/chunk_memory.h"

namespace vask {

// The Windows heap keeps freed blocks for reuse by itself.
void KeepChunkMemory() {}

}  // namespace vask
