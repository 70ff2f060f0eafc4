/** @file An allocator of zeroed memory whose elements made without a value are left as they are. */
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

namespace platform {

/**
 * Hands out zeroed memory (calloc) and leaves elements made without a value as they are: a large
 * table or bitmap of such elements is blank from the start and backs only the pages that are
 * written. For types whose all-zero bytes are their blank value.
 */
template <class T>
struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        void* p = std::calloc(n, sizeof(T));
        if (p == nullptr && n != 0)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }
    template <class U>
    void construct(U*) noexcept
    {
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const ZeroedAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace platform
