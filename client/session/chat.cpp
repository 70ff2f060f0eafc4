/** @file The chat packets applied to the chat window. */
#include "client/session/chat.h"

#include "client/core/config_store.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/chat_gump.h"
#include "client/net/packet_table.h"

// Applies decoded chat packets to the chat window. InstallChatHandlers binds each packet id to a
// decoder and an apply function, so these functions receive packets already decoded.
// ApplyChatMessage turns the raw type into a kind. A name prompt or an open request acts even with
// no window; every other kind needs the window FindChatGump returns and is dropped without one.
// The reply to opening chat is decoded and ignored.
void ApplyChatMessage(const ChatMessagePacket& p)
{
    const int type = p.type;
    // The kind picks the branch, while the raw type is kept: notices and user lines pass it on,
    // and type 3 also removes a user.
    const ChatMessageKind kind = ChatMessageKindOf(p.type);
    // The name prompt and the chat window answer the player's own request, one of each at a time:
    // they take no room the server's windows could fill.
    if (kind == ChatMessageKind::NamePrompt) {
        OpenChatNamePrompt();
        return;
    }
    if (kind == ChatMessageKind::Open) {
        OpenChatGump(p.first);
        return;
    }
    ChatGump* chat = FindChatGump();
    if (chat == nullptr)
        return;
    switch (kind) {
    case ChatMessageKind::Notice:
        chat->AddNotice(type, p.first, p.second);
        // A type 3 notice also takes the named user off the user list, after the notice line is
        // added.
        if (type == 3)
            chat->RemoveUser(p.first);
        break;
    case ChatMessageKind::UserLine: chat->AddUserLine(type, p.first, p.second, p.language); break;
    case ChatMessageKind::ConferenceAdded: chat->AddConference(p.first, p.second == u"1"); break;
    case ChatMessageKind::ConferenceRemoved: chat->RemoveConference(p.first); break;
    case ChatMessageKind::Close: CGumpManager::DestroyGump(chat); break;
    case ChatMessageKind::SetUser: chat->SetUser(p.first); break;
    case ChatMessageKind::UserLeft: chat->RemoveUser(p.first); break;
    case ChatMessageKind::UsersCleared:
        chat->ClearUsers();
        // Clearing the users also resets the conference line to chat text 1.
        chat->SetConferenceLine(ChatText(1));
        break;
    case ChatMessageKind::ConferenceJoined: {
        chat->SetConferenceLine(p.first);
        // Masking to 15 bits gives one colour value, used for both the text and the name of the
        // joined line.
        const uint16_t c = static_cast<uint16_t>(ChatColorSystemMessage & 0x7FFF);
        chat->TextArea()->AddLine(FillChatText(ChatText(95), p.first, p.second), c, c, -1, -1, nullptr);
        break;
    }
    // NamePrompt and Open returned above and cannot arrive here; listing every enum value keeps
    // the switch complete, so Other and Count show "Error" in mode 0's colours.
    case ChatMessageKind::NamePrompt:
    case ChatMessageKind::Open:
    case ChatMessageKind::Other:
    case ChatMessageKind::Count: {
        const auto [text, name] = ChatModeColours(0);
        chat->TextArea()->AddLine(u"Error", text, name, -1, -1, nullptr);
        break;
    }
    }
}

void ApplyChatLine(const ChatLinePacket& p)
{
    if (ChatGump* chat = FindChatGump())
        chat->AddModeLine(p.type, p.text);
}

// The empty body lets the packet be decoded and consumed without acting on it.
void HandleOpenChatReply(const OpenChatReplyPacket&) {}

void InstallChatHandlers()
{
    SetPacketHandler<DecodeChatMessage, ApplyChatMessage>(PKT_ChatMessage);
    SetPacketHandler<DecodeChatLine, ApplyChatLine>(PKT_ChatCommand);
    SetPacketHandler<DecodeOpenChatReply, HandleOpenChatReply>(PKT_OpenChat);
}
