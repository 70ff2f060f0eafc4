/** @file kz.cfg and login.cfg: the directive table, the line tokenizer, the reader, the applier and the single-directive writers. */
#include "client/core/config_files.h"

#include "client/core/app.h"
#include "client/core/config_color.h"
#include "client/core/config_io.h"
#include "client/core/config_line.h"
#include "client/core/config_store.h"
#include "client/core/file_manager.h"
#include "client/core/input_services.h"
#include "client/core/kz_report.h"
#include "client/core/options.h"
#include "client/core/player_files.h"
#include "client/core/settings_table.h"
#include "platform/message_box/message_box.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

const ConfigDirective ConfigDirectives[kNumConfigDirectives] = {
#define KZ_DIRECTIVE_ROW(name, id, ...) {#name, id},
    KZ_CONFIG_SETTINGS(KZ_DIRECTIVE_ROW)
#undef KZ_DIRECTIVE_ROW
};

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

/**
 * A text value goes whole into its buffer or not at all: cut, a path or name would name
 * another one. A value that does not fit is logged and the setting keeps what it had.
 */
bool fitsText(const char* what, size_t capacity, const char* value)
{
    if (std::strlen(value) < capacity) return true;
    KZReport::warning("CApp::readConfig: the value of '%s' is %zu bytes long, longer than the %zu it may have; it is "
                      "not used.\n",
                      what, std::strlen(value), capacity - 1);
    return false;
}

bool isSwitchOn(const char* v) { return EqualsNoCase(v, "on") || EqualsNoCase(v, "yes"); }
bool isSwitchOnOrTrue(const char* v) { return isSwitchOn(v) || EqualsNoCase(v, "true"); }
bool isSwitchOnTrueOrOne(const char* v) { return isSwitchOnOrTrue(v) || std::strcmp(v, "1") == 0; }
bool isSwitchOff(const char* v)
{
    return EqualsNoCase(v, "off") || EqualsNoCase(v, "no") || EqualsNoCase(v, "false") || std::strcmp(v, "0") == 0;
}

uint32_t packAddress(int a, int b, int c, int d)
{
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(b) << 16 |
           static_cast<uint32_t>(c) << 8 | static_cast<uint32_t>(d);
}

/**
 * Reads a decimal number as atoi would (blanks, a sign, digits; what follows is ignored), but
 * without its overflow: the digits saturate. p moves past the number; false when no digit.
 */
bool scanNumber(const char*& p, int64_t& out)
{
    while (*p == ' ' || *p == '\t') ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p < '0' || *p > '9') return false;
    constexpr int64_t kLimit = int64_t{1} << 40; // far past every directive's range
    int64_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) n = std::min(n * 10 + (*p - '0'), kLimit);
    out = negative ? -n : n;
    return true;
}

/**
 * The port a value gives after its comma: a number read without overflow, saturated to the
 * port range, a value outside it logged as written (not wrapped to another port).
 */
bool readPort(const char* digits, const char* value, uint16_t& port)
{
    int64_t n = 0;
    if (!scanNumber(digits, n)) return false;
    const int64_t clamped = std::clamp<int64_t>(n, 0, 65535);
    if (clamped != n)
        KZReport::warning("CApp::readConfig: the port of '%s' is out of range; using %lld.\n", value,
                          static_cast<long long>(clamped));
    port = static_cast<uint16_t>(clamped);
    return true;
}

/**
 * "%d.%d.%d.%d,%d" as the configuration stores it; false unless all five numbers are there and
 * each of the four address numbers is a byte (a larger one would spill into its neighbour).
 */
bool parseNumericAddress(const char* text, uint32_t& address, uint16_t& port)
{
    int a = 0, b = 0, c = 0, d = 0, consumed = 0;
    if (std::sscanf(text, "%3d.%3d.%3d.%3d,%n", &a, &b, &c, &d, &consumed) != 4 || consumed == 0) return false;
    for (int v : {a, b, c, d})
        if (v < 0 || v > 255) return false;
    uint16_t p = 0;
    if (!readPort(text + consumed, text, p)) return false;
    address = packAddress(a, b, c, d);
    port = p;
    return true;
}

/** A dotted quad host needs no name service: it resolves to itself. */
bool parseDottedQuad(const std::string& host, uint32_t& address)
{
    int a = 0, b = 0, c = 0, d = 0;
    char tail = 0;
    if (std::sscanf(host.c_str(), "%d.%d.%d.%d%c", &a, &b, &c, &d, &tail) != 4) return false;
    for (int v : {a, b, c, d})
        if (v < 0 || v > 255) return false;
    address = packAddress(a, b, c, d);
    return true;
}

int& addressRotation()
{
    static int index = 0;
    return index;
}

/**
 * The fixed login server: numeric, or a name kept for the connect to look up (a look-up here would
 * hold up the reading, and the world entry's reload inside the main loop, until the name service
 * answered).
 */
void applyEditServer(const char* value)
{
    uint32_t address = 0;
    uint16_t port = 0;
    std::string host;
    if (IsNumericAddress(value)) {
        if (!parseNumericAddress(value, address, port)) return;
    } else {
        if (value[0] == '\0' || !fitsText("EditServer", sizeof EditServerHost, value)) return;
        SplitConfigHost(value, host, port);
        if (host.empty()) return;
    }
    EditServerAddress = address;
    EditServerPort = port;
    CopyConfigText(EditServerHost, host.c_str());
}

void appendLoginServer(LoginServerList& list, const char* value)
{
    if (list.count >= kMaxLoginServers) {
        KZReport::warning("ApplyConfigDirective: too many login servers, '%s' is ignored.\n", value);
        return;
    }
    LoginServerEntry entry;
    if (!(IsNumericAddress(value) && parseNumericAddress(value, entry.address, entry.port))) {
        if (!fitsText("LoginServer", sizeof entry.host, value)) return;
        CopyConfigText(entry.host, value);
    }
    list.entries[list.count++] = entry;
    if (list.current < 0) list.current = 0;
}

/** Copies a text value that is not empty and fits; false when it was not taken. */
bool applyText(int id, char* out, size_t capacity, const char* value)
{
    const char* name = ConfigDirectiveName(id);
    if (value[0] == '\0' || !fitsText(name != nullptr ? name : "?", capacity, value)) return false;
    CopyConfigText(out, capacity, value);
    return true;
}

/** A stored password: decoded first, then taken whole when it fits. */
void applyPassword(int id, char* out, size_t capacity, const char* value)
{
    const std::string plain = DecodeStoredPassword(std::string_view(value));
    applyText(id, out, capacity, plain.c_str());
}

/**
 * The number a directive's value gives, saturated to [low, high]; a value outside is logged
 * as written. No digits read as 0, as before.
 */
int32_t readNumber(int id, const char* value, int32_t low = INT32_MIN, int32_t high = INT32_MAX)
{
    const char* p = value;
    int64_t n = 0;
    if (!scanNumber(p, n)) n = 0;
    const int64_t clamped = std::clamp<int64_t>(n, low, high);
    if (clamped != n)
        KZReport::warning("CApp::readConfig: '%s=%s' is out of range; using %lld.\n", ConfigDirectiveName(id), value,
                          static_cast<long long>(clamped));
    return static_cast<int32_t>(clamped);
}

/** The row of a directive id, or null: an index made once. */
const SettingRow* rowOf(int id)
{
    struct Index {
        const SettingRow* byId[kNumConfigDirectives + 1] = {};
    };
    static const Index index = [] {
        Index i;
        for (const SettingRow& row : SettingRows())
            if (row.id >= 0 && row.id <= kNumConfigDirectives) i.byId[row.id] = &row;
        return i;
    }();
    return id >= 0 && id <= kNumConfigDirectives ? index.byId[id] : nullptr;
}

/** The switch a value gives under the row's read rule; nullopt for no switch row or a value it leaves unread. */
std::optional<bool> switchReading(const SettingRow& row, const std::string& value)
{
    const char* v = value.c_str();
    switch (row.read) {
    case SettingRead::Switch: return isSwitchOn(v);
    case SettingRead::SwitchOrTrue: return isSwitchOnOrTrue(v);
    case SettingRead::SwitchOrTrueOrOne: return isSwitchOnTrueOrOne(v);
    case SettingRead::SwitchUnlessOff: return !isSwitchOff(v);
    case SettingRead::SwitchThreeWay:
        if (isSwitchOnTrueOrOne(v)) return true;
        if (isSwitchOff(v)) return false;
        return std::nullopt;
    default: return std::nullopt;
    }
}

/** True when both values read as the same switch of the row. */
bool readsAsSameSwitch(const SettingRow& row, const std::string& written, std::string_view wanted)
{
    if (written.empty()) return false; // a line without a value reads as none
    const std::optional<bool> a = switchReading(row, written);
    const std::optional<bool> b = switchReading(row, std::string(wanted));
    return a && b && *a == *b;
}

/** Applies a value by the row's read rule; false for a row that has its own case or is only saved. */
bool readRow(const SettingRow& row, const char* value)
{
    uint8_t* byte = static_cast<uint8_t*>(row.target);
    int32_t* number = static_cast<int32_t*>(row.target);
    if (row.target == nullptr) return false;
    switch (row.read) {
    case SettingRead::Switch: *byte = isSwitchOn(value) ? 1 : 0; break;
    case SettingRead::SwitchOrTrue: *byte = isSwitchOnOrTrue(value) ? 1 : 0; break;
    case SettingRead::SwitchOrTrueOrOne: *byte = isSwitchOnTrueOrOne(value) ? 1 : 0; break;
    case SettingRead::SwitchUnlessOff: *byte = isSwitchOff(value) ? 0 : 1; break;
    case SettingRead::SwitchThreeWay:
        if (isSwitchOnTrueOrOne(value)) *byte = 1;
        else if (isSwitchOff(value)) *byte = 0;
        break;
    case SettingRead::Number: *number = readNumber(row.id, value, row.low, row.high); break;
    case SettingRead::Color: *number = ParseColorValue(value); break;
    case SettingRead::Text: applyText(row.id, static_cast<char*>(row.target), row.capacity, value); break;
    case SettingRead::Custom:
    case SettingRead::Ignored: return false;
    }
    RunSettingReadHook(row);
    return true;
}

bool isPasswordDirective(int id)
{
    return id == CFG_RememberAcctPW || id == CFG_AcctPassword || id == CFG_NumPassTries;
}

/** Set at world entry until the login's reload has looked for the character's copy. */
bool& copyAwaitsReading()
{
    static bool awaits = false;
    return awaits;
}

/** Set while the character in the world has her copy of kz.cfg read over kz.cfg's values. */
bool& copyLayerInUse()
{
    static bool inUse = false;
    return inUse;
}

/**
 * Set while the character in the world has a copy of kz.cfg that is there but could not be read:
 * her settings have no file to go to, and kz.cfg, every character's, is not one.
 */
bool& copyLayerRefused()
{
    static bool refused = false;
    return refused;
}

/**
 * What the settings without a variable of their own hold once kz.cfg and login.cfg are read: a
 * character's copy may name others, which go when she does.
 */
struct UnlistedValues {
    uint32_t editAddress = 0;
    uint16_t editPort = 0;
    std::string editHost;
    uint32_t centralAddress = 0;
    uint16_t centralPort = 0;
    int32_t circleX = 0, circleY = 0;
};

UnlistedValues& unlistedBase()
{
    static UnlistedValues base;
    return base;
}

UnlistedValues heldUnlisted()
{
    return {EditServerAddress, EditServerPort, EditServerHost, UserCentralAddress, UserCentralPort, CircleTransPosX,
            CircleTransPosY};
}

void holdUnlisted(const UnlistedValues& v)
{
    EditServerAddress = v.editAddress;
    EditServerPort = v.editPort;
    CopyConfigText(EditServerHost, v.editHost.c_str());
    UserCentralAddress = v.centralAddress;
    UserCentralPort = v.centralPort;
    CircleTransPosX = v.circleX;
    CircleTransPosY = v.circleY;
}

/** The search folders the character's copy added that no other file named, to go when she does. */
std::vector<std::string>& copySearchPaths()
{
    static std::vector<std::string> paths;
    return paths;
}

/** What the client's language makes of PopupHelpEnabled, once known (SetPopupHelpLanguageDefault). */
std::optional<uint8_t>& popupHelpLanguageDefault()
{
    static std::optional<uint8_t> enabled;
    return enabled;
}

/**
 * Reads the file a read or a save of kz.cfg goes to: the character's copy when it opens, else
 * the main file, both found through the file manager. file receives the name that was read.
 */
ConfigFileRead readChosenConfigFile(const char* mainName, bool allowCopy, std::string& file, bool& isCopy)
{
    isCopy = false;
    std::string copy;
    if (allowCopy && BuildCharacterFilePath("kz.cfg", copy)) {
        ConfigFileRead read = ReadConfigFileState(copy, "r");
        // Her copy that could not be read is still hers: a save to it does not go to kz.cfg.
        if (read.state != ConfigFileState::Missing) {
            isCopy = true;
            file = copy;
            return read;
        }
    }
    file = mainName;
    return ReadConfigFileState(mainName, "r");
}

std::set<std::string>& refusedWritesTold()
{
    static std::set<std::string> told;
    return told;
}

/** The files whose failed write the player was told of in this run. */
std::set<std::string>& failedWritesTold()
{
    static std::set<std::string> told;
    return told;
}

/** Calls fn(lineStart, lineEnd) for each line; lineEnd is past its line end (ConfigLineEndAt). */
template <typename Fn>
void forEachLine(const std::string& text, Fn fn)
{
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = ConfigLineEndAt(text, pos);
        if (!fn(pos, end)) return;
        pos = end;
    }
}

bool& obscenityRuleDone()
{
    static bool done = false;
    return done;
}

/** The settings the player changed outside the world since the last login, in the order changed. */
std::vector<std::pair<int, std::string>>& choicesOutsideWorld()
{
    static std::vector<std::pair<int, std::string>> held;
    return held;
}

bool& saveFailureShown()
{
    static bool shown = false;
    return shown;
}

/**
 * A setting that cannot be written keeps its value in memory for this run; the file stays
 * whole. The player hears of it once per run, the log every time.
 */
void reportSaveFailure(const char* name)
{
    KZReport::error("saveConfigDirective: cannot write '%s' to 'kz.cfg'; the value holds until the client ends.\n",
                    name);
    if (saveFailureShown()) return;
    saveFailureShown() = true;
    ConfigChangeLock::whenUnlocked([] {
        platform::showMessageBox("KZ", "Your settings cannot be saved to kz.cfg (the file or its folder cannot be "
                                       "written). Changes hold until you quit.",
                                 platform::BoxIcon::Warning);
    });
}

void saveDirective(int id, const char* value, bool allowCopy)
{
    const ConfigChangeLock lock;
    const char* name = ConfigDirectiveName(id);
    if (name == nullptr) {
        KZReport::error("saveConfigDirective: code would have asserted because id %d is no directive.\n", id);
        return;
    }
    // A directive a copy never supplies would be lost there: it goes to kz.cfg itself. Outside
    // the world the names at hand are those of the last character played, whose copy is not
    // the one in use: kz.cfg alone takes the value then.
    if (IsInstallationDirective(id) || !g_bInGame) allowCopy = false;
    bool isCopy = false;
    std::string file;
    const ConfigFileRead read = readChosenConfigFile("kz.cfg", allowCopy, file, isCopy);
    if (read.state == ConfigFileState::Refused) {
        ReportRefusedConfigWrite("saveConfigDirective", file);
        return;
    }
    std::optional<std::string> content;
    if (read.state == ConfigFileState::Read) content = read.bytes;
    else KZReport::error("saveConfigDirective: cannot open 'kz.cfg'.\n");
    const bool dropOnly = (isCopy || PasswordNoStore) && isPasswordDirective(id);
    const std::optional<std::string> bytes = RewriteConfigText(content, id, value, dropOnly);
    if (bytes && !ReplaceConfigFileBytes(file, *bytes)) reportSaveFailure(name);
    // Saved: an option save later has nothing more of it to write.
    if (const SettingRow* row = FindSettingRow(id)) NoteOptionValue(*row);

    // A password line never stays in a character's copy, where it is never read.
    std::string copy;
    if (isPasswordDirective(id) && g_bInGame && BuildCharacterFilePath("kz.cfg", copy)) {
        const ConfigFileRead copyRead = ReadConfigFileState(copy, "r");
        if (copyRead.state != ConfigFileState::Read) return;
        if (const auto dropped = RewriteConfigText(copyRead.bytes, id, "", true))
            if (!ReplaceConfigFileBytes(copy, *dropped)) reportSaveFailure(name);
    }
}

} // namespace

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

int FindConfigDirective(std::string_view key)
{
    // Names in lower case to their ids, made once; the first of two equal names wins.
    struct Table {
        std::unordered_map<std::string_view, int> byName;
        std::vector<std::string> names;
        size_t longest = 0;
    };
    static const Table table = [] {
        Table t;
        t.names.reserve(std::size(ConfigDirectives));
        for (const ConfigDirective& d : ConfigDirectives) {
            std::string& name = t.names.emplace_back(d.name);
            for (char& c : name) c = lowerAscii(c);
            t.longest = std::max(t.longest, name.size());
            t.byName.emplace(name, d.id);
        }
        return t;
    }();
    if (key.empty() || key.size() > table.longest) return -1;
    char lower[128];
    if (key.size() > sizeof lower) return -1;
    for (size_t i = 0; i < key.size(); ++i) lower[i] = lowerAscii(key[i]);
    const auto found = table.byName.find(std::string_view(lower, key.size()));
    return found == table.byName.end() ? -1 : found->second;
}

const char* ConfigDirectiveName(int id)
{
    for (const ConfigDirective& d : ConfigDirectives)
        if (d.id == id) return d.name;
    return nullptr;
}

bool IsConfigListDirective(int id)
{
    return id == CFG_LoginServer || id == CFG_BackupLoginServer || id == CFG_FileManagerAddSearchPath ||
           id == CFG_ObsceneWord;
}

bool IsInstallationDirective(int id)
{
    switch (id) {
    case CFG_FullScreen: case CFG_RememberAcctPW: case CFG_GlobalQueue: case CFG_AcctPassword:
    case CFG_NextLoginKey: case CFG_NumPassTries: case CFG_ClientLogin:
    // The identity, and what is read before the character is known.
    case CFG_PlayerName: case CFG_AcctID: case CFG_DefaultChar:
    case CFG_ShowTips: case CFG_LastTip: case CFG_CurrentVer:
        return true;
    default:
        return id >= CFG_TranslationServer && id <= CFG_TranslationServerLexaraDocumentType;
    }
}

std::string_view ConfigLineKey(std::string_view line) { return ReadConfigLine(line).key; }

bool SplitConfigLine(std::string_view line, std::string& key, std::string& value)
{
    const ConfigLine read = ReadConfigLine(line);
    if (read.key.empty() || read.value.empty()) return false;
    key.assign(read.key);
    value.assign(read.value);
    return true;
}

bool IsNumericAddress(const char* text)
{
    if (text == nullptr) return false;
    const char* p = text;
    for (int group = 0; group < 4; ++group) {
        int digits = 0;
        while (*p >= '0' && *p <= '9') { ++p; ++digits; }
        if (digits < 1 || digits > 3) return false;
        if (*p != (group < 3 ? '.' : ',')) return false;
        ++p;
    }
    int digits = 0;
    while (*p >= '0' && *p <= '9') { ++p; ++digits; }
    return digits == 4 || digits == 5;
}

void SplitConfigHost(const char* text, std::string& host, uint16_t& port)
{
    host.clear();
    port = 0;
    if (text == nullptr) return;
    const char* comma = std::strchr(text, ',');
    host = comma != nullptr ? std::string(text, comma) : std::string(text);
    if (comma != nullptr && !readPort(comma + 1, text, port)) port = 0;
}

bool ReadDottedQuad(const std::string& host, uint32_t& address) { return parseDottedQuad(host, address); }

uint32_t PickConfigAddress(const uint32_t* found, int count)
{
    if (count <= 0) return 0;
    int& index = addressRotation();
    if (index >= count || index < 0) index = 0;
    return found[index++];
}

bool ResolveConfigAddress(const char* text, uint32_t& address, uint16_t& port)
{
    if (text == nullptr) return false;
    std::string host;
    uint16_t wantedPort = 0;
    SplitConfigHost(text, host, wantedPort);

    constexpr int kMaxAddresses = 16;
    uint32_t found[kMaxAddresses] = {};
    int count = 0;
    if (parseDottedQuad(host, found[0])) count = 1;
    else count = std::clamp(configEffects().ResolveHost(host.c_str(), found, kMaxAddresses), 0, kMaxAddresses);
    if (count == 0) return false;

    address = PickConfigAddress(found, count);
    port = wantedPort;
    return true;
}

void ResetAddressRotation() { addressRotation() = 0; }

void ApplyConfigDirective(int id, const char* value, bool perCharacterFlag)
{
    if (value == nullptr) return;
    // Most directives follow their row's read rule; the cases below are those with rules of their own.
    if (const SettingRow* row = rowOf(id); row != nullptr && readRow(*row, value)) return;
    switch (id) {
    case CFG_HdUsage: HdUsage = EqualsNoCase(value, "max") ? 1 : 0; break;
    case CFG_Password: applyPassword(id, Password, sizeof Password, value); break;
    case CFG_FilterPassword: applyPassword(id, FilterPassword, sizeof FilterPassword, value); break;
    case CFG_AcctPassword:
        if (PasswordNoStore) break;
        applyPassword(id, AcctPassword, sizeof AcctPassword, value);
        break;
    case CFG_PageFlip:
        if (!GDIFullScreenGiven) GDIFullScreen = 0;
        if (isSwitchOn(value)) {
            PageFlip = 1;
        } else {
            PageFlip = 0;
            if (EqualsNoCase(value, "gdi") && !GDIFullScreenGiven) GDIFullScreen = 1;
        }
        break;
    case CFG_GDIFullScreen:
        GDIFullScreen = isSwitchOn(value) ? 1 : 0;
        GDIFullScreenGiven = 1;
        break;
    case CFG_GamePlayWindowSize: {
        if (value[0] == '\0') break;
        // The view is laid out for 640 x 480 and 800 x 600 alone: any other size is the first,
        // so that the window and the view are one size.
        const char* p = value;
        int64_t w = 0, h = 0;
        const bool known = scanNumber(p, w) && *p++ == 'x' && scanNumber(p, h) &&
                           ((w == 640 && h == 480) || (w == 800 && h == 600));
        if (!known)
            KZReport::warning("CApp::readConfig: 'GamePlayWindowSize=%s' is no play size; using 640x480.\n", value);
        if (!applyText(id, GamePlayWindowSize, sizeof GamePlayWindowSize, known ? value : "640x480")) break;
        configEffects().SetPlaySize(known ? static_cast<int>(w) : 640, known ? static_cast<int>(h) : 480);
        break;
    }
    case CFG_EditServer: applyEditServer(value); break;
    case CFG_UserCentral: parseNumericAddress(value, UserCentralAddress, UserCentralPort); break;
    case CFG_use565:
        use565 = 0;
        configEffects().ResetPixelFormat555();
        if (isSwitchOn(value)) use565 = 1;
        break;
    case CFG_OrderCache: {
        std::string words = value;
        OrderCacheOnStartup = 0;
        for (char* w = std::strtok(words.data(), ","); w != nullptr; w = std::strtok(nullptr, ","))
            if (EqualsNoCase(w, "startup")) OrderCacheOnStartup = 1;
        break;
    }
    case CFG_LoginServer:
        if (!perCharacterFlag) appendLoginServer(LoginServers, value);
        break;
    case CFG_BackupLoginServer:
        if (!perCharacterFlag) appendLoginServer(BackupLoginServers, value);
        break;
    case CFG_NextLoginKey: {
        const char* p = value;
        int64_t key = 0;
        if (scanNumber(p, key)) NextLoginKey = static_cast<uint8_t>(key);
        break;
    }
    case CFG_DefaultChar: {
        const char* p = value;
        int64_t slot = 0;
        if (scanNumber(p, slot) && slot >= 0 && slot <= 4) DefaultChar = static_cast<int32_t>(slot);
        break;
    }
    case CFG_MouseThread:
        MouseThread = (isSwitchOn(value) || EqualsNoCase(value, "fast")) ? 1 : 0;
        break;
    case CFG_Mouse:
        if (EqualsNoCase(value, "slow")) MouseThread = 0;
        else if (EqualsNoCase(value, "fast")) MouseThread = 1;
        break;
    case CFG_SaveJournal:
        SaveJournal = isSwitchOn(value) ? 1 : 0;
        SaveJournalGiven = 1;
        break;
    case CFG_JournalSaveFile:
        if (!applyText(id, JournalSaveFile, sizeof JournalSaveFile, value)) break;
        // A file named alone means saving it; a SaveJournal line, before or after, says so itself.
        if (SaveJournalGiven == 0) SaveJournal = 1;
        break;
    case CFG_CircleTransPos: {
        const char* p = value;
        int64_t wideX = 0, wideY = 0;
        if (scanNumber(p, wideX) && *p++ == ',' && scanNumber(p, wideY)) {
            const int32_t x = static_cast<int32_t>(std::clamp<int64_t>(wideX, INT32_MIN, INT32_MAX));
            const int32_t y = static_cast<int32_t>(std::clamp<int64_t>(wideY, INT32_MIN, INT32_MAX));
            CircleTransPosX = x;
            CircleTransPosY = y;
            configEffects().SetCircleCenter(x, y);
        }
        break;
    }
    case CFG_HighlightColorInnocent: case CFG_HighlightColorFriend: case CFG_HighlightColorCanAttack:
    case CFG_HighlightColorCriminal: case CFG_HighlightColorEnemy: case CFG_HighlightColorMurderer: {
        const int notoriety = id - CFG_HighlightColorInnocent + kNotorietyInnocent;
        // "#rrggbb" (as the settings editor writes it) and "-h" leave a colour or a -hue for
        // resolveColorSettings to turn into a hue once the file is read. A plain number is the
        // hue itself, as the options save writes it; it must not be taken for a colour.
        const bool toResolve = value[0] == '#' || value[0] == '-';
        HighlightColorTable[notoriety].color = toResolve ? ParseColorValue(value) : 0;
        HighlightColorTable[notoriety].flags |= 1;
        HighlightHueTable[notoriety] = readNumber(id, value);
        break;
    }
    case CFG_PopupHelpEnabled:
        PopupHelpEnabledGiven = 1;
        PopupHelpEnabled = isSwitchOnTrueOrOne(value) ? 1 : 0;
        break;
    case CFG_TranslationServer:
        TranslationServer = isSwitchOnTrueOrOne(value) ? 1 : 0;
        if (TranslationServer) configEffects().TranslationServerEnable();
        break;
    case CFG_TranslationServerIPAddress:
        TranslationServerAddress = 127u << 24 | 1u;
        TranslationServerPort = 28888;
        if (IsNumericAddress(value)) parseNumericAddress(value, TranslationServerAddress, TranslationServerPort);
        configEffects().TranslationServerSetAddress(TranslationServerAddress);
        configEffects().TranslationServerSetPort(TranslationServerPort);
        break;
    case CFG_FileManagerAddSearchPath:
        configEffects().AddSearchPath(value);
        break;
    default:
        // Ignored: known only so that they can be saved and read raw (getKZCfgDirective).
        break;
    }
}

bool BuildCharacterFilePath(const char* file, std::string& out)
{
    if (ShardName[0] == '\0' || PlayerName[0] == '\0') return false;
    char player[kConfigNameLength * 2];
    CopyConfigText(player, PlayerName);
    MakeSafeFileName(player, sizeof player);
    out = "Desktop/" + SafePathComponent(AcctID) + "/" + SafePathComponent(ShardName) + "/" +
          SafePathComponent(player) + "/" + file;
    return true;
}

CharacterFileWrite ReplaceCharacterFile(const char* file, std::string_view bytes, std::string& path)
{
    if (!BuildCharacterFilePath(file, path))
        return CharacterFileWrite::NoCharacter;
    if (ConfigFileRefused(path))
        return CharacterFileWrite::Refused;
    if (!MakeConfigFolders(path.substr(0, path.rfind('/'))))
        return CharacterFileWrite::NoFolder;
    return ReplaceConfigFileBytes(path, bytes) ? CharacterFileWrite::Written : CharacterFileWrite::Failed;
}

std::optional<std::string> RewriteConfigText(const std::optional<std::string>& content, int id, const char* value,
                                             bool dropOnly)
{
    const char* name = ConfigDirectiveName(id);
    if (name == nullptr) return std::nullopt;
    ConfigFileText text(content.value_or(std::string()));
    const std::string_view wanted = value != nullptr ? value : "";
    // A switch whose one line already reads so stays as the file words it ("on" for "yes").
    if (!dropOnly && !wanted.empty() && text.count(name) == 1)
        if (const SettingRow* row = FindSettingRow(id); row != nullptr && readsAsSameSwitch(*row, *text.value(name), wanted))
            return std::nullopt;
    if (dropOnly) text.remove(name);
    else if (IsConfigListDirective(id)) text.add(name, wanted);
    else text.set(name, wanted);
    std::string bytes = text.bytes();
    if (content && bytes == *content) return std::nullopt;
    if (!content && dropOnly) return std::nullopt;
    return bytes;
}

namespace {

/** kz.cfg's layer as memory held it when it was last composed: each row's global, and the colour table. */
struct HeldMainLayer {
    std::vector<std::string> rows; // in SettingRows() order
    HighlightColorEntry colors[std::size(HighlightColorTable)];
};

std::optional<HeldMainLayer>& heldMainLayer()
{
    static std::optional<HeldMainLayer> held;
    return held;
}

/** Where the second layer comes from. */
enum class MainLayerFrom {
    File,   // kz.cfg's text (none: the defaults alone)
    Memory, // memory already holds the first two layers and what the player changed since
    Held,   // kz.cfg could not be read: the layer as memory held it, without a copy's values
};

/**
 * The values in use are made from three layers: the defaults, then what kz.cfg says, then (for
 * the character in the world) what her copy says. Every setting either may set goes back to its
 * default first, so nothing of an earlier file or character stays; the identity and the
 * installation's settings are kz.cfg's alone and keep what the login gave them.
 */
void composeSettings(const std::optional<std::string>& main, const std::string& mainName,
                     const std::optional<std::string>& copy, const std::string& copyName,
                     MainLayerFrom from = MainLayerFrom::File)
{
    const std::string sizeBefore = GamePlayWindowSize;
    const int32_t radiusBefore = CircleTransRadius;
    const std::span<const SettingRow> rows = SettingRows();
    if (from != MainLayerFrom::Memory) {
        const HeldMainLayer* held = from == MainLayerFrom::Held && heldMainLayer() ? &*heldMainLayer() : nullptr;
        for (size_t i = 0; i < rows.size(); ++i) {
            const SettingRow& row = rows[i];
            if (row.id >= 0 && IsInstallationDirective(row.id)) continue;
            if (held != nullptr) {
                RestoreSettingBytes(row, held->rows[i]);
                continue;
            }
            ResetSettingValue(row);
            if (row.id >= CFG_HighlightColorInnocent && row.id <= CFG_HighlightColorMurderer)
                HighlightColorTable[row.id - CFG_HighlightColorInnocent + kNotorietyInnocent] = HighlightColorEntry{};
        }
        if (held != nullptr) std::copy(std::begin(held->colors), std::end(held->colors), std::begin(HighlightColorTable));
        GDIFullScreenGiven = 0;
        PopupHelpEnabledGiven = 0;
        SaveJournalGiven = 0;
        // A choice that waits for the next start was saved into the file of its layer, which is read
        // here: held on, it would outlive the character who made it and outvote the next one's copy.
        ResetPendingRestartValues();
    }
    // So do the settings held outside the rows' variables, to what kz.cfg and login.cfg gave: a
    // login server, a circle's place or a search folder a character's copy named must not serve
    // the next account or character.
    const int32_t circleXBefore = CircleTransPosX, circleYBefore = CircleTransPosY;
    holdUnlisted(unlistedBase());
    for (const std::string& path : copySearchPaths()) configEffects().DropSearchPath(path.c_str());
    copySearchPaths().clear();
    if (main) ApplyConfigText(*main, mainName, false, true);
    HeldMainLayer layer;
    for (const SettingRow& row : rows) layer.rows.push_back(SettingBytes(row));
    std::copy(std::begin(HighlightColorTable), std::end(HighlightColorTable), std::begin(layer.colors));
    heldMainLayer() = std::move(layer);
    if (copy) ApplyConfigText(*copy, copyName, true, true);
    if (PopupHelpEnabledGiven == 0 && popupHelpLanguageDefault()) PopupHelpEnabled = *popupHelpLanguageDefault();
    // What a read line tells the display, a value back at its default without a line tells too.
    const auto said = [&](std::string_view key) {
        return ConfigFileText(main.value_or(std::string())).count(key) + ConfigFileText(copy.value_or(std::string())).count(key) > 0;
    };
    if (sizeBefore != GamePlayWindowSize && !said("GamePlayWindowSize"))
        ApplyConfigDirective(CFG_GamePlayWindowSize, GamePlayWindowSize, true);
    if (radiusBefore != CircleTransRadius && !said("CircleTransRadius")) configEffects().SetCircleRadius(CircleTransRadius);
    if ((circleXBefore != CircleTransPosX || circleYBefore != CircleTransPosY) && !said("CircleTransPos")) {
        if (CircleTransPosX != 0 || CircleTransPosY != 0) configEffects().SetCircleCenter(CircleTransPosX, CircleTransPosY);
        else configEffects().CenterCircle();
    }
}

/** The second layer when kz.cfg reads as main did. */
MainLayerFrom mainLayerFrom(const ConfigFileRead& main)
{
    return main.state == ConfigFileState::Refused && heldMainLayer() ? MainLayerFrom::Held : MainLayerFrom::File;
}

} // namespace

bool ReadConfig(const char* fileName, bool perCharacterFlag)
{
    const ConfigFileRead main = ReadConfigFileState(fileName, "r");
    if (!perCharacterFlag) {
        // login.cfg: its lines add to what kz.cfg gave.
        if (main.state != ConfigFileState::Read) {
            KZReport::error("File:%s, Function:CApp::readConfig: cannot open file ''.\n", __FILE__);
            return false;
        }
        ApplyConfigText(main.bytes, fileName, false, false);
        unlistedBase() = heldUnlisted();
        return true;
    }
    std::string copyName;
    ConfigFileRead copy;
    if (g_bInGame && BuildCharacterFilePath("kz.cfg", copyName)) copy = ReadConfigFileState(copyName, "r");
    // The reload has looked for the copy: from now on a save of the options may go to it.
    if (g_bInGame) copyAwaitsReading() = false;
    // A kz.cfg that is there but refused says nothing: memory holds what it said before and what
    // the player changed since (outside the world, no copy's values among them), and stays.
    // With her copy in memory, kz.cfg's layer as memory held it before her copy came.
    const MainLayerFrom from = main.state == ConfigFileState::Refused && !copyLayerInUse() && !copyLayerRefused()
                                   ? MainLayerFrom::Memory
                                   : mainLayerFrom(main);
    copyLayerInUse() = copy.state == ConfigFileState::Read;
    copyLayerRefused() = copy.state == ConfigFileState::Refused;
    std::optional<std::string> mainBytes, copyBytes;
    if (main.state == ConfigFileState::Read) mainBytes = main.bytes;
    if (copyLayerInUse()) copyBytes = copy.bytes;
    composeSettings(mainBytes, fileName, copyBytes, copyName, from);
    if (!mainBytes && !copyBytes) {
        KZReport::error("File:%s, Function:CApp::readConfig: cannot open file ''.\n", __FILE__);
        NoteOptionValues();
        return false;
    }

    // A new installation starts with the obscenity filter off; the first logins save that.
    // A filter the player has switched on or off stays as chosen.
    if (!obscenityRuleDone()) {
        obscenityRuleDone() = true;
        if (ClientLogin <= 1 && ConfigFileText(mainBytes.value_or(std::string())).count("ObscenityFilter") == 0 &&
            ConfigFileText(copyBytes.value_or(std::string())).count("ObscenityFilter") == 0) {
            ObscenityFilter = 0;
            saveConfigDirective(CFG_ObscenityFilter, "off");
        }
    }
    NoteOptionValues();
    return true;
}

void SetPopupHelpLanguageDefault(uint8_t enabled)
{
    popupHelpLanguageDefault() = enabled;
    if (PopupHelpEnabledGiven != 0) return;
    PopupHelpEnabled = enabled;
    if (const SettingRow* row = FindSettingRow(CFG_PopupHelpEnabled)) NoteOptionValue(*row);
}

void DropCharacterSettings()
{
    // Her hues and her macros go with her: the next character, and the main menu meanwhile,
    // have what a start gives.
    ReloadSharedCharData();
    macros().LoadMacros();
    // Without a copy in use, memory already holds the defaults and kz.cfg's values.
    // With her copy in use, or one that could not be read, memory holds what is hers alone.
    const bool copyWasInUse = copyLayerInUse() || copyLayerRefused();
    // A change not saved yet (a macro's toggle, then a lost connection) is hers: it goes to her
    // copy before the copy's values leave memory.
    // Without a copy her layer is kz.cfg's: only what she changed is merged into it.
    std::string copy;
    if (copyWasInUse && !copyAwaitsReading() && BuildCharacterFilePath("kz.cfg", copy)) SaveOptionsToCharacterCopy(copy);
    else if (!copyWasInUse && !copyAwaitsReading() && !OptionsChangedSinceNoted().empty()) SaveConfigOptionsOldWay();
    copyLayerInUse() = false;
    copyLayerRefused() = false;
    copyAwaitsReading() = false;
    if (!copyWasInUse) return;
    const ConfigFileRead main = ReadConfigFileState("kz.cfg", "r");
    std::optional<std::string> mainBytes;
    if (main.state == ConfigFileState::Read) mainBytes = main.bytes;
    // kz.cfg refused: her copy's layer leaves, kz.cfg's stays as memory held it.
    composeSettings(mainBytes, "kz.cfg", std::nullopt, std::string(), mainLayerFrom(main));
    NoteOptionValues();
}

void ApplyConfigText(const std::string& content, const std::string& file, bool isCopy, bool perCharacterFlag)
{
    std::string key, value;
    int lineNumber = 0;
    forEachLine(content, [&](size_t start, size_t end) {
        ++lineNumber;
        const std::string_view line(content.data() + start, end - start);
        if (!SplitConfigLine(line, key, value)) {
            // Blank and comment lines are skipped quietly; a directive without a value is a damaged line.
            const std::string_view lineKey = ConfigLineKey(line);
            if (FindConfigDirective(lineKey) >= 0)
                KZReport::warning("CApp::readConfig: line %d of '%s': '%.*s' has no value; the line is skipped.\n",
                                  lineNumber, file.c_str(), static_cast<int>(lineKey.size()), lineKey.data());
            return true;
        }
        const int id = FindConfigDirective(key);
        if (id < 0) {
            // A setting of the options window alone reads back the line the option save writes.
            if (const SettingRow* row = FindSettingRowByName(key); row != nullptr && row->id < 0)
                readRow(*row, value.c_str());
            return true;
        }
        if (isCopy && IsInstallationDirective(id)) return true;
        if (isCopy && id == CFG_FileManagerAddSearchPath) {
            // A folder only her copy adds leaves with her copy.
            const int before = configEffects().SearchPathCount();
            ApplyConfigDirective(id, value.c_str(), perCharacterFlag);
            if (configEffects().SearchPathCount() > before) copySearchPaths().push_back(value);
            return true;
        }
        ApplyConfigDirective(id, value.c_str(), perCharacterFlag);
        return true;
    });

    configEffects().ResolveColorSettings();
}

void ResetConfigRunState(bool firstLoginRuleDone)
{
    obscenityRuleDone() = firstLoginRuleDone;
    copyLayerInUse() = false;
    copyLayerRefused() = false;
    copyAwaitsReading() = false;
    unlistedBase() = UnlistedValues{};
    copySearchPaths().clear();
    heldMainLayer().reset();
    popupHelpLanguageDefault().reset();
    choicesOutsideWorld().clear();
    saveFailureShown() = false;
    refusedWritesTold().clear();
    failedWritesTold().clear();
}

void ReportRefusedConfigWrite(const char* writer, const std::string& file)
{
    if (!refusedWritesTold().insert(file).second) return;
    KZReport::error("%s: '%s' is there but could not be read; it is not written, and settings changed in this run "
                    "hold only until the client ends.\n",
                    writer, file.c_str());
}

void ReportConfigSaveFailure(const char* what) { reportSaveFailure(what); }

void ReportFileSaveFailure(const char* writer, const std::string& file)
{
    KZReport::error("%s: cannot open file '%s' for writing; it keeps its old content, and the change is written by the next save.\n",
                    writer, file.c_str());
    if (!failedWritesTold().insert(file).second) return;
    ConfigChangeLock::whenUnlocked([file] {
        platform::showMessageBox("KZ", "Your settings cannot be saved to " + file +
                                           " (the file or its folder cannot be written). They are saved again "
                                           "with your next change, and hold until you quit.",
                                 platform::BoxIcon::Warning);
    });
}

bool getKZCfgDirective(int id, char* buffer, size_t size)
{
    // The character's copy says it first, kz.cfg else; the installation's keys are kz.cfg's alone.
    std::string copy;
    if (g_bInGame && !IsInstallationDirective(id) && BuildCharacterFilePath("kz.cfg", copy)) {
        const ConfigFileRead read = ReadConfigFileState(copy, "r");
        if (read.state == ConfigFileState::Read && FindConfigTextDirective(read.bytes, id, buffer, size)) return true;
    }
    const ConfigFileRead read = ReadConfigFileState("kz.cfg", "r");
    return read.state == ConfigFileState::Read && FindConfigTextDirective(read.bytes, id, buffer, size);
}

bool FindConfigTextDirective(const std::string& content, int id, char* buffer, size_t size)
{
    bool found = false;
    std::string key, value;
    forEachLine(content, [&](size_t start, size_t end) {
        if (!SplitConfigLine(std::string_view(content.data() + start, end - start), key, value)) return true;
        KZReport::print("getKZCfgDirective: found '%s'.\n", key.c_str());
        if (FindConfigDirective(key) != id) return true;
        found = true;
        if (value.size() >= size) {
            KZReport::warning("getKZCfgDirective: the value of '%s' is longer than %zu bytes; it is not used.\n",
                              key.c_str(), size - 1);
            found = false;
            return true;
        }
        CopyConfigText(buffer, size, value.c_str());
        return true;
    });
    return found;
}

void saveConfigDirective(int id, const char* value) { saveDirective(id, value, true); }

void saveConfigDirectiveMainFile(int id, const char* value) { saveDirective(id, value, false); }

void SavePlayerChoice(int id, const char* value)
{
    saveConfigDirective(id, value);
    if (g_bInGame || ConfigDirectiveName(id) == nullptr || value == nullptr) return;
    auto& held = choicesOutsideWorld();
    std::erase_if(held, [id](const auto& choice) { return choice.first == id; });
    held.emplace_back(id, value);
}

void ForgetPlayerChoice(int id)
{
    std::erase_if(choicesOutsideWorld(), [id](const auto& choice) { return choice.first == id; });
}

void ApplyChoicesMadeOutsideWorld()
{
    const std::vector<std::pair<int, std::string>> held = std::move(choicesOutsideWorld());
    choicesOutsideWorld().clear();
    for (const auto& [id, value] : held) {
        ApplyConfigDirective(id, value.c_str(), false);
        saveConfigDirective(id, value.c_str());
    }
    NoteOptionValues();
}

void CharacterCopyAwaitsReading()
{
    copyAwaitsReading() = true;
}

bool CharacterCopyInUse()
{
    return g_bInGame && !copyAwaitsReading() && copyLayerInUse();
}

bool CharacterCopyRefused()
{
    return g_bInGame && !copyAwaitsReading() && copyLayerRefused();
}
