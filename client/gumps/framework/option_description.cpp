/** @file The options window's description language. */
#include "client/gumps/framework/option_description.h"

#include <algorithm>
#include <string_view>

namespace {

/** Each unit taken as a decimal digit (whatever it is), held within a range an int keeps. */
int digitsValue(std::u16string_view units)
{
    // Clamping after every step keeps v far from int64 overflow, so any number of units ends
    // inside int's range; for example "25" gives 2, then 25.
    int64_t v = 0;
    for (char16_t c : units) {
        // A unit that is not a digit still adds its distance from '0', which may be negative or
        // large.
        v = v * 10 + (static_cast<int64_t>(c) - u'0');
        v = std::clamp<int64_t>(v, -1000000000, 1000000000);
    }
    return static_cast<int>(v);
}

struct Keyword {
    std::u16string_view text;
    OptionItemKind kind;
};
constexpr Keyword kKeywords[] = {
    {u"#CHECKBOX", OptionItemKind::Checkbox}, {u"#COLOR", OptionItemKind::Color},   {u"#HUE", OptionItemKind::Hue},
    {u"#RADIO", OptionItemKind::Radio},       {u"#UNIFONT", OptionItemKind::Unifont}, {u"#SLIDER", OptionItemKind::Slider},
    {u"#DUMMY", OptionItemKind::Dummy},
};

/** The text between the first "[" and the next "]" of the part before the name, or nothing. */
std::u16string_view bracketed(std::u16string_view directive)
{
    // With no "[" at all the result is empty, so a slider reads minimum 0 and maximum 0 and is
    // dropped.
    const size_t open = directive.find(u'[');
    if (open == std::u16string_view::npos)
        return {};
    const size_t close = directive.find(u']', open + 1);
    // A missing "]" takes everything after "[" to the end, so "[0-100" still gives "0-100".
    return directive.substr(open + 1, (close == std::u16string_view::npos ? directive.size() : close) - open - 1);
}

} // namespace

OptionDescription ParseOptionDescription(const OptionEntrySource& entry)
{
    OptionDescription out;
    // The restart message is optional: without entry 0 it stays empty and parsing still starts at
    // entry 1.
    if (const std::u16string* restart = entry(0))
        out.restartMessage = *restart;
    bool tabSeen = false;
    int tab = 0;
    // The index is advanced inside the body: by 4 past a tab header, by 2 past an item.
    for (int i = 1;; ) {
        const std::u16string* e = entry(i);
        if (e == nullptr || OptionTextsEqual(*e, u"#END"))
            break;
        // "##" must match exactly, while "#END" is compared without regard to the case of a-z.
        if (*e == u"##") {
            const std::u16string* header = entry(i + 1);
            if (header == nullptr || header->size() < 5 || header->compare(0, 4, u"#TAB") != 0)
                break;
            const char16_t d = (*header)[4];
            // Converts the tab character to a number: "#TAB3" gives '3' minus 48 = 3. A letter
            // such as 'A' gives 65 minus 55 = 10, which the check below rejects because only 0-9
            // fit kTabs.
            const int number = d <= 64 ? d - 48 : d - 55;
            const std::u16string* name = entry(i + 2);
            const std::u16string* text = entry(i + 3);
            if (number < 0 || number >= OptionDescription::kTabs || name == nullptr || text == nullptr)
                break;
            tab = number;
            tabSeen = true;
            out.tabNames[static_cast<size_t>(tab)] = *name;
            out.tabTexts[static_cast<size_t>(tab)] = *text;
            i += 4;
            continue;
        }
        const std::u16string* directive = entry(i + 1);
        // An item before any tab header has no tab to belong to, so it ends the description.
        if (!tabSeen || directive == nullptr)
            break;
        const Keyword* keyword = nullptr;
        // Keywords are matched as case-sensitive prefixes of the directive, and the first match
        // wins.
        for (const Keyword& k : kKeywords)
            if (std::u16string_view(*directive).starts_with(k.text)) {
                keyword = &k;
                break;
            }
        if (keyword == nullptr)
            break;
        // The index moves past the caption and the directive before any item can be dropped, so
        // the dropping `continue` below still goes on to the next entry.
        i += 2;
        OptionItemSpec item;
        item.tab = tab;
        item.kind = keyword->kind;
        item.caption = *e;
        const size_t percent = directive->find(u'%');
        if (percent != std::u16string::npos)
            item.name = directive->substr(percent + 1);
        // Settings is the text between the keyword and the first "%", so "#SLIDER[0-100]%Volume"
        // gives "[0-100]" with name "Volume".
        const std::u16string_view settings =
            std::u16string_view(*directive).substr(keyword->text.size(), percent == std::u16string::npos
                                                                              ? std::u16string::npos
                                                                              : percent - keyword->text.size());
        if (item.kind == OptionItemKind::Radio) {
            // A radio without "[" keeps no choices and is still added.
            if (settings.find(u'[') != std::u16string_view::npos) {
                // A radio has room for twelve choices: any more are left out.
                std::u16string_view rest = bracketed(settings);
                for (;;) {
                    // Empty pieces are kept, so "[a||b]" gives "a", "", "b".
                    const size_t bar = rest.find(u'|');
                    if (item.choices.size() < OptionDescription::kMaxRadioChoices)
                        item.choices.emplace_back(rest.substr(0, bar));
                    if (bar == std::u16string_view::npos)
                        break;
                    rest.remove_prefix(bar + 1);
                }
            }
        } else if (item.kind == OptionItemKind::Slider) {
            const std::u16string_view range = bracketed(settings);
            const size_t dash = range.find(u'-');
            item.minimum = digitsValue(range.substr(0, dash));
            // A range without "-" gets maximum 0, so for any minimum of 0 or more the slider is
            // dropped.
            item.maximum = dash == std::u16string_view::npos ? 0 : digitsValue(range.substr(dash + 1));
            // The knob is placed by dividing by the range: a slider without one is left out.
            if (item.maximum <= item.minimum)
                continue;
        }
        out.items.push_back(std::move(item));
    }
    return out;
}

bool OptionTextsEqual(std::u16string_view a, std::u16string_view b)
{
    // Only ASCII a-z are folded, so texts that differ in length, or in other letters' case, never
    // match.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z')
            y = static_cast<char16_t>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}
