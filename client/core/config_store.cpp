/** @file The configuration store's globals and their built-in defaults. */
#include "client/core/config_store.h"

#include "client/core/file_manager.h"
#include "client/core/kz_report.h"
#include "client/core/settings_table.h"
#include "platform/fs/path.h"

#include <cstring>
#include <string>

#define KZ_DEFINE_SETTING_None(name)
#define KZ_DEFINE_SETTING_Byte(name) uint8_t name;
#define KZ_DEFINE_SETTING_Int(name) int32_t name;
#define KZ_DEFINE_SETTING_Path(name) char name[kConfigPathLength];
#define KZ_DEFINE_SETTING_Name(name) char name[kConfigNameLength];
#define KZ_DEFINE_SETTING_Size(name) char name[kConfigSizeLength];
#define KZ_DEFINE_SETTING_Free(name) char name[kConfigTextLength];
#define KZ_DEFINE_SETTING(name, id, storage, ...) KZ_DEFINE_SETTING_##storage(name)
KZ_CONFIG_SETTINGS(KZ_DEFINE_SETTING)
KZ_OPTION_ONLY_SETTINGS(KZ_DEFINE_SETTING)
#undef KZ_DEFINE_SETTING

char ShardName[kConfigNameLength];
uint8_t TranslationServerManual;
uint8_t GDIFullScreenGiven;
uint8_t PopupHelpEnabledGiven;
uint8_t SaveJournalGiven;
uint8_t PasswordNoStore;
int32_t CircleTransPosX, CircleTransPosY;

HighlightColorEntry HighlightColorTable[8];
int32_t HighlightHueTable[8];

LoginServerList LoginServers;
LoginServerList BackupLoginServers;
uint32_t EditServerAddress;
uint16_t EditServerPort;
char EditServerHost[kConfigTextLength];

bool EditServerGiven()
{
    return EditServerAddress != 0 || EditServerHost[0] != 0;
}
uint32_t UserCentralAddress;
uint16_t UserCentralPort;
uint32_t TranslationServerAddress;
uint16_t TranslationServerPort;

void CopyConfigText(char* out, size_t capacity, const char* text)
{
    if (out == nullptr || capacity == 0) return;
    if (text == nullptr) text = "";
    const size_t n = strnlen(text, capacity - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

void ResetConfigStore()
{
    // The listed settings start at their rows' defaults (the highlight hues among them).
    for (const SettingRow& row : SettingRows()) ResetSettingValue(row);
    // Nothing of them was taken from a file yet.
    ForgetNotedOptionValues();

    CopyConfigText(ShardName, "");
    // Manual translation is the opposite of automatic translation, as reading either gives.
    TranslationServerManual = TranslationServerAutomatic != 0 ? 0 : 1;
    GDIFullScreenGiven = 0;
    PopupHelpEnabledGiven = 0;
    SaveJournalGiven = 0;
    PasswordNoStore = 0;
    CircleTransPosX = 0;
    CircleTransPosY = 0;

    for (HighlightColorEntry& e : HighlightColorTable) e = HighlightColorEntry{};
    HighlightHueTable[0] = 0;
    HighlightHueTable[7] = 0;

    LoginServers = LoginServerList{};
    BackupLoginServers = LoginServerList{};
    EditServerAddress = 0; EditServerPort = 0; EditServerHost[0] = 0;
    UserCentralAddress = 0; UserCentralPort = 0;
    TranslationServerAddress = 127u << 24 | 1u;
    TranslationServerPort = 28888;
}

namespace {

// The store holds its defaults before any code of the client runs.
struct InitialStore {
    InitialStore() { ResetConfigStore(); }
} initialStore;

} // namespace

KZ_SERVICE_SLOT(ConfigEffects, configEffectsSlot, "config effects")

void ConfigEffects::AddSearchPath(const char* path)
{
    // kz.cfg is read again at every login: a folder already on the list stays where it is.
    const std::string wanted = platform::normalizeSeparators(path);
    for (int i = 0; i < FileManager::numSearchPaths(); ++i)
        if (platform::normalizeSeparators(FileManager::searchPath(i)) == wanted) return;
    // The file manager ends the client on a path it cannot hold; a line of kz.cfg is only skipped.
    if (wanted.size() >= FileManager::MAX_PATH_LENGTH ||
        FileManager::numSearchPaths() + 1 >= FileManager::MAX_SEARCH_PATHS) {
        KZReport::warning("CApp::readConfig: the search path '%s' is not added: it is too long or there are already %d.\n",
                          path, FileManager::numSearchPaths());
        return;
    }
    FileManager::addSearchPath(path);
}

int ConfigEffects::SearchPathCount()
{
    return FileManager::isStarted() ? FileManager::numSearchPaths() : 0;
}

void ConfigEffects::DropSearchPath(const char* path)
{
    if (FileManager::isStarted()) FileManager::dropSearchPath(path);
}

ConfigEffects& configEffects()
{
    return configEffectsSlot().get();
}
