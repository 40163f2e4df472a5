// The large work arrays of the wavelet decomposition (tens to hundreds of
// megabytes), whose every element the decomposition writes before it reads
// one. Their pages are plain 4 KB pages: asking for huge pages made the first
// touch of a fresh process wait several times as long as the work itself.
//
// A new element is left unset, not zeroed: a clearing pass would touch every
// page from the one thread that makes the array, where the parallel loops that
// fill it touch them on all threads at once.
//
// The largest block freed is kept for the next array of the same size: the C
// library hands blocks this large back to the system, and the next run on an
// image of the same size would fault every page in again. One block at most
// stays with the process, no larger than the largest array made so far.
#pragma once

#include <cstddef>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace large_block {

inline constexpr std::size_t kKeptBlockMinimum = std::size_t{4} << 20;

struct KeptBlock {
    std::mutex lock;
    void* block = nullptr;
    std::size_t bytes = 0;
};

inline KeptBlock& keptBlock() {
    // Never destroyed: arrays may be freed by the destructors of other statics.
    static KeptBlock* kept = new KeptBlock;
    return *kept;
}

inline void* allocate(std::size_t bytes) {
    KeptBlock& kept = keptBlock();
    {
        const std::lock_guard guard(kept.lock);
        if (kept.block != nullptr && kept.bytes == bytes) {
            kept.bytes = 0;
            return std::exchange(kept.block, nullptr);
        }
    }
    return ::operator new(bytes);
}

inline void release(void* block, std::size_t bytes) {
    if (bytes >= kKeptBlockMinimum) {
        KeptBlock& kept = keptBlock();
        const std::lock_guard guard(kept.lock);
        // An empty keeper has 0 bytes, so it always takes the block.
        if (bytes >= kept.bytes) {
            std::swap(block, kept.block);
            std::swap(bytes, kept.bytes);
        }
    }
    ::operator delete(block);
}

}  // namespace large_block

template <class T>
struct UnsetElementAllocator {
    static_assert(std::is_trivially_destructible_v<T> && alignof(T) <= alignof(std::max_align_t),
                  "a kept block may come back as an array of another plain type");
    using value_type = T;

    UnsetElementAllocator() = default;
    template <class U>
    UnsetElementAllocator(const UnsetElementAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(large_block::allocate(n * sizeof(T)));
    }
    void deallocate(T* block, std::size_t n) { large_block::release(block, n * sizeof(T)); }

    // Only the element made without a value is left unset; one made from a
    // value goes to std::construct_at through allocator_traits.
    template <class U>
    void construct(U* element) {
        ::new (static_cast<void*>(element)) U;
    }

    template <class U>
    bool operator==(const UnsetElementAllocator<U>&) const {
        return true;
    }
};

template <class T>
using UnsetVector = std::vector<T, UnsetElementAllocator<T>>;
