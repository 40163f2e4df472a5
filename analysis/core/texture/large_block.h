// The large work arrays of the wavelet decomposition (tens to hundreds of
// megabytes), whose every element the decomposition writes before it reads
// one. A new element is left unset, not zeroed: a clearing pass would touch
// every page from the one thread that makes the array, where the parallel
// loops that fill it touch them on all threads at once. In a fresh process
// that first touch of the pages is a good part of the whole run.
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

template <class T>
struct UnsetElementAllocator : std::allocator<T> {
    UnsetElementAllocator() = default;
    template <class U>
    UnsetElementAllocator(const UnsetElementAllocator<U>&) noexcept {}

    template <class U>
    void construct(U* element) {
        ::new (static_cast<void*>(element)) U;
    }
    template <class U, class... Arguments>
    void construct(U* element, Arguments&&... arguments) {
        ::new (static_cast<void*>(element)) U(std::forward<Arguments>(arguments)...);
    }
};

template <class T>
using LargeVector = std::vector<T, UnsetElementAllocator<T>>;
