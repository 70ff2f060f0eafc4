/** @file Two actions released at one moment, one on a thread of its own. */
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace testsupport {

/**
 * Runs there on a thread of its own and here on this one; each spins until both stand ready, so
 * that they start as close together as the machine allows. Returns once both have ended.
 */
inline void atOneMoment(const std::function<void()>& here, const std::function<void()>& there)
{
    std::atomic<int> ready{0};
    const auto together = [&ready] {
        ++ready;
        while (ready.load() < 2) {
        }
    };
    std::thread other([&] {
        together();
        there();
    });
    together();
    here();
    other.join();
}

} // namespace testsupport
