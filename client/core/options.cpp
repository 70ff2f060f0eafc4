/** @file The options store: settings by name for the options window and the desktop, the option block of kz.cfg, the censor and the file-name cleaner. */
#include "client/core/options.h"

#include "client/core/app.h"
#include "client/core/config_files.h"
#include "client/core/config_io.h"
#include "client/core/config_line.h"
#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/core/input_services.h"
#include "client/core/kz_report.h"
#include "client/core/media_services.h"
#include "client/core/player_files.h"
#include "client/core/settings_table.h"
#include "client/core/shared_functions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

uint8_t RestartNeededFlag;

namespace {

const char* const kSeparator = ";------------------------------";
const char* const kPseudoColors[] = {"%SpeechHue", "%EmoteHue", "%PartyMessageColor"};

/** Option names are ASCII; a 16-bit name is compared unit by unit through this narrow copy. */
std::string narrow(const WideChar* name)
{
    std::string out;
    if (name == nullptr) return out;
    for (; *name != 0; ++name) out += *name < 0x80 ? static_cast<char>(*name) : '\x7F';
    return out;
}

std::u16string widen(const char* text)
{
    std::u16string out;
    if (text == nullptr) return out;
    for (; *text != 0; ++text) out += static_cast<WideChar>(static_cast<unsigned char>(*text));
    return out;
}

std::string_view nameOf(const char* name) { return name != nullptr ? name : ""; }

const SettingRow* find(SettingOption table, const char* name) { return FindOptionRow(table, nameOf(name)); }

int pseudoColorIndex(std::string_view name)
{
    for (int i = 0; i < 3; ++i)
        if (name == kPseudoColors[i]) return i;
    return -1;
}

int slotIndex() { return DefaultChar >= 0 && DefaultChar < kCharDataSlots ? DefaultChar : 0; }

/** The option tables in the order the option block is written. */
constexpr SettingOption kBlockOrder[] = {SettingOption::Bool, SettingOption::Restart, SettingOption::Color,
                                         SettingOption::Number, SettingOption::Font, SettingOption::Choice};

/** A key in lower case, as the option names are matched. */
std::string lowerKey(std::string_view key)
{
    std::string out(key);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

/**
 * True for a key of the option block, its case ignored: the separator, an option's name (a
 * restart option's with or without its "$"), a directive that sets an option under a shorter
 * name (Mouse for MouseThread, OrderCache for OrderCacheOnStartup), a pseudo-option, the filter
 * password. Any other line is the player's and is kept as it is.
 */
bool isOptionKey(std::string_view key)
{
    static const std::set<std::string, std::less<>> names = [] {
        std::set<std::string, std::less<>> n = {lowerKey("FilterPassword")};
        for (SettingOption table : kBlockOrder)
            for (const SettingRow* row : OptionRows(table)) {
                n.insert(lowerKey(row->optionName));
                if (table == SettingOption::Restart) n.insert(lowerKey(row->optionName) + "$");
            }
        std::vector<std::string> aliases;
        for (const ConfigDirective& d : ConfigDirectives)
            for (const std::string& option : n)
                if (option.size() > std::strlen(d.name) && option.starts_with(lowerKey(d.name)))
                    aliases.push_back(lowerKey(d.name));
        n.insert(aliases.begin(), aliases.end());
        return n;
    }();
    if (key.empty()) return false;
    if (key == kSeparator || pseudoColorIndex(key) >= 0) return true;
    return names.contains(lowerKey(key));
}

bool isPasswordKey(std::string_view key)
{
    const int id = FindConfigDirective(key);
    return id == CFG_AcctPassword || id == CFG_RememberAcctPW || id == CFG_NumPassTries;
}

/**
 * The rewritten file: the kept lines of the old one as they were, the separator and the
 * option block (in the line end the file uses). dropPasswords also leaves the password lines
 * and the RememberAcctPW option out.
 */
std::string buildOptionFile(const std::string& old, bool dropPasswords)
{
    ConfigFileText text(old);
    text.removeIf([&](std::string_view key, std::string_view) {
        return isOptionKey(key) || (dropPasswords && isPasswordKey(key));
    });
    text.dropTrailingEmptyLines();
    text.append(kSeparator);
    for (SettingOption table : kBlockOrder) {
        for (const SettingRow* row : OptionRows(table)) {
            if (!OptionBlockHolds(*row)) continue;
            if (dropPasswords && std::strcmp(row->optionName, "RememberAcctPW") == 0) continue;
            text.append(std::string(row->optionName) + "=" + FormatOptionValue(*row));
        }
    }
    // The filter password goes with its lock switch, in the form stored passwords take.
    if (FilterPassword[0] != '\0') text.append("FilterPassword=" + EncodeStoredPassword(FilterPassword));
    return text.bytes();
}

/**
 * True for a line key that sets the row's option other than by its own name: the "$" form of a
 * restart option, or a shorter directive of no option of its own (Mouse for MouseThread,
 * OrderCache for OrderCacheOnStartup). Such a line goes when the row's own line is written, so
 * it cannot outvote that line.
 */
bool isOtherKeyOfRow(std::string_view key, const SettingRow& row)
{
    const std::string lower = lowerKey(key);
    const std::string name = lowerKey(row.optionName);
    if (row.option == SettingOption::Restart && lower == name + "$") return true;
    if (lower.size() >= name.size() || !name.starts_with(lower)) return false;
    const int id = FindConfigDirective(key);
    const SettingRow* own = id >= 0 ? FindSettingRow(id) : nullptr;
    return own != nullptr && own->option == SettingOption::None && id != CFG_FilterPassword;
}

/** Writes the row's value as its one line of text, every other line left as it is. */
void writeOptionLine(ConfigFileText& text, const SettingRow& row)
{
    if (row.id == CFG_FilterPassword) {
        // In the form stored passwords take, and no line once the lock has none.
        if (FilterPassword[0] == '\0') text.remove("FilterPassword");
        else text.set("FilterPassword", EncodeStoredPassword(FilterPassword));
        return;
    }
    text.removeIf([&](std::string_view key, std::string_view) { return isOtherKeyOfRow(key, row); });
    const std::string value = FormatOptionValue(row);
    if (value.empty()) text.remove(row.optionName); // an empty text reads as no line
    else text.set(row.optionName, value);
}

/** True when the text holds a line of the option block (an option, its separator, the filter password). */
bool holdsOptionLines(const std::string& bytes)
{
    const ConfigFileText text(bytes);
    return std::any_of(text.lines().begin(), text.lines().end(),
                       [](const std::string& line) { return isOptionKey(ConfigLineKey(line)); });
}

/**
 * kz.cfg as it is now with what the player changed since the values were noted written into
 * it, one line each: an option another program set while the client ran keeps that value.
 * dropPasswords also removes the password lines and leaves RememberAcctPW unwritten.
 */
std::string writeChangedOptions(const std::string& old, bool dropPasswords)
{
    ConfigFileText text(old);
    for (const SettingRow* row : OptionsChangedSinceNoted()) {
        if (dropPasswords && isPasswordKey(row->optionName)) continue;
        writeOptionLine(text, *row);
    }
    if (dropPasswords) text.removeIf([](std::string_view key, std::string_view) { return isPasswordKey(key); });
    return text.bytes();
}

/** A file of that name that is there but could not be read is never written over. */
bool refusedFile(const ConfigFileRead& read, const std::string& name)
{
    if (read.state != ConfigFileState::Refused) return false;
    ReportRefusedConfigWrite("SaveConfigOptions", name);
    return true;
}

/** One mode switch, also when an earlier one is still on its way to the window. */
void toggleFullScreen() { SetFullScreen(FullScreenActive != 0 ? 0 : 1); }

} // namespace

// --- On/off options --------------------------------------------------------------------------

bool IsBoolOption(const char* name)
{
    return find(SettingOption::Bool, name) != nullptr || find(SettingOption::Restart, name) != nullptr;
}

uint8_t GetBoolOption(const char* name)
{
    if (const SettingRow* row = find(SettingOption::Bool, name)) return static_cast<uint8_t>(GetSettingValue(*row));
    if (const SettingRow* row = find(SettingOption::Restart, name)) return EffectiveRestartValue(*row);
    return 0;
}

uint8_t GetBoolOptionDefault(const char* name)
{
    if (const SettingRow* row = find(SettingOption::Bool, name)) return static_cast<uint8_t>(SettingDefault(*row));
    if (const SettingRow* row = find(SettingOption::Restart, name)) return static_cast<uint8_t>(SettingDefault(*row));
    return 0;
}

void SetBoolOption(const char* name, uint8_t value)
{
    const SettingRow* row = find(SettingOption::Bool, name);
    if (row == nullptr) row = find(SettingOption::Restart, name);
    if (row != nullptr) SetSettingValue(*row, value);
}

// --- Colour options --------------------------------------------------------------------------

bool IsColorOption(const char* name)
{
    return pseudoColorIndex(nameOf(name)) >= 0 || find(SettingOption::Color, name) != nullptr;
}

int32_t GetColorOption(const char* name)
{
    switch (pseudoColorIndex(nameOf(name))) {
    case 0: return CurrentSpeechHue;
    case 1: return CurrentEmoteHue;
    case 2: return PartyMessageColor;
    default: break;
    }
    const SettingRow* row = find(SettingOption::Color, name);
    return row != nullptr ? GetSettingValue(*row) : 0;
}

int32_t GetColorOptionDefault(const char* name)
{
    switch (pseudoColorIndex(nameOf(name))) {
    case 0:
    case 1: return RandomBelow(1000) + 1;
    case 2: return SettingDefault(*FindSettingRow(CFG_PartyMessageColor));
    default: break;
    }
    const SettingRow* row = find(SettingOption::Color, name);
    return row != nullptr ? SettingDefault(*row) : 0;
}

void SetColorOption(const char* name, int32_t value)
{
    switch (pseudoColorIndex(nameOf(name))) {
    case 0:
        CurrentSpeechHue = value;
        CharDataSpeechHues[slotIndex()] = static_cast<uint16_t>(value);
        return;
    case 1:
        CurrentEmoteHue = value;
        CharDataEmoteHues[slotIndex()] = static_cast<uint16_t>(value);
        return;
    case 2:
        SetSettingValue(*FindSettingRow(CFG_PartyMessageColor), value);
        return;
    default: break;
    }
    if (const SettingRow* row = find(SettingOption::Color, name)) SetSettingValue(*row, value);
}

// --- Number and font options -----------------------------------------------------------------

int32_t GetNumberOption(const char* name)
{
    const SettingRow* row = find(SettingOption::Number, name);
    return row != nullptr ? GetSettingValue(*row) : 0;
}

int32_t GetNumberOptionDefault(const char* name)
{
    const SettingRow* row = find(SettingOption::Number, name);
    return row != nullptr ? SettingDefault(*row) : 0;
}

void SetNumberOption(const char* name, int32_t value)
{
    if (const SettingRow* row = find(SettingOption::Number, name)) SetSettingValue(*row, value);
}

int32_t GetFontOption(const char* name)
{
    const SettingRow* row = find(SettingOption::Font, name);
    return row != nullptr ? GetSettingValue(*row) : 0;
}

int32_t GetFontOptionDefault(const char* name)
{
    const SettingRow* row = find(SettingOption::Font, name);
    return row != nullptr ? SettingDefault(*row) : 0;
}

void SetFontOption(const char* name, int32_t value)
{
    if (const SettingRow* row = find(SettingOption::Font, name)) SetSettingValue(*row, value);
}

// --- Choice options --------------------------------------------------------------------------

const char* GetTextOption(const char* name)
{
    const SettingRow* row = find(SettingOption::Choice, name);
    return row != nullptr ? GetSettingText(*row) : "";
}

const char* GetTextOptionDefault(const char* name)
{
    const SettingRow* row = find(SettingOption::Choice, name);
    return row != nullptr ? SettingDefaultText(*row) : "";
}

void SetSavedRadioConfigOption(const char* name, const char* value)
{
    const SettingRow* row = find(SettingOption::Choice, name);
    if (row == nullptr) return;
    char* stored = static_cast<char*>(row->target);
    const std::string text = value != nullptr ? value : "";
    const bool isWindowSize = stored == GamePlayWindowSize;
    const bool isFullScreenRes = stored == FullScreenRes;
    if (isWindowSize && !EqualsNoCase(text, stored)) RestartNeededFlag = 1;
    const bool resolutionChanged = isFullScreenRes && text != stored;
    CopyConfigText(stored, row->capacity, text.c_str());
    if (resolutionChanged && FullScreenActive) {
        // Leave and enter again so the new mode takes effect.
        toggleFullScreen();
        toggleFullScreen();
    }
    if (std::strcmp(FullScreenRes, "640x480") == 0 && std::strcmp(GamePlayWindowSize, "800x600") == 0) {
        SetSavedRadioConfigOption("FullScreenRes", "800x600");
        KZReport::warning("SetSavedRadioConfigOption: cannot set 'GamePlayWindowSize' to '800x600' unless "
                          "'FullScreenRes' is at least '800x600'. Setting 'FullScreenRes=800x600'\n");
    }
}

// --- 16-bit names ----------------------------------------------------------------------------

bool IsBoolOption(const WideChar* name) { return IsBoolOption(narrow(name).c_str()); }
uint8_t GetBoolOption(const WideChar* name) { return GetBoolOption(narrow(name).c_str()); }
uint8_t GetBoolOptionDefault(const WideChar* name) { return GetBoolOptionDefault(narrow(name).c_str()); }
void SetBoolOption(const WideChar* name, uint8_t value) { SetBoolOption(narrow(name).c_str(), value); }
bool IsColorOption(const WideChar* name) { return IsColorOption(narrow(name).c_str()); }
int32_t GetColorOption(const WideChar* name) { return GetColorOption(narrow(name).c_str()); }
int32_t GetColorOptionDefault(const WideChar* name) { return GetColorOptionDefault(narrow(name).c_str()); }
void SetColorOption(const WideChar* name, int32_t value) { SetColorOption(narrow(name).c_str(), value); }
int32_t GetNumberOption(const WideChar* name) { return GetNumberOption(narrow(name).c_str()); }
int32_t GetNumberOptionDefault(const WideChar* name) { return GetNumberOptionDefault(narrow(name).c_str()); }
void SetNumberOption(const WideChar* name, int32_t value) { SetNumberOption(narrow(name).c_str(), value); }
int32_t GetFontOption(const WideChar* name) { return GetFontOption(narrow(name).c_str()); }
int32_t GetFontOptionDefault(const WideChar* name) { return GetFontOptionDefault(narrow(name).c_str()); }
void SetFontOption(const WideChar* name, int32_t value) { SetFontOption(narrow(name).c_str(), value); }
const char* GetTextOption(const WideChar* name) { return GetTextOption(narrow(name).c_str()); }
const char* GetTextOptionDefault(const WideChar* name) { return GetTextOptionDefault(narrow(name).c_str()); }

void SetSavedRadioConfigOption(const WideChar* name, const WideChar* value)
{
    std::string text;
    if (value != nullptr)
        for (; *value != 0; ++value) text += static_cast<char>(*value & 0xFF);
    SetSavedRadioConfigOption(narrow(name).c_str(), text.c_str());
}

void ResetOptionsState()
{
    RestartNeededFlag = 0;
    ResetPendingRestartValues();
}

// --- Saving ----------------------------------------------------------------------------------

std::string BuildConfigOptionsText(const std::string& old, bool dropPasswords)
{
    return buildOptionFile(old, dropPasswords);
}

namespace {

/** SaveConfigOptionsOldWay's writing of kz.cfg. */
bool writeKzCfgOptions()
{
    const ConfigFileRead read = ReadConfigFileState("kz.cfg", "rb");
    if (refusedFile(read, "kz.cfg")) return false;
    const bool dropPasswords = PasswordNoStore != 0;
    std::string bytes;
    // Once memory holds what kz.cfg said, only what the player changed since is written, into the
    // file as it is now; the whole block goes to a file that has none (or when nothing was read).
    if (OptionValuesNoted() && read.state == ConfigFileState::Read && holdsOptionLines(read.bytes)) {
        bytes = writeChangedOptions(read.bytes, dropPasswords);
        if (bytes == read.bytes) return true;
    } else {
        KZReport::print("SaveConfigOptionsOldWay: strip any trailing empty lines.\n");
        bytes = buildOptionFile(read.bytes, dropPasswords);
    }
    if (ReplaceConfigFileBytes("kz.cfg", bytes)) return true;
    KZReport::error("SaveConfigOptionsOldWay: cannot write 'kz.cfg'; it keeps its old content.\n");
    ReportConfigSaveFailure("the options");
    return false;
}

} // namespace

bool SaveConfigOptionsOldWay()
{
    const ConfigChangeLock lock;
    // A key pressed at the menu is held for the next login; a later change saved here replaces
    // it (the options window at the menu saves through here).
    for (const SettingRow* row : OptionsChangedSinceNoted()) ForgetPlayerChoice(row->id);
    // A save that failed stays to be done: what it had to write is still what changed since the
    // last save that worked, and goes out with the next one.
    const bool saved = writeKzCfgOptions();
    if (saved) NoteOptionValues();
    return saved;
}

void SaveConfigOptions()
{
    KZReport::print("SaveConfigOptions: save character specific info.\n");
    SaveCharData();
    KZReport::print("SaveConfigOptions: saved character specific info.\n");

    std::string copy;
    // Each file is written from its own layer. Without a copy in use (outside the world, before
    // the login's reload has read it, or a character without one) memory holds the defaults and
    // kz.cfg's values and what the player changed: kz.cfg takes its option block from it.
    if ((!CharacterCopyInUse() && !CharacterCopyRefused()) || !BuildCharacterFilePath("kz.cfg", copy)) {
        KZReport::print("SaveConfigOptionsOldWay Start ---.\n");
        SaveConfigOptionsOldWay();
        KZReport::print("SaveConfigOptionsOldWay End ---.\n");
        return;
    }
    SaveOptionsToCharacterCopy(copy);
}

void SaveOptionsToCharacterCopy(const std::string& copy)
{
    const ConfigChangeLock lock;
    // With her copy in use, memory also holds the copy's values: kz.cfg's lines are not written
    // from them. What the player changed goes to the copy, one line each, every other line of it
    // kept; a setting of the installation goes to kz.cfg.
    const std::vector<const SettingRow*> changed = OptionsChangedSinceNoted();
    std::vector<const SettingRow*> hers;
    for (const SettingRow* row : changed) {
        if (row->id >= 0 && IsInstallationDirective(row->id)) saveConfigDirectiveMainFile(row->id, FormatOptionValue(*row).c_str());
        else hers.push_back(row);
    }
    // Her copy that could not be read is left alone; what she changed holds until she leaves.
    const ConfigFileRead read = ReadConfigFileState(copy, "r");
    if (read.state != ConfigFileState::Read) {
        refusedFile(read, copy);
        return;
    }
    ConfigFileText text(read.bytes);
    bool copyChanged = false;
    for (const SettingRow* row : hers) {
        copyChanged = true;
        writeOptionLine(text, *row);
    }
    // Written only for a change of hers; a password line, never read from a copy, goes with it.
    if (copyChanged) text.removeIf([](std::string_view key, std::string_view) { return isPasswordKey(key); });
    const std::string bytes = text.bytes();
    if (copyChanged && bytes != read.bytes && !ReplaceConfigFileBytes(copy, bytes)) {
        KZReport::error("SaveConfigOptions: cannot write '%s'; it keeps its old content.\n", copy.c_str());
        ReportConfigSaveFailure("the options");
        return; // still to be written at the next save
    }
    NoteOptionValues();
}

void ReloadConfigAndRefreshDisplay()
{
    // What the reload changes reaches the devices as a change in the options window would
    // (sound and music switched, volumes): the file may say otherwise than memory did.
    std::vector<std::pair<const SettingRow*, int32_t>> before;
    for (const SettingRow& row : SettingRows())
        if (SettingHasDeviceHook(row)) before.emplace_back(&row, GetSettingValue(row));
    ReadConfig("kz.cfg", true);
    // A key pressed at the main menu chose the value for this session, whatever the
    // character's copy says.
    ApplyChoicesMadeOutsideWorld();
    for (const auto& [row, value] : before)
        if (GetSettingValue(*row) != value) RunSettingDeviceHook(*row);
    macros().LoadMacros();
    AllowWindowResize = 1;
    configEffects().RefreshDisplayAfterReload();
}

// --- Censor ----------------------------------------------------------------------------------

void CensorObsceneWordsWide(WideChar* text)
{
    if (text == nullptr) return;
    static const char kMask[] = "!@#$%&*";
    const int32_t length = WideStrLen(text);
    for (const std::u16string& listed : ObsceneWords) {
        const WideChar* word = listed.c_str();
        const int32_t n = WideStrLen(word);
        if (n == 0) continue;
        for (int32_t i = 0; i + n <= length;) {
            if (std::memcmp(text + i, word, static_cast<size_t>(n) * sizeof(WideChar)) != 0) {
                ++i;
                continue;
            }
            for (int32_t k = i; k < i + n; ++k) text[k] = static_cast<WideChar>(kMask[text[k] % 7]);
            i += n;
        }
    }
}

void CensorObsceneWords(char* text)
{
    if (text == nullptr) return;
    std::u16string wide = widen(text);
    CensorObsceneWordsWide(wide.data());
    for (size_t i = 0; i < wide.size(); ++i) text[i] = static_cast<char>(wide[i] & 0xFF);
}

// --- File names ------------------------------------------------------------------------------

std::string MakeSafeFileName(std::string_view text)
{
    static constexpr std::string_view kSeparators = "\\/:*?\"<>|.";
    std::string out;
    if (text.find_first_of(kSeparators) == std::string_view::npos) {
        out.assign(text);
    } else {
        size_t pos = 0;
        while (pos < text.size()) {
            const size_t start = text.find_first_not_of(kSeparators, pos);
            if (start == std::string_view::npos) break;
            size_t end = text.find_first_of(kSeparators, start);
            if (end == std::string_view::npos) end = text.size();
            out.append(text.substr(start, end - start));
            out += '_';
            pos = end;
        }
    }
    if (!out.empty() && out.back() == ' ') out.back() = '_';
    return out;
}

void MakeSafeFileName(char* text, size_t capacity)
{
    if (text == nullptr || capacity == 0) return;
    const std::string safe = MakeSafeFileName(std::string_view(text, strnlen(text, capacity)));
    CopyConfigText(text, capacity, safe.c_str());
}

std::string SafePathComponent(std::string_view text)
{
    bool harmless = !text.empty() && text != "." && text != "..";
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("\\/:*?\"<>|", c) != nullptr) harmless = false;
    if (harmless) return std::string(text);
    std::string safe = MakeSafeFileName(text);
    for (char& c : safe)
        if (static_cast<unsigned char>(c) < 0x20) c = '_';
    return safe.empty() ? "_" : safe;
}
