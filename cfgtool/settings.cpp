/** @file The editor's setting table and the recognition of kz.cfg lines. */
#include "cfgtool/settings.h"

#include <algorithm>

namespace cfgtool {

namespace {

using K = SettingKind;

constexpr std::array<Setting, kSettingCount> kSettings = {{
    {"PageFlip", kGraphicalPage, "Page Flip", K::OnOff, 0, 0},
    {"Sound", kSoundsPage, "Sound", K::OnOff, 0, 0},
    {"FullScreen", kGraphicalPage, "Full Screen", K::OnOff, 0, 1},
    {"Music", kSoundsPage, "Music", K::OnOff, 0, 0},
    {"ShowTips", kGeneralPage, "Show tips", K::OnOff, 0, 1},
    {"Footsteps", kSoundsPage, "Foot Steps", K::OnOff, 0, 0},
    {"ObscenityFilter", kGeneralPage, "Filter Obscenities", K::OnOff, 0, 0},
    {"RememberAcctPW", kGeneralPage, "Remember Password", K::OnOff, 0, 1},
    {"ShowIntroAnim", kGraphicalPage, "Show Intro Animation", K::OnOff, 0, 1},
    {"FilterPWOn", kGeneralPage, "Filter PW", K::OnOff, 0, 1},
    {"AllowPathfind", kGeneralPage, "Path Finding", K::OnOff, 0, 0},
    {"AutoArrangeMinimized", kGraphicalPage, "Auto Arrange", K::OnOff, 0, 0},
    {"ScaleBarkTimes", kSoundsPage, "Scale Talking", K::OnOff, 0, 0},
    {"ChestOpening", kGraphicalPage, "Chest Opening", K::OnOff, 0, -1},
    {"FrameSkipping", kGraphicalPage, "Frame Skip", K::OnOff, 0, 1},
    {"HoldTabForCombat", kGeneralPage, "Hold Tab Combat", K::OnOff, 0, 0},
    {"NotorietyQuery", kGeneralPage, "Notoriety Query", K::OnOff, 0, 0},
    {"AssumePlayAsGhost", kGeneralPage, "Assume as Ghost", K::YesNo, 0, 1},
    {"UseCircleTrans", kGraphicalPage, "Circle Transparency", K::OnOff, 0, 1},
    {"OffsetGumps", kGraphicalPage, "Offset Gumps", K::OnOff, 0, 0},
    {"UnicodeFont", kSoundsPage, "Unicode Font", K::OnOff, 0, -1},
    {"UnicodeSpeech", kSoundsPage, "Unicode Speech", K::OnOff, 0, 1},
    {"CensorBlood", kSoundsPage, "Censor Blood", K::YesNo, 0, 1},
    {"CensoredBloodColor", kSoundsPage, "Censored Blood Color", K::Colour, 6, -1},
    {"HighlightColorInnocent", kGraphicalPage, " Innocent:", K::Colour, 6, -1},
    {"HighlightColorFriend", kGraphicalPage, "Friend:", K::Colour, 6, -1},
    {"HighlightColorCanAttack", kGraphicalPage, "Aggressor:", K::Colour, 6, -1},
    {"HighlightColorCriminal", kGraphicalPage, "  Criminal:", K::Colour, 6, -1},
    {"HighlightColorEnemy", kGraphicalPage, "  Enemy:", K::Colour, 6, -1},
    {"HighlightColorMurderer", kGraphicalPage, "Murderer:", K::Colour, 6, -1},
    {"SoundVol", kSoundsPage, "Sound Volume:", K::Short, 3, -1},
    {"MusicVol", kSoundsPage, "Music Volume:", K::Short, 3, -1},
    {"BarkTimeModifier", kSoundsPage, "Bark Time:", K::Short, 3, -1},
    {"CircleTransRadius", kGraphicalPage, " Radius:", K::Short, 3, -1},
    {"LastTip", kGeneralPage, " Last:", K::Short, 2, -1},
    {"CacheSize", kGeneralPage, "  Cache Size:", K::Short, 3, -1},
    {"HdUsage", kGeneralPage, "  Hard Drive Usage:", K::Short, 3, -1},
    {"JournalSaveFile", kGeneralPage, "Journal Location:", K::Path, 0, -1},
    {"CdRomDataPath", kGeneralPage, "  Directory for KZ:", K::Path, 0, -1},
}};

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/** Keys compare as the client compares them: A-Z as a-z, whatever the locale. */
bool equalNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

} // namespace

const std::array<Setting, kSettingCount>& settings()
{
    return kSettings;
}

int findSetting(std::string_view key)
{
    for (int i = 0; i < kSettingCount; ++i)
        if (equalNoCase(kSettings[static_cast<size_t>(i)].key, key))
            return i;
    return -1;
}

LineParts splitLine(std::string_view line)
{
    constexpr std::string_view kBlanks = " \t";
    constexpr std::string_view kKeyEnds = std::string_view(" \t=\r\f\0", 6);
    constexpr std::string_view kValueEnds = std::string_view("\t\r\f\0", 4);
    LineParts parts;
    size_t at = line.find_first_not_of(kBlanks);
    if (at == std::string_view::npos)
        return parts;
    const size_t keyEnd = std::min(line.find_first_of(kKeyEnds, at), line.size());
    parts.key = line.substr(at, keyEnd - at);
    at = std::min(line.find_first_not_of(kBlanks, keyEnd), line.size());
    if (at < line.size() && line[at] == '=')
        at = std::min(line.find_first_not_of(kBlanks, at + 1), line.size());
    const size_t valueEnd = std::min(line.find_first_of(kValueEnds, at), line.size());
    std::string_view value = line.substr(at, valueEnd - at);
    const size_t last = value.find_last_not_of(' ');
    parts.value = last == std::string_view::npos ? std::string_view() : value.substr(0, last + 1);
    parts.rest = line.substr(valueEnd);
    return parts;
}

int settingOfLine(std::string_view line)
{
    const std::string_view key = splitLine(line).key;
    return key.empty() ? -1 : findSetting(key);
}

std::optional<Recognised> recogniseLine(std::string_view line)
{
    const LineParts parts = splitLine(line);
    if (parts.key.empty() || parts.value.empty())
        return std::nullopt;
    const int index = findSetting(parts.key);
    if (index < 0)
        return std::nullopt;
    const std::string_view v = parts.value;
    // A remark after the value (behind a tab) is the user's: a field rewriting the line would drop it.
    const bool remark = parts.rest.find_first_not_of(" \t\r") != std::string_view::npos;
    Recognised out{index, -1, {}};
    switch (kSettings[static_cast<size_t>(index)].kind) {
    case K::OnOff:
    case K::YesNo:
        // Only the words the groups stand for: the client takes just "on" and "yes" as on, so a
        // value such as "enabled" shown as On would be saved as a switch the client never had.
        if (equalNoCase(v, "on") || equalNoCase(v, "yes"))
            out.item = 0;
        else if (equalNoCase(v, "off") || equalNoCase(v, "no"))
            out.item = 1;
        out.keepLine = remark;
        break;
    case K::Colour: {
        // Only a "#RRGGBB" value is the editor's: the client also stores these settings as plain
        // numbers (a hue), which the field must not show, or its change handler would rewrite
        // the number as a colour. Such a line is found but kept as it is until a colour is picked;
        // so is one with more after "#" than the six digits the field shows (it shows those six,
        // the colour it would be read as; the rest is left to the line).
        const bool colour = v.front() == '#';
        if (colour)
            out.text = std::string(v.substr(1, 6));
        out.keepLine = !colour || v.size() > 7 || remark;
        break;
    }
    case K::Short:
        // The field's limit only stops typing, so a longer value is shown as it stands: cut to
        // the window, "CacheSize=1000" would read (and be saved) as 100.
        out.text = std::string(v);
        out.keepLine = out.text.size() > kShortWindow || remark;
        break;
    case K::Path:
        out.text = std::string(v);
        out.keepLine = remark;
        break;
    }
    return out;
}

std::string settingLine(int setting, int item, const std::string& text)
{
    const Setting& s = kSettings[static_cast<size_t>(setting)];
    std::string line = std::string(s.key) + "=";
    switch (s.kind) {
    case K::OnOff: return line + (item == 0 ? "on" : "off");
    case K::YesNo: return line + (item == 0 ? "yes" : "no");
    case K::Colour: return line + "#" + text;
    case K::Short:
    case K::Path: return line + text;
    }
    return line;
}

std::vector<std::string> splitLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    for (const ConfigLine& line : splitConfigLines(bytes))
        lines.push_back(line.text);
    return lines;
}

std::vector<ConfigLine> splitConfigLines(std::string_view bytes)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // A line ends at LF, CR LF, or a CR alone: the client reads a file of CR-ended lines as lines too.
    std::vector<ConfigLine> lines;
    std::string mark;
    if (bytes.starts_with(kByteOrderMark)) {
        mark = kByteOrderMark;
        bytes.remove_prefix(kByteOrderMark.size());
    }
    while (!bytes.empty()) {
        const size_t end = bytes.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            lines.push_back({std::string(bytes), "", {}});
            break;
        }
        const size_t endLength = bytes.substr(end, 2) == "\r\n" ? 2 : 1;
        lines.push_back({std::string(bytes.substr(0, end)), std::string(bytes.substr(end, endLength)), {}});
        bytes.remove_prefix(end + endLength);
    }
    if (!mark.empty()) {
        if (lines.empty())
            lines.push_back({});
        lines[0].mark = mark;
    }
    return lines;
}

std::string joinConfigLines(const std::vector<ConfigLine>& lines)
{
    std::string out;
    for (const ConfigLine& line : lines) {
        out += line.mark;
        out += line.text;
        out += line.end;
    }
    return out;
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

} // namespace cfgtool
