#pragma once

#include "platform/Wipe.h"

#include <cstddef>
#include <memory>

namespace devadire {

// A standard allocator that overwrites every block with WipeBuffer before it goes back to the heap.
// A container that uses it leaves no copy of its contents behind when it grows, shrinks or dies,
// which is what key material needs.
template <typename T> struct WipingAllocator
{
    using value_type = T;

    WipingAllocator() = default;
    template <typename U> WipingAllocator(const WipingAllocator<U>&) noexcept { }

    T* allocate(size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* block, size_t count) noexcept
    {
        WipeBuffer(block, count * sizeof(T));
        std::allocator<T>().deallocate(block, count);
    }

    template <typename U> bool operator==(const WipingAllocator<U>&) const noexcept { return true; }
    template <typename U> bool operator!=(const WipingAllocator<U>&) const noexcept { return false; }
};

} // namespace devadire
