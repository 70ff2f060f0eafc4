/** @file The answers to a target request: a clicked land tile, object or static, or the cancel. */
#include "client/gumps/game/target_answers.h"
#include "client/gumps/game/target_marker_gump.h"
#include "client/gumps/game/window_requests.h"

#include "client/core/app.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/data/map_manager.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/net/packet_table.h"
#include "client/net/packets_targets.h"
#include "client/world/multi.h"
#include "client/world/draw_item.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// The one waiting targeted command lives in the shared window-request state; a type below 0 means
// none waits, which is what endTargetedCommand stores.
TargetedCommand& targetedCommand()
{
    return GameWindowRequestState().targetedCommand;
}

/** The world view answers a pick through this while the command waits (see RunTargetedCommand). */
void pickedForTargetedCommand(CObj* object)
{
    RunTargetedCommand(object);
}

/** Target mode ends: the cursor goes back to normal, the waiting command and a placement preview go. */
void endTargetedCommand()
{
    TargetedCommand& c = targetedCommand();
    // The world callback is cleared only while it still points at this command's handler, so a
    // pick handler installed by something else is left in place.
    if (c.type >= 0 && g_worldTargetCallback == &pickedForTargetedCommand)
        g_worldTargetCallback = nullptr;
    c.type = -1;
    CancelTargetMode();
    PlacementPreview().Cancel();
}

void sendTargetedCommand(const std::string& text, int value)
{
    uint8_t packet[kMaxPacketSize];
    // The value alone chooses the command type: a non-zero value sends 47 even if a name is
    // stored, and 0 sends 39.
    BuildTextCommandPacket(packet, value != 0 ? 47 : 39, text.c_str(), text.size());
    gamepackets::sendBuilt(packet);
}

void sendTargetAnswer(uint8_t type, uint32_t serial, uint16_t x, uint16_t y, uint16_t z, uint16_t graphic)
{
    // Every answer uses the pending request's id and cursor flag, then clears the flag and click
    // answering and advances the round, so each request is answered at most once.
    TargetState& t = Game().target;
    SendTargetAnswer(type, t.targetId, t.cursorFlag, serial, x, y, z, graphic);
    CancelTargetMode();
    PlacementPreview().Cancel();
    t.cursorFlag = 0;
    t.answersClicks = false;
    ++t.round;
}

} // namespace

void SendTargetResponse(const CDrawItem* clicked)
{
    if (clicked == nullptr)
        return;
    TargetState& t = Game().target;
    // The view holds the cells past the world's seam beyond its edge: the answer names the wrapped cell.
    const MapPoint cell = MapManager::NeighbourCell(MapManager::CenterX, clicked->locX, clicked->locY);
    const auto x = static_cast<uint16_t>(cell.x), y = static_cast<uint16_t>(cell.y),
               z = static_cast<uint16_t>(clicked->z);
    // A land tile is stored as a location with serial 0 and answered as type 1 with graphic 0.
    if (clicked->IsLand() != 0) {
        t.lastKind = LastTargetKind::Location;
        t.lastSerial = 0;
        t.lastX = cell.x, t.lastY = cell.y, t.lastZ = clicked->z;
        return sendTargetAnswer(1, 0, x, y, z, 0);
    }
    const auto* object = dynamic_cast<const CObj*>(clicked);
    if (object == nullptr)
        return;
    const auto* dynamic = dynamic_cast<const CDynamicObj*>(object);
    // A dynamic object with serial 0 is not answered by serial; it falls through and is answered
    // as a static tile with its graphic.
    if (dynamic != nullptr && dynamic->serial != 0) {
        // A marker appears only for another mobile that is not already the last target;
        // ShowLastTargetGump stores that serial as well.
        if (dynamic->IsPlayer() == 0 && dynamic->IsMobile() != 0 && dynamic->serial != t.lastSerial)
            ShowLastTargetGump(dynamic->serial);
        // The player can be answered but never becomes the last target, so the stored target stays
        // what it was.
        if (dynamic->IsPlayer() == 0) {
            t.lastKind = LastTargetKind::Object;
            t.lastSerial = dynamic->serial;
            t.lastX = cell.x, t.lastY = cell.y, t.lastZ = clicked->z;
            t.lastGraphic = dynamic->graphic;
        }
        return sendTargetAnswer(0, dynamic->serial, x, y, z, dynamic->graphic);
    }
    t.lastKind = LastTargetKind::StaticTile;
    t.lastSerial = 0;
    t.lastX = cell.x, t.lastY = cell.y, t.lastZ = clicked->z;
    t.lastGraphic = object->graphic;
    sendTargetAnswer(1, 0, x, y, z, object->graphic);
}

bool SendStoredTargetResponse()
{
    const TargetState& t = Game().target;
    const auto x = static_cast<uint16_t>(t.lastX), y = static_cast<uint16_t>(t.lastY), z = static_cast<uint16_t>(t.lastZ);
    switch (t.lastKind) {
    case LastTargetKind::Object: sendTargetAnswer(0, t.lastSerial, x, y, z, t.lastGraphic); return true;
    case LastTargetKind::Location: sendTargetAnswer(1, 0, x, y, z, 0); return true;
    case LastTargetKind::StaticTile: sendTargetAnswer(1, 0, x, y, z, t.lastGraphic); return true;
    // With no stored target, nothing is sent and target mode stays on.
    default: return false;
    }
}

void SendTargetRequestCancel()
{
    TargetState& t = Game().target;
    // Unlike sendTargetAnswer, this neither leaves target mode nor drops the placement preview, so
    // a targeted command of the player's own keeps its cursor.
    SendTargetAnswer(0, t.targetId, t.cursorFlag, 0, 0xFFFF, 0xFFFF, 0, 0);
    t.cursorFlag = 0;
    ++t.round;
    t.answersClicks = false;
}

void SendTargetCancel()
{
    SendTargetRequestCancel();
    // The server's request is cancelled first; only then do the player's own command and any
    // pending name request go.
    endTargetedCommand();
    Game().nameRequest = 0;
}

void BeginTargetedCommand(const char* name, int type, int value)
{
    TargetedCommand& c = targetedCommand();
    c.name = name != nullptr ? name : "";
    c.type = type;
    c.value = value;
    // Type 0 never enters target mode; RunTargetedCommand sends it at once and still ends target
    // mode.
    if (type == 0) {
        RunTargetedCommand(nullptr);
        return;
    }
    MouseManager::SetCursor(17);
    EnterTargetMode();
    // Picks in the world view now go to this command until endTargetedCommand unhooks them.
    g_worldTargetCallback = &pickedForTargetedCommand;
}

void DropTargetedCommand()
{
    if (targetedCommand().type >= 0)
        endTargetedCommand();
}

bool RunTargetedCommand(const CDrawItem* picked)
{
    // A copy is taken because endTargetedCommand resets the shared state's type before this
    // function returns.
    const TargetedCommand c = targetedCommand();
    if (c.type < 0)
        return false;
    char text[128] = {};
    int length = -1;
    const bool named = c.value == 0;
    if (c.type == 0) {
        length = named ? std::snprintf(text, sizeof text, "%s", c.name.c_str())
                       : std::snprintf(text, sizeof text, "%d", c.value);
    } else if (c.type == 1 && picked != nullptr) {
        length = named ? std::snprintf(text, sizeof text, "%s %d %d %d", c.name.c_str(), picked->locX, picked->locY,
                                       picked->z)
                       : std::snprintf(text, sizeof text, "%d %d %d %d", c.value, picked->locX, picked->locY, picked->z);
    } else if (c.type == 2) {
        const auto* object = dynamic_cast<const CDynamicObj*>(picked);
        // The serial is printed as a signed number, so 0x80000001 is written as -2147483647.
        const auto serial = static_cast<int32_t>(object != nullptr ? object->serial : 0);
        if (serial != 0)
            length = named ? std::snprintf(text, sizeof text, "%s %d", c.name.c_str(), serial)
                           : std::snprintf(text, sizeof text, "%d %d", c.value, serial);
    }
    // snprintf returns the length it wanted, not what it wrote, so it is capped at 127: a
    // 200-character text goes out as its first 127 characters.
    if (length > 0)
        sendTargetedCommand(std::string(text, std::min(static_cast<size_t>(length), sizeof text - 1)), c.value);
    // The command ends and true is returned even when nothing was sent.
    endTargetedCommand();
    return true;
}
