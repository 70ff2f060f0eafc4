/** @file Speech from the server applied to the speech display. */
#include "client/session/speech.h"

#include "client/data/language_manager.h"
#include "client/gumps/framework/speech_sender.h"
#include "client/gumps/game/speech_display.h"
#include "client/net/packet_table.h"

#include <algorithm>

namespace {

// Each byte becomes the UTF-16 unit of the same value, one unit per byte, so the result always has
// as many units as the input has bytes.
std::u16string widen(const std::string& text)
{
    std::u16string out;
    for (char c : text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

/** The message of `number` with its arguments; the affix before it (prefix > 0), after it (0) or none (< 0). */
void showLocalized(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font, uint32_t number,
                   const std::string& name, const std::u16string& arguments, const std::string& affix, int prefix)
{
    CUnicodeString text = GetClilocString(static_cast<int32_t>(number));
    // The arguments are handed over with one more zero unit appended, so the buffer passed ends in
    // two zero units.
    const std::u16string args = arguments + u'\0';
    FormatClilocArgs(text, args.c_str(), static_cast<int32_t>(number));
    // A message with no buffer shows as empty text rather than reading through a null pointer.
    std::u16string shown(text.GetStringBuffer() != nullptr ? text.GetStringBuffer() : u"");
    // The affix is widened byte by byte; with affix "Hi " and message "there", prefix 1 shows "Hi
    // there", prefix 0 shows "thereHi " and -1 ignores the affix.
    if (prefix > 0)
        shown = widen(affix) + shown;
    else if (prefix == 0)
        shown += widen(affix);
    // The filled message and its affix are cut to their first 1023 units; a 1500-unit result loses
    // its last 477.
    if (shown.size() > 1023)
        shown.resize(1023);
    // The language shown is always the user's, whatever language the message was filled in.
    DisplayUnicodeSpeech(serial, graphic, type, hue, font, LanguageManager::getUserLanguageCode(), name, shown);
}

} // namespace

void ApplySpeech(const SpeechPacket& p)
{
    DisplaySpeech(p.serial, p.graphic, p.type, p.hue, p.font, p.name, p.text);
}

void ApplyUnicodeSpeech(const UnicodeSpeechPacket& p)
{
    DisplayUnicodeSpeech(p.serial, p.graphic, p.type, p.hue, p.font, p.language, p.name, p.text);
}

void ApplyLocalizedMessage(const LocalizedMessagePacket& p)
{
    showLocalized(p.serial, p.graphic, p.type, p.hue, p.font, p.number, p.name, p.arguments, "", -1);
}

void ApplyLocalizedMessageAffix(const LocalizedMessageAffixPacket& p)
{
    // Flags 2 and 3 replace the serial with 0, and bit 0 puts the affix first: flags 3 gives
    // serial 0 with the affix before, flags 2 gives serial 0 with it after, and flags 1 keeps the
    // packet's serial with it before.
    const uint32_t serial = p.flags == 2 || p.flags == 3 ? 0 : p.serial;
    showLocalized(serial, p.graphic, p.type, p.hue, p.font, p.number, p.name, p.arguments, p.affix,
                  (p.flags & 1) != 0 ? 1 : 0);
}

// Each packet id is paired with the decoder that parses it and the function here that applies the
// result.
void InstallSpeechHandlers()
{
    SetPacketHandler<DecodeSpeech, ApplySpeech>(PKT_Speech);
    SetPacketHandler<DecodeUnicodeSpeech, ApplyUnicodeSpeech>(PKT_UnicodeSpeech);
    SetPacketHandler<DecodeLocalizedMessage, ApplyLocalizedMessage>(PKT_LocalizedMessage);
    SetPacketHandler<DecodeLocalizedMessageAffix, ApplyLocalizedMessageAffix>(PKT_LocalizedMessageAffix);
}
