/** @file Objects with a serial: generic items, containers, map items, corpses, mobiles and the player. */
#include "client/world/world_objects.h"

#include "client/world/body_kind.h"
#include "client/world/multi.h"
#include "client/world/object_manager.h"
#include "client/world/pace_table.h"
#include "client/world/tile_data.h"
#include "client/world/walk.h"
#include "client/world/world_draw_services.h"
#include "client/world/world_random.h"
#include "client/world/world_services.h"

#include "client/core/effect_services.h"
#include "client/data/def_tables.h"

#include <algorithm>
#include <cstdlib>

// ---------------------------------------------------------------- CDynamicObj

CDynamicObj::CDynamicObj(uint32_t serial_, uint16_t graphic_, int8_t offset, bool stayListed) : CObj(graphic_)
{
    serial = serial_;
    graphicOffset = offset;
    // Only a listed object joins the global object list and the serial map, so an object built
    // with stayListed false cannot be found by its serial until linkGlobal runs.
    if (stayListed) linkGlobal();
}

CDynamicObj::~CDynamicObj()
{
    retireDynamic();
}

void CDynamicObj::retireDynamic()
{
    // The order matters: RemoveFromWorld below still needs parent to invalidate the holder and
    // tell its container's gump, so the world lists are left only afterwards.
    text.clear();
    price = 0;
    priceText.clear();
    delete multiComponents;
    multiComponents = nullptr;
    gumps[0] = gumps[1] = nullptr;
    worldGumps().ForgetObject(*this);
    WorldState& w = World();
    // Clearing the remembered pointer keeps it from naming a freed object.
    if (w.remembered == this) w.remembered = nullptr;
    // Taken out as a removal takes it: the open gump of its container no longer shows it.
    CDynamicObj::RemoveFromWorld();
    // RemoveFromWorld does nothing while live is 0, so this call still takes such an object out of
    // the world lists.
    removeFromWorldLists();
    unlinkGlobal();
    retire();
}

void CDynamicObj::linkGlobal()
{
    // Without this guard a second call would push the object onto the list head twice.
    if (inObjectList) return;
    WorldState& w = World();
    lists::pushHead(w.objects, &CDynamicObj::objectLinks, this);
    inObjectList = true;
    // The serial map entry is replaced, so the object linked last under a serial is the one found
    // by it.
    w.bySerial[serial] = this;
}

void CDynamicObj::unlinkGlobal()
{
    if (!inObjectList) return;
    WorldState& w = World();
    lists::unlink(w.objects, &CDynamicObj::objectLinks, this);
    inObjectList = false;
    auto it = w.bySerial.find(serial);
    // The entry is erased only when it points at this object, so another object registered later
    // under the same serial keeps its entry.
    if (it != w.bySerial.end() && it->second == this) w.bySerial.erase(it);
}

void CDynamicObj::SetSerial(uint32_t s)
{
    // A listed object is re-keyed in the serial map; PlayDeathAnimation relies on this when it
    // marks a dying mobile's serial.
    if (inObjectList) {
        WorldState& w = World();
        auto it = w.bySerial.find(serial);
        if (it != w.bySerial.end() && it->second == this) w.bySerial.erase(it);
        serial = s;
        w.bySerial[serial] = this;
    } else {
        serial = s;
    }
}

void CDynamicObj::RemoveFromWorld()
{
    // An object that is not live has nothing to take out, and nothing is invalidated or notified.
    if (live == 0) return;
    // A held object is painted through its holder, so the holder's rectangle is the one marked
    // dirty.
    if (parent != nullptr)
        parent->Invalidate();
    else
        Invalidate();
    // The holder is kept so the container gump can still be told after the object has left the
    // world lists.
    CObj* holder = parent;
    // The player standing on the map, not held, adds lightLevel to the scene light; leaving takes
    // that amount back out.
    if (IsPlayer() != 0 && offMap == 0 && parent == nullptr && lightLevel != 0) worldDraw().AddSceneLight(-lightLevel);
    removeFromWorldLists();
    // Mobiles are left out: an item leaving a mobile does not notify a container gump.
    if (holder != nullptr && holder->IsContainer() != 0 && holder->IsMobile() == 0)
        worldGumps().ContentsChanged(*static_cast<CContainerObj*>(holder), this);
}

int CDynamicObj::IsWorn() const
{
    // Worn means the parent is a mobile and the object sits in one of its layer slots; an object
    // merely held by a mobile gives 0.
    if (parent == nullptr || parent->IsMobile() == 0) return 0;
    const auto* mobile = static_cast<const CMobile*>(parent);
    return std::find(mobile->layers.begin(), mobile->layers.end(), this) != mobile->layers.end() ? 1 : 0;
}

int CDynamicObj::IsMovable() const
{
    // The object counts as movable when status bit 0x20 is set or its tile data weight is at most
    // 90; for example, weight 255 without the bit gives 0.
    return (statusFlags & 0x20) != 0 || TileData::Item(TileId()).weight <= 90 ? 1 : 0;
}

void CDynamicObj::GetAnchor(int32_t& x, int32_t& y) const
{
    GetRectCentre(x, y);
}

// ---------------------------------------------------------------- containers

CContainerObj::CContainerObj(uint32_t serial_, uint16_t graphic_, int8_t offset, bool stayListed)
    : CDynamicObj(serial_, graphic_, offset, stayListed)
{
}

CContainerObj::~CContainerObj()
{
    retireContainer();
}

void CContainerObj::retireContainer()
{
    // Big mob components release themselves one at a time, each unlinking from the chain, so the
    // loop ends when the chain head is null.
    removeFromWorldLists();
    while (bigMobComponents != nullptr) bigMobComponents->Release(); // each unlinks itself from the chain
    if (openGump != nullptr) worldGumps().DeleteGump(openGump);
    openGump = nullptr;
    DeleteContents();
}

void CContainerObj::DeleteContents()
{
    // Each pass takes the current head until the list is empty. For example, a bag holding a coin:
    // the bag is unlinked, the coin moves to this list's tail, the bag is released, and the coin
    // is released when it reaches the head.
    while (contents.head != nullptr) {
        CObj* item = contents.head;
        lists::unlink(contents, &CObj::worldLinks, item);
        // What an inner container holds joins this list before it goes: however deep the nesting,
        // letting it go takes no recursion.
        if (item->IsContainer() != 0 && item->IsMobile() == 0) {
            List<CObj>& inner = static_cast<CContainerObj*>(item)->contents;
            while (CObj* held = inner.head) {
                lists::unlink(inner, &CObj::worldLinks, held);
                lists::pushTail(contents, &CObj::worldLinks, held);
                // The moved object is re-parented so that its own release sees this container as
                // its holder.
                held->parent = this;
            }
        }
        // The item is already unlinked here, so its release does not walk this list.
        ReleaseHeldObject(item);
    }
}

CMapObj::CMapObj(uint32_t serial_, uint16_t graphic_, int8_t offset, bool stayListed)
    : CDynamicObj(serial_, graphic_, offset, stayListed)
{
}

CMapObj::~CMapObj()
{
    if (courseGump != nullptr) worldGumps().DeleteGump(courseGump);
    courseGump = nullptr;
}

int32_t CMapObj::EditPins(int32_t operation, int32_t index, int32_t x, int32_t y)
{
    // Coordinates are truncated to 16 bits.
    const Pin pin{static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
    const auto valid = [&] { return index >= 0 && static_cast<size_t>(index) < pins.size(); };
    // A course holds at most kMostPins: every pin stays one a one-byte index names.
    if ((operation == 1 || operation == 2) && pins.size() >= kMostPins)
        return static_cast<int32_t>(pins.size());
    // Operations are 1 append, 2 insert, 3 replace, 4 erase and 5 clear. Each one returns the new
    // count, except replace, which returns index. For example, with 3 pins, operation 2 at index
    // 10 is clamped to 3, appends and returns 4.
    switch (operation) {
    case 1: pins.push_back(pin); return static_cast<int32_t>(pins.size());
    case 2:
        pins.insert(pins.begin() + std::clamp<int32_t>(index, 0, static_cast<int32_t>(pins.size())), pin);
        return static_cast<int32_t>(pins.size());
    case 3:
        // An out-of-range index changes nothing, but the index is still returned.
        if (valid()) pins[static_cast<size_t>(index)] = pin;
        return index;
    case 4:
        if (valid()) pins.erase(pins.begin() + index);
        return static_cast<int32_t>(pins.size());
    case 5: pins.clear(); return 0;
    // An unknown operation changes nothing and returns operation - 1; for example, 0 gives -1.
    default: return operation - 1;
    }
}

CCorpse::CCorpse(uint32_t serial_, uint16_t graphic_) : CContainerObj(serial_, graphic_, 0, true)
{
    direction = 0;
}

CCorpse::~CCorpse()
{
    // By the time the CDrawItem destructor unlinks the item, this class's service removal can no
    // longer be reached, so it runs here while the corpse is still whole.
    if (inList != 0) CCorpse::RemoveFromDrawList();
}

CObj* CCorpse::LayerItem(int32_t slot) const
{
    if (slot < 0 || slot >= kCorpseLayers) return nullptr;
    // Serial 0 marks an empty slot.
    const uint32_t itemSerial = layerSerials[static_cast<size_t>(slot)];
    CDynamicObj* item = itemSerial != 0 ? CObjectManager::FindObject(itemSerial) : nullptr;
    // A layer serial may name an object that has since moved, so it counts only while its parent
    // is still this corpse.
    return item != nullptr && item->parent == this ? item : nullptr;
}

void CCorpse::DrawClip(const WorldRect& clip)
{
    // Drawing and list insertion of a corpse are answered by the installed world draw services.
    worldDraw().DrawClip(*this, clip);
}

void CCorpse::AddToDrawList()
{
    worldDraw().AddToDrawList(*this);
}

void CCorpse::RemoveFromDrawList()
{
    worldDraw().RemoveFromDrawList(*this);
}

// ---------------------------------------------------------------- mobiles

CMobile::CMobile(uint32_t serial_, uint16_t graphic_, int8_t offset) : CContainerObj(serial_, graphic_, offset, true)
{
    WorldState& w = World();
    lists::pushHead(w.mobiles, &CMobile::mobileLinks, this);
    // Starting the move time now makes a new mobile wait the full idle delay before
    // PlayIdleAnimation may run.
    lastMoveTime = WorldNow();
}

CMobile::~CMobile()
{
    retireMobile();
}

void CMobile::retireMobile()
{
    WorldState& w = World();
    RemoveDeathLink(0, serial, true);
    if (inList != 0) CMobile::RemoveFromDrawList();
    effectId = -1;
    // Stopping the action takes the mobile out of the animated list, which would otherwise keep a
    // pointer to it.
    if (playingAction != 0) StopAction();
    if (tradeGump != nullptr) {
        // The trade partner is told the trade closed before the gump goes.
        worldNet().SendTradeClose(tradePartner);
        worldGumps().DeleteGump(tradeGump);
        tradeGump = nullptr;
    }
    if (mark != 0) MarkedMobileList::RemoveMobile(this);
    // A player following this mobile stops following it.
    if (w.player != nullptr && w.player != this && w.player->following != 0 && w.player->followedSerial == serial)
        w.player->following = 0;
    removeFromWorldLists();
    for (CObj*& slot : layers) {
        CObj* item = slot;
        // The slot is cleared before the search, so an item worn in slots 3 and 7 is still found
        // in slot 7 when slot 3 is visited, and is released only at slot 7.
        slot = nullptr;
        // An item worn twice (never made by EquipOn) is released once.
        if (item != nullptr && std::find(layers.begin(), layers.end(), item) == layers.end()) ReleaseHeldObject(item);
    }
    // The mobile leaves the mobiles list last, after the other cleanup steps.
    lists::unlink(w.mobiles, &CMobile::mobileLinks, this);
}

void CMobile::DrawClip(const WorldRect& clip)
{
    worldDraw().DrawClip(*this, clip);
}

void CMobile::AddToDrawList()
{
    worldDraw().AddToDrawList(*this);
}

void CMobile::RemoveFromDrawList()
{
    // An unlisted mobile is not passed to the draw services.
    if (inList == 0) return;
    worldDraw().RemoveFromDrawList(*this);
}

int CMobile::IsPartyMember() const
{
    return worldGumps().IsPartyMember(serial) ? 1 : 0;
}

void CMobile::LastQueuedPosition(int32_t& x, int32_t& y, int32_t& zz) const
{
    // The position used is where the last queued step will leave the mobile, or its present place
    // when nothing is queued.
    if (queueCount > 0) {
        const MoveStep& s = moveQueue[static_cast<size_t>(queueCount - 1)];
        x = s.x;
        y = s.y;
        zz = s.z;
    } else {
        x = locX;
        y = locY;
        zz = z;
    }
}

int CMobile::IsWithinRange(int32_t range, int32_t x, int32_t y) const
{
    int32_t ox = 0, oy = 0, oz = 0;
    LastQueuedPosition(ox, oy, oz);
    // The range is a square. For example, range 18 with the last queued step at (100, 100) accepts
    // x = 118 but not x = 119.
    return std::abs(x - ox) <= range && std::abs(y - oy) <= range ? 1 : 0;
}

int32_t CMobile::GetArtImage() const
{
    static const int32_t figures[][2] = {{5, 24861},   {6, 24858},   {200, 24863}, {201, 24859}, {204, 24868}, {205, 24869},
                                         {211, 24856}, {212, 24862}, {214, 24857}, {217, 24860}, {225, 24866}, {226, 24864},
                                         {228, 24865}, {238, 24867}, {291, 24870}, {292, 24871}};
    // A body not in the table gives -1.
    for (const auto& f : figures)
        if (f[0] == graphic) return f[1];
    return -1;
}

void CMobile::GetAnchor(int32_t& x, int32_t& y) const
{
    // The feet point on screen: the middle bottom of the cell diamond the renderer placed.
    x = (rect.left + rect.right) / 2;
    y = rect.bottom;
}

void CMobile::SetHighlightClass(int32_t value)
{
    highlightClass = value;
    // The rectangle is invalidated so the new highlight class is drawn.
    Invalidate();
}

int32_t CMobile::MovesPerTile() const
{
    int32_t body = graphic;
    // Bodies of 1000 and up use the pace of body 50.
    if (body >= 1000) body = 50;
    if (stepDrop == 0) return PaceTable::GetPace(body, running != 0);
    // While dropping, the walk pace grows by 2 for each whole 11 of drop; for example, a
    // dropAmount of 25 adds 4.
    return PaceTable::GetWalkPace(body) + (dropAmount / 11) * 2;
}

void CMobile::UpdateDrawZ()
{
    // perTile is at least 1, which keeps the halfway test meaningful, and framesLeft is clamped
    // into 0..perTile.
    const int32_t perTile = std::max(MovesPerTile(), 1);
    const int32_t left = std::clamp(framesLeft, 0, perTile);
    const int32_t done = perTile - left;
    // The first half of a step is seen on the cell it leaves, the rest on the one it reaches,
    // walked backwards.
    int32_t x = locX, y = locY, zz = z;
    int32_t f = direction & 7;
    int32_t phase = 0;
    // For example, with perTile 8: framesLeft 6 gives 12 > 8, so the previous cell with phase 2;
    // framesLeft 3 gives the current cell, the reversed direction and phase 3; framesLeft 0 gives
    // the current cell, the forward direction and phase 0.
    if (left * 2 > perTile) {
        x = prevX;
        y = prevY;
        zz = prevZ;
        phase = done;
    } else if (left > 0) {
        f = (f + 4) & 7;
        phase = left;
    }
    const CDrawItem* under = nullptr;
    // A cell list also holds items of cells 64 apart, so the exact locX and locY test is needed;
    // the first object whose top equals zz is taken.
    for (const CDrawItem* i = DrawMapThingie::table[static_cast<size_t>(DrawMapThingie::CellIndex(x, y))]; i != nullptr;
         i = i->nextDraw) {
        if (i == this || i->IsObject() == 0 || i->locX != x || i->locY != y) continue;
        if (i->GetTopZ() == zz) {
            under = i;
            break;
        }
    }
    const uint32_t flags = under != nullptr ? under->GetTileFlags() : 0;
    if ((flags & TILE_BRIDGE) != 0) {
        drawZ = BridgeDrawZ(under->z, static_cast<const CObj*>(under)->GetHeight(), flags, f, phase);
    } else if (stepDrop != 0) {
        // A falling mobile is drawn between z and z + dropAmount by the share of the step already
        // done.
        drawZ = FallDrawZ(z, z + dropAmount, done, perTile);
    } else {
        drawZ = under != nullptr ? under->GetTopZ() : zz;
    }
}

void CMobile::SetAnimation(int32_t act, int32_t frames, int32_t value3, int32_t value4, int32_t reverse, int32_t value6)
{
    EffectServices& effects = effectServices();
    // While a sequence is being recorded, the animation is stored for later and the mobile's state
    // is left unchanged.
    if (effects.IsRecordingSequence()) {
        effects.RecordAnimation({serial, act, frames, value3, value4, reverse, value6});
        return;
    }
    lastMoveTime = WorldNow();
    const bool wasListed = inList != 0;
    // The mobile is unlinked before the animation fields change and relinked at the end, so its
    // list place and rectangle are worked out from the new animation.
    if (wasListed) RemoveFromDrawList();
    action = static_cast<uint16_t>(act);
    playingAction = 1;
    // frameCount is the index of the last frame. For example, frames 5 gives 4, and with reverse
    // set the counter starts at 4.
    frameCount = static_cast<uint16_t>(frames > 0 ? frames - 1 : 0);
    frameCounter = reverse != 0 ? frameCount : 0;
    animValues = {static_cast<uint16_t>(act), static_cast<uint16_t>(frames), static_cast<uint16_t>(value3),
                  static_cast<uint16_t>(reverse != 0 ? value4 - 1 : 0), static_cast<uint16_t>(reverse),
                  static_cast<uint16_t>(value6)};
    anim.frames = static_cast<uint16_t>(std::max(frames, 0));
    anim.delay = static_cast<uint16_t>(value3);
    anim.passCount = static_cast<uint16_t>(value4);
    // Reverse play starts at the last pass.
    anim.passIndex = static_cast<uint16_t>(reverse != 0 && value4 > 0 ? value4 - 1 : 0);
    anim.backwards = reverse != 0 ? 1 : 0;
    anim.reverse = value6 != 0 ? 1 : 0;
    anim.ticks = 0;
    worldDraw().AnimatedListAdd(*this);
    // The mobile is relinked when it was listed before or when it stands on the map.
    if (wasListed || offMap == 0) AddToDrawList();
}

void CMobile::StopAction()
{
    if (playingAction == 0) return;
    playingAction = 0;
    worldDraw().AnimatedListRemove(*this);
}

void CMobile::PlayIdleAnimation()
{
    WorldState& w = World();
    // There are no idle animations while layer 25 is filled or when more than 20 mobiles exist.
    if (layers[25] != nullptr || w.mobiles.count > 20) return;
    if (WorldNow() - lastMoveTime < 15000) return;
    // Only draws of 0 and 1 go on, so the chance is 2 in 4n + 120; for example, 10 mobiles give 2
    // in 160. The draw c then chooses between two animations.
    const uint32_t c = static_cast<uint32_t>(RandomBelow(w.random, static_cast<int32_t>(4 * w.mobiles.count + 120)));
    if (c > 1) return;
    const int32_t body = graphic;
    switch (GetBodyKind(body)) {
    case 0: SetAnimation(c == 0 ? 18 : 17, 5, 0, 1, 0, body == 21 ? 6 : 0); break;
    case 1:
        if (c == 0)
            SetAnimation(4, 20, 0, 1, 0, 0);
        else
            SetAnimation(3, 15, 0, 1, 0, 0);
        break;
    case 2:
        if (c == 0 && body != 5)
            SetAnimation(10, 3, 0, 1, 0, 0);
        else
            SetAnimation(9, 5, 0, 1, 0, 0);
        break;
    default: SetAnimation(c == 0 ? 6 : 5, 5, 0, 1, 0, c == 1 ? 6 : 0); break;
    }
}

void CMobile::SetPersonalLight(int32_t level)
{
    if (IsPlayer() == 0) return;
    // The scene light changes by the difference, only while the player is on the map and not held;
    // lightLevel is stored in every case, so later differences stay correct.
    if (level != lightLevel && offMap == 0 && parent == nullptr) {
        worldDraw().AddSceneLight(level - lightLevel);
        worldGumps().RenderRadar();
        worldDraw().RedrawAll();
    }
    lightLevel = level;
}

void CMobile::PlayDeathAnimation(uint32_t corpseSerial, uint32_t flag)
{
    // The marked serial names the dying mobile in its death link. The player keeps its own: the
    // records that follow its death still find it by that serial.
    const uint32_t marked = serial | kDyingSerialBit;
    if (IsPlayer() == 0) SetSerial(marked);
    if (corpseSerial != 0) AddDeathLink(corpseSerial, marked, direction, flag);
    switch (GetBodyKind(graphic)) {
    case 0: SetAnimation(flag != 0 ? 2 : 3, 5, 0, 1, 0, 0); break;
    case 1: SetAnimation(8, 15, 0, 1, 0, 0); break;
    case 2: SetAnimation(flag != 0 ? 8 : 12, 5, 0, 1, 0, 0); break;
    default: SetAnimation(flag != 0 ? 21 : 22, 5, 0, 1, 0, 0); break;
    }
    // Each body kind has its own death action, and flag picks between two where the kind has two.
    dying = 1;
}

void CMobile::StateAction(int32_t& act, int32_t& frame) const
{
    const int32_t body = graphic;
    const int32_t kind = GetBodyKind(body);
    const bool run = running != 0;
    act = 0;
    int32_t frames = 10;
    if (kind == 0 || kind == 1 || (kind == 2 && BodyUsesCreatureLayout(body))) {
        if (BodyUsesAltLayout(body)) {
            act = run ? 1 : 0;
            frames = 5;
        } else {
            act = run && BodyHasIdleAction19(body) ? 19 : 0;
        }
    } else if (kind == 2) {
        act = run ? 1 : 0;
        frames = 5;
    } else if (IsMounted()) {
        act = run ? 24 : 23;
        frames = 5;
    } else if (idle != 0) {
        // At rest a figure holds one pose: its frame counter may run on (a light in the left hand keeps
        // it running), but the pose does not step with it.
        act = 7;
        frames = 1;
    } else {
        const bool light = layers[1] != nullptr && IsLightSourceGraphic(layers[1]->graphic, layers[1]->GetTileFlags());
        act = run ? (light ? 6 : 4) : (light ? 2 : 0);
    }
    // A playing action overrides the state pose: its act is stepped by the pass index, and the
    // frame comes from its counter.
    if (playingAction != 0) {
        act = action + anim.passIndex;
        frame = frameCounter;
    } else {
        // Walk frames cycle through frames - 1 values: frames 10 gives 0..8, frames 5 gives 0..3,
        // and frames 1 always gives 0.
        frame = frames > 1 ? walkFrame % (frames - 1) : 0;
    }
}

void CMobile::PlayFootstep()
{
    const int32_t body = graphic;
    if (body >= 1000 || IsGhost() != 0 || idle != 0 || (statusFlags & 0x80) != 0) return;
    int32_t act = 0;
    int32_t frame = 0;
    StateAction(act, frame);
    if (body < 400 || !worldSound().FootstepsOn()) return;
    int32_t sound = -1;
    // Steps sound on frames 1 and 6 for acts 0..7 and 23, and on frames 1 and 3 for act 24. The
    // player hears its steps without a position, while other mobiles sound at their cell.
    if ((act >= 0 && act <= 7) || act == 23) {
        if (frame == 1) sound = 299;
        if (frame == 6) sound = 300;
    } else if (act == 24) {
        if (frame == 1) sound = 297;
        if (frame == 3) sound = 298;
    }
    if (sound < 0) return;
    if (IsPlayer() != 0)
        worldSound().PlaySound(sound);
    else
        worldSound().PlaySoundAt(sound, locX, locY);
}

// ---------------------------------------------------------------- the player

CPlayerMobile::CPlayerMobile(uint32_t serial_, uint16_t graphic_, int8_t offset) : CMobile(serial_, graphic_, offset) {}

void CPlayerMobile::ForgetSession()
{
    // An animation may still be in the animated list without a playing action, so listMark is
    // checked.
    if (playingAction != 0)
        StopAction();
    else if (anim.listMark != -1)
        worldDraw().AnimatedListRemove(*this);
    // Each as a new player has it; the layers are empty already.
    mounted = 0;
    handsBusy = 0;
    framesLeft = stepValue = running = idle = warMode = 0;
    lastMoveTime = WorldNow();
    moveQueue = {};
    queueCount = 0;
    prevX = prevY = prevZ = stepOffsetX = stepOffsetY = 0;
    stepDrop = dropAmount = 0;
    frameCount = frameDelay = action = frameCounter = 0;
    animValues = {};
    anim = ActionAnimation{};
    walkFrame = mark = dying = highlightClass = 0;
    effectId = -1;
    statusFlags = 0;
    lightLevel = 0;
    statusPairs = {};
    // The stats become -1 and updateRange goes back to the default of 18.
    strength = dexterity = intelligence = -1;
    following = 0;
    followedSerial = 0;
    walkKeys = {};
    updateRange = 18;
    highlightedStatus = 0;
}

CPlayerMobile::~CPlayerMobile()
{
    WorldState& w = World();
    // The player's death link names its marked serial, which the mobile's own removal does not.
    RemoveDeathLink(0, serial | kDyingSerialBit, true);
    if (offMap == 0 && parent == nullptr && lightLevel != 0) worldDraw().AddSceneLight(-lightLevel);
    // The range questions stop pointing at this player before it is freed.
    if (w.player == this) {
        w.player = nullptr;
        SetRangePlayer(nullptr);
    }
}

int CPlayerMobile::IsWithinRange(int32_t, int32_t, int32_t) const
{
    // The player is in range of any point at any range.
    return 1;
}

void CPlayerMobile::SetHighlightClass(int32_t value)
{
    highlightClass = value;
    // Every mobile is invalidated, because the player's highlight class changes how each of them
    // is drawn.
    for (CMobile* m = World().mobiles.head; m != nullptr; m = m->mobileLinks.next) m->Invalidate();
}

// ---------------------------------------------------------------- preview pieces

CPreviewObj::CPreviewObj(uint16_t graphic_, int32_t x, int32_t y) : CObj(graphic_)
{
    lists::pushHead(World().preview, &CPreviewObj::previewLinks, this);
    displayHue = 0;
    // A preview piece is placed at the highest z found at (x, y).
    PlaceAt(x, y, CObjectManager::GetHighestZAt(x, y));
}

CPreviewObj::~CPreviewObj()
{
    lists::unlink(World().preview, &CPreviewObj::previewLinks, this);
}
