/** @file Where objects and windows are on the running client's screen. */
#include "tests/e2e/world_points.h"

#include "client/core/display_mode.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/game/container_gump.h"
#include "client/gumps/game/shop_gump.h"
#include "client/gumps/game/skill_gump.h"
#include "client/render/draw_grid.h"
#include "client/render/graphic_manager.h"
#include "client/world/object_manager.h"

#include <vector>

namespace e2e {

Point onScreen(int32_t worldX, int32_t worldY)
{
    int32_t left = 0, top = 0;
    GraphicManager::GetGameAreaCorner(left, top);
    // The world pixel is shifted by the grid's scroll and then by the game area's corner in the
    // window; with scroll (100, 50) and corner (10, 20), world (130, 70) lands at (40, 40).
    return {worldX - DrawGrid::scrollX + left, worldY - DrawGrid::scrollY + top};
}

Point onWorldObject(uint32_t serial, bool lowerHalf)
{
    const CDynamicObj* object = CObjectManager::FindObject(serial);
    if (object == nullptr)
        return {};
    int32_t left = 0, top = 0;
    GraphicManager::GetGameAreaCorner(left, top);
    // With `lowerHalf` the scan starts at the rectangle's middle row, halved as integers: top 100
    // and bottom 141 start at row 120.
    const int32_t first = lowerHalf ? (object->rect.top + object->rect.bottom) / 2 : object->rect.top;
    for (int32_t y = first; y <= object->rect.bottom; ++y)
        for (int32_t x = object->rect.left; x <= object->rect.right; ++x) {
            const Point p = onScreen(x, y);
            // The pick takes points relative to the game area, so the corner is taken back out; a
            // pixel inside the rectangle counts only when the pick finds this serial there, not
            // something drawn over it.
            if (CObj* hit = CObjectManager::GetObjAtScreenLoc(p.x - left, p.y - top); hit != nullptr && hit->GetSerial() == serial)
                return p;
        }
    // No pixel picked the object: the default point (-1, -1), whose `found()` is false.
    return {};
}

CButtonGump* skillRowButton(int id)
{
    CSkillGump* skills = PlayerSkillGump();
    if (skills == nullptr)
        return nullptr;
    for (CButtonGump* b : skills->RowButtons())
        if (b->visible != 0 && b->buttonId == id)
            return b;
    return nullptr;
}

Point onItemInGump(CContainerGump& gump, uint32_t serial)
{
    // Every pixel of the gump is tried, row by row; the first hit is turned into window
    // coordinates by adding the gump's origin.
    for (int y = 0; y < gump.height; ++y)
        for (int x = 0; x < gump.width; ++x)
            if (CObj* item = gump.GetItemAt(x, y); item != nullptr && item->GetSerial() == serial)
                return {gump.x + x, gump.y + y};
    return {};
}

uint64_t playAreaBrightness(ClientRun& client)
{
    const std::vector<uint16_t>& frame = client.window().lastFrame();
    int left = 0, top = 0;
    GraphicManager::GetGameAreaCorner(left, top);
    const int width = GraphicManager::GetPlayWidth(), height = GraphicManager::GetPlayHeight();
    uint64_t sum = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            // The frame is read as rows of `ScreenWidth` pixels; an index past the frame's end is
            // skipped.
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(ScreenWidth) + static_cast<size_t>(x);
            if (at < frame.size())
                sum += (frame[at] >> 10 & 31) + (frame[at] >> 5 & 31) + (frame[at] & 31);
        }
    return sum;
}

testsupport::Bytes warModeAnswer(uint8_t war)
{
    // The war flag followed by three fixed bytes.
    return testsupport::ServerPacket(0x72).u8(war).u8(0).u8(0x32).u8(0).done();
}

void DoubleClickFirstGood(ClientRun& client)
{
    const CShopGump* shop = openGump<CShopGump>();
    // 190 pixels right of the shop's left edge and 18 below its list top.
    const int x = shop->x + 190, y = shop->y + CShopGump::kListTop + 18;
    client.moveTo(x, y);
    client.click(x, y);
    // Two clicks at one point, after the pointer is moved there, make the double click.
    client.click(x, y);
}

void Accept(ClientRun& client)
{
    const CBillGump* bill = openGump<CShopGump>()->Bill();
    // The accept button lies at (44, 206) from the bill's origin.
    client.moveTo(bill->x + 44, bill->y + 206);
    client.click(bill->x + 44, bill->y + 206);
}

} // namespace e2e
