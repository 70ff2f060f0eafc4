/** @file Secure trading, vendor buy and sell lists, purchase results and the skill list applied to the world, the game state and the windows. */
#include "client/session/trade.h"

#include "client/core/player_files.h"
#include "client/data/def_tables.h"
#include "client/net/packet_fields.h"
#include "client/net/packet_table.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"

static_assert(kSkillRows == SkillTables::kSkills, "the decoded skill rows fill the skill table");

namespace {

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
    if (p.action != 0 || !isMobile(p.serial))
        return;
    if (IsSerialIgnored(p.serial))
        SendSecureTradeCancel(p.first);
}

void ApplyBuyList(const BuyListPacket& p)
{
    CContainerObj* container = p.container != 0 ? findContainer(p.container) : nullptr;
    if (container == nullptr)
        return;
    for (CObj* o = container->contents.head; o != nullptr; o = o->worldLinks.next)
        if (auto* item = dynamic_cast<CDynamicObj*>(o)) {
            item->price = 0;
            item->priceText.clear();
        }
    size_t i = 0;
    for (CObj* o = container->contents.head; o != nullptr && i < p.entries.size(); o = o->worldLinks.next, ++i)
        if (auto* item = dynamic_cast<CDynamicObj*>(o)) {
            item->price = p.entries[i].first;
            item->priceText = p.entries[i].second;
        }
}

std::vector<SellRecord> SellWindowRecords(const SellListPacket& p)
{
    std::vector<SellRecord> records = p.records;
    const DefTable* art = DefTables::Get(DEF_ART);
    for (SellRecord& s : records) {
        const uint16_t key = static_cast<uint16_t>(s.graphic + 0x4000);
        if (const DefEntry* entry = art != nullptr ? art->Find(key) : nullptr) {
            if (s.hue == 0)
                s.hue = static_cast<uint16_t>(entry->number);
            s.graphic = static_cast<uint16_t>(art->PickAlternate(key, 0) - 0x4000);
        }
    }
    return records;
}

void ApplySellList(const SellListPacket&) {}

void ApplyBuyResult(const BuyResultPacket&) {}

void ApplySkills(const SkillsPacket& p)
{
    SkillTables& skills = Game().skills;
    if (p.kind == 0xFE) {
        for (size_t i = 0; i < p.names.size(); ++i) {
            SkillName name;
            name.used = p.names[i].used;
            gamepackets::copyToSlot(name.name, sizeof name.name, p.names[i].name);
            skills.names[i] = name;
        }
        skills.nameCount = p.names.size();
        return;
    }
    if (p.kind == 0xFF) {
        skills.values[p.index] = skillValue(p.change);
        return;
    }
    // Kind 1 is another character's list, for a window of its own; only kind 0 is the player's.
    if (p.kind != 0)
        return;
    skills.values = {};
    for (const SkillsPacket::Row& row : p.rows)
        if (row.number <= SkillTables::kSkills)
            skills.values[row.number - 1u] = skillValue(row);
}

void InstallTradeHandlers()
{
    SetPacketHandler<DecodeSecureTrade, ApplySecureTrade>(PKT_SecureTrade);
    SetPacketHandler<DecodeBuyList, ApplyBuyList>(PKT_BuyList);
    SetPacketHandler<DecodeSellList, ApplySellList>(PKT_SellList);
    SetPacketHandler<DecodeBuyResult, ApplyBuyResult>(PKT_BuyItems);
    SetPacketHandler<DecodeSkills, ApplySkills>(PKT_Skills);
}
