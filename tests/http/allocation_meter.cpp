#include "allocation_meter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace vask::test {
namespace {

std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};

std::size_t BlockSize(void* block) {
#ifdef _WIN32
    return _msize(block);
#else
    return malloc_usable_size(block);
#endif
}

void* Allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block) throw std::bad_alloc();
    const std::size_t now = held.fetch_add(BlockSize(block)) + BlockSize(block);
    std::size_t before = peak.load();
    while (now > before && !peak.compare_exchange_weak(before, now)) {
    }
    return block;
}

void Free(void* block) {
    if (!block) return;
    held.fetch_sub(BlockSize(block));
    std::free(block);
}

}  // namespace

std::size_t AllocatedBytes() { return held.load(); }
std::size_t AllocationPeak() { return peak.load(); }
void ResetAllocationPeak() { peak.store(held.load()); }

}  // namespace vask::test

void* operator new(std::size_t size) { return vask::test::Allocate(size); }
void* operator new[](std::size_t size) { return vask::test::Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return vask::test::Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { vask::test::Free(block); }
void operator delete[](void* block) noexcept { vask::test::Free(block); }
void operator delete(void* block, std::size_t) noexcept { vask::test::Free(block); }
void operator delete[](void* block, std::size_t) noexcept { vask::test::Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { vask::test::Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { vask::test::Free(block); }
