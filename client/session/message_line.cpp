/** @file The lines of the message service. */
#include "client/session/message_line.h"

#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/html_gump.h"
#include "client/gumps/game/gm_chat_gump.h"
#include "client/gumps/game/speech_display.h"
#include "client/gumps/game/web_page_gump.h"
#include "client/net/client_sock.h"
#include "client/net/message_line.h"
#include "client/render/text_manager.h"

#include <algorithm>
#include <vector>

namespace {

/** Closes the open question of a game master's chat request; true when one was open. */
bool closeChatQuestion()
{
    std::vector<CGump*> asked;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (auto* box = dynamic_cast<CMessengerBoxGump*>(g);
            box != nullptr && !g->closing && box->IsQuestion() && box->Kind() == kGmChatQuestion)
            asked.push_back(g);
    for (CGump* g : asked)
        CGumpManager::DestroyGump(g);
    return !asked.empty();
}

/** "/i": a game master asks for a chat session; the player answers in a question box. */
void askForChat(std::u16string_view rest)
{
    if (FindGMChatGump() != nullptr)
        return; // one session at a time: a second request is ignored
    // One question at a time: a newer request closes the one still open and asks anew.
    closeChatQuestion();
    ParseGmChatRequest(rest, GmChat().id, GmChat().name, CGMChatGump::kMaxName);
    // No chat window exists yet to centre the question on: it stands in the middle of the game area.
    CMessengerBoxGump* box = OpenQuestionBox(nullptr, kGmChatQuestion, u"A GM is requesting a chat session.",
                                             CGumpManager::GameArea());
    // The yes joins the session this question was about.
    box->answered = [session = GmChat()] {
        GmChat() = session;
        OpenGMChatGump();
    };
}

void endChat()
{
    CGMChatGump* chat = FindGMChatGump();
    if (chat == nullptr) {
        // The session asked about and not answered yet is the one ended (a request asked while a
        // chat is open is ignored): its question is withdrawn, so that no yes joins it after.
        if (closeChatQuestion())
            OpenNoticeBox(nullptr, 0, u"The GM has ended this chat session.", CGumpManager::GameArea());
        return;
    }
    OpenNoticeBox(nullptr, 0, u"The GM has ended this chat session.", chat->ScreenRect());
    CGumpManager::DestroyGump(chat);
}

} // namespace

void HandleGMSMessage(const char16_t* text, size_t units)
{
    MessageLine().available = 1;
    const std::u16string_view line(text, text != nullptr ? std::min(units, kMaxMessageLineUnits) : 0);
    const std::u16string_view rest = line.size() >= 2 ? line.substr(2) : std::u16string_view();
    switch (GmsLineCommand(line)) {
    case u'h':
        if (CWebPageGump* page = FindWebPageGump())
            page->SetPage(rest);
        break;
    case u'f':
        if (CWebPageGump* page = FindWebPageGump())
            page->SetPage(u"Cannot load the requested page.");
        break;
    case u'e': endChat(); break;
    case u'i': askForChat(rest); break;
    case u'm':
        if (CGMChatGump* chat = FindGMChatGump())
            chat->AddLine(std::u16string(GmChatLineText(rest)));
        break;
    case u'p':
        messengerSink().SetState(1);
        if (MessageLine().socket != nullptr)
            SendGMSCommand(kGmsMessageList, u"");
        break;
    case u'b': messengerSink().AddressBook(rest); break;
    case u's':
        if (messengerSink().MessageList(rest) > 0)
            TextManager::AddSystemMessage(0, 3, "You have a new message.");
        break;
    case u'k': AddSystemUnicodeText(43, 3, std::u16string(GmsSystemText(line)), nullptr); break;
    case u'r': messengerSink().MailText(rest); break;
    default: break;
    }
}
