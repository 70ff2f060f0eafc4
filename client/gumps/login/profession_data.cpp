/** @file The profession tree and the slider groups. */
#include "client/gumps/login/profession_data.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>

// Turns profession text into records, maps skill names to table indexes and rebalances
// three-slider groups. ParseProfessions reads the text line by line: a line containing Begin
// resets the record being built, a line containing End appends a copy of it, and any other line
// sets one field chosen by its first word. Only once every line is read does it link each
// category's children to it by name through FindProfession. Skill lines resolve their names
// through ProfessionSkillIndex against the name table. RebalanceSliders shares no state with the
// parsing.
const char* const kProfessionSkillNames[49] = {
    "Alchemy", "Anatomy", "AnimalLore", "ItemID", "ArmsLore", "Parrying", "Begging", "Blacksmith", "Bowcraft",
    "Peacemaking", "Camping", "Carpentry", "Cartography", "Cooking", "DetectHidden", "Enticement",
    "EvaluateIntelligence", "Healing", "Fishing", "ForensicEvaluation", "Herding", "Hiding", "Provocation",
    "Inscription", "Lockpicking", "Magery", "ResistingSpells", "Tactics", "Snooping", "Musicianship", "Poisoning",
    "Archery", "SpiritSpeak", "Stealing", "Tailoring", "AnimalTaming", "TasteIdentification", "Tinkering", "Tracking",
    "Veterinary", "Swordsmanship", "MaceFighting", "Fencing", "Wrestling", "Lumberjacking", "Mining", "Meditation",
    "Stealth", "Disarm"};

namespace {

bool equalNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

/** Splits off the next token: delimiters skipped first, then the token up to the next delimiter. */
std::string_view nextToken(std::string_view& rest, std::string_view delimiters)
{
    // When only delimiters remain, rest is emptied and an empty token is returned, which is what
    // ends the Children loop.
    const size_t start = rest.find_first_not_of(delimiters);
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    // With no further delimiter, find_first_of gives npos, and the min makes the token run to the
    // end of rest.
    const size_t end = std::min(rest.find_first_of(delimiters), rest.size());
    const std::string_view token = rest.substr(0, end);
    rest.remove_prefix(end);
    return token;
}

/** The number a token starts with (0 when none), held to the range of an int. */
int toInt(std::string_view token)
{
    // The copy gives strtoll a terminated string; it reads leading digits only, so "12abc" gives
    // 12 and "abc" gives 0.
    const long long value = std::strtoll(std::string(token).c_str(), nullptr, 10);
    // For example, "5000000000" becomes the largest int rather than wrapping.
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

constexpr std::string_view kBlank = " \t\n\r";

} // namespace

int ProfessionSkillIndex(std::string_view name)
{
    for (int i = 0; i < 49; ++i)
        if (equalNoCase(name, kProfessionSkillNames[i]))
            return i;
    return -1;
}

std::vector<ProfessionRecord> ParseProfessions(std::string_view text)
{
    std::vector<ProfessionRecord> records;
    ProfessionRecord current;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline uses up the rest of the text.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Lines are read 254 characters at a time.
        line = line.substr(0, 254);
        // Begin is tested first, so a line containing both words starts a record rather than
        // ending one.
        if (line.find("Begin") != std::string_view::npos) {
            current = ProfessionRecord{};
            continue;
        }
        if (line.find("End") != std::string_view::npos) {
            records.push_back(current);
            continue;
        }
        std::string_view rest = line;
        const std::string_view keyword = nextToken(rest, kBlank);
        if (keyword.empty())
            continue;
        if (equalNoCase(keyword, "Name")) {
            // Quotes are delimiters here, so a quoted name yields only its first word.
            current.name = std::string(nextToken(rest, " \t\n\r\"")).substr(0, 127);
        } else if (equalNoCase(keyword, "TrueName")) {
            // TrueName keeps the text between the first quote and the next one, spaces included;
            // with no opening quote it takes the whole rest of the line, leading blank included.
            const size_t open = rest.find('"');
            std::string_view value = open == std::string_view::npos ? rest : rest.substr(open + 1);
            value = value.substr(0, value.find('"'));
            current.trueName = std::string(value).substr(0, 127);
        } else if (equalNoCase(keyword, "Desc")) {
            current.descriptionId = toInt(nextToken(rest, kBlank));
        } else if (equalNoCase(keyword, "TopLevel")) {
            current.topLevel = equalNoCase(nextToken(rest, kBlank), "true");
        } else if (equalNoCase(keyword, "Gump")) {
            current.gumpArt = toInt(nextToken(rest, kBlank));
        } else if (equalNoCase(keyword, "Type")) {
            current.category = equalNoCase(nextToken(rest, kBlank), "Category");
        } else if (equalNoCase(keyword, "Children")) {
            for (std::string_view child = nextToken(rest, " ,.\t\"\n\r"); !child.empty();
                 child = nextToken(rest, " ,.\t\"\n\r"))
                current.children.emplace_back(child);
        } else if (equalNoCase(keyword, "Skill")) {
            const std::string_view skill = nextToken(rest, " \t\n\r,");
            const std::string_view value = nextToken(rest, " \t\n\r,");
            // An unknown skill name is still stored, with index -1.
            current.skills.emplace_back(ProfessionSkillIndex(skill), toInt(value));
        } else if (equalNoCase(keyword, "Stat")) {
            const std::string_view stat = nextToken(rest, " \t\n\r,");
            const auto value = static_cast<int16_t>(toInt(nextToken(rest, " \t\n\r,")));
            // A stat other than Str, Dex or Int is read and then dropped.
            if (equalNoCase(stat, "Str"))
                current.strength = value;
            else if (equalNoCase(stat, "Dex"))
                current.dexterity = value;
            else if (equalNoCase(stat, "Int"))
                current.intelligence = value;
        }
    }
    for (size_t c = 0; c < records.size(); ++c) {
        if (!records[c].category)
            continue;
        for (const std::string& child : records[c].children) {
            // FindProfession returns the first record with the name, and a later category naming
            // the same child overwrites its parent.
            const int at = FindProfession(records, child);
            if (at >= 0)
                records[static_cast<size_t>(at)].parent = static_cast<int>(c);
        }
    }
    return records;
}

int ProfessionDescriptionEntry(const ProfessionRecord& record)
{
    // The largest number stands for the entry past it, which no section has.
    return record.descriptionId < std::numeric_limits<int>::max() ? record.descriptionId + 1 : record.descriptionId;
}

int FindProfession(const std::vector<ProfessionRecord>& records, const std::string& name)
{
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].name == name)
            return static_cast<int>(i);
    return -1;
}

void RebalanceSliders(SliderValue (&s)[3], int moved, int total, int floorTotal)
{
    int others[2];
    int n = 0;
    for (int i = 0; i < 3; ++i)
        if (i != moved)
            others[n++] = i;
    SliderValue& a = s[others[0]];
    SliderValue& b = s[others[1]];
    auto sum = [&] { return s[0].value + s[1].value + s[2].value; };
    // Clamping to a maximum can leave the sum off after one pass; the second pass spreads what
    // remains.
    for (int pass = 0; pass < 2; ++pass) {
        if (sum() == total)
            continue;
        const int x = sum() - total;
        // Division truncates toward zero, so the second other slider takes the odd unit: x = 7
        // gives 3 and 4, x = -7 gives -3 and -4.
        int ta = x / 2;
        int tb = x - ta;
        // For example, total 80 with moved 50, a 12, b 28 (min 10 each): x = 10, shares 5 and 5, a
        // would drop to 7, so 3 moves to b, giving a 10 and b 20.
        if (a.value - ta < a.minimum) {
            const int shortfall = a.minimum - (a.value - ta);
            ta -= shortfall;
            tb += shortfall;
        }
        if (b.value - tb < b.minimum) {
            const int shortfall = b.minimum - (b.value - tb);
            tb -= shortfall;
            ta += shortfall;
        }
        a.value = std::clamp(a.value - ta, a.minimum, a.maximum);
        b.value = std::clamp(b.value - tb, b.minimum, b.maximum);
    }
    // This only ever raises the sum; when neither other slider has room for all of the missing
    // amount, the sum stays below floorTotal.
    const int missing = floorTotal - sum();
    if (missing > 0) {
        if (a.maximum - a.value >= missing)
            a.value += missing;
        else if (b.maximum - b.value >= missing)
            b.value += missing;
    }
}
