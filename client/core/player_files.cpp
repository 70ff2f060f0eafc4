/** @file The player-side files (chardata.mul, ignore.lst, kzbscene.lst, speech.mul), stored-password shifting and the character-name check. */
#include "client/core/player_files.h"

#include "client/core/app.h"
#include "client/core/config_files.h"
#include "client/core/config_io.h"
#include "client/core/config_store.h"
#include "client/core/file_manager.h"
#include "client/core/kz_report.h"
#include "client/core/shared_functions.h"

#include <algorithm>
#include <cstring>
#include <string_view>

uint16_t CharDataSpeechHues[kCharDataSlots];
uint16_t CharDataEmoteHues[kCharDataSlots];
namespace {
/** The current hues until character data is read. */
constexpr int32_t kStartHue = 995;
} // namespace

int32_t CurrentSpeechHue = kStartHue;
int32_t CurrentEmoteHue = kStartHue;

std::vector<IgnoreEntry> IgnoreList;
std::vector<std::u16string> ObsceneWords;

std::multimap<std::string, uint16_t> SpeechKeywords;

namespace {

constexpr uint16_t kDefaultSpeechHue = 690;
constexpr uint16_t kDefaultEmoteHue = 549;
constexpr int kIgnoreRecordSize = kIgnoreNameLength + 4;
constexpr uint16_t kWordShift = 13;

/**
 * Set once the character in the world had her character data loaded (the desktop restore after
 * the login): until then memory holds another layer's hues, which her file must not take.
 */
bool& charDataIsCharacters()
{
    static bool hers = false;
    return hers;
}

/** The hues as the file held them when read or last written: a save writes only the slots changed since. */
std::string& charDataAsRead()
{
    static std::string bytes;
    return bytes;
}

/** The lists' records as their files held them when read or last written: [0] kzbscene.lst, [1] ignore.lst. */
std::vector<std::string>& listAsRead(int kind)
{
    static std::vector<std::string> records[2];
    return records[kind == 1 ? 1 : 0];
}

void setCharDataDefaults()
{
    std::fill(std::begin(CharDataSpeechHues), std::end(CharDataSpeechHues), kDefaultSpeechHue);
    std::fill(std::begin(CharDataEmoteHues), std::end(CharDataEmoteHues), kDefaultEmoteHue);
}

void putU16(std::string& out, uint16_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void putU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}

uint16_t getU16(const std::string& in, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(in[at]) | static_cast<uint8_t>(in[at + 1]) << 8);
}

uint32_t getU32(const std::string& in, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(in[at + static_cast<size_t>(i)]);
    return v;
}

/**
 * One line of shifted 16-bit units from `units`, which reads the next unit (next(unit), false at
 * the end) and steps one unit back (back()). Shared by the file and the in-memory readers.
 */
template <typename Units>
const WideChar* readShiftedLine(Units& units)
{
    static WideChar line[kShiftedLineCapacity];
    int length = 0;
    WideChar unit = 0;
    while (units.next(unit)) {
        if (unit == '\n' || unit == '\r') {
            WideChar next = 0;
            const WideChar partner = unit == '\n' ? u'\r' : u'\n';
            if (units.next(next) && next != partner) units.back();
            break;
        }
        // Units past the buffer are dropped: a long line is cut, never overflowed.
        if (length < kShiftedLineCapacity - 1) line[length++] = unit;
    }
    line[length] = 0;
    return line;
}

/** Shifted units of bytes in memory; a cut last unit ends them. */
struct MemoryUnits {
    std::string_view bytes;
    size_t at = 0;
    bool next(WideChar& unit)
    {
        if (bytes.size() - at < 2) {
            at = bytes.size();
            return false;
        }
        unit = static_cast<WideChar>((static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8) -
                                     kWordShift);
        at += 2;
        return true;
    }
    void back() { at -= 2; }
};

/** The lists whose file exists but was not read: [0] kzbscene.lst, [1] ignore.lst. */
bool& listRefused(int kind)
{
    static bool refused[2] = {};
    return refused[kind == 1 ? 1 : 0];
}

/** The file's bytes; nullopt when it is missing or refused (then remembered, so it is not written over). */
std::optional<std::string> readList(int kind, const char* name, const char* list)
{
    listRefused(kind) = false;
    ConfigFileRead read = ReadConfigFileState(name, "rb");
    switch (read.state) {
    case ConfigFileState::Read: return std::move(read.bytes);
    case ConfigFileState::Refused:
        // There but unreadable (too large, no permission, no regular file): never written over.
        listRefused(kind) = true;
        KZReport::warning("LoadFilterLists: '%s' could not be read; the %s stays empty and the file is kept as it is.\n",
                          name, list);
        break;
    case ConfigFileState::Missing:
        KZReport::message("LoadFilterLists: no '%s'; the %s stays empty.\n", name, list);
        break;
    }
    return std::nullopt;
}

/** The records of a list in memory, each as the file holds it: [0] the words, [1] the ignored names. */
std::vector<std::string> listRecords(int kind)
{
    std::vector<std::string> out;
    if (kind == 1) {
        for (const IgnoreEntry& e : IgnoreList) {
            std::string record;
            const size_t n = strnlen(e.name, kIgnoreNameLength);
            record.append(e.name, n);
            record.append(kIgnoreNameLength - n, '\0');
            putU32(record, e.serial);
            out.push_back(std::move(record));
        }
    } else {
        for (const std::u16string& word : ObsceneWords) {
            std::string record;
            // A unit 0 would end the word early when it is read back: the word ends there.
            for (const char16_t unit : word.substr(0, word.find(u'\0')))
                putU16(record, static_cast<uint16_t>(unit + kWordShift));
            putU16(record, '\n' + kWordShift);
            out.push_back(std::move(record));
        }
    }
    return out;
}

/** The records a file's bytes hold, as listRecords gives them; memory's list is left as it was. */
std::vector<std::string> fileRecords(int kind, const std::string& bytes)
{
    std::vector<std::string> out;
    if (kind == 1) {
        std::vector<IgnoreEntry> kept = std::move(IgnoreList);
        ReadIgnoreList(bytes);
        out = listRecords(1);
        IgnoreList = std::move(kept);
    } else {
        std::vector<std::u16string> kept = std::move(ObsceneWords);
        ReadObsceneWords(bytes);
        out = listRecords(0);
        ObsceneWords = std::move(kept);
    }
    return out;
}

void loadObsceneWords()
{
    ObsceneWords.clear();
    if (const auto bytes = readList(0, "kzbscene.lst", "word list")) ReadObsceneWords(*bytes);
    listAsRead(0) = listRecords(0);
}

void loadIgnoreList()
{
    IgnoreList.clear();
    if (const auto bytes = readList(1, "ignore.lst", "ignore list")) ReadIgnoreList(*bytes);
    listAsRead(1) = listRecords(1);
}

std::string charDataBytes()
{
    std::string bytes;
    for (uint16_t hue : CharDataSpeechHues) putU16(bytes, hue);
    for (uint16_t hue : CharDataEmoteHues) putU16(bytes, hue);
    return bytes;
}

bool isAsciiLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Titles a player may not take, the staff and status words, and two lists of rude words.
const char* const kTitleWords[] = {
    "king", "queen", "prince", "princess", "duke", "duchess", "baron", "baroness",
    "count", "countess", "earl", "knight", "dame", "sir", "squire", "paladin",
    "emperor", "empress", "mayor", "sheriff", "guard", "guardsman", "priest", "bishop",
    "pope", "god", "goddess", "wizard", "mage", "healer", "banker", "innkeeper",
};
const char* const kStaffWords[] = {"gm", "admin", "counselor", "seer", "staff"};
const char* const kRudeWords1[] = {
    "fuck", "fucker", "fucking", "shit", "shitty", "cunt", "cock", "bugger", "prick", "pussy",
    "bitch", "bastard", "whore", "slut", "twat", "wanker", "arse", "arsehole", "asshole",
    "bollocks", "tits", "piss", "crap",
};
const char* const kRudeWords2[] = {
    "damn", "penis", "vagina", "anus", "rape", "rapist", "nazi", "porn", "sex", "dildo", "jizz",
    "cum", "scrotum", "testicle", "boner", "horny", "orgasm", "semen", "poop", "fart", "butt",
};
static_assert(std::size(kTitleWords) == 32 && std::size(kStaffWords) == 5);
static_assert(std::size(kRudeWords1) == 23 && std::size(kRudeWords2) == 21);

/** True when the word occurs in the name bounded on both sides by the start, the end or punctuation. */
bool containsWholeWord(const char* name, const char* word)
{
    const size_t nameLength = std::strlen(name);
    const size_t wordLength = std::strlen(word);
    for (size_t from = 0; from < nameLength;) {
        const int32_t found = FindSubstringNoCase(word, name + from);
        if (found < 0) return false;
        const size_t at = from + static_cast<size_t>(found);
        const bool startOk = at == 0 || IsNamePunctuation(static_cast<unsigned char>(name[at - 1]));
        const size_t after = at + wordLength;
        const bool endOk = after >= nameLength || IsNamePunctuation(static_cast<unsigned char>(name[after]));
        if (startOk && endOk) return true;
        from = at + 1;
    }
    return false;
}

} // namespace

void ResetPlayerFiles()
{
    setCharDataDefaults();
    CurrentSpeechHue = kStartHue;
    CurrentEmoteHue = kStartHue;
    IgnoreList.clear();
    ObsceneWords.clear();
    listRefused(0) = listRefused(1) = false;
    listAsRead(0).clear();
    listAsRead(1).clear();
    charDataIsCharacters() = false;
    charDataAsRead() = charDataBytes();
    SpeechKeywords.clear();
}

void ReadIgnoreList(const std::string& bytes)
{
    IgnoreList.clear();
    if (bytes.size() % kIgnoreRecordSize != 0)
        KZReport::warning("LoadFilterLists: 'ignore.lst' ends in a cut record of %zu bytes; it is ignored.\n",
                          bytes.size() % kIgnoreRecordSize);
    IgnoreList.reserve(bytes.size() / kIgnoreRecordSize);
    for (size_t at = 0; at + kIgnoreRecordSize <= bytes.size(); at += kIgnoreRecordSize) {
        IgnoreEntry& e = IgnoreList.emplace_back();
        std::memcpy(e.name, bytes.data() + at, kIgnoreNameLength);
        e.name[kIgnoreNameLength] = '\0';
        e.serial = getU32(bytes, at + kIgnoreNameLength);
    }
}

void ReadObsceneWords(const std::string& bytes)
{
    ObsceneWords.clear();
    MemoryUnits units{bytes};
    while (units.at < bytes.size()) {
        const WideChar* line = readShiftedLine(units);
        if (line[0] == 0) continue;
        const std::u16string_view word(line);
        ObsceneWords.emplace_back(word.substr(0, kObsceneWordLength));
    }
}

// --- chardata.mul ----------------------------------------------------------------------------

void LoadCharData()
{
    setCharDataDefaults();
    std::optional<std::string> bytes;
    std::string copy;
    // Only the character in the world has its own copy in use.
    charDataIsCharacters() = g_bInGame && BuildCharacterFilePath("chardata.mul", copy);
    if (charDataIsCharacters()) bytes = ReadConfigFile(copy, "rb");
    if (!bytes) bytes = ReadConfigFile("chardata.mul", "rb");
    if (!bytes) {
        KZReport::print("CApp::LoadCharData: cannot open file '%s'.\n", "chardata.mul");
        charDataAsRead() = charDataBytes();
        return;
    }
    ReadCharData(*bytes);
    charDataAsRead() = charDataBytes();
}

void ReloadSharedCharData()
{
    CurrentSpeechHue = kStartHue;
    CurrentEmoteHue = kStartHue;
    LoadCharData();
}

void ReadCharData(const std::string& bytes)
{
    setCharDataDefaults();
    // A short file gives what it holds; the slots it does not reach keep their defaults.
    if (bytes.size() < 4 * kCharDataSlots)
        KZReport::warning("CApp::LoadCharData: 'chardata.mul' holds %zu of %d bytes; the rest keep their defaults.\n",
                          bytes.size(), 4 * kCharDataSlots);
    for (int i = 0; i < 2 * kCharDataSlots && static_cast<size_t>(2 * i + 2) <= bytes.size(); ++i) {
        uint16_t& slot = i < kCharDataSlots ? CharDataSpeechHues[i] : CharDataEmoteHues[i - kCharDataSlots];
        slot = getU16(bytes, static_cast<size_t>(2 * i));
    }
    TakeSlotHues();
}

void TakeSlotHues()
{
    const int slot = DefaultChar >= 0 && DefaultChar < kCharDataSlots ? DefaultChar : 0;
    CurrentSpeechHue = CharDataSpeechHues[slot];
    CurrentEmoteHue = CharDataEmoteHues[slot];
}

void SaveCharData()
{
    const ConfigChangeLock lock;
    // Only the slots the player changed since the read are written, into the file as it is now:
    // another program's hues for the other slots stay. Nothing changed, nothing is written.
    const std::string mine = charDataBytes();
    const std::string asRead = charDataAsRead();
    if (mine == asRead) return;
    const auto merged = [&](const std::string& name) {
        const ConfigFileRead read = ReadConfigFileState(name, "rb");
        if (read.state != ConfigFileState::Read) return mine;
        std::string out = read.bytes;
        if (out.size() < mine.size()) out += mine.substr(out.size());
        for (size_t at = 0; at + 2 <= mine.size(); at += 2)
            if (mine.compare(at, 2, asRead, at, 2) != 0) out.replace(at, 2, mine, at, 2);
        return out;
    };
    std::string bytes;
    std::string copy;
    // The copy of the character in the world when its folder exists on a search path, else the
    // shared file; outside the world the names may be the last character's, whose copy stays.
    if (g_bInGame && BuildCharacterFilePath("chardata.mul", copy)) {
        // Before her data was loaded memory holds none of hers: neither her file nor the shared
        // one is written. Her own file that could not be read stays as it is, and so does the shared one.
        if (!charDataIsCharacters() || ConfigFileRefused(copy)) return;
        bytes = merged(copy);
        if (ReplaceConfigFileBytes(copy, bytes)) {
            charDataAsRead() = mine;
            return;
        }
        // Her own file that could not be replaced keeps hers: the shared file stands in only for
        // a character without one, and written with her hues it would give them to every other.
        if (ReadConfigFileState(copy, "rb").state != ConfigFileState::Missing) {
            ReportFileSaveFailure("CApp::SaveCharData", copy);
            return;
        }
    }
    bytes = merged("chardata.mul");
    if (ReplaceConfigFileBytes("chardata.mul", bytes)) charDataAsRead() = mine;
    else ReportFileSaveFailure("CApp::SaveCharData", "chardata.mul");
}

// --- ignore.lst and kzbscene.lst -------------------------------------------------------------

const WideChar* ReadShiftedWideLine(FILE* file)
{
    struct FileUnits {
        FILE* file;
        bool next(WideChar& unit)
        {
            uint8_t raw[2];
            if (file == nullptr || FileManager::read(raw, 1, 2, file) != 2) return false;
            unit = static_cast<WideChar>((raw[0] | raw[1] << 8) - kWordShift);
            return true;
        }
        void back() { std::fseek(file, -2, SEEK_CUR); }
    } units{file};
    return readShiftedLine(units);
}

void LoadFilterLists()
{
    loadObsceneWords();
    loadIgnoreList();
}

int SaveFilterList(int kind)
{
    const ConfigChangeLock lock;
    if (kind != 0 && kind != 1) return 0;
    const char* name = kind == 1 ? "ignore.lst" : "kzbscene.lst";
    if (listRefused(kind)) {
        KZReport::warning("SaveFilterList: '%s' was not read; it is not written over.\n", name);
        return 0;
    }
    // What the player added and removed since the read goes into the file as it is now: what
    // another program wrote meanwhile stays. Nothing changed, nothing is written.
    const std::vector<std::string> mine = listRecords(kind);
    std::vector<std::string>& asRead = listAsRead(kind);
    if (mine == asRead) return 1;
    std::vector<std::string> removed = asRead, added;
    for (const std::string& record : mine) {
        const auto found = std::find(removed.begin(), removed.end(), record);
        if (found != removed.end()) removed.erase(found);
        else added.push_back(record);
    }
    const ConfigFileRead read = ReadConfigFileState(name, "rb");
    if (read.state == ConfigFileState::Refused) {
        KZReport::warning("SaveFilterList: '%s' cannot be read now; it is not written over.\n", name);
        return 0;
    }
    std::vector<std::string> records = read.state == ConfigFileState::Read ? fileRecords(kind, read.bytes)
                                                                           : std::vector<std::string>();
    for (const std::string& record : removed) {
        const auto found = std::find(records.begin(), records.end(), record);
        if (found != records.end()) records.erase(found);
    }
    records.insert(records.end(), added.begin(), added.end());
    std::string bytes;
    for (const std::string& record : records) bytes += record;
    if (!ReplaceConfigFileBytes(name, bytes)) {
        ReportFileSaveFailure("SaveFilterList", name);
        return 0;
    }
    // Memory takes the file as written, what the other program added with it.
    if (kind == 1) ReadIgnoreList(bytes);
    else ReadObsceneWords(bytes);
    asRead = listRecords(kind);
    return 1;
}

bool IsSerialIgnored(uint32_t serial)
{
    return std::any_of(IgnoreList.begin(), IgnoreList.end(), [serial](const IgnoreEntry& e) { return e.serial == serial; });
}

// --- speech.mul ------------------------------------------------------------------------------

void LoadSpeechKeywords()
{
    SpeechKeywords.clear();
    const auto bytes = ReadConfigFile("speech.mul", "rb");
    if (!bytes) {
        KZReport::message("LoadSpeechKeywords: no 'speech.mul'; there are no speech keywords.\n");
        return;
    }
    ReadSpeechKeywords(*bytes);
}

void ReadSpeechKeywords(const std::string& b)
{
    SpeechKeywords.clear();
    size_t at = 0;
    while (at + 4 <= b.size()) {
        const uint16_t id = static_cast<uint16_t>(static_cast<uint8_t>(b[at]) << 8 | static_cast<uint8_t>(b[at + 1]));
        const size_t length = static_cast<size_t>(static_cast<uint8_t>(b[at + 2]) << 8 | static_cast<uint8_t>(b[at + 3]));
        at += 4;
        if (length > b.size() - at) {
            KZReport::warning("LoadSpeechKeywords: entry %d of 'speech.mul' is cut short; the list ends there.\n",
                              static_cast<int>(SpeechKeywords.size()));
            break;
        }
        std::string text(b.data() + at, length);
        text.resize(strnlen(text.c_str(), text.size()));
        SpeechKeywords.emplace(std::move(text), id);
        at += length;
    }
}

// --- Stored passwords ------------------------------------------------------------------------

namespace {

constexpr unsigned char kPasswordEscape = 0xFF;

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

std::string EncodeStoredPassword(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 32 && c <= 126) {
            int shifted = c + 13;
            if (shifted > 127) shifted -= 95;
            out += static_cast<char>(shifted);
        } else {
            out += static_cast<char>(kPasswordEscape);
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string DecodeStoredPassword(std::string_view stored)
{
    std::string out;
    out.reserve(stored.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        const auto c = static_cast<unsigned char>(stored[i]);
        if (c == kPasswordEscape && i + 2 < stored.size() && hexValue(stored[i + 1]) >= 0 &&
            hexValue(stored[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(stored[i + 1]) * 16 + hexValue(stored[i + 2]));
            i += 2;
            continue;
        }
        int plain = (c - 13) & 0xFF;
        if (plain < 32) plain += 95;
        out += static_cast<char>(plain);
    }
    return out;
}

void DecodeStoredPassword(char* text)
{
    if (text == nullptr) return;
    const std::string plain = DecodeStoredPassword(std::string_view(text));
    // Never longer than the stored form, so it fits where that was.
    std::memcpy(text, plain.c_str(), plain.size() + 1);
}

// --- Character names -------------------------------------------------------------------------

bool IsNamePunctuation(int c) { return c == ' ' || c == '-' || c == '.' || c == '\''; }

bool IsInvalidNameChar(int c) { return !(isAsciiLetter(c) || IsNamePunctuation(c)); }

int IsUnacceptableCharacterName(const char* name)
{
    if (name == nullptr || !isAsciiLetter(static_cast<unsigned char>(name[0]))) return 1;
    for (const char* p = name; *p != 0; ++p) {
        const int c = static_cast<unsigned char>(*p);
        if (IsInvalidNameChar(c)) return 1;
        if (IsNamePunctuation(c) && IsNamePunctuation(static_cast<unsigned char>(p[1]))) return 1;
    }
    for (const char* prefix : {"Lord", "Lady", "GM", "Counselor", "Seer"})
        if (startsWithNoCase(name, prefix)) return 1;
    auto anyWord = [&](auto& words) {
        for (const char* word : words)
            if (containsWholeWord(name, word)) return true;
        return false;
    };
    if (anyWord(kTitleWords) || anyWord(kStaffWords) || anyWord(kRudeWords1) || anyWord(kRudeWords2)) return 1;
    return 0;
}
