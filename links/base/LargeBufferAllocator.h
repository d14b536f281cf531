#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vantrel {

// Marks the whole 2 MiB pages within [block, block + bytes) for transparent huge pages, before
// they are first written: filling them then costs a page fault per 2 MiB instead of per 4 KiB.
// For memory that another allocator handed out, such as a long string's.
inline void adviseHugePages([[maybe_unused]] void* block, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

// An allocator for the scanner's big working tables. Blocks of 2 MiB and more are aligned to
// 2 MiB and marked for transparent huge pages, so that filling them costs a page fault per
// 2 MiB instead of per 4 KiB (on this kind of work the faults cost more than the scan itself).
template <class T>
struct LargeBufferAllocator {
    using value_type = T;
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;

    LargeBufferAllocator() = default;
    template <class U>
    LargeBufferAllocator(const LargeBufferAllocator<U>&) {}

    T* allocate(std::size_t count) {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < kHugePage) return static_cast<T*>(::operator new(bytes));
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* block = ::operator new (rounded, std::align_val_t{kHugePage});
        adviseHugePages(block, rounded);
        return static_cast<T*>(block);
    }

    void deallocate(T* block, std::size_t count) {
        if (count * sizeof(T) < kHugePage) {
            ::operator delete(block);
        } else {
            ::operator delete (block, std::align_val_t{kHugePage});
        }
    }

    template <class U>
    bool operator==(const LargeBufferAllocator<U>&) const {
        return true;
    }
};

}  // namespace vantrel
