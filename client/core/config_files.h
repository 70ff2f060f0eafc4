/** @file kz.cfg and login.cfg: the directive table, the line tokenizer, the reader, the applier and the single-directive writers. */
#pragma once

#include "client/core/settings_list.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Both files are 8-bit text with one directive per line, read by ReadConfigLine (config_line.h):
// the key runs to the first blank, tab or "="; blanks and tabs, at most one "=" and blanks and
// tabs again lead to the value, which ends at a tab or the line's end, without its final blanks.
// So "Sound=on", "Sound = on" and "Sound on" all read "on"; a value may hold blanks.
//
// The writers hold the file as its lines (ConfigFileText): every line they do not change is
// written back byte for byte. A single-value directive has one line once written (the reader
// keeps the last line's value; the writer gives that line the new value and removes the
// others); a list directive (LoginServer, BackupLoginServer, FileManagerAddSearchPath,
// ObsceneWord) keeps every line. A file that is there but could not be read is never written.

/** The id of every directive (settings_list.h); the names are those written in the files. */
enum ConfigDirectiveId : int {
#define KZ_DIRECTIVE_ID(name, id, ...) CFG_##name = id,
    KZ_CONFIG_SETTINGS(KZ_DIRECTIVE_ID)
#undef KZ_DIRECTIVE_ID
};

struct ConfigDirective {
    const char* name;
    int id;
};
#define KZ_COUNT_DIRECTIVE(...) +1
constexpr int kNumConfigDirectives = 0 KZ_CONFIG_SETTINGS(KZ_COUNT_DIRECTIVE);
#undef KZ_COUNT_DIRECTIVE
/** The table in search order (a few ids are out of order; id 22 does not exist). */
extern const ConfigDirective ConfigDirectives[kNumConfigDirectives];

/** Equality ignoring the case of A-Z, as directive names and switch words compare. */
bool EqualsNoCase(std::string_view a, std::string_view b);
/** Id of the first directive whose name equals the key ignoring case, or -1. */
int FindConfigDirective(std::string_view key);
/** Name of the directive with that id, or null. */
const char* ConfigDirectiveName(int id);

/** True for a directive that may have several lines, each adding an entry. */
bool IsConfigListDirective(int id);
/**
 * True for a directive a character's copy never supplies: the installation's settings, the
 * identity (PlayerName, AcctID, DefaultChar) and what is read before the character is known
 * (ShowTips, LastTip, CurrentVer). It is read from and saved to kz.cfg itself.
 */
bool IsInstallationDirective(int id);

/** The key of a line (ReadConfigLine), or empty when the line has none. */
std::string_view ConfigLineKey(std::string_view line);
/**
 * Splits a line into key and value by ReadConfigLine. False when the line has no key or its
 * value is empty.
 */
bool SplitConfigLine(std::string_view line, std::string& key, std::string& value);

/**
 * Four groups of one to three digits separated by ".", then ",", then a port of four or five
 * digits with no digit after it ("127.0.0.1,2593" yes, "10.0.0.1,80" no).
 */
bool IsNumericAddress(const char* text);
/**
 * Host resolution of "host[,port]": the port is the decimal after the comma (0 without one).
 * When the host is found, one of its addresses is picked by a process-wide rotating index
 * (each lookup takes the next address); when it is not found, address and port stay as given.
 * Returns whether the host was found.
 */
bool ResolveConfigAddress(const char* text, uint32_t& address, uint16_t& port);
/** The host and the port of a "host,port" text as ResolveConfigAddress reads them (port 0 when none is readable). */
void SplitConfigHost(const char* text, std::string& host, uint16_t& port);
/** A host written as four decimal bytes ("10.0.0.1"): its address, with no look-up. */
bool ReadDottedQuad(const std::string& host, uint32_t& address);
/** The address a host's look-up gives, as ResolveConfigAddress takes it: the next one of `found` in turn. */
uint32_t PickConfigAddress(const uint32_t* found, int count);
/** Resets the rotating address index (tests). */
void ResetAddressRotation();

/**
 * Applies one directive value to the configuration store. perCharacterFlag is the flag the
 * file is read with: LoginServer and BackupLoginServer are ignored under it (they belong to
 * login.cfg).
 */
void ApplyConfigDirective(int id, const char* value, bool perCharacterFlag);

/**
 * Path of a file of the current character, "Desktop/<account>/<shard>/<character>/<file>",
 * a name the file manager looks up on its search paths. Every component made from a name passes
 * SafePathComponent, so none can leave the Desktop tree. False (and no path) when the shard
 * name or the player name is empty.
 */
bool BuildCharacterFilePath(const char* file, std::string& out);

/** What ReplaceCharacterFile did. */
enum class CharacterFileWrite { NoCharacter, NoFolder, Refused, Failed, Written };
/**
 * Replaces a file of the current character (the path of BuildCharacterFilePath, given back in
 * path), making its folders first. NoCharacter when the shard or player name is empty; Refused
 * (nothing written) when the file is there but could not be read.
 */
CharacterFileWrite ReplaceCharacterFile(const char* file, std::string_view bytes, std::string& path);

/**
 * Reads and applies one configuration file, found through the file manager. With the
 * per-character flag, the character's copy of kz.cfg is read instead when it exists; some ids
 * are never taken from such a copy (full screen, password and login directives, the
 * translation server). Reports an error when no file opens. Returns whether a file was read.
 */
bool ReadConfig(const char* fileName, bool perCharacterFlag);
/**
 * The reading half of ReadConfig on text already read: applies each directive line (a
 * per-character copy, isCopy, leaves the installation's directives alone) and resolves the
 * colour settings; file names the text in the log. The first-login rule is not applied here.
 */
void ApplyConfigText(const std::string& content, const std::string& file, bool isCopy, bool perCharacterFlag);
/**
 * The text saveConfigDirective writes for directive id set to value: the directive's one line
 * with that value (its other lines removed), every line of it removed with dropOnly; a list
 * directive gets the line added unless one holds the value. nullopt when nothing is to be
 * written: the file already says so (a switch's one line in any words that read the same, "on"
 * for "yes"), or there is no line to remove.
 */
std::optional<std::string> RewriteConfigText(const std::optional<std::string>& content, int id, const char* value,
                                             bool dropOnly);

/**
 * Sets whether the once-per-run rule of the first logins (switch the obscenity filter off and
 * save that) counts as done, and forgets that the player was told of a setting that could not
 * be saved or of a file left alone, and the language's default of PopupHelpEnabled; the start-up
 * state is not done (tests).
 */
void ResetConfigRunState(bool firstLoginRuleDone = false);

/**
 * Logs, once per file and run, that a writer leaves alone a file that is there but could not
 * be read (writing it would replace what was never seen).
 */
void ReportRefusedConfigWrite(const char* writer, const std::string& file);

/**
 * Copies the raw value of the last line with that id (from the character's copy when it
 * exists, else kz.cfg) into buffer. True when found; a value too long for the buffer is not
 * cut but refused (logged, false).
 */
bool getKZCfgDirective(int id, char* buffer, size_t size);
/** getKZCfgDirective on text already read. */
bool FindConfigTextDirective(const std::string& content, int id, char* buffer, size_t size);

/**
 * Writes one directive (RewriteConfigText). Goes to the copy of the character in the world
 * when it exists, else to kz.cfg; a directive a copy never supplies (IsInstallationDirective)
 * always goes to kz.cfg, and so does every directive while no character is in the world (the
 * names at hand are then the last character's, whose copy is not in use).
 * While PasswordNoStore is set, RememberAcctPW, AcctPassword and NumPassTries are only removed,
 * never written. The file the read found is replaced as a whole, wherever it lies (a temporary
 * file renamed over it), so a failed write leaves the old file intact; a missing kz.cfg is
 * created in the install folder; a file that is there but could not be read is left alone.
 */
void saveConfigDirective(int id, const char* value);
/** A save of what (a name for the log) that could not be written: logged, and told once per run as saveConfigDirective tells it. */
void ReportConfigSaveFailure(const char* what);
/**
 * A file the writer (a name for the log) could not replace: logged every time, and told once
 * per file and run, when no file lock is held any more.
 */
void ReportFileSaveFailure(const char* writer, const std::string& file);
/** saveConfigDirective on kz.cfg alone. */
void saveConfigDirectiveMainFile(int id, const char* value);

/**
 * Saves a setting the player changed by a key command (saveConfigDirective). Outside the world
 * the value is also held for the next login: it is the player's choice for the session of
 * whatever character she picks, so it must win over that character's copy of kz.cfg.
 */
void SavePlayerChoice(int id, const char* value);
/** A later change of that setting (in the options window) replaces what SavePlayerChoice held. */
void ForgetPlayerChoice(int id);
/**
 * Applies the settings held by SavePlayerChoice since the last login over what the login's
 * reading of kz.cfg gave, and saves each into the character's copy (or kz.cfg without one);
 * then forgets them. The login's reload calls it after reading.
 */
void ApplyChoicesMadeOutsideWorld();

/**
 * Called as the character enters the world: until the login's reload has read her copy of
 * kz.cfg, what memory holds is not hers, and a save of the options leaves her copy alone.
 */
void CharacterCopyAwaitsReading();

/** True when the character in the world has her copy of kz.cfg read into memory. */
bool CharacterCopyInUse();
/**
 * True when the character in the world has a copy of kz.cfg that is there but could not be read:
 * her changes are not written (not to kz.cfg either) and hold until she leaves the world.
 */
bool CharacterCopyRefused();

/**
 * The default PopupHelpEnabled takes from the client's language (help texts in their window only
 * for a client that is not English): while no file read sets it, the value in use is this one,
 * now and after every later read. It is no choice of the player's: no save writes it.
 */
void SetPopupHelpLanguageDefault(uint8_t enabled);

/**
 * The log-out: the character's copy no longer counts; the values in use are made again from the
 * defaults and kz.cfg alone, the character data and the macros from the shared files, as a
 * fresh start would make them.
 */
void DropCharacterSettings();
