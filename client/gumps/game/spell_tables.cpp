/** @file The spell tables: names from the spell name table or the number, our own reagent lists, the circle names. */
#include "client/gumps/game/spell_tables.h"

#include "client/data/language_manager.h"
#include "client/gumps/framework/macros.h"
#include "client/gumps/game/window_requests.h"

#include <algorithm>
#include <array>

namespace {

/**
 * The reagents of each spell, as digits of ReagentName. The game leaves this list to the client;
 * these are the client's own lists, made up for it.
 */
constexpr std::array<const char*, kSpellCount> kReagents = {
    "5",     "5",    "36",   "8",     "6",    "36",   "3",     "6",
    "457",   "48",   "12",   "156",   "28",   "18",   "356",   "47",
    "14",    "378",  "18",   "27",    "124",  "16",   "56",    "278",
    "37",    "78",   "256",  "46",    "15",   "235",  "45",    "37",
    "3478",  "256",  "278",  "1578",  "358",  "567",  "1235",  "127",
    "457",   "3468", "136",  "347",   "1457", "347",  "146",   "1358",
    "135",   "458",  "1358", "346",   "146",  "1578", "368",   "127",
    "34678", "2357", "1258", "24567", "1235", "3568", "13468", "2345",
};

// Indexed by a reagent digit minus '1'; ReagentName maps '1' to entry 0.
constexpr std::array<const char*, 8> kReagentNames = {"Bloodmoss",     "Nightshade",    "Garlic",
                                                      "Ginseng",       "Mandrake root", "Spiders' silk",
                                                      "Sulfurous ash", "Black pearl"};

// Indexed by circle minus 1; CircleName rejects circles outside 1 to 8.
constexpr std::array<const char*, 8> kCircleNames = {"First Circle", "Second Circle", "Third Circle",
                                                     "Fourth Circle", "Fifth Circle", "Sixth Circle",
                                                     "Seventh Circle", "Eighth Circle"};

} // namespace

// Starts by resetting all 64 entries to empty, so a missing section or entry leaves SpellName
// showing the spell's number.
void LoadSpellNames()
{
    std::vector<std::string>& names = MacroSpellNames();
    names.assign(kSpellCount, std::string());
    LanguageSection* section =
        LanguageManager::loadSection(kSpellNameSection, LanguageManager::getUserLanguageCode(), kSpellNameSection);
    if (section == nullptr)
        return;
    for (int i = 0; i < kSpellCount; ++i) {
        const CUnicodeString* text = section->getStr(i, true);
        if (text == nullptr || text->GetStringBuffer() == nullptr)
            continue;
        const WideChar* wide = text->GetStringBuffer();
        // A negative length counts as 0; longer names are cut to kSpellNameLimit units.
        const size_t length = std::min(static_cast<size_t>(std::max(text->GetLength(), 0)), kSpellNameLimit);
        std::string& name = names[static_cast<size_t>(i)];
        for (size_t c = 0; c < length; ++c)
            name.push_back(wide[c] < 256 ? static_cast<char>(wide[c]) : '?');
    }
}

// Example: index 5 with an empty entry gives "6". The size check covers a name table shorter than
// 64.
std::string SpellName(int index)
{
    if (index < 0 || index >= kSpellCount)
        return {};
    const std::vector<std::string>& names = MacroSpellNames();
    if (static_cast<size_t>(index) < names.size() && !names[static_cast<size_t>(index)].empty())
        return names[static_cast<size_t>(index)];
    return std::to_string(index + 1);
}

// Example: index 2 gives "36", which ReagentName reads as Garlic and Spiders' silk.
const char* SpellReagents(int index)
{
    return index >= 0 && index < kSpellCount ? kReagents[static_cast<size_t>(index)] : "";
}

const char* ReagentName(char digit)
{
    return digit >= '1' && digit <= '8' ? kReagentNames[static_cast<size_t>(digit - '1')] : "Bad reagent";
}

const char* CircleName(int circle)
{
    return circle >= 1 && circle <= 8 ? kCircleNames[static_cast<size_t>(circle - 1)] : "Bad Circle";
}

// find gives npos without a "(" and substr keeps everything. "Name (Words)" gives "Name " with its
// trailing space.
std::string NameBeforeParen(const std::string& name)
{
    return name.substr(0, name.find('('));
}

// A reference into GameWindowRequestState, so books, icons and the macro all read and write the
// same value.
int& LastCastSpell()
{
    return GameWindowRequestState().lastCastSpell;
}
