/** @file Fuzz target: the options window's description, as a language section gives it entry by entry. */
#include "client/gumps/framework/option_description.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bytes taken as 8-bit text (UTF-16 units 0-255); a line feed ends an entry, and an entry
    // made of the single byte 0x01 stands for a missing one.
    std::vector<std::u16string> entries(1);
    std::vector<bool> missing(1, false);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            entries.emplace_back();
            missing.push_back(false);
        } else if (data[i] == 0x01 && entries.back().empty()) {
            missing.back() = true;
        } else {
            entries.back().push_back(static_cast<char16_t>(data[i]));
        }
    }
    const OptionDescription d = ParseOptionDescription([&](int n) -> const std::u16string* {
        if (n < 0 || static_cast<size_t>(n) >= entries.size() || missing[static_cast<size_t>(n)])
            return nullptr;
        return &entries[static_cast<size_t>(n)];
    });
    // Every item lies on a tab, every radio keeps at most 12 choices, every slider has a range,
    // and there are never more items than entry pairs.
    if (d.items.size() > entries.size() / 2)
        std::abort();
    for (const OptionItemSpec& item : d.items) {
        if (item.tab < 0 || item.tab >= OptionDescription::kTabs || item.choices.size() > OptionDescription::kMaxRadioChoices)
            std::abort();
        if (item.kind == OptionItemKind::Slider && item.maximum <= item.minimum)
            std::abort();
    }
    return 0;
}
