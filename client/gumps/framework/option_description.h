/** @file The options window's description language: tabs and their items, read entry by entry from a string section. */
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

/**
 * The section's entries: 0 is the restart message; from 1 on, "##" starts a tab header of four
 * entries ("##", "#TAB" and the tab's digit, its name, its text), and any other entry is an
 * item's caption followed by its directive ("#CHECKBOX%Name", "#COLOR%Name", "#HUE%Name",
 * "#RADIO[a|b|c]%Name", "#UNIFONT%Name", "#SLIDER[min-max]%Name", "#DUMMY"). "#END" (in any
 * letter case) or a missing entry ends the description; so does anything malformed, keeping
 * what was read before it.
 */
enum class OptionItemKind { Checkbox, Color, Hue, Radio, Unifont, Slider, Dummy };

struct OptionItemSpec {
    int tab = 0;
    OptionItemKind kind = OptionItemKind::Dummy;
    std::u16string caption;
    /** The directive's text after its first "%" (empty without one). */
    std::u16string name;
    /** A radio's choices: at most kMaxRadioChoices, the rest dropped. */
    std::vector<std::u16string> choices;
    int minimum = 0;
    int maximum = 0;
};

struct OptionDescription {
    static constexpr int kTabs = 10;
    static constexpr size_t kMaxRadioChoices = 12;
    std::u16string restartMessage;
    std::array<std::u16string, kTabs> tabNames;
    std::array<std::u16string, kTabs> tabTexts;
    /** In description order. A slider whose maximum is not above its minimum is left out. */
    std::vector<OptionItemSpec> items;
};

/** Gives entry n of the section, or null when it has none. */
using OptionEntrySource = std::function<const std::u16string*(int)>;

OptionDescription ParseOptionDescription(const OptionEntrySource& entry);

/** Whether two texts of the description are equal, the letters a-z taken as A-Z (its directives and choices). */
bool OptionTextsEqual(std::u16string_view a, std::u16string_view b);
