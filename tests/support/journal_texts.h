/** @file System lines as the tests see them: the font they are shown in, and a look-up in the journal. */
#pragma once

#include "client/data/font_manager.h"
#include "client/render/text_manager.h"
#include "tests/support/font_builder.h"

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

/** Font 3 loaded while it lives: without it a system line is neither shown nor journalled. */
class ScopedSystemLineFont {
public:
    ScopedSystemLineFont()
    {
        std::vector<std::optional<AsciiFontSpec>> slots(10);
        slots[3] = blockFont(6, 11, 0);
        const std::vector<uint8_t> fonts = buildFontsMul(slots);
        FontManager::loadFontsFrom(fonts.data(), fonts.size());
    }
    ~ScopedSystemLineFont() { FontManager::unloadFonts(); }
    ScopedSystemLineFont(const ScopedSystemLineFont&) = delete;
    ScopedSystemLineFont& operator=(const ScopedSystemLineFont&) = delete;
};

/** The system lines the handlers showed, looked up in the journal. */
struct JournalTexts {
    bool has(const std::string& text) const
    {
        for (const JournalEntry* line = TextManager::Newest(); line != nullptr; line = line->previous)
            if (line->text == text)
                return true;
        return false;
    }
};

} // namespace testsupport
