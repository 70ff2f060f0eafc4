/** @file A freed block handed to the next allocation of its size, as a running client's allocator does (the sanitizer's quarantine never does). */
#pragma once

#include <cstddef>

namespace testsupport {

/**
 * While it lives, the first block of exactly `size` bytes that is deleted is kept instead of freed,
 * and the next allocation of that size gets it back: a window made after another one went can sit
 * at the gone window's address. Only programs that link the object library `block_reuse` have it
 * (it replaces the global operator new and delete there). Main thread only.
 */
class ReuseFreedBlock {
public:
    explicit ReuseFreedBlock(std::size_t size);
    ~ReuseFreedBlock();
    ReuseFreedBlock(const ReuseFreedBlock&) = delete;
    ReuseFreedBlock& operator=(const ReuseFreedBlock&) = delete;
};

} // namespace testsupport
