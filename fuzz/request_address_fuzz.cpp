// The split of a request address, for any text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "address_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    vask::fuzz::CheckAddressSplit(url, vask::SplitRequestAddress(url));
    return 0;
}
