/** @file The lines of text drawn while a recorder lives, for tests of where texts stand. */
#pragma once

#include "client/data/text_draw_watch.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

/**
 * Records each line of text drawn while it lives: its text, ink and clip (its surface pointer,
 * good only during the draw, cleared) and the pixels of the surface it went to. Main thread; one
 * text draw watcher at a time.
 */
class DrawnTexts final : public TextDrawWatcher {
public:
    DrawnTexts() { setTextDrawWatcher(this); }
    ~DrawnTexts() override { setTextDrawWatcher(nullptr); }
    DrawnTexts(const DrawnTexts&) = delete;
    DrawnTexts& operator=(const DrawnTexts&) = delete;

    void beforeLine(const TextLineDraw& line) override
    {
        drawn.push_back(line);
        drawn.back().surface = nullptr;
        surfaces.push_back(line.surface->pixels);
    }
    void afterLine(const TextLineDraw&) override {}

    /** The first line whose text is t; fails the test without one. */
    const TextLineDraw& first(const std::u16string& t) const { return found(t, false); }
    /** The last line whose text is t; fails the test without one. */
    const TextLineDraw& last(const std::u16string& t) const { return found(t, true); }
    bool has(const std::u16string& t) const
    {
        for (const TextLineDraw& l : drawn)
            if (l.text == t)
                return true;
        return false;
    }
    /** The pixels of the surface the line was drawn on (to find its window). */
    const uint16_t* surfaceOf(const TextLineDraw& line) const { return surfaces[static_cast<size_t>(&line - drawn.data())]; }

    std::vector<TextLineDraw> drawn;
    std::vector<const uint16_t*> surfaces;

private:
    const TextLineDraw& found(const std::u16string& t, bool lastOne) const
    {
        for (size_t k = 0; k < drawn.size(); ++k) {
            const size_t i = lastOne ? drawn.size() - 1 - k : k;
            if (drawn[i].text == t)
                return drawn[i];
        }
        ADD_FAILURE() << "no line \"" << std::string(t.begin(), t.end()) << "\"";
        static const TextLineDraw none;
        return none;
    }
};

} // namespace testsupport
