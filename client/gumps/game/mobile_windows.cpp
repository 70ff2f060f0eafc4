/** @file The mobile windows' shared entry points and their part of the world's gump services. */
#include "client/gumps/game/mobile_windows.h"

#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/paperdoll_gump.h"
#include "client/gumps/game/party_gump.h"
#include "client/gumps/game/status_gump.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/world/world_objects.h"

#include <vector>

void ShowStatusBarOf(CMobile& mobile)
{
    // An open bar for this serial is reused, so a second request never makes a duplicate; a
    // minimized bar is restored only when it belongs to the player, and any other open bar is only
    // raised.
    if (CStatusGump* open = FindStatusBar(mobile.serial)) {
        if (open->minimized != 0 && mobile.IsPlayer() != 0)
            open->Restore();
        open->BringToFront(false);
    } else {
        // The player's statistics sheet; anyone else's bar (the server sends no statistics for them).
        OpenStatusBar(mobile, mobile.IsPlayer() == 0);
    }
    // The request goes out on both paths, so a bar that was already open also gets fresh values:
    // it is built into this buffer as type 4 with the mobile's serial, then sent.
    uint8_t packet[16];
    BuildStatusRequestPacket(packet, 4, mobile.serial);
    gamepackets::sendBuilt(packet);
}

void OpenPartyWindow()
{
    OpenPartyGump();
}

CGump* MakePaperdollForRequest(const GumpOpenRequest& request)
{
    // A request whose object is not a mobile makes no window, and the caller gets null.
    auto* shown = dynamic_cast<CMobile*>(request.object);
    if (shown == nullptr)
        return nullptr;
    return new CPaperdollGump(request.x, request.y, shown, "");
}

CGump* MakeStatusBarForRequest(const GumpOpenRequest& request)
{
    auto* shown = dynamic_cast<CMobile*>(request.object);
    if (shown == nullptr)
        return nullptr;
    return new CStatusGump(shown, false);
}

void MobileWindowWorldGumps::RefreshPaperdolls(CMobile& mobile)
{
    ::RefreshPaperdolls(mobile.serial);
    next->RefreshPaperdolls(mobile);
}

void MobileWindowWorldGumps::DeleteGumpsOfMobile(CMobile& mobile)
{
    // Matching paperdolls are gathered first and destroyed in a second pass, so the sibling chain
    // is not changed while it is being walked.
    std::vector<GumpRef<CGump>> going;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (g->IsPaperdollGump() != 0 && !g->closing && static_cast<CPaperdollGump*>(g)->serial() == mobile.serial)
            going.push_back(g);
    // Each gathered window is checked again for null and for closing before it is destroyed, since
    // destroying one window may already have affected another.
    for (CGump* g : going)
        if (g != nullptr && !g->closing)
            CGumpManager::DestroyGump(g);
    // Passed on after this layer's work, so the services installed earlier still see every mobile.
    next->DeleteGumpsOfMobile(mobile);
}
