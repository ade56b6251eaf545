#include "http/transport/transport.h"

namespace vask {

// WinINet opens every connection itself, when the request is sent: nothing
// is opened ahead, so there is nothing to close.
void CloseConnectionAhead() {}

}  // namespace vask
