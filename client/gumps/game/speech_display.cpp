/** @file The speech display of the game screen: the text manager's system texts, the handlers' speech and the world's overhead texts shown as bark gumps, and the typed line shown in its gump. */
#include "client/gumps/game/speech_display.h"

#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/game/bark_gump.h"
#include "client/gumps/game/input_gump.h"
#include "client/gumps/game/world_view.h"
#include "client/core/config_store.h"
#include "client/core/player_files.h"
#include "client/core/shared_functions.h"
#include "client/data/translation_link.h"
#include "client/world/game_state.h"
#include "client/render/text_manager.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"
#include "client/world/world_services.h"

#include <map>

namespace {

/** Translated texts, like hovered ones, show in hue 53. */
constexpr int32_t kTranslatedHue = 53;

/** The notices of the core (queued speech, connection notes) as system texts. */
constexpr int32_t kNoticeHue = 946;
// Font paired with kNoticeHue; ShowSystemNotice passes both to TextManager::AddSystemMessage, so
// every notice looks the same whatever called it.
constexpr int32_t kNoticeFont = 3;

// Serves the world's overhead texts from each object's chain of CBarkGump, which starts at
// object.overheadMessages with the newest and runs through Older() to the oldest and back through
// Newer(); g_overhead, the one instance, is what SpeechOverheadMessages hands out.
class BarkOverheadMessages final : public OverheadMessageServices {
public:
    // The first pass counts the chain and finds its oldest bark. The second walks toward newer
    // ones, closing non-persistent barks until two remain. Persistent barks are never counted
    // down, so more than two can stay. Example: oldest to newest P (persistent), A, B, C: P is
    // kept at count 4, A closes (3), B closes (2), the loop stops, and P and C remain.
    void TrimOverheadMessages(CObj& object) override
    {
        int count = 0;
        CBarkGump* oldest = nullptr;
        for (CBarkGump* b = object.overheadMessages; b != nullptr; b = b->Older()) {
            ++count;
            oldest = b;
        }
        // From the oldest end: non-persistent texts go while more than two remain.
        for (CBarkGump* b = oldest; b != nullptr && count > 2;) {
            // The link is read before Close, so the walk goes on without reading b after it is
            // closed.
            CBarkGump* newer = b->Newer();
            if (!b->persistent) {
                b->Close();
                --count;
            }
            b = newer;
        }
    }
    // Only DeleteAllOverheadMessages clears the head itself after its DeleteChain.
    void ClearOverheadMessages(CObj& object) override { CBarkGump::DeleteChain(object, true); }
    void DeleteAllOverheadMessages(CObj& object) override
    {
        CBarkGump::DeleteChain(object, false);
        // Cleared after DeleteChain, so a later walk from object.overheadMessages starts on an
        // empty chain.
        object.overheadMessages = nullptr;
    }
    void AddOverheadMessage(CObj& object, const char* text, int32_t hue, int32_t font) override
    {
        // The new bark is not kept here; the other methods only reach barks through
        // object.overheadMessages.
        new CBarkGump(&object, text, hue, font, nullptr, 0);
    }
    void RepositionOverheadMessages(CObj& object) override
    {
        // Walks from newest to oldest, so each bark gets Reposition once.
        for (CBarkGump* b = object.overheadMessages; b != nullptr; b = b->Older())
            b->Reposition();
    }
    // Appends to out without clearing it, newest first, because the walk starts at the chain's
    // head.
    void CopyOverheadMessages(CObj& object, std::vector<SavedOverheadMessage>& out) override
    {
        for (CBarkGump* b = object.overheadMessages; b != nullptr; b = b->Older()) {
            SavedOverheadMessage m;
            // Kept as 8-bit text: a unit past 255 becomes '?'.
            for (char16_t unit : b->WideText())
                m.text.push_back(unit < 256 ? static_cast<char>(unit) : '?');
            m.font = b->Font();
            m.hue = b->Hue();
            // The start tick and lifetime are saved so RestoreOverheadMessage can hand them to
            // KeepTiming; otherwise a restored text would start its life over.
            m.startTick = b->StartTick();
            m.lifetime = b->Lifetime();
            out.push_back(std::move(m));
        }
    }
    void RestoreOverheadMessage(CObj& object, const SavedOverheadMessage& m) override
    {
        // Shown again, not said again: the journal has the line already.
        const bool suppressed = TextManager::Suppressed();
        // The earlier suppression is put back afterwards, so a caller that already had suppression
        // on keeps it on.
        TextManager::SetSuppressed(true);
        auto* bark = new CBarkGump(&object, m.text.c_str(), m.hue, m.font, nullptr, 0);
        TextManager::SetSuppressed(suppressed);
        // Only a bark that is still a live gump after its constructor gets the saved timing.
        if (IsLiveGump(bark))
            bark->KeepTiming(m.startTick, m.lifetime);
    }
};


// Holds at most one CInputGump in gump_: the first Show or ShowUnicode creates it, later calls
// redraw it, and Close destroys it and clears the reference; the destructor closes whatever is
// still open.
class GumpInputLineDisplay final : public InputLineDisplay {
public:
    ~GumpInputLineDisplay() override { Close(); }
    // Show and ShowUnicode share gump_, so an 8-bit line after a UTF-16 one redraws the same gump
    // rather than opening a second.
    void Show(const char* text, int32_t hue, int32_t font) override
    {
        if (gump_ == nullptr)
            gump_ = new CInputGump(text, hue, font);
        else
            gump_->Redraw(text, hue, font);
    }
    void ShowUnicode(const char16_t* text, int32_t hue) override
    {
        if (gump_ == nullptr)
            gump_ = new CInputGump(text, hue);
        else
            gump_->RedrawUnicode(text, hue);
    }
    // A second Close finds gump_ null, destroys nothing and only clears the reference again.
    void Close() override
    {
        if (gump_ != nullptr)
            CGumpManager::DestroyGump(gump_);
        gump_ = nullptr;
    }

private:
    GumpRef<CInputGump> gump_;
};

// File-scope instances returned by SpeechOverheadMessages and SpeechInputLineDisplay; callers get
// references to these same objects.
BarkOverheadMessages g_overhead;
GumpInputLineDisplay g_inputDisplay;

} // namespace

// A function-local static; ResetSpeechState overwrites it in place, so references to it stay
// valid.
SpeechDisplayState& SpeechDisplay()
{
    static SpeechDisplayState state;
    return state;
}

namespace {

// The serial meaning no speaker: the display functions skip the object lookup for it, and
// DisplaySpeech prefixes a type 1 line from it with "[System]: ".
constexpr uint32_t kNoSerial = 0xFFFFFFFF;

LastSpeakerRecord& lastSpeaker()
{
    return SpeechDisplay().lastSpeaker;
}

// Bound on pendingTranslations; queueTranslation drops the lowest value once this many are
// waiting.
constexpr size_t kMaxPendingTranslations = 256;
/**
 * The value of the last translation request. The sequence runs on for the whole run: an answer
 * the helper still sends for a request of an earlier session never matches a new one.
 */
uint32_t g_nextTranslation = 0;

// Callback of the translation helper; value picks the pending entry. The entry is erased before
// any other check, so each answer is used once, even when its speaker has gone or is ignored by
// then. The text shows as plain speech, without a language.
void showTranslation(void*, int32_t value, const WideChar*, const WideChar* text)
{
    std::map<int32_t, PendingTranslation>& waiting = SpeechDisplay().pendingTranslations;
    const auto it = waiting.find(value);
    if (it == waiting.end())
        return;
    const PendingTranslation pending = it->second;
    waiting.erase(it);
    CDynamicObj* object = CObjectManager::FindObject(pending.serial);
    // Nothing shows for a speaker no longer in the object manager, a null text or an ignored
    // serial.
    if (object == nullptr || text == nullptr || IsSerialIgnored(pending.serial))
        return;
    SpeakOverObject(*object, std::u16string(text), pending.hue, pending.font, SpeechKind::Say);
}

/** True when the text went to the translation helper, whose answer shows it later. */
bool queueTranslation(uint32_t serial, uint16_t hue, uint16_t font, const char* language, const std::u16string& text)
{
    // A false return makes DisplayUnicodeSpeech show the original text at once.
    if (!LanguageTranslationServer::isEnabled() || !LanguageTranslationServer::setSourceLanguage(language))
        return false;
    // Masked to 31 bits so the value stays non-negative as int32_t. The first request gives 1;
    // after 0x7FFFFFFF the next gives 0.
    const int32_t value = static_cast<int32_t>(++g_nextTranslation & 0x7FFFFFFF);
    // A negative result means the request was not taken; nothing waits and the caller shows the
    // text itself.
    if (LanguageTranslationServer::Packet::request(nullptr, text.c_str(), showTranslation, nullptr, value) < 0)
        return false;
    // The helper forgets its oldest requests past its own bound; so do we.
    std::map<int32_t, PendingTranslation>& waiting = SpeechDisplay().pendingTranslations;
    // The map is ordered by value, so begin() is the lowest value. That is the oldest request
    // until the sequence wraps. Example: with values 1 to 256 waiting, request 257 drops 1.
    if (waiting.size() >= kMaxPendingTranslations)
        waiting.erase(waiting.begin());
    waiting[value] = PendingTranslation{serial, hue, font};
    return true;
}

// Each byte is zero-extended to one UTF-16 unit. The cast through unsigned char keeps 0xE9 as
// U+00E9, not the sign-extended 0xFFE9.
std::u16string widen(const std::string& text)
{
    std::u16string out;
    for (char c : text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

void ResetSpeechState()
{
    // Afterwards IsFresh() is true. g_nextTranslation is left running, so stale answers still
    // miss.
    SpeechDisplay() = SpeechDisplayState{};
}

void ShowSystemLine(const char* text, int32_t hue, int32_t font)
{
    // A null text becomes an empty system line, not a skipped one.
    TextManager::AddSystemMessage(hue, font, text != nullptr ? text : "");
}

void SpeakOverObject(CObj& object, const std::u16string& text, int32_t hue, int32_t font, SpeechKind kind,
                     const char* language)
{
    // Speech replaces the speaker's earlier texts; the journal names the speaker. A label
    // (speech of type 6) reads "You see: ..." and belongs to the open gump of the item's
    // container, which takes it along when it closes.
    CBarkGump::DeleteChain(object, true);
    // lastSpeaker is read here, not passed in. Callers set it just before calling, but an answer
    // coming through showTranslation uses whatever speaker was last recorded when the answer
    // arrives.
    const bool label = lastSpeaker().kind == 3;
    TextManager::PrefixMode() = label ? 3 : 2;
    TextManager::SpeakerName() = label ? std::string() : lastSpeaker().name;
    // The container's gump is looked up only for a label on an item that has a parent; any other
    // bark gets no gump.
    void* gump = label && object.parent != nullptr ? CGumpManager::FindGumpOfContainer(&object) : nullptr;
    auto* bark = new CUnicodeBarkGump(&object, text, hue, font, language, gump);
    // Persistent is set only on a live bark; TrimOverheadMessages never closes such a bark.
    if (IsLiveGump(bark))
        bark->persistent = kind == SpeechKind::Persistent;
}

void AddSystemUnicodeText(uint16_t hue, uint16_t font, const std::u16string& text, const char* language)
{
    // A system line has no object; setting kind 1 makes the next SpeakOverObject treat the speaker
    // as not a label.
    lastSpeaker().kind = 1;
    TextManager::PrefixMode() = 1;
    new CUnicodeBarkGump(nullptr, text, hue, font, language, nullptr);
}

void DisplayUnicodeSpeech(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font,
                          const char* language, const std::string& name, const std::u16string& text)
{
    (void)graphic;
    // An empty name drops the speech as well as an empty text.
    if (name.empty() || text.empty())
        return;
    // Unicode speech of type 10 or above is dropped, unlike 8-bit speech, which still takes type
    // 10.
    if (type == 1 || type == 5 || type >= 10)
        return;
    CDynamicObj* object = serial != kNoSerial ? CObjectManager::FindObject(serial) : nullptr;
    // A speaker not in the world shows as a system line. This comes before the ignore check and
    // records no name.
    if (object == nullptr) {
        AddSystemUnicodeText(hue, font, text, language);
        return;
    }
    if (IsSerialIgnored(serial))
        return;
    lastSpeaker().name = name;
    // Example: type 0 records kind 2 and may be translated; type 6 records kind 3 and shows as a
    // label; type 7 shows as a bark. Neither 6 nor 7 goes to the translation helper.
    lastSpeaker().kind = type == 6 ? 3 : 2;
    // When the helper takes the text, nothing shows now; showTranslation shows the answer later.
    if (type != 6 && type != 7 && queueTranslation(serial, hue, font, language, text))
        return;
    SpeakOverObject(*object, text, hue, font, type == 7 ? SpeechKind::Bark : SpeechKind::Say, language);
}

void DisplaySpeech(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font,
                   const std::string& name, const std::string& text)
{
    (void)graphic;
    if (name.empty() || text.empty())
        return;
    // Type 1 becomes a system line before the ignore check. Example: "hi" from kNoSerial reads
    // "[System]: hi"; from a serial it reads "Name: hi".
    if (type == 1) {
        const std::string line = serial == kNoSerial ? "[System]: " + text : name + ": " + text;
        lastSpeaker().kind = 1;
        ShowSystemLine(line.c_str(), hue, font);
        return;
    }
    // Types 2 to 10 other than 5 go on; 10 is the only type shown as Persistent.
    if (type == 5 || type >= 11)
        return;
    CDynamicObj* object = serial != kNoSerial ? CObjectManager::FindObject(serial) : nullptr;
    // Unlike type 1, this line carries no name prefix.
    if (object == nullptr) {
        lastSpeaker().kind = 1;
        ShowSystemLine(text.c_str(), hue, font);
        return;
    }
    if (IsSerialIgnored(serial))
        return;
    lastSpeaker().name = name;
    lastSpeaker().kind = type == 6 ? 3 : 2;
    const SpeechKind kind = type == 7 ? SpeechKind::Bark : type == 10 ? SpeechKind::Persistent : SpeechKind::Say;
    SpeakOverObject(*object, widen(text), hue, font, kind);
}

// The request's value is the object's serial; 0 is not looked up. Unlike SpeakOverObject, the
// object's earlier texts stay and the ignore list is not checked.
void ShowClickedTranslation(void*, int32_t serial, const WideChar*, const WideChar* text)
{
    CDynamicObj* object = serial != 0 ? CObjectManager::FindObject(static_cast<uint32_t>(serial)) : nullptr;
    if (object == nullptr || text == nullptr)
        return;
    TextManager::PrefixMode() = 1;
    new CUnicodeBarkGump(object, text, kTranslatedHue, BarkUnicodeFont(), nullptr, nullptr);
}

namespace {

// System texts as barks with no object; the text manager receives each new gump from MakeBark.
class SystemBarkGumps final : public SystemBarkMaker {
public:
    CGump* MakeBark(const char* text, int32_t hue, int32_t font) override
    {
        return new CBarkGump(nullptr, text, hue, font, nullptr, 0);
    }
};

} // namespace

// One maker for the whole run, made on first use.
SystemBarkMaker& SystemBarkGumpMaker()
{
    static SystemBarkGumps maker;
    return maker;
}

OverheadMessageServices& SpeechOverheadMessages()
{
    return g_overhead;
}

InputLineDisplay& SpeechInputLineDisplay()
{
    return g_inputDisplay;
}

// Notices always use kNoticeHue and kNoticeFont, whoever sends them.
void ShowSystemNotice(const std::string& text)
{
    TextManager::AddSystemMessage(kNoticeHue, kNoticeFont, text.c_str());
}
