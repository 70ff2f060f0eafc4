/** @file The chat packets applied to the chat window. */
#include "client/session/chat.h"

#include "client/core/config_store.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/chat_gump.h"
#include "client/net/packet_table.h"

void ApplyChatMessage(const ChatMessagePacket& p)
{
    const int type = p.type;
    // The name prompt and the chat window answer the player's own request, one of each at a time:
    // they take no room the server's windows could fill.
    if (type == 1003) {
        OpenChatNamePrompt();
        return;
    }
    if (type == 1005) {
        OpenChatGump(p.first);
        return;
    }
    ChatGump* chat = FindChatGump();
    if (chat == nullptr)
        return;
    if ((type >= 1 && type <= 36) || type == 40 || type == 41) {
        chat->AddNotice(type, p.first, p.second);
        if (type == 3)
            chat->RemoveUser(p.first);
        return;
    }
    switch (type) {
    case 37:
    case 38:
    case 39: chat->AddUserLine(type, p.first, p.second, p.language); break;
    case 1000: chat->AddConference(p.first, p.second == u"1"); break;
    case 1001: chat->RemoveConference(p.first); break;
    case 1004: CGumpManager::DestroyGump(chat); break;
    case 1006: chat->SetUser(p.first); break;
    case 1007: chat->RemoveUser(p.first); break;
    case 1008:
        chat->ClearUsers();
        chat->SetConferenceLine(ChatText(1));
        break;
    case 1009: {
        chat->SetConferenceLine(p.first);
        const uint16_t c = static_cast<uint16_t>(ChatColorSystemMessage & 0x7FFF);
        chat->TextArea()->AddLine(FillChatText(ChatText(95), p.first, p.second), c, c, -1, -1, nullptr);
        break;
    }
    default: {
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

void HandleOpenChatReply(const OpenChatReplyPacket&) {}

void InstallChatHandlers()
{
    SetPacketHandler<DecodeChatMessage, ApplyChatMessage>(PKT_ChatMessage);
    SetPacketHandler<DecodeChatLine, ApplyChatLine>(PKT_ChatCommand);
    SetPacketHandler<DecodeOpenChatReply, HandleOpenChatReply>(PKT_OpenChat);
}
