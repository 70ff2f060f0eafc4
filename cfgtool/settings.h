/** @file The settings the editor knows in kz.cfg, and how a line of the file is recognised as one of them. */
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cfgtool {

enum class SettingKind {
    OnOff,  ///< radio group written as =on / =off
    YesNo,  ///< radio group written as =yes / =no
    Colour, ///< six hexadecimal digits RRGGBB, written as =#RRGGBB
    Short,  ///< a short text field with a typing limit
    Path,   ///< a file or folder path
};

enum Page { kGeneralPage, kGraphicalPage, kSoundsPage, kFilePage, kEditorPage };

struct Setting {
    const char* key; ///< as written into the file: the client's own spelling
    Page page;
    const char* caption;
    SettingKind kind;
    int limit; ///< typing limit of a short field
    /**
     * Radio groups: the item that shows what the client does without a line of the setting (0
     * "On/Yes", 1 "Off/No"); -1 for settings the client does not read.
     */
    int clientDefault;
};

inline constexpr int kSettingCount = 39;
const std::array<Setting, kSettingCount>& settings();
/** Index of the setting with this key (any case), or -1. */
int findSetting(std::string_view key);

/** Default client folder and journal file written by the system defaults button. */
inline constexpr const char* kDefaultClientFolder = "/opt/kz";
inline constexpr const char* kDefaultJournalFile = "/opt/kz/kz.txt";

/** A short field's window: a longer value is more than the editor writes back into it. */
inline constexpr size_t kShortWindow = 3;

/** What a recognised line shows: an item of a radio group, or the text of a field. */
struct Recognised {
    int setting;
    int item = -1;     ///< radio groups: 0 "On/Yes", 1 "Off/No", -1 none
    std::string text;  ///< fields
    /**
     * The control cannot give the value back as it stands (the line would lose part of it if the
     * control rewrote it), so the line is kept until the user changes that control.
     */
    bool keepLine = false;
};

/**
 * A line of kz.cfg taken apart as the client reads it. Blanks and tabs before the key are
 * skipped; the key runs to the first blank, tab or "="; after it come blanks and tabs, at most
 * one "=", then blanks and tabs again; the value runs from there to a tab (or a CR, FF or NUL)
 * or the line's end, without the blanks at its end. So "Sound=on ", "Sound = on", "Sound\t=on"
 * and "Sound on" all hold the value "on". A line with an empty value sets nothing.
 */
struct LineParts {
    std::string_view key;
    std::string_view value;
    std::string_view rest; ///< what follows the value, from the character that ended it
};
LineParts splitLine(std::string_view line);

/** The setting whose key the line holds (in any case, whatever its value), or -1. */
int settingOfLine(std::string_view line);

/**
 * The setting a line sets, and what its control shows: the line's key must be the setting's
 * key in any case, and its value must not be empty. A radio value is one of the words on, off,
 * yes or no in any case (anything else selects nothing); a short field shows its value, kept when
 * longer than its window; a colour its six digits after "#" (nothing for a value without "#",
 * such as a hue number), kept when that is not the whole value; a path the whole value. A control
 * whose line holds more after the value (a tab and a remark) keeps its line as well.
 */
std::optional<Recognised> recogniseLine(std::string_view line);

/** The line the editor writes for a setting showing item (radio) or text (fields). */
std::string settingLine(int setting, int item, const std::string& text);

/** Lines of a text file without their ends (LF, CR LF or a CR alone); a last line without an end counts. */
std::vector<std::string> splitLines(std::string_view bytes);
/** Lines joined with CR LF after each. */
std::string joinLines(const std::vector<std::string>& lines);

/** A line of kz.cfg with the end it had in the file: CR LF, LF, or none for a last line without one. */
struct ConfigLine {
    std::string text;
    std::string end;
    std::string mark; ///< the byte-order mark the file begins with, on the first line only; no part of its key
};
/** The lines of kz.cfg exactly as they are: joined again they give back the same bytes. */
std::vector<ConfigLine> splitConfigLines(std::string_view bytes);
std::string joinConfigLines(const std::vector<ConfigLine>& lines);

} // namespace cfgtool
