/** @file The slots of the higher subsystems' services that the world calls, and their defaults. */
#include "client/world/world_draw_services.h"
#include "client/world/world_services.h"

#include "client/data/map_manager.h"

// Projects a cell onto the screen as a 44-pixel diamond: x steps 22 per cell of locX minus locY,
// and adding the map width keeps x from going negative while locY exceeds locX by at most that
// width; y steps 22 per cell of locX plus locY and rises 4 pixels per unit of z. Example: locX 2,
// locY 1, z 5 gives y = 66 - 20 = 46.
void WorldDrawServices::CalcScreenRect(CDrawItem& item)
{
    const int32_t x = (item.locX - item.locY + MapManager::MapWidth()) * 22;
    const int32_t y = (item.locX + item.locY) * 22 - item.z * 4;
    item.rect = {x, y, x + 44, y + 44};
}

// Each slot hands back its installed services, or its defaults when none are installed.
KZ_SERVICE_SLOT(WorldDrawServices, worldDrawServicesSlot, "world drawing")
void SetWorldDrawServices(WorldDrawServices* services) { worldDrawServicesSlot().install(services); }
WorldDrawServices& worldDraw() { return worldDrawServicesSlot().get(); }
KZ_SERVICE_SLOT(WorldGumpServices, worldGumpServicesSlot, "world gumps")
void SetWorldGumpServices(WorldGumpServices* services) { worldGumpServicesSlot().install(services); }
WorldGumpServices& worldGumps() { return worldGumpServicesSlot().get(); }

void ChainWorldGumpServices(ForwardingWorldGumpServices& services)
{
    // A set next means the services are chained already, so a second call does nothing.
    if (services.next != nullptr)
        return;
    WorldGumpServices* before = worldGumpServicesSlot().install(&services);
    // With nothing installed before, next points at the slot's defaults, so the forwarding calls
    // never meet a null next.
    services.next = before != nullptr ? before : &worldGumpServicesSlot().fallback();
}

void UnchainWorldGumpServices(ForwardingWorldGumpServices& services)
{
    if (services.next == nullptr)
        return;
    ServiceSlot<WorldGumpServices>& slot = worldGumpServicesSlot();
    if (slot.current() == &services) {
        // Installing null when the link under it was the defaults puts the defaults back.
        slot.install(services.next != &slot.fallback() ? services.next : nullptr);
    } else {
        // A link further down: the link that stands on it stands on what it stood on, so the
        // links may come off in any order.
        for (WorldGumpServices* link = slot.current(); link != nullptr;) {
            // Only forwarding links have a next; a plain services object ends the search without a
            // match.
            auto* above = dynamic_cast<ForwardingWorldGumpServices*>(link);
            if (above == nullptr)
                break;
            if (above->next == &services) {
                above->next = services.next;
                break;
            }
            link = above->next;
        }
    }
    // A null next marks the services as unchained, so they can be chained again.
    services.next = nullptr;
}
KZ_SERVICE_SLOT(OverheadMessageServices, overheadMessageServicesSlot, "overhead messages")
void SetOverheadMessageServices(OverheadMessageServices* services) { overheadMessageServicesSlot().install(services); }
OverheadMessageServices& overheadMessages() { return overheadMessageServicesSlot().get(); }

// The base class passes the overhead calls on to the overhead message services, so window services
// that do not override them still reach the installed texts.
void WorldGumpServices::TrimOverheadMessages(CObj& object) { overheadMessages().TrimOverheadMessages(object); }
void WorldGumpServices::ClearOverheadMessages(CObj& object) { overheadMessages().ClearOverheadMessages(object); }
void WorldGumpServices::DeleteAllOverheadMessages(CObj& object) { overheadMessages().DeleteAllOverheadMessages(object); }
void WorldGumpServices::AddOverheadMessage(CObj& object, const char* text, int32_t hue, int32_t font)
{
    overheadMessages().AddOverheadMessage(object, text, hue, font);
}
void WorldGumpServices::RepositionOverheadMessages(CObj& object) { overheadMessages().RepositionOverheadMessages(object); }
KZ_SERVICE_SLOT(WorldNetServices, worldNetServicesSlot, "world requests")
void SetWorldNetServices(WorldNetServices* services) { worldNetServicesSlot().install(services); }
WorldNetServices& worldNet() { return worldNetServicesSlot().get(); }
KZ_SERVICE_SLOT(WorldSoundServices, worldSoundServicesSlot, "world sounds")
void SetWorldSoundServices(WorldSoundServices* services) { worldSoundServicesSlot().install(services); }
WorldSoundServices& worldSound() { return worldSoundServicesSlot().get(); }
