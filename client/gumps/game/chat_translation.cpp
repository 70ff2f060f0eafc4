/** @file Chat lines handed to the translation helper, and the text areas their answers go to. */
#include "client/gumps/game/chat_translation.h"

#include "client/core/config_store.h"
#include "client/data/translation_link.h"
#include "client/gumps/framework/chat_widgets.h"
#include "client/gumps/game/chat_gump.h"

#include <algorithm>
#include <map>

namespace {

struct Target {
    CGump* window = nullptr;
    ChatTextBox* area = nullptr;
};

/** A line waiting for its translation, known by its target's key, never by a pointer. */
struct Pending {
    uint32_t key = 0;
    std::u16string name;
    uint16_t textColour = 0;
    uint16_t nameColour = 0;
};

/** Requests whose answer never comes are forgotten, oldest first, past this many. */
constexpr size_t kMaxPending = 256;

/** The chat windows' text areas by key, and the lines waiting for their translations by request value. */
struct ChatTranslationState {
    std::map<uint32_t, Target> targets;
    std::map<int32_t, Pending> pending;
};

ChatTranslationState& state()
{
    static ChatTranslationState s;
    return s;
}

/** The last key and request value handed out; never reused within a run (see the header). */
uint32_t g_lastKey = 0;
int32_t g_lastRequest = 0;

void translationArrived(void*, int32_t value, const WideChar*, const WideChar* text)
{
    const auto it = state().pending.find(value);
    if (it == state().pending.end())
        return;
    const Pending pending = std::move(it->second);
    state().pending.erase(it);
    const auto target = state().targets.find(pending.key);
    if (target == state().targets.end() || target->second.window->closing || text == nullptr)
        return;
    std::u16string line = pending.name.empty() ? std::u16string() : pending.name + u": ";
    line += text;
    if (line.size() > kChatLineUnits)
        line.resize(kChatLineUnits);
    const int last = std::min(static_cast<int>(pending.name.size()), static_cast<int>(kChatLineUnits)) - 1;
    target->second.area->AddLine(line, pending.textColour, pending.nameColour, last >= 0 ? 0 : -1, last, nullptr);
}

} // namespace

uint32_t AddChatTranslationTarget(CGump* window, ChatTextBox* area)
{
    const uint32_t key = ++g_lastKey;
    state().targets[key] = Target{window, area};
    return key;
}

void RemoveChatTranslationTarget(uint32_t key)
{
    state().targets.erase(key);
    std::erase_if(state().pending, [key](const auto& entry) { return entry.second.key == key; });
}

bool RequestChatTranslation(uint32_t key, const char* language, const std::u16string& name, const std::u16string& text,
                            uint16_t textColour, uint16_t nameColour)
{
    if (language == nullptr || !LanguageTranslationServer::setSourceLanguage(language))
        return false;
    const int32_t value = g_lastRequest = g_lastRequest == 0x7FFFFFFF ? 1 : g_lastRequest + 1;
    const std::u16string prefix = name.empty() ? std::u16string() : name + u": ";
    if (LanguageTranslationServer::Packet::request(name.empty() ? nullptr : prefix.c_str(), text.c_str(),
                                                   translationArrived, nullptr, value) < 0)
        return false;
    if (state().pending.size() >= kMaxPending)
        state().pending.erase(state().pending.begin());
    state().pending[value] = Pending{key, name, textColour, nameColour};
    return true;
}

bool TranslateChatLine(uint32_t key, int index)
{
    const auto target = state().targets.find(key);
    if (target == state().targets.end())
        return false;
    const auto& lines = target->second.area->Lines();
    if (index < 0 || static_cast<size_t>(index) >= lines.size())
        return false;
    const ChatTextBox::Line& line = lines[static_cast<size_t>(index)];
    if (line.tag[0] == '\0')
        return false;
    // The name is the line's second-colour range; the text is what follows it, less the
    // separating colon and blanks (the whole line when there is no name or nothing after it).
    std::u16string userName, text = line.text;
    if (line.first >= 0 && line.last >= line.first && static_cast<size_t>(line.last) < line.text.size()) {
        userName = line.text.substr(static_cast<size_t>(line.first), static_cast<size_t>(line.last - line.first + 1));
        size_t from = static_cast<size_t>(line.last) + 1;
        while (from < line.text.size() && (line.text[from] == u':' || line.text[from] == u' '))
            ++from;
        if (from < line.text.size())
            text = line.text.substr(from);
        else
            userName.clear();
    }
    return RequestChatTranslation(key, line.tag, userName, text, line.colour, line.second);
}

void ResetChatTranslations()
{
    state() = ChatTranslationState{};
}

bool ChatTranslationsFresh()
{
    return state().targets.empty() && state().pending.empty();
}

void TranslateChatLineAt(uint32_t key, int px, int py)
{
    const auto target = state().targets.find(key);
    if (target == state().targets.end())
        return;
    const CGump* window = target->second.window;
    const ChatTextBox* area = target->second.area;
    if (window->minimized == 0 && TranslationServerAutomatic == 0 && TranslationServerManual != 0 && px >= area->x &&
        px < area->x + area->width && py >= area->y && py < area->y + area->height)
        TranslateChatLine(key, area->LineAt(py - area->y));
}
