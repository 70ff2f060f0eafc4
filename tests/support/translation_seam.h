/** @file The translation link reaching a helper through a fake socket; tests read its requests and answer them. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class FakeTcpSocket;
}

namespace testsupport {

/** One request the link sent: its id and its text. */
struct TranslationAsked {
    int32_t id = 0;
    std::u16string text;
};

/**
 * Starts the translation link again, enabled, its helper "started", the user's language "enu",
 * reached through a fake socket. The destructor leaves the link as a fresh process has it.
 */
class TranslationSeam {
public:
    TranslationSeam() = default;
    ~TranslationSeam();
    TranslationSeam(const TranslationSeam&) = delete;
    TranslationSeam& operator=(const TranslationSeam&) = delete;

    /** True when the link stands connected to the fake helper. */
    bool start();
    /** Leaves the link as a fresh process has it, with no helper. */
    void stop();
    /** The requests sent so far: {id, source, target, UTF-16 text + NUL}, little-endian. */
    std::vector<TranslationAsked> asked() const;
    /** The helper answers request `id` with `text`; the link's pass delivers it. */
    void answer(int32_t id, const std::u16string& text);

private:
    platform::FakeTcpSocket* socket_ = nullptr; // owned by the link
};

} // namespace testsupport
