/** @file The player's Unicode speech out. */
#include "client/gumps/framework/speech_sender.h"

#include "client/core/app.h"
#include "client/core/player_files.h"
#include "client/data/language_manager.h"
#include "client/data/unicode_text.h"
#include "client/net/client_sock.h"
#include "client/net/packets_speech.h"
#include "client/render/text_manager.h"

#include <vector>

void SendUnicodeSpeechText(const std::u16string& source, uint8_t mode)
{
    std::u16string text = source;
    uint16_t hue = static_cast<uint16_t>(CurrentSpeechHue);
    // An emote skips the keyword check and always goes out as plain speech.
    if (mode == 2) {
        text = u"*" + text + u"*";
        hue = static_cast<uint16_t>(CurrentEmoteHue);
    } else if (FindSpeechKeywords(text.c_str(), static_cast<int32_t>(text.size()), mode) > 0) {
        return; // the keyword form of the packet has gone out
    }
    char language[4];
    copyLanguageCode(language, LanguageManager::getUserLanguageCode());
    std::vector<uint8_t> packet = BuildUnicodeSpeechRequest(mode, hue, 3, language, text);
    // An empty packet means it could not be built, and nothing is sent.
    if (packet.empty())
        return;
    // With no active connection the line is dropped without notice.
    if (CClientSock* connection = ActiveConnection())
        connection->SendPacket(packet.data());
}

void SpeakUnicode(const std::u16string& text, uint8_t mode)
{
    // The spam count grows by the line's length in UTF-16 units, after it is sent.
    if (IsUnderSpamLimit()) {
        SendUnicodeSpeechText(text, mode);
        AddSpamCount(static_cast<int>(text.size()));
        return;
    }
    // Over the limit the notice shows as a system message and the line waits in the queue; it is
    // not sent now.
    TextManager::AddSystemMessage(0, 3, SpeechQueuedNotice().c_str());
    QueueUnicodeSpeech(text, mode);
}
