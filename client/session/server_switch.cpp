/** @file A switch between open shard connections. */
#include "client/session/server_switch.h"

#include "client/core/config_store.h"
#include "client/core/session_state.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/login/login_state.h"
#include "client/net/server_sessions.h"
#include "client/session/session_parts.h"
#include "client/world/map_view.h"
#include "client/world/object_manager.h"
#include "client/world/world_entry.h"
#include "client/world/world_objects.h"

void DropWorldForSwitch(std::function<void()> then)
{
    // Nothing of the world left behind stays: its windows, objects, combat, targets, requests and
    // party (each session part drops its world). The windows close first (once no input event is
    // under way, so that they are deleted at once) while the connection left behind is still the
    // active one: what they send on closing (a book's pages, the profile, the chat's leave, a
    // query's cancel) goes to their own shard, or nowhere when it is gone, never to the shard
    // switched to.
    // Her desktop is written as the windows stand, as at a log-out: the world switched to is
    // another character's, whose windows go into no file of hers.
    CGumpManager::AfterClosings([then = std::move(then)] {
        CGumpManager::SaveDesktopOfTheWorldLeft();
        CloseSessionWindows();
        DropSessionWorld();
        if (CPlayerMobile* player = World().player)
            player->Invalidate();
        then();
    });
}

void SavePlayerStateInto(CServerSession& session)
{
    const CPlayerMobile* player = World().player;
    if (player == nullptr)
        return;
    session.playerSerial = static_cast<int32_t>(player->GetSerial());
    session.x = static_cast<uint16_t>(player->locX);
    session.y = static_cast<uint16_t>(player->locY);
    session.z = static_cast<uint16_t>(player->z);
    session.direction = static_cast<uint8_t>(player->direction);
    session.state = static_cast<uint8_t>(player->highlightClass);
    // Her body there (a ghost's, perhaps): the world taken up again is drawn and judged with it
    // until its server sends her again, never with the body of the character left.
    session.savedData["body"] = player->graphic;
}

void RestorePlayerStateFrom(const CServerSession& session)
{
    CPlayerMobile* player = World().player;
    if (player == nullptr)
        return;
    if (session.playerSerial != -1) {
        WorldEntry().playerSerial = static_cast<uint32_t>(session.playerSerial);
        player->SetSerial(WorldEntry().playerSerial);
    }
    player->SetHighlightClass(session.state);
    player->direction = session.direction & 7;
    if (const auto body = session.savedData.find("body"); body != session.savedData.end())
        player->SetGraphic(static_cast<uint16_t>(body->second));
    const auto z = static_cast<int16_t>(session.z);
    MapView::SetCenter(session.x, session.y, z);
    player->MoveTo(session.x, session.y, z);
    player->Invalidate();
    // Back in the world her files are named for: the windows the switch away closed open again
    // where her desktop, written at that switch, holds them.
    CGumpManager::ReopenDesktopWindows();
}

void SwitchPlayedCharacterName(CServerSession* left, const CServerSession& to)
{
    // The name the world shows as the player's (the trade window, the bill's signature, the
    // title) is the character's of the shard played, never one left behind.
    if (left != nullptr)
        left->characterName = loginState().characterName;
    if (!to.characterName.empty())
        CopyConfigText(loginState().characterName, to.characterName.c_str());
}
