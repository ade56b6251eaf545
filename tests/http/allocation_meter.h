#pragma once
// The bytes this program holds through operator new, counted by the
// replacement operators of allocation_meter.cpp: a measure of what the
// client keeps of a reply, on either build.
#include <cstddef>

namespace vask::test {

// Bytes held now.
std::size_t AllocatedBytes();
// The most held at once since the last ResetAllocationPeak.
std::size_t AllocationPeak();
// Starts a new peak at what is held now.
void ResetAllocationPeak();

}  // namespace vask::test
