/** @file The global operator new and delete of the programs that link `block_reuse`: malloc and free, with one block kept for reuse on request. */
#include "tests/support/block_reuse.h"

#include <cstdlib>
#include <new>

namespace {

std::size_t g_size = 0;
void* g_kept = nullptr;
bool g_done = false;

void* allocate(std::size_t n)
{
    if (g_size != 0 && n == g_size && g_kept != nullptr) {
        void* block = g_kept;
        g_kept = nullptr;
        g_done = true;
        return block;
    }
    return std::malloc(n == 0 ? 1 : n);
}

void release(void* p, std::size_t n)
{
    if (p != nullptr && g_size != 0 && n == g_size && g_kept == nullptr && !g_done) {
        g_kept = p;
        return;
    }
    std::free(p);
}

} // namespace

namespace testsupport {

ReuseFreedBlock::ReuseFreedBlock(std::size_t size)
{
    g_size = size;
    g_kept = nullptr;
    g_done = false;
}

ReuseFreedBlock::~ReuseFreedBlock()
{
    std::free(g_kept);
    g_kept = nullptr;
    g_size = 0;
}

} // namespace testsupport

void* operator new(std::size_t n)
{
    if (void* p = allocate(n))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    return allocate(n);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t n) noexcept
{
    release(p, n);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
