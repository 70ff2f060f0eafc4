/** @file Macros: key names, macros.txt read and written, and the running macro advanced one action per tick. */
#include "client/gumps/framework/macros.h"

#include "client/core/app.h"
#include "client/core/config_files.h"
#include "client/core/config_io.h"
#include "client/core/config_store.h"
#include "client/core/kz_report.h"
#include "client/core/main_window.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_window.h"
#include "client/net/packet_fields.h"
#include "client/world/game_state.h"
#include "platform/window/virtual_keys.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <utility>

namespace vk = platform::vk;

namespace {

// The position in kScanKeys is the scan code. Entries with key 0 and an empty name are codes with
// no key: VirtualKeyOf gives 0 for them and BuiltInName gives "". Both shift keys give the same
// virtual key, so MacroScanCodeOf finds the left one. The name "\" appears twice, and a header
// lookup takes the first.
struct ScanKey {
    uint32_t key;
    const char* name;
};

// Scan codes 0 to 88 of the PC keyboard: the virtual key each gives, and its name.
constexpr ScanKey kScanKeys[macro_keys::kScanCodes] = {
    {0, ""}, {vk::Escape, "Esc"}, {'1', "1"}, {'2', "2"}, {'3', "3"}, {'4', "4"}, {'5', "5"}, {'6', "6"},
    {'7', "7"}, {'8', "8"}, {'9', "9"}, {'0', "0"}, {vk::OemMinus, "-"}, {vk::OemPlus, "="}, {vk::Back, "Backspace"},
    {vk::Tab, "Tab"}, {'Q', "Q"}, {'W', "W"}, {'E', "E"}, {'R', "R"}, {'T', "T"}, {'Y', "Y"}, {'U', "U"}, {'I', "I"},
    {'O', "O"}, {'P', "P"}, {vk::Oem4, "["}, {vk::Oem6, "]"}, {vk::Return, "Enter"}, {vk::Control, "Ctrl"},
    {'A', "A"}, {'S', "S"}, {'D', "D"}, {'F', "F"}, {'G', "G"}, {'H', "H"}, {'J', "J"}, {'K', "K"}, {'L', "L"},
    {vk::Oem1, ";"}, {vk::Oem7, "'"}, {vk::Oem3, "`"}, {vk::Shift, "Shift"}, {vk::Oem5, "\\"}, {'Z', "Z"},
    {'X', "X"}, {'C', "C"}, {'V', "V"}, {'B', "B"}, {'N', "N"}, {'M', "M"}, {vk::OemComma, ","},
    {vk::OemPeriod, "."}, {vk::Oem2, "/"}, {vk::Shift, "Right Shift"}, {vk::Multiply, "Num *"}, {vk::Menu, "Alt"},
    {vk::Space, "Space"}, {vk::Capital, "Caps Lock"}, {vk::F1, "F1"}, {vk::F1 + 1, "F2"}, {vk::F1 + 2, "F3"},
    {vk::F1 + 3, "F4"}, {vk::F1 + 4, "F5"}, {vk::F1 + 5, "F6"}, {vk::F1 + 6, "F7"}, {vk::F1 + 7, "F8"},
    {vk::F1 + 8, "F9"}, {vk::F1 + 9, "F10"}, {vk::NumLock, "Pause"}, {vk::Scroll, "Scroll Lock"},
    {vk::Home, "Num 7"}, {vk::Up, "Num 8"}, {vk::Prior, "Num 9"}, {vk::Subtract, "Num -"}, {vk::Left, "Num 4"},
    {vk::Clear, "Num 5"}, {vk::Right, "Num 6"}, {vk::Add, "Num +"}, {vk::End, "Num 1"}, {vk::Down, "Num 2"},
    {vk::Next, "Num 3"}, {vk::Insert, "Num 0"}, {vk::Delete, "Num Del"}, {vk::Snapshot, "Sys Req"}, {0, ""},
    {0xE2, "\\"}, {vk::F1 + 10, "F11"}, {vk::F1 + 11, "F12"},
};

// The index is the action type, and index 0 (empty) is MA_None. ParseMacroAction compares a line's
// first word with these names exactly, case included.
constexpr const char* kActionNames[MA_Count] = {
    "",           "Say",        "Emote",      "Whisper",     "Yell",         "Walk",        "War/Peace",
    "Paste",      "Open",       "Close",      "Minimize",    "Maximize",     "OpenDoor",    "UseSkill",
    "LastSkill",  "CastSpell",  "LastSpell",  "LastObject",  "Bow",          "Salute",      "QuitGame",
    "AllNames",   "LastTarget", "TargetSelf", "Arm/Disarm",  "WaitForTarg",  "TargetNext",  "AttackLast",
    "Delay",      "CircleTrans", "Command",   "CloseGumps",  "AlwaysRun",    "SaveDesktop", "KillGumpOpen",
    "WresDisarm", "WresStun",
};
// The index is a Walk action's number, going clockwise from NW = 0.
constexpr const char* kDirections[8] = {"NW", "N", "NE", "E", "SE", "S", "SW", "W"};
// The last two have no action of their own yet; their names are kept so that a macro the editor
// gave them reads back as it was written.
constexpr const char* kWindows[12] = {"Configuration", "Paperdoll", "Status",   "Journal",  "Skills",        "Spellbook",
                                      "Chat",          "Backpack",  "Overview", "Mail",     "PartyManifest", "PartyChat"};
// An Open, Close, Minimize or Maximize action's number indexes kWindows. FindWindow matches only 0
// .. 9, and OpenWindow acts only on 0, 3, 5 and 8.
constexpr int kWindowCount = 12;
// Text arguments of Say, Emote, Whisper, Yell and Delay are cut to this many characters.
constexpr size_t kMaxText = 127;
// Ticks that must pass after an arm or disarm before the next one is allowed.
constexpr int kArmPause = 22;
// Failed tries allowed in one run: the run is dropped at the eleventh failure.
constexpr int kMaxFailures = 10;
// Ticks a WaitForTarg action waits at most for the target cursor.
constexpr int kTargetWait = 100;

// Runs of spaces and tabs separate words and are dropped: "  Say   hi  there" gives {"Say", "hi",
// "there"}.
std::vector<std::string> words(std::string_view line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            out.emplace_back(line.substr(start, i - start));
    }
    return out;
}

// The words are rejoined with single spaces, so inner runs of blanks shrink: "hi   there" becomes
// "hi there".
std::string joined(const std::vector<std::string>& w, size_t from)
{
    std::string out;
    for (size_t i = from; i < w.size(); ++i) {
        if (!out.empty())
            out += ' ';
        out += w[i];
    }
    return out;
}

/** Lines ended by CR, LF, CR LF or LF CR. */
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    // Room for every line at once: a file of many short lines would otherwise regrow the list again and again.
    out.reserve(1 + static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; })));
    size_t i = 0;
    while (i < text.size()) {
        // A CR followed by an LF, or an LF followed by a CR, ends one line; two CRs end two.
        // "a\r\n\r\nb" gives "a", "" and "b". A final line end adds no empty last line.
        size_t end = text.find_first_of("\r\n", i);
        if (end == std::string::npos) {
            out.push_back(text.substr(i));
            break;
        }
        out.push_back(text.substr(i, end - i));
        const char first = text[end++];
        if (end < text.size() && (text[end] == '\r' || text[end] == '\n') && text[end] != first)
            ++end;
        i = end;
    }
    return out;
}

// The text is cut at the first '(' and trailing blanks are dropped: "Name (abc)" gives "Name".
std::string spellName(const std::string& name)
{
    std::string out = name.substr(0, name.find('('));
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Nothing is sent without a game connection. The packet holds 0x12, a big-endian length of the
// whole packet, the type, the text and a closing zero. For example, "bow" gives 4 + 3 + 1 = 8
// bytes, so bytes 1 and 2 are 0 and 8.
void sendTextCommand(int type, const std::string& text)
{
    CPacketSink* connection = MainConnection();
    if (connection == nullptr)
        return;
    std::vector<uint8_t> packet{0x12, 0, 0, static_cast<uint8_t>(type)};
    packet.insert(packet.end(), text.begin(), text.end());
    packet.push_back(0);
    packet[1] = static_cast<uint8_t>(packet.size() >> 8);
    packet[2] = static_cast<uint8_t>(packet.size());
    gamepackets::noteTextCommandSent();
    connection->SendPacket(packet.data(), packet.size());
}

/**
 * The macro's file: the copy of the character in the world when there is one, else the client
 * folder's. Outside the world the character's names may be the last one played: its copy is
 * neither read nor written then.
 */
std::string macroFile(bool forWriting)
{
    // For reading, the character's path is used only when its file is not Missing, so a character
    // without a copy reads the client folder's file. For writing, the path is used whenever it can
    // be built, so the first save creates the character's copy.
    std::string path;
    if (g_bInGame && BuildCharacterFilePath("macros.txt", path) &&
        (forWriting || ReadConfigFileState(path, "r").state != ConfigFileState::Missing))
        return path;
    return "macros.txt";
}

/**
 * The file the last load found there but could not read: the macros in use are not its, so
 * it is never written over.
 */
std::string& refusedMacroFile()
{
    // Empty when the last load had no refused file.
    static std::string path;
    return path;
}

/** The macro keys the window procedure searches: those of the loaded macros, in their order. */
void rebuildMacroKeys()
{
    // Entry i carries macro index i for StartMacro. The list is rebuilt after every change to the
    // macro vector, because its indexes follow that vector.
    const MacroState& s = Macros();
    MacroKeyList.clear();
    for (size_t i = 0; i < s.macros.size(); ++i) {
        const Macro& m = s.macros[i];
        MacroKeyList.push_back({m.key, m.ctrl, m.alt, m.shift, static_cast<int>(i)});
    }
}

} // namespace

namespace macro_keys {
uint32_t VirtualKeyOf(int scanCode)
{
    // A scan code outside the table gives 0 here and "" in BuiltInName.
    return scanCode >= 0 && scanCode < kScanCodes ? kScanKeys[scanCode].key : 0;
}
const char* BuiltInName(int scanCode)
{
    return scanCode >= 0 && scanCode < kScanCodes ? kScanKeys[scanCode].name : "";
}
} // namespace macro_keys

const char* MacroActionName(int32_t type)
{
    return type >= 0 && type < MA_Count ? kActionNames[type] : "";
}

std::vector<std::string>& MacroSpellNames()
{
    // Empty until filled. While it is empty no CastSpell line places, and each one is kept as
    // written.
    static std::vector<std::string> names;
    return names;
}

void ParseMacroAction(std::string_view line, MacroAction& action)
{
    // For example, "Walk   NE" gives type Walk with rest "NE", and so number 2. A blank line
    // leaves the action empty (MA_None with no text).
    action = {};
    const std::vector<std::string> w = words(line);
    if (w.empty())
        return;
    for (int32_t t = 1; t < MA_Count; ++t)
        if (w[0] == kActionNames[t])
            action.type = t;
    const std::string rest = joined(w, 1);
    // What the tables do not know is kept as written and runs nothing: read as the nearest
    // action, it would run that one and be saved as it.
    const auto unplaced = [&] {
        action = {};
        action.text = std::string(line);
    };
    // The whole line, blanks included, goes into text with type MA_None, and macroBlocks writes it
    // back unchanged.
    if (action.type == MA_None) {
        unplaced();
        return;
    }
    bool placed = true;
    switch (action.type) {
    case MA_Say:
    case MA_Emote:
    case MA_Whisper:
    case MA_Yell:
    case MA_Delay:
        // The text is cut to 127 characters and then stripped of trailing blanks. Delay keeps its
        // number as text, and that text is read with atoi when the action runs.
        action.text = rest.substr(0, kMaxText);
        // A cut that ends in a blank would not read back as itself.
        while (!action.text.empty() && action.text.back() == ' ')
            action.text.pop_back();
        break;
    // Only an exact direction places the action: "ne" does not, so the line is kept unplaced.
    case MA_Walk:
        placed = false;
        for (int d = 0; d < 8; ++d)
            if (rest == kDirections[d]) {
                action.number = d;
                placed = true;
            }
        break;
    case MA_Open:
    case MA_Close:
    case MA_Minimize:
    case MA_Maximize:
        placed = false;
        for (int i = 0; i < kWindowCount; ++i)
            if (rest == kWindows[i]) {
                action.number = i;
                placed = true;
                break;
            }
        break;
    // The number is the skill's index in the name table, and the names are compared with case.
    case MA_UseSkill: {
        placed = false;
        const SkillNameTable& skills = SkillNames();
        for (size_t i = 0; i < skills.count; ++i)
            if (skills.Name(i) == rest) {
                action.number = static_cast<int32_t>(i);
                placed = true;
                break;
            }
        break;
    }
    // The number is the 0-based index of the first spell whose name, without its bracketed part,
    // equals the rest. It is sent as index + 1 when the action runs.
    case MA_CastSpell: {
        placed = false;
        const auto& spells = MacroSpellNames();
        for (size_t i = 0; i < spells.size(); ++i)
            if (spellName(spells[i]) == rest) {
                action.number = static_cast<int32_t>(i);
                placed = true;
                break;
            }
        break;
    }
    case MA_ArmDisarm:
        // "lefthand" in any case gives 1, and anything else, even nothing, gives 2. The line is
        // always placed, so "Arm/Disarm foo" is saved back as "Arm/Disarm RightHand".
        action.number = rest.size() == 8 && std::equal(rest.begin(), rest.end(), "lefthand", [](char a, char b) {
                            return std::tolower(static_cast<unsigned char>(a)) == b;
                        })
                            ? 1
                            : 2;
        break;
    default:
        break;
    }
    if (!placed)
        unplaced();
}

std::string MacroActionArgument(const MacroAction& a)
{
    // This gives the argument that ParseMacroAction reads back. A number outside its table gives
    // "".
    switch (a.type) {
    case MA_Say:
    case MA_Emote:
    case MA_Whisper:
    case MA_Yell:
    case MA_Delay:
        return a.text;
    case MA_Walk:
        return a.number >= 0 && a.number < 8 ? kDirections[a.number] : "";
    case MA_Open:
    case MA_Close:
    case MA_Minimize:
    case MA_Maximize:
        return a.number >= 0 && a.number < kWindowCount ? kWindows[a.number] : "";
    case MA_UseSkill:
        return a.number >= 0 ? SkillNames().Name(static_cast<size_t>(a.number)) : "";
    case MA_CastSpell:
        return a.number >= 0 && static_cast<size_t>(a.number) < MacroSpellNames().size()
                   ? spellName(MacroSpellNames()[static_cast<size_t>(a.number)])
                   : "";
    case MA_ArmDisarm:
        // Every number other than 1 is written as RightHand.
        return a.number == 1 ? "LeftHand" : "RightHand";
    default:
        return "";
    }
}

MacroState& Macros()
{
    static MacroState state;
    return state;
}

void ReadKeyNames(const std::string* text)
{
    // With a text given, every slot is emptied first and line i then names scan code i. A short
    // file leaves the remaining slots empty, and an empty name never matches a header. Lines
    // beyond the table are ignored.
    MacroState& s = Macros();
    // Without the file the built-in names stand in, so that saved macros load again.
    for (int i = 0; i < macro_keys::kScanCodes; ++i)
        s.keyNames[static_cast<size_t>(i)] = text == nullptr ? macro_keys::BuiltInName(i) : "";
    if (text == nullptr)
        return;
    const std::vector<std::string> all = lines(*text);
    for (size_t i = 0; i < all.size() && i < s.keyNames.size(); ++i)
        s.keyNames[i] = all[i];
}

void ReadMacros(const std::string& text)
{
    // Reading stops any running macro, because running points into the vector cleared here.
    MacroState& s = Macros();
    s.macros.clear();
    s.unplaced.clear();
    s.running = nullptr;
    s.delaying = s.waitingForTarget = false;
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // A leading UTF-8 byte-order mark is kept in mark, so that the written file begins with it
    // again.
    s.mark = text.starts_with(kByteOrderMark) ? std::string(kByteOrderMark) : std::string();
    // While skipping, every line of an unplaced block, its closing '#' line included, is added to
    // the last kept block. Blank lines are dropped everywhere.
    bool skipping = false;
    Macro* current = nullptr;
    for (const std::string& line : lines(text.substr(s.mark.size()))) {
        if (line.empty())
            continue;
        if (skipping)
            s.unplaced.back().push_back(line);
        // A '#' line ends the current macro. A '#' line outside any macro only resets the state.
        if (line[0] == '#') {
            skipping = false;
            current = nullptr;
            continue;
        }
        if (skipping)
            continue;
        if (current != nullptr) {
            // Room for ten actions: further lines do not run, and are kept as they were.
            if (current->actions.size() < Macro::kMaxActions) {
                MacroAction action;
                ParseMacroAction(line, action);
                current->actions.push_back(std::move(action));
            } else {
                current->unreadLines.push_back(line);
            }
            continue;
        }
        // A header: the key name, then Ctrl, Alt and Shift as 0 or 1.
        const size_t size = line.size();
        // A header ends in " d d d" with each d either 0 or 1. "F1 1 0 0" gives the key name "F1"
        // with Ctrl set.
        const bool header = size >= 6 && line[size - 6] == ' ' && line[size - 4] == ' ' && line[size - 2] == ' ' &&
                            (line[size - 5] == '0' || line[size - 5] == '1') &&
                            (line[size - 3] == '0' || line[size - 3] == '1') &&
                            (line[size - 1] == '0' || line[size - 1] == '1');
        const std::string name = header ? line.substr(0, size - 6) : std::string();
        int scan = -1;
        // The first slot whose name equals the header's key name gives the scan code.
        for (int i = 0; header && i < macro_keys::kScanCodes; ++i)
            if (!s.keyNames[static_cast<size_t>(i)].empty() && s.keyNames[static_cast<size_t>(i)] == name) {
                scan = i;
                break;
            }
        // A line that is no header, or that names an unknown key, starts a block that is kept
        // whole as written.
        if (scan < 0) {
            skipping = true;
            s.unplaced.push_back({line});
            continue;
        }
        Macro m;
        m.key = macro_keys::VirtualKeyOf(scan);
        // The scan code goes in bits 16 and up, where MacroKeyName reads it back.
        m.keyData = static_cast<uint32_t>(scan) << 16;
        m.ctrl = line[size - 5] == '1';
        m.alt = line[size - 3] == '1';
        m.shift = line[size - 1] == '1';
        s.macros.push_back(std::move(m));
        // current is set only after the push_back and cleared at each '#', so no later push_back
        // in this loop runs while it points into the vector.
        current = &s.macros.back();
    }
    rebuildMacroKeys();
}

void ReplaceMacros(std::vector<Macro> macros)
{
    MacroState& s = Macros();
    // running is cleared because it pointed into the vector just replaced. Unplaced blocks are
    // left as they are.
    s.macros = std::move(macros);
    s.running = nullptr;
    s.next = 0;
    s.delaying = s.waitingForTarget = false;
    rebuildMacroKeys();
}

std::string MacroKeyName(uint32_t keyData)
{
    const MacroState& s = Macros();
    // Bit 30 is cleared before the scan code is taken from bit 16 up. The loaded name is
    // preferred, then the built-in one. An unknown code gives code 0's name, "". The result is cut
    // to 20 characters.
    const uint32_t scan = (keyData & ~0x40000000u) >> 16;
    std::string name = scan < macro_keys::kScanCodes ? s.keyNames[scan] : "";
    if (name.empty())
        name = macro_keys::BuiltInName(scan < macro_keys::kScanCodes ? static_cast<int>(scan) : 0);
    return name.substr(0, 20);
}

int MacroScanCodeOf(uint32_t virtualKey)
{
    // Scan code 0 is never returned, and a key that no code gives yields -1.
    if (virtualKey == 0)
        return -1;
    for (int scan = 1; scan < macro_keys::kScanCodes; ++scan)
        if (macro_keys::VirtualKeyOf(scan) == virtualKey)
            return scan;
    return -1;
}

namespace {

/** Each macro's lines through its "#" line, then each kept block the loader could not place, as written. */
std::vector<std::string> macroBlocks(const MacroState& s)
{
    // Each macro is written as its header, its actions, its unread lines and a "########" line.
    // Unplaced blocks come after all placed macros, so a save moves them to the end.
    std::vector<std::string> out;
    for (const Macro& m : s.macros) {
        std::string block = MacroKeyName(m.keyData) + " " + (m.ctrl ? "1" : "0") + " " + (m.alt ? "1" : "0") + " " + (m.shift ? "1" : "0") + "\n";
        for (const MacroAction& a : m.actions)
            block += (a.type == MA_None && !a.text.empty() ? a.text
                                                           : std::string(MacroActionName(a.type)) + " " + MacroActionArgument(a)) +
                     "\n";
        for (const std::string& line : m.unreadLines)
            block += line + "\n";
        block += "########\n";
        out.push_back(std::move(block));
    }
    for (const std::vector<std::string>& lines : s.unplaced) {
        std::string block;
        for (const std::string& line : lines)
            block += line + "\n";
        out.push_back(std::move(block));
    }
    return out;
}

/** The blocks of a file's text as macroBlocks gives them: its lines up to each "#" line (blank lines dropped). */
std::vector<std::string> fileMacroBlocks(const std::string& text)
{
    // The file is split into blocks the way macroBlocks builds them, so the two can be compared as
    // whole strings. A tail with no '#' line forms its own block.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::vector<std::string> out;
    std::string block;
    for (const std::string& line : lines(text.substr(text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0))) {
        if (line.empty())
            continue;
        block += line + "\n";
        if (line[0] == '#')
            out.push_back(std::exchange(block, std::string()));
    }
    if (!block.empty())
        out.push_back(std::move(block));
    return out;
}

std::string macroText(const std::string& mark, const std::vector<std::string>& blocks)
{
    std::string out = mark;
    for (const std::string& block : blocks)
        out += block;
    // A first line that begins with a byte-order mark the file had not at its head would lose the
    // mark at the next read: an empty line before it keeps the mark part of its line.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (mark.empty() && std::string_view(out).starts_with(kByteOrderMark))
        out.insert(0, "\n");
    return out;
}

/** The macros' blocks as read or last written: a save writes the blocks changed since. */
std::vector<std::string>& macrosAsRead()
{
    // Set by LoadMacros and after each successful save; it is the base for the next merge.
    static std::vector<std::string> blocks;
    return blocks;
}

// The block's first line, which for a macro is its key header.
std::string_view blockHeader(const std::string& block) { return std::string_view(block).substr(0, block.find('\n')); }

/**
 * The file as it is now with the blocks this client changed since its read (by their first line,
 * the key of a macro) put in: replaced, removed or added. What another program changed stays.
 */
std::vector<std::string> mergedMacroBlocks(const std::vector<std::string>& now, const std::vector<std::string>& asRead,
                                           const std::vector<std::string>& mine)
{
    // A block counts as changed when it appears a different number of times in asRead and in mine,
    // so duplicates are handled. Both sides are scanned, so both removed and added blocks mark
    // their header.
    const auto count = [](const std::vector<std::string>& blocks, const std::string& block) {
        return std::count(blocks.begin(), blocks.end(), block);
    };
    std::vector<std::string_view> changed;
    for (const auto* side : {&asRead, &mine})
        for (const std::string& block : *side)
            if (count(asRead, block) != count(mine, block))
                changed.push_back(blockHeader(block));
    const auto isChanged = [&](std::string_view header) {
        return std::find(changed.begin(), changed.end(), header) != changed.end();
    };
    // A changed macro takes the place its key has in the file; a new one goes at the end.
    std::vector<std::string> out;
    std::vector<std::string_view> placed;
    const auto putMine = [&](std::string_view header) {
        if (std::find(placed.begin(), placed.end(), header) != placed.end())
            return;
        placed.push_back(header);
        for (const std::string& block : mine)
            if (blockHeader(block) == header)
                out.push_back(block);
    };
    // A file block whose header is unchanged stays as the file has it now. At the first block with
    // a changed header, all of this client's blocks with that header are put in, once. Later file
    // blocks with that header are dropped. A macro removed here has no block of its own, so the
    // file's block goes.
    for (const std::string& block : now) {
        if (isChanged(blockHeader(block)))
            putMine(blockHeader(block));
        else
            out.push_back(block);
    }
    // Changed headers not present in the file are added at the end, in this client's order.
    for (const std::string& block : mine)
        if (isChanged(blockHeader(block)))
            putMine(blockHeader(block));
    return out;
}

} // namespace

std::string WriteMacros()
{
    // The macros in memory are written whole, with no merge with the file.
    return macroText(Macros().mark, macroBlocks(Macros()));
}

// The host.

bool MacroHost::InGame()
{
    return g_bInGame;
}

void MacroHost::Speak(int mode, const std::string& text)
{
    QueueSpeech(text.c_str(), static_cast<int32_t>(text.size()), mode);
}

void MacroHost::ToggleWarMode()
{
    RequestWarMode(-1);
}

void MacroHost::Paste()
{
    PasteClipboardText();
}

void MacroHost::OpenWindow(int window)
{
    // The window numbers index kWindows: 0, 3, 5 and 8 open something, and 5 does it by a text
    // command.
    switch (window) {
    case 0:
        CGumpManager::OpenGump(nullptr, 5000, nullptr, 0, 0);
        break;
    case 3:
        CGumpManager::OpenGump(nullptr, 7, nullptr, 0, 0);
        break;
    case 5:
        TextCommand(67, "");
        break;
    case 8:
        CGumpManager::OpenGump(nullptr, 5010, nullptr, 0, 0);
        break;
    default:
        // Paperdoll, status, skills, chat, backpack and mail need the world and the chat windows.
        break;
    }
}

CGump* MacroHost::FindWindow(int window)
{
    // Gumps are searched in the manager's sibling order, skipping gumps that are closing. The
    // first gump of the asked kind is returned; 10 and 11 never match.
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling()) {
        if (g->closing)
            continue;
        const bool match = (window == 0 && g->IsOptionsGump() != 0) || (window == 1 && g->IsPaperdollGump() != 0) ||
                           (window == 2 && g->IsStatusGump() != 0) || (window == 3 && g->IsTextGump() != 0) ||
                           (window == 4 && g->IsSkillGump() != 0) || (window == 5 && g->IsSpellbookGump() != 0) ||
                           (window == 6 && g->IsChatGump() != 0) || (window == 7 && g->IsContainerGump() != 0) ||
                           (window == 8 && g->IsRadarGump() != 0) || (window == 9 && g->IsHTMLInputBox() != 0);
        if (match)
            return g;
    }
    return nullptr;
}

void MacroHost::TextCommand(int type, const std::string& text)
{
    sendTextCommand(type, text);
}

bool MacroHost::TargetCursorUp()
{
    return g_bTargetMode;
}

void MacroHost::CloseGumps()
{
    CGumpManager::CloseAllClosableGumps();
}

void MacroHost::ToggleAlwaysRun()
{
    AlwaysRun = AlwaysRun != 0 ? 0 : 1;
    SystemMessage(AlwaysRun != 0 ? "Always Run is now on." : "Always Run is now off.");
}

void MacroHost::SaveDesktop()
{
    CGumpManager::SaveDesktop();
}

void MacroHost::ClearDesktopQueue()
{
    CGumpManager::ClearDesktopQueue();
}

void MacroHost::ExtendedCommand(int sub)
{
    // Nothing is sent without a game connection. The five bytes hold the length 5 in bytes 1 and 2
    // and the sub-command in the last byte.
    CPacketSink* connection = MainConnection();
    if (connection == nullptr)
        return;
    const uint8_t packet[5] = {0xBF, 0, 5, 0, static_cast<uint8_t>(sub)};
    connection->SendPacket(packet, sizeof packet);
}

void MacroHost::SystemMessage(const std::string& text)
{
    KZReport::message("%s\n", text.c_str());
}

KZ_SERVICE_SLOT(MacroHost, macroHostSlot, "macro host")

void SetMacroHost(MacroHost* host)
{
    macroHostSlot().install(host);
}

MacroHost& macroHost()
{
    return macroHostSlot().get();
}

// Running.

namespace {

/** Runs one action; false when it failed and is to be tried again next tick. */
bool runAction(const MacroAction& a)
{
    MacroHost& host = macroHost();
    MacroState& s = Macros();
    // These four actions also run outside the world. Any other action counts as done while not in
    // the world, so a run outside the world passes over it.
    const bool outside = a.type == MA_Paste || a.type == MA_Delay || a.type == MA_CircleTrans || a.type == MA_CloseGumps;
    if (!outside && !host.InGame())
        return true;
    switch (a.type) {
    case MA_Say: host.Speak(0, a.text); break;
    case MA_Emote: host.Speak(2, a.text); break;
    case MA_Whisper: host.Speak(8, a.text); break;
    case MA_Yell: host.Speak(9, a.text); break;
    case MA_Walk: host.Walk(a.number); break;
    case MA_WarPeace: host.ToggleWarMode(); break;
    case MA_Paste: host.Paste(); break;
    case MA_Open: host.OpenWindow(a.number); break;
    case MA_Close:
        if (CGump* g = host.FindWindow(a.number))
            CGumpManager::DestroyGump(g);
        break;
    case MA_Minimize:
        if (CGump* g = host.FindWindow(a.number))
            g->Minimize();
        break;
    case MA_Maximize:
        if (CGump* g = host.FindWindow(a.number))
            g->Restore();
        break;
    case MA_OpenDoor: host.TextCommand(88, ""); break;
    // The text is the skill's index followed by " 0".
    case MA_UseSkill: host.TextCommand(36, std::to_string(a.number) + " 0"); break;
    case MA_LastSkill:
        if (host.LastSkill() >= 0)
            host.TextCommand(36, std::to_string(host.LastSkill()) + " 0");
        break;
    case MA_CastSpell: host.TextCommand(86, std::to_string(a.number + 1)); break;
    case MA_LastSpell:
        if (host.LastSpell() >= 0)
            host.TextCommand(86, std::to_string(host.LastSpell() + 1));
        break;
    case MA_LastObject: host.UseLastObject(); break;
    case MA_Bow: host.TextCommand(199, "bow"); break;
    case MA_Salute: host.TextCommand(199, "salute"); break;
    case MA_QuitGame:
        if (CGumpManager::Modal() == nullptr)
            host.QuitGame();
        break;
    case MA_AllNames: host.AllNames(); break;
    // This is the only action that fails: until the target cursor is up it returns false.
    // UpdateMacro then retries it each tick, up to the failure limit.
    case MA_LastTarget:
        if (!host.TargetCursorUp())
            return false;
        host.TargetLast();
        break;
    case MA_TargetSelf:
        if (host.TargetCursorUp())
            host.TargetSelf();
        break;
    case MA_ArmDisarm:
        // The pause is started even when the hand number is wrong. Hand 1 passes 2 to ArmDisarm
        // and hand 2 passes 1; a result of 2 gives the message.
        if (MacroWait().ticks != 0) {
            host.SystemMessage("You must wait to perform another action.");
            break;
        }
        MacroWait().ticks = kArmPause;
        if (a.number != 1 && a.number != 2) {
            host.SystemMessage("You must select the right or left arm in the macro options.");
            break;
        }
        if (host.ArmDisarm(a.number == 1 ? 2 : 1) == 2)
            host.SystemMessage("You must first disarm a weapon in order to arm one.");
        break;
    case MA_WaitForTarg:
        // From the next tick UpdateMacro waits until the target cursor is up or 100 ticks have
        // passed.
        s.waitingForTarget = true;
        s.waitCount = 0;
        break;
    case MA_TargetNext: host.TargetNext(); break;
    case MA_AttackLast: host.AttackLast(); break;
    case MA_Delay:
        s.delaying = true;
        s.delayCount = 0;
        // Text that is not a number gives 0, a wait of one tick. "Delay 3" counts 1, 2 and 3 and
        // ends on the fourth tick, so the next action runs on the fifth.
        s.delayLimit = std::atoi(a.text.c_str());
        break;
    case MA_CircleTrans: host.ToggleSeeThroughCircle(); break;
    case MA_CloseGumps: host.CloseGumps(); break;
    case MA_AlwaysRun: host.ToggleAlwaysRun(); break;
    case MA_SaveDesktop:
        host.SaveDesktop();
        host.SystemMessage("Done saving desktop.");
        break;
    case MA_KillGumpOpen:
        host.ClearDesktopQueue();
        host.SystemMessage("Cancelled opening containers.");
        break;
    case MA_WresDisarm: host.ExtendedCommand(9); break;
    case MA_WresStun: host.ExtendedCommand(10); break;
    default: break;
    }
    return true;
}

} // namespace

void StopRunningMacro()
{
    // next is left as it is; StartMacro resets it.
    MacroState& s = Macros();
    s.running = nullptr;
    s.delaying = s.waitingForTarget = false;
}

namespace CApp {

void LoadMacros()
{
    // Key names are read first because ReadMacros resolves headers by them. Without keynames.txt
    // the built-in names are used.
    const std::optional<std::string> names = ReadConfigFile("keynames.txt", "r");
    ReadKeyNames(names ? &*names : nullptr);
    const std::string path = macroFile(false);
    ConfigFileRead read = ReadConfigFileState(path, "r");
    // The refused path is remembered even when the client folder's file is read in its place, so
    // SaveMacros never writes over it.
    refusedMacroFile() = read.state == ConfigFileState::Refused ? path : std::string();
    // The character's own file that is there but unreadable: the client folder's macros stand in.
    if (read.state == ConfigFileState::Refused && path != "macros.txt")
        read = ReadConfigFileState("macros.txt", "r");
    // Any state other than Read gives empty text, and so no macros.
    ReadMacros(read.state == ConfigFileState::Read ? read.bytes : std::string());
    macrosAsRead() = macroBlocks(Macros());
}

void SaveMacros()
{
    const ConfigChangeLock lock;
    const std::string path = macroFile(true);
    // The refused file may also be the client folder's own macros.txt.
    if (path == refusedMacroFile()) {
        ReportRefusedConfigWrite("CApp::SaveMacros", path);
        return;
    }
    if (path != "macros.txt") {
        // The folder is the path up to its last '/'.
        std::string folder = path.substr(0, path.rfind('/'));
        MakeConfigFolders(folder);
    }
    // The file as it is now, with what this client changed since its read put in: what another
    // program changed meanwhile stays. A file not there yet takes the macros whole.
    std::vector<std::string> mine = macroBlocks(Macros());
    std::vector<std::string> blocks = mine;
    if (const ConfigFileRead now = ReadConfigFileState(path, "r"); now.state == ConfigFileState::Read)
        blocks = mergedMacroBlocks(fileMacroBlocks(now.bytes), macrosAsRead(), mine);
    if (!ReplaceConfigFileBytes(path, macroText(Macros().mark, blocks))) {
        ReportFileSaveFailure("CApp::SaveMacros", path);
        return;
    }
    // The base moves on only after a successful write, so changes from a failed save still count
    // as changed next time.
    macrosAsRead() = std::move(mine);
}

void FreeMacros()
{
    macrosAsRead().clear();
    Macros().macros.clear();
    Macros().unplaced.clear();
    Macros().mark.clear();
    Macros().running = nullptr;
    // With the key names emptied no header can place until ReadKeyNames runs again.
    for (std::string& name : Macros().keyNames)
        name.clear();
    MacroKeyList.clear();
}

void StartMacro(int index)
{
    MacroState& s = Macros();
    // A macro key pressed during a run does not start another macro; it only cuts short the
    // current delay or wait for a target.
    if (s.running != nullptr) {
        s.delaying = false;
        s.waitingForTarget = false;
        return;
    }
    if (index < 0 || static_cast<size_t>(index) >= s.macros.size())
        return;
    s.running = &s.macros[static_cast<size_t>(index)];
    s.next = 0;
    s.delaying = s.waitingForTarget = false;
    // Each run counts its own failures.
    s.failures = 0;
}

// One step runs per tick, in this order: a pending delay, a pending wait for a target, the end of
// the actions, then the next action.
void UpdateMacro()
{
    MacroState& s = Macros();
    if (s.running == nullptr)
        return;
    if (s.delaying) {
        if (++s.delayCount > s.delayLimit)
            s.delaying = false;
        return;
    }
    if (s.waitingForTarget) {
        if (++s.waitCount >= kTargetWait || macroHost().TargetCursorUp())
            s.waitingForTarget = false;
        return;
    }
    // A macro with no actions ends on its first tick.
    if (s.next >= s.running->actions.size()) {
        s.running = nullptr;
        return;
    }
    // A failed action does not advance and is tried again on the next tick.
    if (runAction(s.running->actions[s.next])) {
        ++s.next;
    } else if (++s.failures > kMaxFailures) {
        s.failures = 0;
        s.running = nullptr;
        return;
    }
    // The run ends in the same tick as its last action, unless that action started a delay or a
    // wait for a target; so a closing Delay still waits.
    if (s.running != nullptr && s.next >= s.running->actions.size() && !s.delaying && !s.waitingForTarget)
        s.running = nullptr;
}

} // namespace CApp
