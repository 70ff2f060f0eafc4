/** @file The connections' needs of the world and the windows, in the running client. */
#include "client/session/net_host.h"

#include "client/gumps/framework/popup_menu.h"
#include "client/gumps/game/game_windows.h"
#include "client/session/message_line.h"
#include "client/session/server_switch.h"

#include <utility>

// The drag is ended through EndDrag, so an item carried on the pointer is put back before any
// notice about the lost connection appears.
void NetHostOfTheClient::DeleteDragGump()
{
    EndDrag();
}

// The callback is moved along unchanged: the other connection is made active only after the world
// left behind has been released, which waits on the closing windows.
void NetHostOfTheClient::DropWorldForServerSwitch(std::function<void()> then)
{
    DropWorldForSwitch(std::move(then));
}

void NetHostOfTheClient::RestorePlayerState(const CServerSession& session)
{
    RestorePlayerStateFrom(session);
}

void NetHostOfTheClient::SavePlayerState(CServerSession& session)
{
    SavePlayerStateInto(session);
}

void NetHostOfTheClient::SwitchPlayedCharacter(CServerSession* left, const CServerSession& to)
{
    SwitchPlayedCharacterName(left, to);
}

// The rows keep the items' order, so a row's position matches its item's index in items, each row
// carrying the item's text and greyed state.
void NetHostOfTheClient::ShowSessionMenu(const std::vector<SessionMenuItem>& items, std::function<void(int)> chosen)
{
    std::vector<PopupMenuItem> rows;
    for (const SessionMenuItem& item : items)
        rows.push_back({item.text, item.greyed});
    ShowPopupMenuAtPointer(std::move(rows), std::move(chosen));
}

// Lines from the message service go straight to the session's handler, which acts on their first
// two characters.
void NetHostOfTheClient::MessageServiceMessage(const char16_t* text, size_t units)
{
    HandleGMSMessage(text, units);
}
