/** @file Secure trading, vendor buy and sell lists, purchase results and the skill list applied to the world, the game state and the windows. */
#include "client/session/trade.h"
#include "client/session/apply_common.h"

#include "client/core/player_files.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/item_art.h"
#include "client/gumps/game/shop_gump.h"
#include "client/gumps/game/skill_gump.h"
#include "client/gumps/game/trade_gump.h"
#include "client/net/packet_fields.h"
#include "client/net/packet_table.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"

#include <algorithm>

static_assert(kSkillRows == SkillTables::kSkills, "the decoded skill rows fill the skill table");

namespace {

// Null both for an unknown serial and for an object that is not a container.
CContainerObj* findContainer(uint32_t serial)
{
    return dynamic_cast<CContainerObj*>(CObjectManager::FindObject(serial));
}

bool isMobile(uint32_t serial)
{
    const CDynamicObj* object = CObjectManager::FindObject(serial);
    return object != nullptr && object->IsMobile() != 0;
}

SkillValue skillValue(const SkillsPacket::Row& row)
{
    SkillValue v;
    v.value = row.value;
    v.base = row.base;
    v.lock = row.lock;
    return v;
}

} // namespace

void ApplySecureTrade(const SecureTradePacket& p)
{
    switch (p.action) {
    case 0:
        // Action 0 needs a partner that is a known mobile; any other serial is ignored with no
        // cancel sent.
        if (!isMobile(p.serial))
            break;
        // The server holds the trade open until it hears the cancel: a trade with no room for its
        // window is cancelled (a second opening of one already open needs no room).
        if (TradeOfContainer(p.first) == nullptr && !gamepackets::roomForWindow("a trade"))
            SendSecureTradeCancel(p.first);
        else
            OpenTradeWindow(p.serial, p.first, p.second, p.name);
        break;
    case 1:
        // Actions 1 and 2 name the trade container; with no open window for it nothing happens.
        if (CTradeGump* trade = TradeOfContainer(p.serial))
            CGumpManager::DestroyGump(trade);
        break;
    case 2:
        // Any nonzero value counts as checked.
        if (CTradeGump* trade = TradeOfContainer(p.serial))
            trade->SetChecks(p.first != 0, p.second != 0);
        break;
    default:
        break;
    }
}

void ApplyBuyList(const BuyListPacket& p)
{
    // Container serial 0, an unknown serial or a non-container object leaves every price as it
    // was.
    CContainerObj* container = p.container != 0 ? findContainer(p.container) : nullptr;
    if (container == nullptr)
        return;
    // All prices are cleared first, so items past the end of the list show none.
    for (CObj* o = container->contents.head; o != nullptr; o = o->worldLinks.next)
        if (auto* item = dynamic_cast<CDynamicObj*>(o)) {
            item->price = 0;
            item->priceText.clear();
        }
    size_t i = 0;
    // Entries match contents by position, and the index advances for every object in the
    // container: with five items and three entries, the first three get prices and the last two
    // keep zero.
    for (CObj* o = container->contents.head; o != nullptr && i < p.entries.size(); o = o->worldLinks.next, ++i)
        if (auto* item = dynamic_cast<CDynamicObj*>(o)) {
            item->price = p.entries[i].first;
            item->priceText = p.entries[i].second;
        }
    // An open shop shows the new prices at once: its rows, the bill's lines and the total.
    ShopPricesChanged(p.container);
}

std::vector<SellRecord> SellWindowRecords(const SellListPacket& p)
{
    // The packet's records are copied, so the remap never changes the packet.
    std::vector<SellRecord> records = p.records;
    for (SellRecord& s : records)
        RemapItemArt(s.graphic, s.hue);
    return records;
}

void ApplySellList(const SellListPacket& p)
{
    // A sell list from a serial that is not a known mobile, or with no room for its window, opens
    // nothing and sends nothing.
    if (isMobile(p.vendor) && gamepackets::roomForWindow("a sell list"))
        OpenSellWindow(p.vendor, SellWindowRecords(p));
}

void ApplyBuyResult(const BuyResultPacket& p)
{
    // The flag is true only while the shop handles the answer, and only for flag 0, so a close
    // during that call can tell it comes from the server; it is false again once the call returns.
    Game().serverClosingShop = p.flag == 0;
    ShopOrderAnswered(p.vendor, p.flag);
    Game().serverClosingShop = false;
}

void ApplySkills(const SkillsPacket& p)
{
    SkillTables& skills = Game().skills;
    // A names packet clears the whole name table, keeps at most kSkills names, sorts them and
    // returns before any value is touched.
    if (SkillsKindOf(p.kind) == SkillsKind::Names) {
        SkillNameTable& table = SkillNames();
        table.names = {};
        for (size_t i = 0; i < p.names.size() && i < SkillNameTable::kSkills; ++i) {
            table.names[i].used = p.names[i].used;
            gamepackets::copyToSlot(table.names[i].name, sizeof table.names[i].name, p.names[i].name);
        }
        table.count = std::min(p.names.size(), SkillNameTable::kSkills);
        table.fromServer = true;
        table.SortByName();
        RedrawSkillGumps();
        return;
    }
    if (SkillsKindOf(p.kind) == SkillsKind::OneChange) {
        // The decoder refuses an index past the table.
        ReportSkillChange(p.index, p.change.value);
        skills.values[p.index] = skillValue(p.change);
        if (CSkillGump* window = PlayerSkillGump()) {
            // The open player window goes back to the player's own skills before the entry is set.
            window->SetShowsOther(false);
            window->SetSkillEntry(p.index, p.change.value, p.change.base, p.change.lock);
            window->RedrawList(-1);
        }
        return;
    }
    // A window the player asked for opens at the first list of any kind other than names or a
    // single change.
    if (IsSkillGumpPending()) {
        SetSkillGumpPending(false);
        OpenPlayerSkillGump();
    }
    if (SkillsKindOf(p.kind) == SkillsKind::List) {
        // The values are cleared first, so a skill missing from the list reads as empty.
        skills.values = {};
        CSkillGump* window = PlayerSkillGump();
        if (window != nullptr)
            window->SetShowsOther(false);
        // List numbers are 1-based: those past the table are ignored.
        for (const SkillsPacket::Row& row : p.rows)
            if (row.number >= 1 && row.number <= SkillTables::kSkills) {
                skills.values[row.number - 1u] = skillValue(row);
                if (window != nullptr)
                    window->SetSkillEntry(row.number - 1u, row.value, row.base, row.lock);
            }
    } else if (SkillsKindOf(p.kind) == SkillsKind::OthersList && gamepackets::roomForWindow("another's skills")) {
        // Another character's list, in a window of its own.
        CSkillGump* other = OpenOtherSkillGump();
        for (const SkillsPacket::Row& row : p.rows)
            if (row.number >= 1 && row.number <= SkillTables::kSkills)
                other->SetSkillEntry(row.number - 1u, row.value, row.base, row.lock);
    }
    // Every kind but names and single changes ends with a redraw.
    RedrawSkillGumps();
}

void InstallTradeHandlers()
{
    SetPacketHandler<DecodeSecureTrade, ApplySecureTrade>(PKT_SecureTrade);
    SetPacketHandler<DecodeBuyList, ApplyBuyList>(PKT_BuyList);
    SetPacketHandler<DecodeSellList, ApplySellList>(PKT_SellList);
    SetPacketHandler<DecodeBuyResult, ApplyBuyResult>(PKT_BuyItems);
    SetPacketHandler<DecodeSkills, ApplySkills>(PKT_Skills);
}
