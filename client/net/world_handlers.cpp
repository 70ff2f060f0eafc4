/** @file Speech from the server; the player's speech out. */
#include "client/net/world_handlers.h"

#include "client/core/config_store.h"
#include "client/core/options.h"
#include "client/core/player_files.h"
#include "client/core/shared_functions.h"
#include "client/data/language_manager.h"
#include "client/data/translation_link.h"
#include "client/data/unicode_text.h"
#include "client/net/client_sock.h"
#include "client/net/packet_buffer.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_dispatch.h"
#include "client/net/packet_table.h"
#include "client/net/text_services.h"
#include "client/world/object_manager.h"
#include "client/world/world_entry.h"
#include "client/world/world_objects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

// Defines the slot that SetNetTextServices installs into and that netText() reads on every call.
KZ_SERVICE_SLOT(NetTextServices, netTextServicesSlot, "net texts")

LastSpeakerRecord LastSpeaker;

namespace {

// Serial of speech with no speaker object: it is never looked up, and its text goes to a system
// line.
constexpr uint32_t kNoSerial = 0xFFFFFFFF;
// Cap on the units kept from one Unicode speech. Units past it are still read, so the reader ends
// at the terminator.
constexpr size_t kMaxSpeechUnits = 2047;

// With no active connection, the packet is dropped.
void sendOn(CClientSock* connection, uint8_t* packet)
{
    if (connection != nullptr)
        connection->SendPacket(packet);
}

// Maps each byte to the code unit of the same value, without UTF-8 decoding. For example, byte
// 0xE9 becomes U+00E9.
std::u16string widen(const std::string& text)
{
    std::u16string out;
    for (char c : text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

// Fills the four language bytes the speech request carries, from the user's language setting.
void userLanguage(char out[4])
{
    copyLanguageCode(out, LanguageManager::getUserLanguageCode());
}

} // namespace

// ---- Services -------------------------------------------------------------------------------

void NetTextServices::SystemLine(const char* text, int32_t, int32_t)
{
    // The default sends the line only when the core has set its hook. Hue and font are ignored,
    // and null text becomes an empty line.
    if (sharedFunctionHooks().showSystemText)
        sharedFunctionHooks().showSystemText(text != nullptr ? text : "");
}

void SetNetTextServices(NetTextServices* services)
{
    netTextServicesSlot().install(services);
}

NetTextServices& netText()
{
    return netTextServicesSlot().get();
}

void ResetWorldHandlerState()
{
    ResetWorldEntryState();
    // Forgets the last speaker along with the world entry state, so nothing from an earlier world
    // is reported.
    LastSpeaker = LastSpeakerRecord{};
}

// ---- Speech ---------------------------------------------------------------------------------

void AddSystemUnicodeText(uint16_t hue, uint16_t font, const std::u16string& text, const char* language)
{
    // Marks a system line without touching the stored speaker name.
    LastSpeaker.kind = 1;
    netText().SystemUnicodeLine(text, hue, font, language);
}

namespace {

/** Speech waiting for its translation: shown over its speaker when the answer comes, if the speaker is still there. */
struct PendingTranslation {
    uint32_t serial = 0;
    uint16_t hue = 0;
    uint16_t font = 0;
};

// Bound on requests awaiting an answer; past it, the entry with the lowest key is dropped.
constexpr size_t kMaxPendingTranslations = 256;
// Speech awaiting translation, keyed by the request value passed to the helper and returned with
// its answer.
std::map<int32_t, PendingTranslation> g_pendingTranslations;
uint32_t g_nextTranslation = 0;

// Answer callback. Values no longer listed (evicted, or already answered) are ignored. The entry
// is erased before display, so each request shows at most once. The speaker is looked up again by
// serial, because it may have left meanwhile.
void showTranslation(void*, int32_t value, const WideChar*, const WideChar* text)
{
    const auto it = g_pendingTranslations.find(value);
    if (it == g_pendingTranslations.end())
        return;
    const PendingTranslation pending = it->second;
    g_pendingTranslations.erase(it);
    CDynamicObj* object = CObjectManager::FindObject(pending.serial);
    if (object == nullptr || text == nullptr || netText().IsSerialIgnored(pending.serial))
        return;
    netText().SpeakOver(*object, std::u16string(text), pending.hue, pending.font, SpeechKind::Say);
}

/** True when the text went to the translation helper, whose answer shows it later. */
bool queueTranslation(uint32_t serial, uint16_t hue, uint16_t font, const char* language, const std::u16string& text)
{
    if (!LanguageTranslationServer::isEnabled() || !LanguageTranslationServer::setSourceLanguage(language))
        return false;
    // Pre-increment makes the first value 1. The mask keeps values non-negative as int32, so a
    // counter of 0x80000000 yields 0.
    const int32_t value = static_cast<int32_t>(++g_nextTranslation & 0x7FFFFFFF);
    // A failed request returns false, so the caller shows the original text at once.
    if (LanguageTranslationServer::Packet::request(nullptr, text.c_str(), showTranslation, nullptr, value) < 0)
        return false;
    // The helper forgets its oldest requests past its own bound; so do we.
    if (g_pendingTranslations.size() >= kMaxPendingTranslations)
        g_pendingTranslations.erase(g_pendingTranslations.begin());
    g_pendingTranslations[value] = PendingTranslation{serial, hue, font};
    return true;
}

} // namespace

void DisplayUnicodeSpeech(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font,
                          const char* language, const std::string& name, const std::u16string& source)
{
    (void)graphic;
    // Drops speech with no name or text, or while a death effect runs. A type filter follows; then
    // a missing speaker sends the text to a system line, an ignored serial drops it, types 6 and 7
    // show at once, and other types try translation first.
    if (name.empty() || source.empty() || netText().DeathEffectRunning())
        return;
    std::u16string text = source;
    if (ObscenityFilter != 0)
        netText().Censor(text);
    // Types 1, 5 and 10 and above are dropped, after censoring.
    if (type == 1 || type == 5 || type >= 10)
        return;
    CDynamicObj* object = serial != kNoSerial ? CObjectManager::FindObject(serial) : nullptr;
    if (object == nullptr) {
        AddSystemUnicodeText(hue, font, text, language);
        return;
    }
    if (netText().IsSerialIgnored(serial))
        return;
    LastSpeaker.name = name;
    LastSpeaker.kind = type == 6 ? 3 : 2;
    // Only when queueTranslation accepts the text does display wait for the helper's answer.
    // Otherwise it falls through and shows untranslated.
    if (type != 6 && type != 7 && queueTranslation(serial, hue, font, language, text))
        return;
    netText().SpeakOver(*object, text, hue, font, type == 7 ? SpeechKind::Bark : SpeechKind::Say, language);
}

void DisplaySpeech(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font,
                   const std::string& name, const std::string& source)
{
    (void)graphic;
    // Same gates as the Unicode path, but type 1 becomes a system line, and only types 5 and 11
    // and above are dropped.
    if (name.empty() || source.empty() || netText().DeathEffectRunning())
        return;
    std::string text = source;
    // Censoring runs on a widened copy, then narrows each unit back to its low byte.
    if (ObscenityFilter != 0) {
        std::u16string wide = widen(text);
        netText().Censor(wide);
        text.clear();
        for (char16_t unit : wide)
            text.push_back(static_cast<char>(unit));
    }
    if (type == 1) {
        // Type 1 is prefixed with the sender's name, or with "[System]: " when there is no speaker
        // serial.
        const std::string line = serial == kNoSerial ? "[System]: " + text : name + ": " + text;
        LastSpeaker.kind = 1;
        netText().SystemLine(line.c_str(), hue, font);
        return;
    }
    if (type == 5 || type >= 11)
        return;
    CDynamicObj* object = serial != kNoSerial ? CObjectManager::FindObject(serial) : nullptr;
    if (object == nullptr) {
        LastSpeaker.kind = 1;
        netText().SystemLine(text.c_str(), hue, font);
        return;
    }
    if (netText().IsSerialIgnored(serial))
        return;
    LastSpeaker.name = name;
    LastSpeaker.kind = type == 6 ? 3 : 2;
    // Type 7 barks, type 10 stays up (Persistent), and every other kept type says.
    const SpeechKind kind = type == 7 ? SpeechKind::Bark : type == 10 ? SpeechKind::Persistent : SpeechKind::Say;
    netText().SpeakOver(*object, widen(text), hue, font, kind);
}

void SendUnicodeSpeechText(const std::u16string& source, uint8_t mode)
{
    std::u16string text = source;
    uint16_t hue = static_cast<uint16_t>(CurrentSpeechHue);
    // An emote is wrapped in asterisks, uses the emote hue, and skips the keyword search. For
    // example, "waves" goes out as "*waves*".
    if (mode == 2) {
        text = u"*" + text + u"*";
        hue = static_cast<uint16_t>(CurrentEmoteHue);
    } else if (FindSpeechKeywords(text.c_str(), static_cast<int32_t>(text.size()), mode) > 0) {
        return; // the keyword form of the packet has gone out
    }
    // Two bytes per unit plus a zero terminator on top of the fixed part. For example, "hi" gives
    // 16 + 4 + 2 = 22 bytes.
    std::vector<uint8_t> packet(16 + 2 * text.size() + 2);
    // Speech too long for one packet is dropped without notice.
    if (packet.size() > kMaxPacketSize)
        return;
    StartPacket(packet.data(), PKT_UnicodeSpeechRequest);
    WritePacketU8(packet.data(), mode);
    WritePacketU16(packet.data(), hue);
    WritePacketU16(packet.data(), 3);
    char language[4];
    userLanguage(language);
    WritePacketBytes(packet.data(), language, 4);
    for (char16_t unit : text)
        WritePacketU16(packet.data(), unit);
    // Zero unit ending the text.
    WritePacketU16(packet.data(), 0);
    sendOn(ActiveConnection(), packet.data());
}

void SpeakUnicode(const std::u16string& text, uint8_t mode)
{
    // Within the spam limit, speech goes out now and its unit count is added. Otherwise it is
    // queued behind a notice.
    if (IsUnderSpamLimit()) {
        SendUnicodeSpeechText(text, mode);
        AddSpamCount(static_cast<int>(text.size()));
        return;
    }
    netText().SystemLine(SpeechQueuedNotice().c_str(), 0, 3);
    // The queue holds 8-bit lines: units above 255 go out as '?'.
    std::string narrow;
    // For example, "é€" queues as "é?": U+00E9 fits one byte, U+20AC does not.
    for (char16_t unit : text)
        narrow.push_back(unit < 256 ? static_cast<char>(unit) : '?');
    QueueSpeech(narrow.c_str(), static_cast<int32_t>(narrow.size()), mode);
}

// ---- Speech and texts -----------------------------------------------------------------------

void HandleSpeech(const uint8_t* packet, size_t length)
{
    ByteReader in = PacketPayload(packet, length);
    const uint32_t serial = in.u32be();
    const uint16_t graphic = in.u16be();
    const uint8_t type = in.u8();
    const uint16_t hue = in.u16be(), font = in.u16be();
    const std::string name = in.fixedString(30);
    // A packet too short for the fixed header is ignored.
    if (in.failed())
        return;
    // The text runs to its terminator or to the packet's end.
    std::string text;
    while (in.remaining() > 0) {
        const char c = static_cast<char>(in.u8());
        if (c == 0)
            break;
        text.push_back(c);
    }
    DisplaySpeech(serial, graphic, type, hue, font, name, text);
}

namespace {

/** Big-endian units up to a zero unit or the end, at most `limit` of them. */
std::u16string readUnits(ByteReader& in, size_t limit)
{
    // Reading continues past the limit up to the zero unit. A trailing odd byte is left unread.
    std::u16string text;
    while (in.remaining() >= 2) {
        const char16_t unit = in.u16be();
        if (unit == 0)
            break;
        if (text.size() < limit)
            text.push_back(unit);
    }
    return text;
}

} // namespace

void HandleUnicodeSpeech(const uint8_t* packet, size_t length)
{
    ByteReader in = PacketPayload(packet, length);
    const uint32_t serial = in.u32be();
    const uint16_t graphic = in.u16be();
    const uint8_t type = in.u8();
    const uint16_t hue = in.u16be(), font = in.u16be();
    // Five zeroed bytes, so the four copied ones are always terminated.
    char language[5] = {};
    in.copy(language, 4);
    const std::string name = in.fixedString(30);
    if (in.failed())
        return;
    DisplayUnicodeSpeech(serial, graphic, type, hue, font, language, name, readUnits(in, kMaxSpeechUnits));
}

namespace {

void showLocalized(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font, uint32_t number,
                   const std::string& name, const std::u16string& arguments, const std::string& affix, int prefix)
{
    CUnicodeString text = GetClilocString(static_cast<int32_t>(number));
    // An extra zero unit ensures the formatter finds an end to the arguments, even when the
    // packet's arguments are empty.
    const std::u16string args = arguments + u'\0';
    FormatClilocArgs(text, args.c_str(), static_cast<int32_t>(number));
    std::u16string shown(text.GetStringBuffer() != nullptr ? text.GetStringBuffer() : u"");
    // A positive prefix puts the affix first, zero appends it, and a negative value adds none.
    if (prefix > 0)
        shown = widen(affix) + shown;
    else if (prefix == 0)
        shown += widen(affix);
    // Cut at 1023 units before display.
    if (shown.size() > 1023)
        shown.resize(1023);
    DisplayUnicodeSpeech(serial, graphic, type, hue, font, LanguageManager::getUserLanguageCode(), name, shown);
}

} // namespace

void HandleLocalizedMessage(const uint8_t* packet, size_t length)
{
    ByteReader in = PacketPayload(packet, length);
    const uint32_t serial = in.u32be();
    const uint16_t graphic = in.u16be();
    const uint8_t type = in.u8();
    const uint16_t hue = in.u16be(), font = in.u16be();
    const uint32_t number = in.u32be();
    const std::string name = in.fixedString(30);
    if (in.failed())
        return;
    // The plain localized message has no affix, hence -1.
    showLocalized(serial, graphic, type, hue, font, number, name, readUnits(in, 1024), "", -1);
}

void HandleLocalizedMessageAffix(const uint8_t* packet, size_t length)
{
    ByteReader in = PacketPayload(packet, length);
    uint32_t serial = in.u32be();
    const uint16_t graphic = in.u16be();
    const uint8_t type = in.u8();
    const uint16_t hue = in.u16be(), font = in.u16be();
    const uint32_t number = in.u32be();
    const uint8_t flags = in.u8();
    const std::string name = in.fixedString(30);
    const std::string affix = in.fixedString(1024);
    if (in.failed())
        return;
    // Flags 2 and 3 replace the serial with 0 before display. Bit 0 of the flags chooses whether
    // the affix goes before or after the text.
    if (flags == 2 || flags == 3)
        serial = 0;
    showLocalized(serial, graphic, type, hue, font, number, name, readUnits(in, 1024), affix, (flags & 1) != 0 ? 1 : 0);
}

void InstallWorldHandlers()
{
    // Each speech packet type gets its reader. The shared hook lets core code send Unicode speech
    // through the same path.
    SetPacketHandler(PKT_Speech, HandleSpeech);
    SetPacketHandler(PKT_UnicodeSpeech, HandleUnicodeSpeech);
    SetPacketHandler(PKT_LocalizedMessage, HandleLocalizedMessage);
    SetPacketHandler(PKT_LocalizedMessageAffix, HandleLocalizedMessageAffix);
    sharedFunctionHooks().sendUnicodeSpeech = [](const WideChar* text, int32_t length, int mode) {
        // A negative length is treated as empty text.
        SendUnicodeSpeechText(std::u16string(text, static_cast<size_t>(std::max(length, 0))), static_cast<uint8_t>(mode));
    };
}
