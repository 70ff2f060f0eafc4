/** @file Backing memory the program is about to fill, in one call instead of one fault a page. */
#pragma once

#include <cstddef>
#include <vector>

namespace platform {

/**
 * Asks the system to back the whole pages of [data, data + bytes) now, as writing them would.
 * Filling a fresh buffer of many pages then costs one call instead of a page fault each. Only
 * the memory's backing changes, never its content; a system that cannot do it leaves the pages
 * to be backed when first written.
 */
void prefaultForWriting(void* data, size_t bytes);

/**
 * Makes v hold count values of value in fresh storage backed at once (see prefaultForWriting),
 * for the large buffers that are filled as soon as they are made.
 */
template <class T>
void assignPrefaulted(std::vector<T>& v, size_t count, const T& value)
{
    std::vector<T>().swap(v);
    v.reserve(count);
    prefaultForWriting(v.data(), count * sizeof(T));
    v.assign(count, value);
}

} // namespace platform
