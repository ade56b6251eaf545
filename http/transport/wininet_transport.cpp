#include "http/transport/transport.h"

namespace vask {

std::unique_ptr<Transport> MakeTransport() { return nullptr; }

void PrepareTransport() {}

}  // namespace vask
