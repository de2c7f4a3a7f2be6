/*
 * Maps the pages for a guarded block, makes the first and last inaccessible, and places the data
 * against one of them. The constructor does all of this and the destructor releases the whole
 * mapping, guards included. The four helpers hide the Windows and POSIX calls.
 */
#include "tests/safety/guarded_memory.h"

#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace frc::test {
namespace {

std::size_t page_size() {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

void* map_pages(std::size_t bytes) {
#if defined(_WIN32)
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
#endif
}

bool forbid(void* page, std::size_t bytes) {
#if defined(_WIN32)
    DWORD old;
    return VirtualProtect(page, bytes, PAGE_NOACCESS, &old) != 0;
#else
    return mprotect(page, bytes, PROT_NONE) == 0;
#endif
}

void unmap_pages(void* p, std::size_t bytes) {
#if defined(_WIN32)
    (void)bytes;
    // MEM_RELEASE requires a size of 0 and frees the whole reservation.
    VirtualFree(p, 0, MEM_RELEASE);
#else
    munmap(p, bytes);
#endif
}

}  // namespace

PageGuardedBlock::PageGuardedBlock(std::size_t size, Guarded side) : size_(size) {
    const std::size_t page = page_size();
    // Rounds up to whole pages: with 4096-byte pages, 5000 bytes need 2, so 4 are mapped.
    const std::size_t data_pages = (size + page - 1) / page;
    // One inaccessible page on either side of the pages that hold the block.
    mapping_size_ = (data_pages + 2) * page;
    mapping_ = map_pages(mapping_size_);
    if (mapping_ == nullptr) throw std::bad_alloc();
    auto* base = static_cast<std::uint8_t*>(mapping_);
    if (!forbid(base, page) || !forbid(base + (data_pages + 1) * page, page)) std::abort();
    // For those 5000 bytes, kAfterEnd starts the block at 12288 - 5000 = 7288, so it ends exactly
    // at the guard page but is not page-aligned.
    data_ = side == Guarded::kAfterEnd ? base + (data_pages + 1) * page - size : base + page;
}

PageGuardedBlock::~PageGuardedBlock() {
    unmap_pages(mapping_, mapping_size_);
}

}  // namespace frc::test
