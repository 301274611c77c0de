#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace orv {

// Allocator for the big per-frame arrays (a 36,000-frame video has 80 MB of frame records).
// Blocks of several megabytes are aligned to 2 MB and offered to the kernel for huge pages, which
// cuts the page faults of filling them by a factor of 512 where the system allows it.
template <class T> class LargeBlockAllocator {
public:
    using value_type = T;

    LargeBlockAllocator() = default;
    template <class U> LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < largeBlockBytes) return static_cast<T*>(::operator new(bytes));
        const std::size_t rounded = (bytes + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
        void* p = std::aligned_alloc(hugePageBytes, rounded);
        if (!p) throw std::bad_alloc();
#if defined(__linux__)
        ::madvise(p, rounded, MADV_HUGEPAGE);
#endif
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) < largeBlockBytes)
            ::operator delete(p);
        else
            std::free(p);
    }

    template <class U> bool operator==(const LargeBlockAllocator<U>&) const noexcept {
        return true;
    }

private:
    static constexpr std::size_t hugePageBytes = std::size_t(2) << 20;
    static constexpr std::size_t largeBlockBytes = std::size_t(4) << 20;
};

} // namespace orv
