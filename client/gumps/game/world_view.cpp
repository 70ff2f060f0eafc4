/** @file The world view: click and right-button state machines, hover tracking, the actions on objects, the path walker. */
#include "client/gumps/game/world_view.h"

#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/core/kz_report.h"
#include "client/data/map_manager.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/game/drag_gump.h"
#include "client/gumps/game/status_gump.h"
#include "client/gumps/game/target_answers.h"
#include "client/gumps/game/view_session.h"
#include "client/gumps/game/world_view_services.h"
#include "client/net/packet_fields.h"
#include "client/world/game_state.h"
#include "client/net/packet_builders.h"
#include "client/render/graphic_manager.h"
#include "client/render/scene_state.h"
#include "client/render/text_manager.h"
#include "client/render/world_drawing.h"
#include "client/world/draw_item.h"
#include "client/world/multi.h"
#include "client/world/object_manager.h"
#include "client/world/path_manager.h"
#include "client/world/terrain.h"
#include "client/world/walk.h"
#include "client/world/world_draw_services.h"
#include "platform/platform.h"
#include "platform/window/window.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Set by the map gump's constructor and cleared by its destructor only while it still points at
// that gump.
CMapGump* g_mapGump = nullptr;

// A held button must move more than this many pixels on either axis before the press counts as a
// drag.
constexpr int kDragDistance = 4;
constexpr int kTargetCursor = 19;
/** Text over the player: the system's grey in the bold font. */
constexpr int32_t kPlayerTextHue = 946;
constexpr int32_t kPlayerTextFont = 3;

uint32_t tickNow()
{
    return platform::current().clock->tickCount();
}

platform::KeyModifiers modifiers()
{
    platform::Window* window = DisplayWindow();
    // Without a display window no modifier counts as held.
    return window != nullptr ? window->modifiers() : platform::KeyModifiers{};
}

CPlayerMobile* thePlayer()
{
    return World().player;
}

void sayOverPlayer(const char* text)
{
    if (CPlayerMobile* p = thePlayer())
        p->AddOverheadMessage(text, kPlayerTextHue, kPlayerTextFont);
}

uint32_t serialOf(const CObj* thing)
{
    // Null gives 0; callers also treat a 0 serial as an object without a serial.
    return thing != nullptr ? thing->GetSerial() : 0;
}

/** A step toward the pointer runs when the pointer is away from the centre of the game area. */
int pointerRun()
{
    return MouseManager::IsNearCenter() ? 0 : 1;
}

void sendUse(uint32_t serial)
{
    uint8_t packet[16];
    BuildUseObjectPacket(packet, serial);
    gamepackets::sendBuilt(packet);
}

void sendAttack(uint32_t serial)
{
    uint8_t packet[16];
    BuildAttackRequestPacket(packet, serial);
    gamepackets::sendBuilt(packet);
}

/** Asks a yes/no question; the action runs only on its answer. */
void ask(const char* question, std::function<void()> yes, std::function<void()> no)
{
    AskYesNoInGump(question, std::move(yes), std::move(no));
}

CMobile* asMobile(CObj* thing)
{
    // Only objects that report themselves as mobiles are cast; anything else gives null.
    return thing != nullptr && thing->IsMobile() != 0 ? static_cast<CMobile*>(thing) : nullptr;
}

CDynamicObj* findDynamic(uint32_t serial)
{
    // Serial 0 is never looked up, so it always means none.
    return serial != 0 ? CObjectManager::FindObject(serial) : nullptr;
}

/** The front-most item at a game-area point; land only when asked. */
CDrawItem* pick(int x, int y, bool withLand)
{
    // The third argument to PickAt is 0 to include land and 1 to skip it.
    return worldDraw().PickAt(x, y, withLand ? 0 : 1);
}

void invalidate(uint32_t serial)
{
    // The object losing or gaining the highlight is redrawn so its look changes on screen.
    if (CDynamicObj* o = findDynamic(serial))
        o->Invalidate();
}

/** The renderer draws the tracked mobile, else the tracked object, highlighted. */
void updateHighlight(const CMapGump& view)
{
    const CDrawItem* shown = view.OnMobile();
    if (shown == nullptr)
        shown = view.OnObj();
    Scene().view.hoveredObject = shown;
}

/** The client's own pick (a field picking a mobile) waits for a click. */
bool clientPickUp()
{
    // Both the target mode and a callback must be set.
    return g_bTargetMode && g_worldTargetCallback != nullptr;
}

/** Answers the target cursor with the item picked at a game-area point (land only for a location target). */
void answerTarget(int x, int y)
{
    // Land is picked only for the server's location cursor (cursor type 1); the client's own pick
    // never picks land.
    AnswerTarget(pick(x, y, !clientPickUp() && Game().target.cursorType == 1));
}

} // namespace

CMapGump* MapGump()
{
    return g_mapGump;
}

// ---- Construction -----------------------------------------------------------------------------

CMapGump::CMapGump()
{
    // Registers itself as the map gump both here and with the graphic manager, sized to the play
    // area; edge gumps exist only when window resizing is allowed.
    KZReport::message("CMapGump::CMapGump(): begin.\n");
    name = "map gump";
    SetFrameCount(1);
    width = GraphicManager::GetPlayWidth();
    height = GraphicManager::GetPlayHeight();
    AttachToParent(nullptr);
    g_mapGump = this;
    GraphicManager::pMapGump = this;
    if (AllowWindowResize != 0)
        CreateGameAreaEdgeGumps();
}

CMapGump::~CMapGump()
{
    KZReport::message("CMapGump::~CMapGump()\n");
    // The tracked serials and the renderer's highlight are cleared so nothing keeps pointing at
    // hover state of a gone view.
    onMobile_ = 0;
    onObj_ = 0;
    Scene().view.hoveredObject = nullptr;
    if (g_mapGump == this)
        g_mapGump = nullptr;
    if (GraphicManager::pMapGump == this)
        GraphicManager::pMapGump = nullptr;
}

bool CMapGump::HitTest(int px, int py)
{
    // The hit area is the play area in gump coordinates, from 0 up to but not including its width
    // and height.
    return px >= 0 && px < GraphicManager::GetPlayWidth() && py >= 0 && py < GraphicManager::GetPlayHeight();
}

void CMapGump::Update()
{
    int32_t left = 0, top = 0;
    GraphicManager::GetGameAreaCorner(left, top);
    const GumpRect area{left, top, left + GraphicManager::GetPlayWidth(), top + GraphicManager::GetPlayHeight()};
    const GumpRect now = CGumpManager::GameArea();
    // The manager's game area is updated only when the corner or size actually changed.
    if (now.left != area.left || now.top != area.top || now.right != area.right || now.bottom != area.bottom)
        CGumpManager::SetGameArea(area);
    width = area.right - area.left;
    height = area.bottom - area.top;
    // The pointer may be over another window, which then has the ticks: a pending click still
    // resolves when its time is up.
    resolveLeftClick();
    expireRightClick();
}

// ---- Tracked objects ----------------------------------------------------------------------------

CMobile* CMapGump::OnMobile() const
{
    return asMobile(findDynamic(onMobile_));
}

CDynamicObj* CMapGump::OnObj() const
{
    return findDynamic(onObj_);
}

void CMapGump::setOnMobile(uint32_t serial)
{
    // A repeat of the current serial does nothing; otherwise both the old and the new object are
    // redrawn and the highlight is recomputed.
    if (serial == onMobile_)
        return;
    invalidate(onMobile_);
    onMobile_ = serial;
    invalidate(onMobile_);
    updateHighlight(*this);
}

void CMapGump::setOnObj(uint32_t serial)
{
    if (serial == onObj_)
        return;
    invalidate(onObj_);
    onObj_ = serial;
    invalidate(onObj_);
    updateHighlight(*this);
}

void CMapGump::ForgetObject(uint32_t serial)
{
    // Drops every reference this view keeps to the serial: the pending double-click target, the
    // tracked mobile and object, and the renderer's highlight when it is that object.
    if (serial == 0)
        return;
    if (pendingSerial_ == serial)
        pendingSerial_ = 0;
    if (onMobile_ == serial)
        onMobile_ = 0;
    if (onObj_ == serial)
        onObj_ = 0;
    if (CDynamicObj* o = findDynamic(serial); o != nullptr && Scene().view.hoveredObject == o)
        Scene().view.hoveredObject = nullptr;
}

void CMapGump::OnMouseOver(int px, int py)
{
    // The hovered mobile is tracked only in war mode or while a target cursor is up, and never the
    // player; outside those cases the tracked mobile is left as it was.
    const bool targeting = TargetCursorUp();
    MouseManager::SetCursor(targeting ? kTargetCursor : 0);
    lastX_ = px;
    lastY_ = py;
    CObj* under = CObjectManager::GetObjAtScreenLoc(px, py);
    CPlayerMobile* p = thePlayer();
    if ((p != nullptr && p->warMode != 0) || targeting) {
        CMobile* mobile = asMobile(under);
        setOnMobile(mobile != nullptr && mobile != p ? mobile->serial : 0);
    }
    const uint32_t serial = serialOf(under);
    // Only movable objects with a serial become the tracked object.
    setOnObj(serial != 0 && under->IsMovable() != 0 ? serial : 0);
}

void CMapGump::OnMouseLeave()
{
    setOnMobile(0);
    setOnObj(0);
}

// ---- Left button --------------------------------------------------------------------------------

void CMapGump::OnLButtonDown(int px, int py)
{
    CGumpManager::KillFocus();
    // A press takes the placement preview away first; the release then places (answers the target).
    if (PlacementPreview().Cancel())
        return;
    // A first click whose time ran out before any tick saw it is no longer waiting for this press.
    resolveLeftClick();
    leftHeld_ = true;
    // leftState_ is 0 when idle, 1 after a first press waiting for a double click, 2 after the
    // second press; the second press moves the grab point but keeps the object the first press
    // remembered.
    if (leftState_ == 1) {
        leftState_ = 2;
        grabX = px;
        grabY = py;
        return;
    }
    leftState_ = 1;
    firstClickTime_ = tickNow();
    grabX = px;
    grabY = py;
    // The object under the first press is what a double click uses, even if the second click lands
    // elsewhere.
    pendingSerial_ = serialOf(CObjectManager::GetObjAtScreenLoc(px, py));
}

void CMapGump::OnDrag(int px, int py)
{
    // From either press while held: grabbed at x 100, a pointer at 105 starts a drag, which begins
    // at the grab point rather than at the pointer.
    if (leftHeld_ && (leftState_ == 1 || leftState_ == 2) &&
        (std::abs(px - grabX) > kDragDistance || std::abs(py - grabY) > kDragDistance)) {
        dragStarted_ = true;
        leftState_ = 0;
        StartDragAt(grabX, grabY);
    }
    // Moving the held right button too far drops any pending right click or double click.
    if (rightHeld_ && rightState_ != 0 &&
        (std::abs(px - rightX_) > kDragDistance || std::abs(py - rightY_) > kDragDistance))
        rightState_ = 0;
    lastX_ = px;
    lastY_ = py;
}

void CMapGump::resolveLeftClick()
{
    // Unsigned tick arithmetic keeps the test right across a counter wrap: a press at tick 1000
    // with a double-click time of 500 resolves at tick 1501; still held it becomes a drag,
    // released it becomes a single click at the grab point.
    if (leftState_ != 1 || tickNow() - firstClickTime_ <= MouseManager::DoubleClickTime())
        return;
    leftState_ = 0;
    pendingSerial_ = 0;
    if (leftHeld_) {
        dragStarted_ = true;
        StartDragAt(grabX, grabY);
    } else {
        SingleClickAt(grabX, grabY);
    }
}

void CMapGump::expireRightClick()
{
    if (rightState_ == 1 && tickNow() - rightPressTime_ > MouseManager::DoubleClickTime())
        rightState_ = 0;
}

void CMapGump::OnMouseTick()
{
    resolveLeftClick();
    // While the right button is held, or once after any right press, each tick asks for a step
    // toward the pointer; clearing walkPending_ means a quick press still gives at least one step.
    if (rightHeld_ || walkPending_) {
        walkPending_ = false;
        RequestMouseWalkStep(MouseManager::GetDirection(true), pointerRun());
    }
    expireRightClick();
}

void CMapGump::OnLButtonUp(int px, int py)
{
    leftHeld_ = false;
    if (dragStarted_) {
        dragStarted_ = false;
        leftState_ = 0;
    } else if (leftState_ == 2) {
        leftState_ = 0;
        CObj* thing = findDynamic(pendingSerial_);
        if (thing == nullptr)
            thing = CObjectManager::GetObjAtScreenLoc(px, py);
        pendingSerial_ = 0;
        UseObject(thing);
    } else if ((leftState_ == 0 && !dragTried_) || TargetCursorUp()) {
        leftState_ = 0;
        SingleClickAt(px, py);
    }
    dragTried_ = false;
    // Capture is freed only when this view holds it.
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
}

void CMapGump::StartDragAt(int px, int py)
{
    // Marks that a drag was tried, so the coming release does not turn into a click.
    dragTried_ = true;
    CObj* thing = CObjectManager::GetObjAtScreenLoc(px, py);
    CPlayerMobile* p = thePlayer();
    CMobile* mobile = asMobile(thing);
    // A ghost may drag only the bars of party members; anything else ends the gesture.
    if (p != nullptr && p->IsGhost() != 0 && (mobile == nullptr || Game().party.find(mobile->serial) == nullptr)) {
        dragStarted_ = false;
        leftState_ = 0;
        return;
    }
    if (mobile != nullptr) {
        // Dragging a mobile pulls out its status bar, which takes the mouse capture, and asks the
        // server for that mobile's status.
        CGump* bar = StatusBarForDrag(*mobile);
        if (bar == nullptr)
            return;
        // Held from the middle of the bar as it is shown: a bar made for the drag is the small one.
        const GumpRect shown = bar->ScreenRect();
        bar->grabX = (shown.right - shown.left) / 2;
        bar->grabY = (shown.bottom - shown.top) / 2;
        MouseManager::SetCapture(bar);
        uint8_t packet[16];
        BuildStatusRequestPacket(packet, 4, mobile->serial);
        gamepackets::sendBuilt(packet);
        return;
    }
    // No item is lifted while a pick-up is pending or a drag gump is lifting, nor an item that
    // cannot be moved.
    const bool lifting = World().pickUpPending || CDragGump::Lifting();
    if (thing == nullptr || lifting || thing->IsMovable() == 0)
        return;
    CObjectManager::GetObject(thing, 0);
    dragStarted_ = false;
    leftState_ = 0;
}

void CMapGump::SingleClickAt(int px, int py)
{
    // With a target cursor up and no modal gump, the click answers the target instead of clicking
    // the object.
    if (TargetCursorUp() && CGumpManager::Modal() == nullptr) {
        answerTarget(px, py);
        return;
    }
    CObj* thing = CObjectManager::GetObjAtScreenLoc(px, py);
    if (thing == nullptr)
        return;
    const platform::KeyModifiers keys = modifiers();
    CMobile* mobile = asMobile(thing);
    CPlayerMobile* p = thePlayer();
    // Alt without Ctrl on a mobile toggles following: on the player it stops and frees the path
    // lists, on another mobile it follows that serial.
    if (keys.alt && !keys.ctrl && mobile != nullptr && p != nullptr) {
        if (mobile == p) {
            sayOverPlayer(p->following != 0 ? "Stopped following." : "Not following.");
            p->following = 0;
            PathManager::FreeLists();
        } else {
            sayOverPlayer("Now following.");
            p->following = 1;
            p->followedSerial = mobile->serial;
        }
        return;
    }
    // Shift on a mobile sends the text command "vislist" with its serial instead of a click.
    if (keys.shift && mobile != nullptr) {
        char text[64];
        const int length = std::snprintf(text, sizeof text, "vislist %u", mobile->serial);
        uint8_t packet[128];
        BuildTextCommandPacket(packet, 0x6B, text, static_cast<size_t>(length));
        gamepackets::sendBuilt(packet);
        return;
    }
    const uint32_t serial = serialOf(thing);
    // An object without a serial gets its tile name shown over it, unless it already carries
    // overhead messages.
    if (serial == 0) {
        if (thing->overheadMessages == nullptr)
            if (const char* tileName = thing->GetTileName(); tileName != nullptr && tileName[0] != 0) {
                // The journal reads "You see: <name>", and the name shows where the player clicked.
                TextManager::PrefixMode() = 3;
                thing->AddOverheadMessage(tileName, 995, 3);
            }
        return;
    }
    uint8_t packet[16];
    BuildSingleClickPacket(packet, serial);
    gamepackets::sendBuilt(packet);
}

void CMapGump::UseObject(CObj* thing)
{
    const uint32_t serial = serialOf(thing);
    // Nothing is used while a target cursor is up.
    if (serial == 0 || TargetCursorUp())
        return;
    CPlayerMobile* p = thePlayer();
    if (CMobile* mobile = asMobile(thing)) {
        if (mobile == p) {
            // The player's own serial is sent with its top bit set when its layer 25 is empty.
            sendUse(p->layers[25] == nullptr ? serial | 0x80000000u : serial);
        } else if (p == nullptr || p->warMode == 0) {
            sendUse(serial);
        } else if (NotorietyQuery != 0 && WorldDrawing::GetNotorietyHue(mobile) == 89) {
            ShowAttackWarning(serial);
        } else {
            sendAttack(serial);
        }
        return;
    }
    if (thing->IsCorpse() == 0) {
        CObjectManager::DoubleClick(thing);
        return;
    }
    // Corpses piled on one spot are all opened, from the head of the cell's list to its tail:
    // the draw cell the corpse is listed in, which its cell shift may move off its own.
    const int32_t cx = thing->locX, cy = thing->locY, cz = thing->z;
    const int32_t cell = thing->inList != 0 && thing->listCell >= 0 ? thing->listCell : DrawMapThingie::CellIndex(cx, cy);
    std::vector<uint32_t> corpses;
    // Serials are gathered before any double click and each is looked up again, so a corpse gone
    // meanwhile is skipped.
    for (CDrawItem* i = DrawMapThingie::table[static_cast<size_t>(cell)]; i != nullptr; i = i->nextDraw)
        if (i->IsObject() != 0 && static_cast<CObj*>(i)->IsCorpse() != 0 && i->locX == cx && i->locY == cy &&
            i->z == cz)
            corpses.push_back(static_cast<CObj*>(i)->GetSerial());
    // When the list walk finds none, the clicked corpse alone is opened.
    if (corpses.empty())
        corpses.push_back(serial);
    for (uint32_t s : corpses)
        if (CDynamicObj* corpse = findDynamic(s))
            CObjectManager::DoubleClick(corpse);
}

CObj* CMapGump::GetObjectAt(int px, int py)
{
    // Land is skipped; an object with a serial also asks the server for its help text in the
    // language "ENU".
    CDrawItem* item = pick(px, py, false);
    if (item == nullptr || item->IsObject() == 0)
        return nullptr;
    auto* thing = static_cast<CObj*>(item);
    if (const uint32_t serial = thing->GetSerial(); serial != 0) {
        uint8_t packet[32];
        const char language[3] = {'E', 'N', 'U'};
        BuildHelpTextRequestPacket(packet, serial, 0, language);
        gamepackets::sendBuilt(packet);
    }
    return thing;
}

// ---- Right button ---------------------------------------------------------------------------------

void CMapGump::OnRButtonDown(int px, int py)
{
    // A stale first press is expired before this one, so it cannot pair with it.
    expireRightClick();
    rightHeld_ = true;
    // A second press within the double-click time makes state 2, whose release pathfinds.
    if (rightState_ == 1 || rightState_ == 2) {
        rightState_ = 2;
    } else {
        rightState_ = 1;
        rightPressTime_ = tickNow();
    }
    rightX_ = px;
    rightY_ = py;
    walkPending_ = true;
}

void CMapGump::OnRButtonUp(int px, int py)
{
    rightHeld_ = false;
    if (rightState_ == 2) {
        rightState_ = 0;
        PathfindTo(px, py);
    } else if (walkPending_ && rightState_ == 0 && !Walk::State().resyncSent && Walk::State().unacknowledged == 0) {
        walkPending_ = false;
        RequestMouseWalkStep(MouseManager::GetDirection(false), pointerRun());
    }
    CGump* capture = MouseManager::Capture();
    // A drag gump keeps its capture past the release.
    if (capture != nullptr && capture->IsDragGump() == 0)
        MouseManager::SetCapture(nullptr);
}

// ---- Walking ----------------------------------------------------------------------------------------

bool RequestMouseWalkStep(int directionCode, int run)
{
    CPlayerMobile* p = thePlayer();
    // Any mouse walk stops following.
    if (p != nullptr && p->following != 0) {
        p->following = 0;
        sayOverPlayer("Stopped following.");
    }
    const WalkState& walk = Walk::State();
    // A negative direction, or queued steps not yet animated, refuses the step.
    if (directionCode < 0 || walk.animated < walk.count)
        return false;
    return RequestWalk(directionCode, run, true);
}

void CMapGump::PathfindTo(int px, int py)
{
    const WalkState& walk = Walk::State();
    PathState& path = PathManager::State();
    // Pathfinding starts only when allowed, with no path active and the walk queue settled.
    if (AllowPathfind == 0 || path.active || walk.resyncSent || walk.unacknowledged != 0)
        return;
    CDrawItem* goal = pick(px, py, true);
    if (goal == nullptr)
        return;
    // The search starts where the unacknowledged moves in the queue will leave the player, not at
    // the map centre.
    int32_t sx = MapManager::CenterX, sy = MapManager::CenterY, sz = MapManager::CenterZ;
    for (int32_t i = 0; i < walk.count; ++i) {
        const WalkStep& step = walk.queue[i];
        if (step.acknowledged != 0 || !step.IsMove())
            continue;
        sx += kDirDx[step.direction & 7];
        sy += kDirDy[step.direction & 7];
        sz = step.z;
    }
    // A second search, with its last argument 1, runs only when the first finds nothing.
    PathNode* end = PathManager::FindPath(sx, sy, sz, goal->locX, goal->locY, goal->z, 500, 0);
    if (end == nullptr)
        end = PathManager::FindPath(sx, sy, sz, goal->locX, goal->locY, goal->z, 500, 1);
    if (end == nullptr) {
        sayOverPlayer("Can't get there");
        path = PathState{};
        return;
    }
    path.goal = end;
    LinkPathBackward();
    PathNode* start = end;
    // Follows the parents back to the first node of the path.
    while (start->parent != nullptr)
        start = start->parent;
    path.active = true;
    path.current = start;
    path.x = start->x;
    path.y = start->y;
    path.z = start->z;
    CPlayerMobile* p = thePlayer();
    // The path's direction starts as the player's facing.
    path.direction = p != nullptr ? p->direction & 7 : 0;
    sayOverPlayer("Pathfinding!");
}

void StepAlongPath()
{
    PathState& path = PathManager::State();
    // Steps pause while three or more walk requests wait for acknowledgement.
    if (!path.active || path.current == nullptr || Walk::State().unacknowledged >= 3)
        return;
    PathNode* node = path.current;
    path.x = node->x;
    path.y = node->y;
    PathNode* child = node->next;
    // A node with no next node is the goal: freeing the lists ends the path.
    if (child == nullptr) {
        PathManager::FreeLists();
        return;
    }
    int32_t direction = -1;
    // The direction is the index whose kDirDx and kDirDy equal the step from this node to the
    // next.
    for (int32_t d = 0; d < 8; ++d)
        if (kDirDx[d] == child->x - node->x && kDirDy[d] == child->y - node->y) {
            direction = d;
            break;
        }
    if (direction == -1) {
        // A node that is not one step from the next would hold the path (and every later one) for ever.
        PathManager::FreeLists();
        return;
    }
    // The path advances only when already facing the step; a new direction first sends a request
    // while the node stays, so the next call moves on.
    if (direction == path.direction)
        path.current = child;
    path.direction = direction;
    RequestWalk((direction + 1) & 7, -1, true);
}

// ---- Targets --------------------------------------------------------------------------------------

bool TargetCursorUp()
{
    // True while the server's target takes clicks or the client's own pick waits.
    return Game().target.answersClicks || clientPickUp();
}

void CallTargetCallback(CDrawItem* picked)
{
    // A waiting targeted command takes the pick first, then the client's own pick; otherwise it
    // answers the server.
    if (RunTargetedCommand(picked))
        return;
    if (clientPickUp()) {
        const WorldTargetCallback callback = g_worldTargetCallback;
        // Picks that are not objects reach the callback as null.
        callback(dynamic_cast<CObj*>(picked));
        return;
    }
    SendTargetResponse(picked);
}

void AnswerTarget(CDrawItem* picked)
{
    TargetState& t = Game().target;
    // The warning applies only to the server's target, with notoriety queries on and a mobile
    // picked: flag 1 with class 1, or flag 2 with classes 4 to 6.
    if (!clientPickUp() && NotorietyQuery != 0 && picked != nullptr && picked->IsMobile() != 0) {
        auto* mobile = static_cast<CMobile*>(picked);
        const int32_t kind = mobile->GetHighlightClass();
        const bool warn = (t.cursorFlag == 1 && kind == 1) || (t.cursorFlag == 2 && kind >= 4 && kind <= 6);
        if (warn) {
            // The flag is saved before clearing, so an answer in the same round can restore it.
            const uint8_t flag = t.cursorFlag;
            CancelTargetMode();
            t.cursorFlag = 0;
            MouseManager::SetCursor(0);
            if (CMapGump* view = MapGump())
                view->ClearOnMobile();
            mobile->Invalidate();
            ShowTargetCriminalWarning(mobile->serial, flag);
            return;
        }
    }
    CallTargetCallback(picked);
    if (picked != nullptr)
        picked->Invalidate();
}

// ---- Warnings ---------------------------------------------------------------------------------------

void ShowTargetCriminalWarning(uint32_t serial, uint8_t cursorFlag)
{
    // The question is over the request of its round: a newer request, or an answer sent meanwhile,
    // ends that round, and then neither Yes nor No answers anything (a later request is not the
    // one warned about).
    const uint32_t round = Game().target.round;
    const auto current = [round, cursorFlag] {
        TargetState& t = Game().target;
        if (t.round != round)
            return false;
        // Restores the cursor flag cleared when the question was asked, so the answer goes out
        // with it.
        t.cursorFlag = cursorFlag;
        return true;
    };
    ask(
        "This may flag you criminal!",
        [serial, current] {
            if (!current())
                return;
            // The answer goes to the server's request, not to a pick of the player's own begun
            // meanwhile, which keeps its cursor. The mobile warned about is gone: the request it
            // was for is answered as cancelled.
            const bool pickWaits = clientPickUp();
            if (CDynamicObj* o = findDynamic(serial))
                SendTargetResponse(o);
            else
                SendTargetRequestCancel();
            if (pickWaits)
                EnterTargetMode();
        },
        [current] {
            if (current())
                SendTargetRequestCancel();
        });
}

void ShowAttackWarning(uint32_t serial)
{
    bool& oldRules = ViewSession().oldNotorietyMode;
    // oldNotorietyMode lives in the session, so once any mobile shows a highlight class of 100 or
    // more it stays false and the loop no longer runs.
    for (CMobile* m = World().mobiles.head; m != nullptr && oldRules; m = m->mobileLinks.next)
        if (m->highlightClass >= 100)
            oldRules = false;
    // Only one serial is kept: a newer warning replaces it, and Yes attacks whichever serial is
    // stored when it is answered.
    ViewSession().warningSerial = serial;
    ask(oldRules ? "This may flag you criminal!" : "This will lower notoriety !",
        [] { sendAttack(ViewSession().warningSerial); }, [] {});
}
