/** @file The player's walk and the world's requests over the main connection. */
#include "client/session/walk_services.h"

#include "client/net/client_sock.h"
#include "client/net/packet_builders.h"
#include "client/net/packets_trade.h"
#include "client/world/game_state.h"
#include "client/world/map_view.h"
#include "client/world/object_manager.h"
#include "client/world/pace_table.h"
#include "client/world/walk.h"
#include "client/world/world_draw_services.h"
#include "client/world/world_entry.h"
#include "client/world/world_objects.h"
#include "client/world/world_services.h"

// The pointer and sound calls of the walk go through this slot, so the walk reaches the mouse and
// sound only through whatever client fills it.
KZ_SERVICE_SLOT(WalkClient, walkClientSlot, "walk client")

namespace {

CPlayerMobile* player()
{
    return World().player;
}

// With no active connection the packet is built but not sent, with no error.
void sendOn(CClientSock* connection, uint8_t* packet)
{
    if (connection != nullptr)
        connection->SendPacket(packet);
}

/** The walk's view of the player and the connection. */
class NetWalkServices final : public WalkServices {
public:
    // A player record counts only once the world has been entered.
    bool HasPlayer() override { return player() != nullptr && WorldEntry().entered; }
    WalkPlayer Player() override
    {
        // With no player the walk gets the default WalkPlayer.
        WalkPlayer out;
        if (CPlayerMobile* p = player()) {
            out.x = p->locX;
            out.y = p->locY;
            out.z = p->z;
            // Only the low three bits are kept: direction 0x83 reads as 3.
            out.direction = p->direction & 7;
            out.body = p->graphic;
            out.ghost = p->IsGhost() != 0;
            // Mounted means slot 25 holds an object; seaMounted also needs that object's graphic
            // to be 16051.
            const CObj* mount = p->layers[25];
            out.mounted = mount != nullptr;
            out.seaMounted = mount != nullptr && mount->graphic == 16051;
            out.walkFrame = p->walkFrame;
        }
        return out;
    }
    void SetPlayerPosition(int32_t x, int32_t y, int32_t z) override
    {
        if (CPlayerMobile* p = player())
            p->MoveTo(x, y, z);
    }
    void SetPlayerDirection(int32_t direction) override
    {
        if (CPlayerMobile* p = player())
            p->direction = static_cast<uint8_t>(direction & 7);
    }
    // Null when there is no player, so callers must check before use.
    WalkKeySlots* PlayerWalkKeys() override { return player() != nullptr ? &player()->walkKeys : nullptr; }
    int32_t Pace(int32_t body, int32_t run) override { return PaceTable::GetPace(body, run != 0); }
    // No player counts as idle.
    bool PlayerIdle() override { return player() == nullptr || player()->idle != 0; }
    void SetPlayerIdle(bool idle) override
    {
        CPlayerMobile* p = player();
        // Off-map players are skipped; a listed player is taken out of the draw list and put back
        // around the change, and an unlisted one is never added.
        if (p == nullptr || p->offMap != 0)
            return;
        const bool listed = p->inList != 0;
        if (listed)
            p->RemoveFromDrawList();
        p->idle = idle ? 1 : 0;
        if (listed)
            p->AddToDrawList();
    }
    void SetPlayerWalkFrame(int32_t frame) override
    {
        if (CPlayerMobile* p = player())
            p->walkFrame = frame;
    }
    /** The following flag of packet 0x15 (not the player's own, which the world view's follow command sets). */
    bool ServerFollowMode() override { return Game().following; }
    bool PointerNearCenter() override { return walkClientSlot().get().PointerNearCenter(); }
    void PlaySoundIfOn(int32_t sound) override { walkClientSlot().get().PlaySoundIfOn(sound); }
    // Moves are sendable only with a socket, past the login phase, and after world entry.
    bool GameConnected() override
    {
        CClientSock* main = ActiveConnection();
        return main != nullptr && main->HasSocket() && main->PastLoginPhase() && WorldEntry().entered;
    }
    void SendMoveRequest(uint8_t direction, uint8_t sequence, uint32_t key) override
    {
        uint8_t packet[16];
        BuildMoveRequestPacket(packet, direction, sequence, key);
        sendOn(ActiveConnection(), packet);
    }
    void SendWalkResync() override
    {
        uint8_t packet[8];
        BuildWalkResyncPacket(packet);
        sendOn(ActiveConnection(), packet);
    }
    void StepView(int32_t dx, int32_t dy, int32_t z) override { MapView::StepView(dx, dy, z); }
    void SetCenter(int32_t x, int32_t y, int32_t z) override { MapView::SetCenter(x, y, z); }
    void SayOverPlayer(const char* text) override
    {
        if (CPlayerMobile* p = player())
            p->AddOverheadMessage(text, 946, 3);
    }
    void CloseContainersOutOfReach() override { worldGumps().CloseContainersOutOfReach(); }
    // Begin and End pair up around a step: Begin takes the player out of the draw list, and only
    // End puts it back, and not while the player is off the map.
    void BeginStepFrame() override
    {
        CPlayerMobile* p = player();
        if (p == nullptr)
            return;
        p->StopAction();
        worldDraw().InvalidateMobileLights(*p);
        p->RemoveFromDrawList();
        // The step's time is stamped before End runs.
        p->lastMoveTime = WorldNow();
    }
    void EndStepFrame(int32_t drawZ, int32_t scrollX, int32_t scrollY, bool moved) override
    {
        CPlayerMobile* p = player();
        if (p == nullptr || p->offMap != 0)
            return;
        p->drawZ = drawZ;
        // The view and the overhead messages follow the new position before the player rejoins the
        // draw list.
        worldDraw().FollowPlayerStep(p->locX, p->locY, scrollX, scrollY, moved);
        worldGumps().RepositionOverheadMessages(*p);
        p->AddToDrawList();
    }
};

// One instance for the whole program; the accessors below return references to it.
NetWalkServices g_walk;

/** The world's use and pick-up requests, on the main connection. */
class NetWorldRequests final : public WorldNetServices {
public:
    void SendUseObject(uint32_t serial) override
    {
        uint8_t packet[16];
        BuildUseObjectPacket(packet, serial);
        sendOn(ActiveConnection(), packet);
    }
    void SendPickUp(uint32_t serial, uint16_t amount) override
    {
        uint8_t packet[16];
        BuildPickUpItemPacket(packet, serial, amount);
        sendOn(ActiveConnection(), packet);
    }
    /** A trade partner left the world: the trade of the player's container is cancelled. */
    void SendTradeClose(uint32_t ownContainer) override { SendSecureTradeCancel(ownContainer); }
};

NetWorldRequests g_worldRequests;

} // namespace

WalkServices& ConnectionWalkServices()
{
    return g_walk;
}

WorldNetServices& ConnectionWorldRequests()
{
    return g_worldRequests;
}
