/** @file The answers to a target request: a clicked land tile, object or static, or the cancel. */
#include "client/gumps/game/target_answers.h"
#include "client/gumps/game/target_marker_gump.h"

#include "client/core/app.h"
#include "client/net/packets_targets.h"
#include "client/world/draw_item.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"

namespace {

void sendTargetAnswer(uint8_t type, uint32_t serial, uint16_t x, uint16_t y, uint16_t z, uint16_t graphic)
{
    TargetState& t = Game().target;
    SendTargetAnswer(type, t.targetId, t.cursorFlag, serial, x, y, z, graphic);
    CancelTargetMode();
    t.cursorFlag = 0;
    t.answersClicks = false;
}

} // namespace

void SendTargetResponse(const CDrawItem* clicked)
{
    if (clicked == nullptr)
        return;
    TargetState& t = Game().target;
    const auto x = static_cast<uint16_t>(clicked->locX), y = static_cast<uint16_t>(clicked->locY),
               z = static_cast<uint16_t>(clicked->z);
    if (clicked->IsLand() != 0) {
        t.lastKind = LastTargetKind::Location;
        t.lastSerial = 0;
        t.lastX = clicked->locX, t.lastY = clicked->locY, t.lastZ = clicked->z;
        return sendTargetAnswer(1, 0, x, y, z, 0);
    }
    const auto* object = dynamic_cast<const CObj*>(clicked);
    if (object == nullptr)
        return;
    const auto* dynamic = dynamic_cast<const CDynamicObj*>(object);
    if (dynamic != nullptr && dynamic->serial != 0) {
        if (dynamic->IsPlayer() == 0 && dynamic->IsMobile() != 0 && dynamic->serial != t.lastSerial)
            ShowLastTargetGump(dynamic->serial);
        if (dynamic->IsPlayer() == 0) {
            t.lastKind = LastTargetKind::Object;
            t.lastSerial = dynamic->serial;
            t.lastX = clicked->locX, t.lastY = clicked->locY, t.lastZ = clicked->z;
            t.lastGraphic = dynamic->graphic;
        }
        return sendTargetAnswer(0, dynamic->serial, x, y, z, dynamic->graphic);
    }
    t.lastKind = LastTargetKind::StaticTile;
    t.lastSerial = 0;
    t.lastX = clicked->locX, t.lastY = clicked->locY, t.lastZ = clicked->z;
    t.lastGraphic = object->graphic;
    sendTargetAnswer(1, 0, x, y, z, object->graphic);
}

void SendTargetCancel()
{
    TargetState& t = Game().target;
    SendTargetAnswer(0, t.targetId, t.cursorFlag, 0, 0xFFFF, 0xFFFF, 0, 0);
    CancelTargetMode();
    t.cursorFlag = 0;
    t.answersClicks = false;
    Game().nameRequest = 0;
}
