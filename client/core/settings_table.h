/** @file The settings table: one row per kz.cfg setting (settings_list.h), and the queries the options window uses. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/** The global a row's value lives in. */
enum class SettingStorage : uint8_t {
    None,  // no global of that name (a table entry, an address pair, or nothing at all)
    Byte,  // uint8_t
    Int,   // int32_t
    Path,  // char[kConfigPathLength]
    Name,  // char[kConfigNameLength]
    Size,  // char[kConfigSizeLength]
    Free,  // char[kConfigTextLength]
};

/** How a value written in kz.cfg is taken. */
enum class SettingRead : uint8_t {
    Switch,             // 1 for "on" or "yes" (any case), else 0
    SwitchOrTrue,       // as Switch, "true" too
    SwitchOrTrueOrOne,  // as Switch, "true" and "1" too
    SwitchUnlessOff,    // 0 only for "off", "no", "false" or "0"
    SwitchThreeWay,     // 1 for on/yes/true/1, 0 for off/no/false/0, else unchanged
    Number,             // a decimal, saturated to the row's [low, high] (a value outside is logged)
    Color,              // "#rrggbb", a negative hue number, or a decimal colour
    Text,               // copied (cut to the buffer) when not empty
    Custom,             // applied by its own case of ApplyConfigDirective
    Ignored,            // only saved and read raw (getKZCfgDirective)
};

/** The options table a row is shown in; each table is ordered by the rows' slots. */
enum class SettingOption : uint8_t {
    None,
    Bool,     // on/off, applied at once
    Restart,  // on/off named with a trailing "$": pending until the next start
    Color,    // a 15-bit colour (5 bits each, red highest)
    Hue,      // a hue number; shares the colour table (and its order) with Color
    Number,
    Font,
    Choice,   // a text out of the choices the options window lists
};

/** What else learns of a new value, besides the global. */
enum class SettingHook : uint8_t {
    None,
    SoundSwitch,          // set: the sound manager is switched on or off first
    MusicSwitch,          // set: the music manager is switched on or off first
    FullScreenMode,       // set: the display enters or leaves full screen first
    SoundVolume,          // set: ConfigEffects::SoundSetVolume
    MusicVolume,          // set: ConfigEffects::MusicSetVolume
    CircleRadius,         // read and set: ConfigEffects::SetCircleRadius
    LiveSettings,         // set: ConfigEffects::LiveSettingsChanged
    LiveSettingsAlsoRead, // read and set: ConfigEffects::LiveSettingsChanged
    BloodColor,           // read: a colour (not a -hue) goes to ConfigEffects::SetCensoredBloodColor
    TranslationText,      // read: ConfigEffects::TranslationServerSetText with the directive's id
    TranslationMode,      // read and set: manual translation is the opposite; the link is told
};

/** One setting. Rows never change; their values live in the globals of config_store.h. */
struct SettingRow {
    const char* name;        // the directive's name (for options: see optionName)
    const char* optionName;  // the name the options tables find it by (differs only for "Use565")
    int id;                  // ConfigDirectiveId, or -1 for a setting of the options window alone
    SettingStorage storage;
    SettingRead read;
    int32_t defaultValue;    // for a number, switch, colour or hue
    const char* defaultText; // for a text; null otherwise
    int32_t low, high;       // what a number read from the file saturates to
    SettingOption option;
    int slot;                // its place in its options table
    SettingHook hook;
    void* target;            // the global (uint8_t, int32_t or char array), the highlight hue rows'
                             // entry of HighlightHueTable; null for the other rows without storage
    size_t capacity;         // the size of a text global, 0 otherwise
};

/** Every row: the directives in the order the directive table is searched, then the options-only rows. */
std::span<const SettingRow> SettingRows();
/** The row of a directive id, or null. */
const SettingRow* FindSettingRow(int id);
/** The row of a directive or options-only setting of exactly that name (case ignored), or null. */
const SettingRow* FindSettingRowByName(std::string_view name);

// --- Queries for the options window --------------------------------------------------------
// The tabs and captions come from the window's own description; these give what a row holds.

/**
 * The rows shown in one options table, in table order (Color and Hue are one table: either
 * kind gives both). The same list the option block of kz.cfg is written from.
 */
std::vector<const SettingRow*> OptionRows(SettingOption table);
/**
 * The row an options name finds: the first row of that table, in table order, whose option
 * name begins with the name (with case). Restart rows are found by the name with its "$".
 */
const SettingRow* FindOptionRow(SettingOption table, std::string_view name);

/** The value a row holds now: a switch, number, colour or hue; 0 for a text row. A pending restart value counts. */
int32_t GetSettingValue(const SettingRow& row);
/**
 * Gives a row a new value as the options window applies it, a number held to the row's range
 * as reading it would hold it: the hook runs (before the store
 * for switches of sound, music and full screen, after it otherwise); a restart row only
 * becomes pending, setting RestartNeededFlag when the value differs from its effective one.
 */
void SetSettingValue(const SettingRow& row, int32_t value);
/** The text a text row holds now; empty for other rows. */
const char* GetSettingText(const SettingRow& row);
/** The row's default (for a text row, defaultText). */
inline int32_t SettingDefault(const SettingRow& row) { return row.defaultValue; }
inline const char* SettingDefaultText(const SettingRow& row) { return row.defaultText != nullptr ? row.defaultText : ""; }
/** True when a change takes effect only on the next start (a "$" option, or the play window size). */
bool SettingNeedsRestart(const SettingRow& row);
/** What else learns of a change (see SettingHook). */
inline SettingHook SettingLiveHook(const SettingRow& row) { return row.hook; }

// --- For the reader, the writers and the store ---------------------------------------------

/** Stores the row's default in its global (ResetConfigStore). */
void ResetSettingValue(const SettingRow& row);
/** The bytes of the row's global as it holds them now (empty for a row without one), for RestoreSettingBytes. */
std::string SettingBytes(const SettingRow& row);
/** Puts back bytes SettingBytes gave for the row, as ResetSettingValue stores (no hook runs). */
void RestoreSettingBytes(const SettingRow& row, const std::string& bytes);
/** True for a row whose set hook tells a device (sound and music switches and volumes). */
bool SettingHasDeviceHook(const SettingRow& row);
/** Tells the device of a row's current value, as a set does (a reload changed it). */
void RunSettingDeviceHook(const SettingRow& row);
/** Runs the row's hook for a value just read from kz.cfg (hooks that fire on a set only do nothing). */
void RunSettingReadHook(const SettingRow& row);
/** The effective value of a restart row (pending, else live). */
uint8_t EffectiveRestartValue(const SettingRow& row);
/** Forgets every pending restart value. */
void ResetPendingRestartValues();
/** The line value the option block writes for the row ("on", "#rrggbb" or a colour's "-hue", "12", the text). */
std::string FormatOptionValue(const SettingRow& row);
/** True when the option block writes the row: Bool rows always, the others when not at their default. */
bool OptionBlockHolds(const SettingRow& row);

// --- What the player changed ----------------------------------------------------------------
// A save writes to a file only what the player changed since the files' values were taken into
// memory: the values are noted after every read of kz.cfg and after every save.

/** Notes what every option row holds now. */
void NoteOptionValues();
/** True once anything was noted since the start (or the last ForgetNotedOptionValues). */
bool OptionValuesNoted();
/** Forgets every note: nothing counts as changed until the values are noted again (start-up state). */
void ForgetNotedOptionValues();
/** Notes what one row holds now (it was just saved). */
void NoteOptionValue(const SettingRow& row);
/**
 * The rows an option save writes (the options and FilterPassword) whose value differs from the
 * one noted; none before anything was noted.
 */
std::vector<const SettingRow*> OptionsChangedSinceNoted();
