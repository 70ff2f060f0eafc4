/** @file The player-side files (chardata.mul, ignore.lst, kzbscene.lst, speech.mul), stored-password shifting and the character-name check. */
#pragma once

#include "client/core/unicode_string.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// chardata.mul: five u16 speech hues then five u16 emote hues, little-endian, one per slot.
// ignore.lst: 34-byte records, a 30-byte NUL-padded name and a u32 serial (little-endian).
// kzbscene.lst: words as 16-bit units (little-endian) with 13 added to each, each word ended
//   by the unit 23 (a line feed plus 13).
// speech.mul: big-endian entries {u16 keyword id, u16 length n, n bytes of text} to the end.

constexpr int kCharDataSlots = 5;
extern uint16_t CharDataSpeechHues[kCharDataSlots];  // 690 each by default
extern uint16_t CharDataEmoteHues[kCharDataSlots];   // 549 each by default
/** The hues the input line speaks and emotes with (995 until character data is loaded). */
extern int32_t CurrentSpeechHue;
extern int32_t CurrentEmoteHue;

constexpr int kIgnoreNameLength = 30;
struct IgnoreEntry {
    char name[kIgnoreNameLength + 1] = {};  // always terminated, even for a full 30-byte name
    uint32_t serial = 0;
};
/** Every record of ignore.lst, in the file's order: as many as the file holds. */
extern std::vector<IgnoreEntry> IgnoreList;

/** Every word of kzbscene.lst, in the file's order, each of at most kObsceneWordLength units. */
constexpr int kObsceneWordLength = 30;
extern std::vector<std::u16string> ObsceneWords;

/** Keyword text to keyword id, sorted by text; a text may carry several ids. */
extern std::multimap<std::string, uint16_t> SpeechKeywords;

/** Longest line ReadShiftedWideLine keeps; the rest of a longer line is skipped. */
constexpr int kShiftedLineCapacity = 256;

/** Resets the character data, the lists and the current hues to their start-up values. */
void ResetPlayerFiles();

/**
 * Reads the character's chardata.mul (or the shared one) and takes the current hues from the
 * DefaultChar slot. When neither file opens the current hues keep their values.
 */
void LoadCharData();
/**
 * Outside the world: the character data and the current hues as a start gives them (the shared
 * chardata.mul, else the start-up values), whatever the last character's own file said.
 */
void ReloadSharedCharData();
/** Writes the character data to the character's copy when its folder exists, else chardata.mul. */
void SaveCharData();
/** The speech and emote hues in use become those of the current DefaultChar slot (a switch made another slot current). */
void TakeSlotHues();

/** Loads kzbscene.lst and ignore.lst; a missing file leaves its list empty. */
void LoadFilterLists();
/**
 * Kind 1 writes ignore.lst, kind 0 kzbscene.lst; 0 when the file cannot be written, else 1.
 * A list whose file exists but was refused by the last load (over the read limit, unreadable)
 * is not written over: 0, and the file stays as it is.
 */
int SaveFilterList(int kind);
bool IsSerialIgnored(uint32_t serial);
/** Reads speech.mul into SpeechKeywords; a truncated entry ends the list. */
void LoadSpeechKeywords();

/**
 * The readers of those files over their bytes, read already (the loaders above read the files
 * and call these); each resets what it fills first.
 */
void ReadCharData(const std::string& bytes);
void ReadIgnoreList(const std::string& bytes);
void ReadObsceneWords(const std::string& bytes);
void ReadSpeechKeywords(const std::string& bytes);

/**
 * Reads one line of shifted 16-bit units: 13 is subtracted from each; the line ends at LF, CR
 * or the end of the file, and a CR LF or LF CR pair counts as one end. Returns a buffer shared
 * by every call, valid until the next one, holding at most kShiftedLineCapacity - 1 units.
 */
const WideChar* ReadShiftedWideLine(FILE* file);

/**
 * The form passwords are stored in: each byte from 32 to 126 takes the shift + 13 (mod 256),
 * minus 95 when above 127, which maps them one to one onto 33-127; every other byte is written
 * as the byte 0xFF and its two upper-case hexadecimal digits. The shift never gives 0xFF, nor a
 * blank, tab or line end, so every stored password reads back as typed.
 */
std::string EncodeStoredPassword(std::string_view text);
/** The inverse: 0xFF and two hexadecimal digits give that byte, any other byte is shifted back (- 13, + 95 below 32). */
std::string DecodeStoredPassword(std::string_view stored);
/** DecodeStoredPassword in place (the text only gets shorter). */
void DecodeStoredPassword(char* text);

/** Blank, "-", "." and the apostrophe. */
bool IsNamePunctuation(int c);
/** Anything but A-Z, a-z, blank, apostrophe, "-" and ".". */
bool IsInvalidNameChar(int c);
/** 1 to reject a new character's name, 0 to accept it. */
int IsUnacceptableCharacterName(const char* name);
