/** @file Fuzz support for the network targets: a packet buffer of exactly a packet's size. */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KZ_FUZZ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(KZ_FUZZ_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace gamefuzz {

/**
 * One buffer for every packet, poisoned but for the packet being handled: a read past either end
 * of a packet, or through a pointer kept after its handler, is caught as with a copy of its own,
 * without an allocation for each packet.
 */
class PacketBuffer {
public:
    /** Past any packet: a variable length is a 16-bit word. */
    static constexpr size_t kSize = 0x10000;

    PacketBuffer() { poison(kSize); }
    const uint8_t* hold(const uint8_t* data, size_t length)
    {
        unpoison(length);
        std::copy(data, data + length, bytes_.get());
        return bytes_.get();
    }
    void release(size_t length) { poison(length); }

private:
    void poison(size_t n)
    {
#if defined(__SANITIZE_ADDRESS__) || defined(KZ_FUZZ_ASAN)
        ASAN_POISON_MEMORY_REGION(bytes_.get(), n);
#else
        (void)n;
#endif
    }
    void unpoison(size_t n)
    {
#if defined(__SANITIZE_ADDRESS__) || defined(KZ_FUZZ_ASAN)
        ASAN_UNPOISON_MEMORY_REGION(bytes_.get(), n);
#else
        (void)n;
#endif
    }

    std::unique_ptr<uint8_t[]> bytes_ = std::make_unique<uint8_t[]>(kSize);
};

} // namespace gamefuzz
