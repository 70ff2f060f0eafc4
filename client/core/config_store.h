/** @file The configuration store: one process-wide value per kz.cfg directive, plus the login identity texts. */
#pragma once

#include "client/core/service_slot.h"
#include "client/core/settings_list.h"

#include <cstddef>
#include <cstdint>

// Every directive of kz.cfg and login.cfg lands in one of these plain globals. The directive
// applier (config_files.h) writes them; every subsystem reads them directly, and the options
// store (options.h) and the settings table (settings_table.h) read and write them by name.
// Switches are bytes (1 on, 0 off), numbers and colours 32-bit (colours 15-bit, 5 bits each,
// red highest, or a negative hue number as the colour parser gives it), texts NUL-terminated
// and always cut to their buffer. Main thread only.

constexpr size_t kConfigPathLength = 4096; // CdRomDataPath, LoginServerFile, JournalSaveFile: a whole path
constexpr size_t kConfigNameLength = 32;   // account, player, password and shard texts
constexpr size_t kConfigSizeLength = 16;   // "640x480"
constexpr size_t kConfigTextLength = 256;  // other free texts

// --- The settings of settings_list.h ---------------------------------------------------------
// Every line of the list with a storage is a global of the directive's name: Byte lines are
// uint8_t, Int lines int32_t, the text lines char arrays of the sizes above.
#define KZ_DECLARE_SETTING_None(name)
#define KZ_DECLARE_SETTING_Byte(name) extern uint8_t name;
#define KZ_DECLARE_SETTING_Int(name) extern int32_t name;
#define KZ_DECLARE_SETTING_Path(name) extern char name[kConfigPathLength];
#define KZ_DECLARE_SETTING_Name(name) extern char name[kConfigNameLength];
#define KZ_DECLARE_SETTING_Size(name) extern char name[kConfigSizeLength];
#define KZ_DECLARE_SETTING_Free(name) extern char name[kConfigTextLength];
#define KZ_DECLARE_SETTING(name, id, storage, ...) KZ_DECLARE_SETTING_##storage(name)
KZ_CONFIG_SETTINGS(KZ_DECLARE_SETTING)
KZ_OPTION_ONLY_SETTINGS(KZ_DECLARE_SETTING)
#undef KZ_DECLARE_SETTING

// --- Values beside the list ----------------------------------------------------------------
/** The shard of the present login (set by the login windows); empty while none is chosen. */
extern char ShardName[kConfigNameLength];

/** Manual translation (a clicked chat line goes to the translation helper): on when automatic translation was turned off. */
extern uint8_t TranslationServerManual;

/** Set when a GDIFullScreen line was read: it then wins over PageFlip. */
extern uint8_t GDIFullScreenGiven;
/** Set when a PopupHelpEnabled line was read. */
extern uint8_t PopupHelpEnabledGiven;
/** Set when a SaveJournal line was read: it then wins over the saving a JournalSaveFile line implies. */
extern uint8_t SaveJournalGiven;
/** Password remembering was switched off in this run: the password directives are never stored. */
extern uint8_t PasswordNoStore;

/** The see-through circle's centre (CircleTransPos). */
extern int32_t CircleTransPosX, CircleTransPosY;

/** Notoriety values 1 (innocent) to 6 (murderer) index the highlight tables. */
enum HighlightNotoriety : int { kNotorietyInnocent = 1, kNotorietyFriend, kNotorietyCanAttack,
                                kNotorietyCriminal, kNotorietyEnemy, kNotorietyMurderer };
struct HighlightColorEntry {
    int32_t color = 0;   // the parsed colour
    uint32_t flags = 0;  // bit 0: set by the configuration
};
extern HighlightColorEntry HighlightColorTable[8];
/** The hue numbers of the HighlightColor directives (the options store edits these). */
extern int32_t HighlightHueTable[8];

// --- Addresses -----------------------------------------------------------------------------
/** A server as read from the configuration: a numeric address, or a host name still to resolve. */
struct LoginServerEntry {
    uint32_t address = 0;  // a << 24 | b << 16 | c << 8 | d; 0 while unresolved
    uint16_t port = 0;
    char host[kConfigTextLength] = {};  // empty for a numeric entry
};
constexpr int kMaxLoginServers = 32;
struct LoginServerList {
    LoginServerEntry entries[kMaxLoginServers];
    int32_t count = 0;
    int32_t current = -1;  // -1 while the list is empty
};
extern LoginServerList LoginServers;
extern LoginServerList BackupLoginServers;
/**
 * Fixed login server override, by address or by name (EditServerHost, looked up at each connect
 * as a login server's name is; its address stays 0); neither means none.
 */
extern uint32_t EditServerAddress;
extern uint16_t EditServerPort;
extern char EditServerHost[kConfigTextLength];
/** Whether a fixed login server is given, by address or by name. */
bool EditServerGiven();
extern uint32_t UserCentralAddress;
extern uint16_t UserCentralPort;
extern uint32_t TranslationServerAddress;  // 127.0.0.1 by default
extern uint16_t TranslationServerPort;     // 28888 by default

/** Restores every value above to its built-in default and forgets the noted option values (start-up state; tests call it too). */
void ResetConfigStore();

/** Copies text into a buffer of `capacity` bytes, cutting it so the NUL always fits. */
void CopyConfigText(char* out, size_t capacity, const char* text);
template <size_t N>
void CopyConfigText(char (&out)[N], const char* text) { CopyConfigText(out, N, text); }

/**
 * What other subsystems do when a setting changes: the renderer, the data readers, the
 * translation link, sound and music, the host resolver. The client installs one at start-up;
 * the default does nothing, so the value only stays in the store (and a host name counts as
 * unknown). Main thread only.
 */
class ConfigEffects {
public:
    virtual ~ConfigEffects() = default;
    virtual void SetPlaySize(int /*width*/, int /*height*/) {}  // GamePlayWindowSize
    virtual void ResetPixelFormat555() {}                        // use565
    /** CensoredBloodColor gave a 15-bit colour (not a hue number): the blood drawing takes it. */
    virtual void SetCensoredBloodColor(uint16_t /*color*/) {}
    /**
     * A configuration file has been applied (start-up and every reload): the highlight colours
     * read from it, a colour or a -hue in HighlightColorTable, become hues in HighlightHueTable.
     */
    virtual void ResolveColorSettings() {}
    virtual void SetCircleRadius(int /*radius*/) {}            // CircleTransRadius
    virtual void SetCircleCenter(int /*x*/, int /*y*/) {}      // CircleTransPos
    /** No file places the circle any more: it goes back to the middle of the play area. */
    virtual void CenterCircle() {}
    /** FileManagerAddSearchPath: by default the file manager takes the folder. */
    virtual void AddSearchPath(const char* path);
    /** How many search paths the file manager holds (none before it started). */
    virtual int SearchPathCount();
    /** Forgets a search path AddSearchPath added (one a character's copy named). */
    virtual void DropSearchPath(const char* path);
    virtual void TranslationServerEnable() {}
    virtual void TranslationServerSetAddress(uint32_t /*address*/) {}
    virtual void TranslationServerSetPort(uint16_t /*port*/) {}
    virtual void TranslationServerSetText(int /*which*/, const char* /*text*/) {}  // 113..116
    virtual void TranslationServerSetAutomatic(bool /*automatic*/) {}
    // Switching sound and music on or off, the full-screen switch and the macro reload go through
    // the core's own services (media_services.h, shared_functions.h, input_services.h).
    virtual void SoundSetVolume(int /*volume*/) {}
    virtual void MusicSetVolume(int /*volume*/) {}
    /** Popup help, tool tip and party colour settings changed: live copies re-read the store. */
    virtual void LiveSettingsChanged() {}
    /** The display side of ReloadConfigAndRefreshDisplay (gumps, window, view). */
    virtual void RefreshDisplayAfterReload() {}
    /**
     * Resolves a host name into at most `capacity` IPv4 addresses in host order
     * (a << 24 | b << 16 | c << 8 | d); returns how many were found, 0 when the host is unknown.
     */
    virtual int ResolveHost(const char* /*host*/, uint32_t* /*addresses*/, int /*capacity*/) { return 0; }
};
ServiceSlot<ConfigEffects>& configEffectsSlot();
ConfigEffects& configEffects();
