/** @file The settings table made from settings_list.h, its lookups, values, defaults and hooks. */
#include "client/core/settings_table.h"

#include "client/core/config_files.h"
#include "client/core/config_store.h"
#include "client/core/media_services.h"
#include "client/core/options.h"
#include "client/core/shared_functions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Each KZ_TARGET_ macro gives a row's target and capacity pair. A scalar global gives its address
// with capacity 0, and a char array gives the array with its sizeof as capacity. None gives null
// and 0; the highlight rows get their target later, in Rows.
#define KZ_TARGET_None(name) nullptr, 0
#define KZ_TARGET_Byte(name) &name, 0
#define KZ_TARGET_Int(name) &name, 0
#define KZ_TARGET_Path(name) name, sizeof name
#define KZ_TARGET_Name(name) name, sizeof name
#define KZ_TARGET_Size(name) name, sizeof name
#define KZ_TARGET_Free(name) name, sizeof name

/** The number and the text a default column gives: a quoted default is a text. */
constexpr int32_t numberDefault(int32_t value) { return value; }
// These overloads split the default column by its type. A quoted default gives the number 0 and
// the text, while a number gives itself and a null text, which SettingDefaultText turns into "".
constexpr int32_t numberDefault(const char*) { return 0; }
constexpr const char* textDefault(int32_t) { return nullptr; }
constexpr const char* textDefault(const char* text) { return text; }

// Each X line becomes one SettingRow initializer, with name and optionName both set to the
// stringised name. For example, X(Footsteps, 51, Byte, Switch, 1, ...) gives id 51, default 1,
// target &Footsteps and capacity 0.
#define KZ_SETTING_ROW(name, id, storage, read, def, low, high, option, slot, hook)                                 \
    SettingRow{#name, #name, id, SettingStorage::storage, SettingRead::read, numberDefault(def), textDefault(def),   \
               low, high, SettingOption::option, slot, SettingHook::hook, KZ_TARGET_##storage(name)},

// Built before any code runs (ResetConfigStore runs during static initialisation).
constexpr SettingRow kListedRows[] = {
    KZ_CONFIG_SETTINGS(KZ_SETTING_ROW)
    KZ_OPTION_ONLY_SETTINGS(KZ_SETTING_ROW)
};
#undef KZ_SETTING_ROW

/**
 * The rows as the rest of the client sees them. The highlight colours are kept per notoriety
 * in HighlightHueTable rather than in globals of their own, and "use565" is "Use565" to the
 * options tables, as stored option blocks name it.
 */
struct Rows {
    SettingRow rows[std::size(kListedRows)];
    // The constructor is constexpr so the copy and its patches happen at compile time. kListedRows
    // itself cannot be patched, because the highlight targets are computed addresses.
    constexpr Rows()
    {
        for (size_t i = 0; i < std::size(kListedRows); ++i) {
            rows[i] = kListedRows[i];
            SettingRow& r = rows[i];
            // The highlight ids 90 to 95 are consecutive, so the offset picks the notoriety entry.
            // For example, CFG_HighlightColorEnemy (94) gives HighlightHueTable[4 +
            // kNotorietyInnocent].
            if (r.id >= CFG_HighlightColorInnocent && r.id <= CFG_HighlightColorMurderer)
                r.target = &HighlightHueTable[r.id - CFG_HighlightColorInnocent + kNotorietyInnocent];
            if (r.id == CFG_use565) r.optionName = "Use565";
        }
    }
};
// Because the rows are constinit, ResetConfigStore can walk them during static initialisation
// whatever order the translation units start in.
constinit const Rows kRows;

constexpr size_t kRowCount = std::size(kListedRows);

/** Pending values of the restart rows, by row index. */
struct Pending {
    // A zero set means no pending value, so the zero-initialised array starts with nothing
    // pending.
    uint8_t set = 0;
    uint8_t value = 0;
};
Pending pendingValues[kRowCount];

// The row must be an element of kRows.rows, as every row from SettingRows and the Find functions
// is. The pointer difference is then its index.
size_t indexOf(const SettingRow& row) { return static_cast<size_t>(&row - kRows.rows); }

// The callers check target and storage before using these casts; the Byte rows are uint8_t and
// every other numeric target, the highlight entries included, is read as int32_t.
uint8_t& byteOf(const SettingRow& row) { return *static_cast<uint8_t*>(row.target); }
int32_t& intOf(const SettingRow& row) { return *static_cast<int32_t*>(row.target); }

/** The table an options kind is listed in: Hue rows share the colour table. */
SettingOption tableOf(SettingOption option) { return option == SettingOption::Hue ? SettingOption::Color : option; }

bool isSwitchRow(const SettingRow& row) { return row.storage == SettingStorage::Byte; }
// A text row is one of Path, Name, Size or Free; None rows are neither text nor switch, so a
// highlight row is handled as an Int.
bool isTextRow(const SettingRow& row)
{
    return row.storage != SettingStorage::None && row.storage != SettingStorage::Byte &&
           row.storage != SettingStorage::Int;
}

// This lowercases ASCII letters only, so name matching never depends on the locale.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

/** Hooks that run before the value is stored: the device must see the change from the old value. */
void runHookBeforeSet(SettingHook hook, int32_t value)
{
    // The device is told only 0 or 1, whatever nonzero value the switch gets.
    switch (hook) {
    case SettingHook::FullScreenMode: SetFullScreen(value != 0 ? 1 : 0); break;
    case SettingHook::SoundSwitch: soundManager().Enable(value != 0 ? 1 : 0); break;
    case SettingHook::MusicSwitch: musicManager().Enable(value != 0 ? 1 : 0); break;
    default: break;
    }
}

void runHookAfterSet(const SettingRow& row, int32_t value)
{
    switch (row.hook) {
    case SettingHook::SoundVolume: configEffects().SoundSetVolume(value); break;
    case SettingHook::MusicVolume: configEffects().MusicSetVolume(value); break;
    case SettingHook::CircleRadius: configEffects().SetCircleRadius(value); break;
    case SettingHook::LiveSettings:
    case SettingHook::LiveSettingsAlsoRead: configEffects().LiveSettingsChanged(); break;
    case SettingHook::TranslationMode:
        // Manual is the inverse of automatic: a value of 0 sets TranslationServerManual to 1.
        TranslationServerManual = value != 0 ? 0 : 1;
        configEffects().TranslationServerSetAutomatic(value != 0);
        break;
    default: break;
    }
}

} // namespace

std::span<const SettingRow> SettingRows() { return std::span<const SettingRow>(kRows.rows, kRowCount); }

const SettingRow* FindSettingRow(int id)
{
    // Options-only rows carry id -1, so they can never be found by id. Otherwise the first row
    // with the id wins.
    if (id < 0) return nullptr;
    for (const SettingRow& row : SettingRows())
        if (row.id == id) return &row;
    return nullptr;
}

const SettingRow* FindSettingRowByName(std::string_view name)
{
    for (const SettingRow& row : SettingRows()) {
        const std::string_view candidate = row.name;
        // Lengths are compared first, so this is a whole-name match: "Sound" never finds
        // "SoundVol".
        if (candidate.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) same = lowerAscii(candidate[i]) == lowerAscii(name[i]);
        if (same) return &row;
    }
    return nullptr;
}

std::vector<const SettingRow*> OptionRows(SettingOption table)
{
    std::vector<const SettingRow*> out;
    // An empty list is returned for None rather than every row without an option.
    if (table == SettingOption::None) return out;
    for (const SettingRow& row : SettingRows())
        if (row.option != SettingOption::None && tableOf(row.option) == tableOf(table)) out.push_back(&row);
    // The sort is stable, so rows with equal slots keep list order. Hue rows join the Color table
    // through tableOf: Color slots 0 to 18 come first, then Hue slots 19 to 25.
    std::stable_sort(out.begin(), out.end(), [](const SettingRow* a, const SettingRow* b) { return a->slot < b->slot; });
    return out;
}

const SettingRow* FindOptionRow(SettingOption table, std::string_view name)
{
    // Looked up often (every option line of a rewrite): the tables are sorted once.
    struct Tables {
        // The array is indexed by SettingOption's value, with one entry per enumerator. The Hue
        // entry stays empty because lookups map Hue to Color first.
        std::vector<const SettingRow*> byTable[8];
    };
    // The lists are built on the first call only, which is enough because rows never change.
    static const Tables tables = [] {
        Tables t;
        for (SettingOption o : {SettingOption::Bool, SettingOption::Restart, SettingOption::Color,
                                SettingOption::Number, SettingOption::Font, SettingOption::Choice})
            t.byTable[static_cast<size_t>(o)] = OptionRows(o);
        return t;
    }();
    const SettingOption t = tableOf(table);
    // A Restart name must end in "$", which is cut before matching. For example, "PageFlip$" is
    // looked up as "PageFlip", and "PageFlip" alone finds nothing.
    if (t == SettingOption::Restart) {
        if (name.empty() || name.back() != '$') return nullptr;
        name.remove_suffix(1);
    }
    for (const SettingRow* row : tables.byTable[static_cast<size_t>(t)])
        if (std::string_view(row->optionName).starts_with(name)) return row;
    return nullptr;
}

uint8_t EffectiveRestartValue(const SettingRow& row)
{
    const Pending& p = pendingValues[indexOf(row)];
    // A value SetSettingValue made pending wins over the live byte until
    // ResetPendingRestartValues.
    return p.set ? p.value : byteOf(row);
}

void ResetPendingRestartValues()
{
    for (Pending& p : pendingValues) p = Pending{};
}

int32_t GetSettingValue(const SettingRow& row)
{
    if (row.target == nullptr || isTextRow(row)) return 0;
    // A restart row reports its pending value, so the options window shows the choice the player
    // made rather than the running one.
    if (row.option == SettingOption::Restart) return EffectiveRestartValue(row);
    return isSwitchRow(row) ? byteOf(row) : intOf(row);
}

void SetSettingValue(const SettingRow& row, int32_t value)
{
    if (row.target == nullptr || isTextRow(row)) return;
    if (row.option == SettingOption::Restart) {
        // The value is cut to a byte. For example, with PageFlip live at 1, setting 0 raises
        // RestartNeededFlag; this code never lowers it again.
        const uint8_t v = static_cast<uint8_t>(value);
        if (v != EffectiveRestartValue(row)) RestartNeededFlag = 1;
        pendingValues[indexOf(row)] = Pending{1, v};
        return;
    }
    // A number is held to what reading it back would give.
    if (row.read == SettingRead::Number) value = std::clamp(value, row.low, row.high);
    runHookBeforeSet(row.hook, value);
    if (isSwitchRow(row)) byteOf(row) = static_cast<uint8_t>(value);
    else intOf(row) = value;
    runHookAfterSet(row, value);
}

const char* GetSettingText(const SettingRow& row)
{
    // Every non-text row, and a text row without a target, gives "" rather than null.
    return isTextRow(row) && row.target != nullptr ? static_cast<const char*>(row.target) : "";
}

bool SettingNeedsRestart(const SettingRow& row)
{
    // GamePlayWindowSize is a Choice row, not a Restart one, yet it too takes effect only on the
    // next start.
    return row.option == SettingOption::Restart || row.id == CFG_GamePlayWindowSize;
}

void ResetSettingValue(const SettingRow& row)
{
    // Rows with no target have nothing to reset. A highlight row falls to the int branch, so
    // Innocent gets 89.
    if (row.target == nullptr) return;
    if (isTextRow(row)) CopyConfigText(static_cast<char*>(row.target), row.capacity, SettingDefaultText(row));
    else if (isSwitchRow(row)) byteOf(row) = static_cast<uint8_t>(row.defaultValue);
    else intOf(row) = row.defaultValue;
}

namespace {
size_t settingByteCount(const SettingRow& row)
{
    // The highlight rows count as four bytes here, as intOf treats them.
    if (row.target == nullptr) return 0;
    if (isTextRow(row)) return row.capacity;
    return isSwitchRow(row) ? sizeof(uint8_t) : sizeof(int32_t);
}
} // namespace

std::string SettingBytes(const SettingRow& row)
{
    return std::string(static_cast<const char*>(row.target), settingByteCount(row));
}

void RestoreSettingBytes(const SettingRow& row, const std::string& bytes)
{
    // Bytes of another length, or none, are ignored, so a snapshot taken from a different row kind
    // cannot overrun the target.
    if (bytes.size() == settingByteCount(row) && !bytes.empty()) std::memcpy(row.target, bytes.data(), bytes.size());
}

bool SettingHasDeviceHook(const SettingRow& row)
{
    // Only rows with a target qualify, and every row with these hooks in the list has one.
    switch (row.hook) {
    case SettingHook::SoundSwitch: case SettingHook::MusicSwitch:
    case SettingHook::SoundVolume: case SettingHook::MusicVolume:
        return row.target != nullptr;
    default: return false;
    }
}

void RunSettingDeviceHook(const SettingRow& row)
{
    if (!SettingHasDeviceHook(row)) return;
    // Both hooks are replayed with the current value: the switch rows act before the store and the
    // volume rows after it.
    const int32_t value = GetSettingValue(row);
    runHookBeforeSet(row.hook, value);
    runHookAfterSet(row, value);
}

void RunSettingReadHook(const SettingRow& row)
{
    // Only hooks marked "read" act here. The sound and music hooks go through RunSettingDeviceHook
    // instead.
    switch (row.hook) {
    case SettingHook::CircleRadius: configEffects().SetCircleRadius(intOf(row)); break;
    case SettingHook::LiveSettingsAlsoRead: configEffects().LiveSettingsChanged(); break;
    case SettingHook::BloodColor:
        // A -hue names no colour to scale: the blood drawing keeps the one it has.
        if (intOf(row) >= 0) configEffects().SetCensoredBloodColor(static_cast<uint16_t>(intOf(row)));
        break;
    case SettingHook::TranslationText:
        // The directive id tells the one receiver which of ids 113 to 116 the text belongs to.
        configEffects().TranslationServerSetText(row.id, static_cast<const char*>(row.target));
        break;
    case SettingHook::TranslationMode:
        TranslationServerManual = byteOf(row) != 0 ? 0 : 1;
        configEffects().TranslationServerSetAutomatic(byteOf(row) != 0);
        break;
    default: break;
    }
}

bool OptionBlockHolds(const SettingRow& row)
{
    switch (row.option) {
    case SettingOption::None: return false;
    case SettingOption::Bool: return true;
    // The effective value is compared, so a pending restart change is written even though it is
    // not yet live.
    case SettingOption::Restart: return EffectiveRestartValue(row) != row.defaultValue;
    case SettingOption::Choice: return std::strcmp(GetSettingText(row), SettingDefaultText(row)) != 0;
    default: return GetSettingValue(row) != row.defaultValue;
    }
}

std::string FormatOptionValue(const SettingRow& row)
{
    char text[32];
    switch (row.option) {
    case SettingOption::Bool:
    // Restart rows read through GetSettingValue, so a pending value is written.
    case SettingOption::Restart: return GetSettingValue(row) != 0 ? "on" : "off";
    case SettingOption::Choice: return GetSettingText(row);
    case SettingOption::Color: {
        const int32_t v = GetSettingValue(row);
        // A colour given as a -hue keeps that form: it names no 15-bit colour to write.
        if (v < 0) return std::to_string(v);
        // Red is bits 10 to 14, green 5 to 9 and blue 0 to 4, each moved to the top of a byte. For
        // example, 0x7FE0 writes "#f8f800".
        std::snprintf(text, sizeof text, "#%02x%02x%02x", (v >> 7) & 0xF8, (v >> 2) & 0xF8, (v & 0x1F) << 3);
        return text;
    }
    default:
        // Number, Font and Hue rows are written as signed decimals.
        std::snprintf(text, sizeof text, "%d", GetSettingValue(row));
        return text;
    }
}

namespace {

/** What each row held when the files' values were last taken into memory or saved, by row index. */
struct NotedValues {
    // The vector is indexed by row index, and rows that are not noted keep an empty string.
    std::vector<std::string> values;
    bool taken = false;
};

NotedValues& notedValues()
{
    static NotedValues noted;
    return noted;
}

size_t rowIndex(const SettingRow& row) { return static_cast<size_t>(&row - SettingRows().data()); }

/** The rows an option save writes: the options, and the filter password that goes with its lock. */
bool noted(const SettingRow& row) { return row.option != SettingOption::None || row.id == CFG_FilterPassword; }

std::string notedForm(const SettingRow& row)
{
    return row.option != SettingOption::None ? FormatOptionValue(row) : std::string(GetSettingText(row));
}

} // namespace

void NoteOptionValues()
{
    NotedValues& held = notedValues();
    // Every entry is cleared before filling, so no note survives from an earlier round.
    held.values.assign(SettingRows().size(), std::string());
    for (const SettingRow& row : SettingRows())
        if (noted(row)) held.values[rowIndex(row)] = notedForm(row);
    held.taken = true;
}

bool OptionValuesNoted() { return notedValues().taken; }

void ForgetNotedOptionValues() { notedValues() = NotedValues{}; }

void NoteOptionValue(const SettingRow& row)
{
    NotedValues& held = notedValues();
    // Before NoteOptionValues the vector is empty, so this check also keeps the index in range.
    if (!held.taken || !noted(row)) return;
    held.values[rowIndex(row)] = notedForm(row);
}

std::vector<const SettingRow*> OptionsChangedSinceNoted()
{
    std::vector<const SettingRow*> changed;
    const NotedValues& held = notedValues();
    if (!held.taken) return changed;
    for (const SettingRow& row : SettingRows())
        if (noted(row) && notedForm(row) != held.values[rowIndex(row)]) changed.push_back(&row);
    return changed;
}
