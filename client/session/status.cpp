/** @file Applying the mobile status and combat packets: status blocks, bars, deaths, worn items, war mode, combatant, animations and following. */
#include "client/session/status.h"

#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/core/effect_services.h"
#include "client/core/media_services.h"
#include "client/data/def_tables.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/game_windows.h"
#include "client/gumps/game/shop_gump.h"
#include "client/gumps/game/status_gump.h"
#include "client/gumps/game/target_marker_gump.h"
#include "client/net/packet_fields.h"
#include "client/net/packet_table.h"
#include "client/net/packets_status.h"
#include "client/render/graphic_manager.h"
#include "client/session/apply_common.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"

#include <cstdio>

using namespace gamepackets;

static_assert(kWornItemLayers == kMobileLayers, "the worn item's layer check and the mobile's slots agree");

namespace {

constexpr uint16_t kStatMessageHue = 368;
constexpr int32_t kSystemFont = 3;
constexpr int kDeathSong = 42;

// Old -1 marks a value never received, so the first status after entry reports nothing; from
// strength 50 to 53 the line reads "changed by 3.  It is now 53.", and back to 50 it reads "by
// -3".
void reportStatChange(const char* stat, int32_t old, int32_t now)
{
    if (old == -1 || old == now || StatReport == 0)
        return;
    // The stat names passed in are short, so the line fits in 96 bytes; snprintf would cut
    // anything longer.
    char text[96];
    std::snprintf(text, sizeof text, "Your %s has changed by %d.  It is now %d.", stat, now - old, now);
    textServices().AddSystemMessage(kStatMessageHue, kSystemFont, text);
}

/** The three pairs of the player record, in the order hits, mana, stamina (maximum after current). */
void storePlayerPairs(StatusPairKind kind, const StatusPairs& p)
{
    // Without a player record the pairs are not stored, though the caller still updates the bars.
    CPlayerMobile* player = World().player;
    if (player == nullptr)
        return;
    // Slots 0 and 1 hold hits, 2 and 3 mana, 4 and 5 stamina, current value before maximum.
    auto& s = player->statusPairs;
    // Kind All writes all six slots; a single kind writes only its own pair and leaves the other
    // four as they were.
    if (kind == StatusPairKind::All || kind == StatusPairKind::Hits) {
        s[0] = p.hits;
        s[1] = p.maxHits;
    }
    if (kind == StatusPairKind::All || kind == StatusPairKind::Mana) {
        s[2] = p.mana;
        s[3] = p.maxMana;
    }
    if (kind == StatusPairKind::All || kind == StatusPairKind::Stamina) {
        s[4] = p.stamina;
        s[5] = p.maxStamina;
    }
}

/** The display graphic and hue of a worn item from the art remap table. */
void applyWornLook(CObj& item, uint16_t packetHue, bool setGraphic)
{
    const DefTable* art = DefTables::Get(DEF_ART);
    // The remap key is the graphic plus 0x4000, kept to 16 bits: graphic 0x1F03 looks up 0x5F03,
    // and graphic 0xC000 wraps to 0x0000.
    const uint16_t key = static_cast<uint16_t>(item.graphic + 0x4000);
    const DefEntry* entry = art != nullptr ? art->Find(key) : nullptr;
    // With an entry, the alternate the table picks is shifted back by 0x4000; without one the item
    // shows its own graphic; with setGraphic false the old display graphic stays.
    if (setGraphic)
        item.displayGraphic = entry != nullptr ? static_cast<uint16_t>(art->PickAlternate(key, 0) - 0x4000) : item.graphic;
    item.hue = NormalizeHue(packetHue);
    // The stored hue is always the packet's, normalised; the shown hue takes the table entry's
    // number only when the packet's hue is 0 and the graphic has an entry.
    item.displayHue = entry != nullptr && packetHue == 0 ? static_cast<uint16_t>(entry->number) : NormalizeHue(packetHue);
}

} // namespace

// The block is built for any mobile and replaces the game's single status block, so the block held
// is always the last one received.
void ApplyMobileStatus(const MobileStatusPacket& p)
{
    StatusBlock b;
    b.serial = p.serial;
    copyToSlot(b.name, sizeof b.name, p.name);
    b.hits = p.hits;
    b.maxHits = p.maxHits;
    b.extra = p.extra;
    b.strength = p.strength;
    b.dexterity = p.dexterity;
    b.intelligence = p.intelligence;
    b.stamina = p.stamina;
    b.maxStamina = p.maxStamina;
    b.mana = p.mana;
    b.maxMana = p.maxMana;
    b.gold = p.gold;
    b.armour = p.armour;
    b.weight = p.weight;

    CDynamicObj* object = findObject(b.serial);
    // Only a status of nonzero kind for the player reports changes, and the reports read the old
    // values before they are overwritten: swapping these lines would compare each value with
    // itself and report nothing.
    if (p.kind != 0 && object != nullptr && object->IsPlayer() != 0) {
        CPlayerMobile* player = World().player;
        reportStatChange("strength", player->strength, b.strength);
        reportStatChange("dexterity", player->dexterity, b.dexterity);
        reportStatChange("intelligence", player->intelligence, b.intelligence);
        player->strength = b.strength;
        player->dexterity = b.dexterity;
        player->intelligence = b.intelligence;
    }
    Game().status = b;
    // Gold is taken only from the player's own status, and an open shop is told so it can show the
    // new amount.
    if (object != nullptr && object->IsPlayer() != 0) {
        Game().playerGold = b.gold;
        ShopGoldChanged();
    }

    // A party member's stored name follows the name in the status.
    if (PartyMember* member = Game().party.find(b.serial))
        copyToSlot(member->name, sizeof member->name, b.name);
    // A status for an object not in the world closes every target window; a known one updates the
    // hits on its target window.
    if (object == nullptr)
        CloseAllTargetGumps();
    else
        SetTargetGumpHits(b.serial, b.hits, b.maxHits);
    ApplyStatusToBars(b, p.rename);
}

void ApplyStatusPairs(const StatusPairsPacket& p)
{
    // A mobile not in the world is ignored entirely: neither the player's pairs nor any bar
    // change.
    CMobile* mobile = findMobile(p.serial);
    if (mobile == nullptr)
        return;
    // The player's pairs are stored first; bars then update for any mobile, with bar index 0 for
    // hits, 1 for mana and 2 for stamina.
    if (mobile->IsPlayer() != 0)
        storePlayerPairs(p.kind, p.pairs);
    const StatusPairs& v = p.pairs;
    if (p.kind == StatusPairKind::All || p.kind == StatusPairKind::Hits) {
        SetTargetGumpHits(p.serial, v.hits, v.maxHits);
        ApplyBarToBars(p.serial, 0, v.hits, v.maxHits);
    }
    if (p.kind == StatusPairKind::All || p.kind == StatusPairKind::Mana)
        ApplyBarToBars(p.serial, 1, v.mana, v.maxMana);
    if (p.kind == StatusPairKind::All || p.kind == StatusPairKind::Stamina)
        ApplyBarToBars(p.serial, 2, v.stamina, v.maxStamina);
}

void ApplyDeathStatus(const DeathStatusPacket& p)
{
    // Closable windows close whatever the value; value 1 then only closes the modal message and
    // does not mark the player dead.
    CGumpManager::CloseClosableGumps();
    if (p.value == 1) {
        CloseModalMessage();
        return;
    }
    // The drag ends and all texts are deleted before the dead flag is set.
    EndDrag();
    CloseModalMessage();
    DeleteAllTexts();
    Game().dead = true;
    // The view darkens step by step and then shows "You are dead.". The death song is asked for
    // once a fade: a death told again while the view darkens (a server repeating it) asks for
    // nothing more, where each request would look for the song's files again.
    const bool fading = GraphicManager::DeathFadeRunning();
    // The fade is read before its step is set back to 1, so a repeated death restarts the
    // darkening without asking for the song again.
    GraphicManager::SetDeathFadeStep(1);
    if (!fading)
        musicManager().PlaySong(kDeathSong, 1, 1);
    // A player in war mode asks the server to leave it.
    if (PlayerInWarMode())
        RequestWarMode(0);
}

void ApplyWornItem(const WornItemPacket& p)
{
    // An item for an unknown wearer is ignored without a report; the packets refused below are
    // dropped with a reason.
    CMobile* wearer = findMobile(p.wearerSerial);
    if (wearer == nullptr)
        return;
    if (p.itemSerial == p.wearerSerial)
        return DropPacket(p.bytes, p.length, "an item worn by itself");
    const bool forPlayer = wearer->IsPlayer() != 0;
    CDynamicObj* item = findObject(p.itemSerial);
    if (item != nullptr && item->IsMobile() != 0)
        return DropPacket(p.bytes, p.length, "a mobile cannot be worn");
    bool setGraphic = true;
    // A known item is taken out of the world first; for the player it takes the packet's graphic
    // and offset, for others it keeps its graphic and its display graphic.
    if (item != nullptr) {
        item->RemoveFromWorld();
        if (forPlayer) {
            item->SetGraphic(p.graphic);
            item->graphicOffset = p.offset;
        } else {
            setGraphic = false;
        }
    } else if (!CObjectManager::RoomForObject(forPlayer)) {
        return;
    } else if (CObjectManager::IsContainerGraphic(p.graphic)) {
        item = new CContainerObj(p.itemSerial, p.graphic, p.offset, true);
    } else {
        item = NewDynamicObj(p.itemSerial, p.graphic, p.offset);
    }
    applyWornLook(*item, p.hue, setGraphic);
    // The wearer leaves the draw list while the item is equipped on the layer and is added back
    // once it wears it.
    wearer->RemoveFromDrawList();
    item->EquipOn(wearer, p.layer);
    wearer->AddToDrawList();
}

void ApplyFacingTarget(const FacingTargetPacket& p)
{
    // The same serial becomes both the game's facing serial and the world's opponent.
    Game().faceSerial = p.serial;
    World().opponentSerial = p.serial;
}

void ApplyAttackTarget(const AttackTargetPacket& p)
{
    // An attack target not in the world is stored as 0, the same as a cleared target.
    Game().attackTarget = findObject(p.serial) != nullptr ? p.serial : 0;
}

void ApplyAttackTargetClear(const AttackTargetClearPacket&)
{
    Game().attackTarget = 0;
}

void ApplyWarMode(const WarModePacket& p)
{
    AppSessionState& session = AppSession();
    // All three bytes are kept as received.
    for (size_t i = 0; i < 3; ++i)
        session.warModeBytes[i] = p.bytes[i];
    const int flag = p.war ? 1 : 0;
    // The request this answers is no longer waiting.
    if (session.warModeRequested == flag)
        session.warModeRequested = -1;
    // The player is redrawn and its status bars are refreshed with the new flag.
    if (CPlayerMobile* player = World().player) {
        player->warMode = flag;
        player->Invalidate();
        RefreshStatusBars(player->serial);
    }
}

void ApplyCombatant(const CombatantPacket& p)
{
    // The previous combatant is redrawn so it loses its combat look; serial 0 only clears.
    const uint32_t previous = Game().combatant;
    Game().combatant = p.serial;
    if (CDynamicObj* old = previous != 0 ? findObject(previous) : nullptr)
        old->Invalidate();
    if (p.serial == 0)
        return;
    if (CDynamicObj* now = findObject(p.serial)) {
        now->Invalidate();
        // The combatant's bar opens only when there is room for another window; the combatant is
        // set either way.
        if (gamepackets::roomForWindow("a combatant's bar"))
            ShowCombatantGump(p.serial);
    }
}

void ApplyDeathAnimation(const DeathAnimationPacket& p)
{
    // The packet's second field is inverted here: 0 passes 1, any other value passes 0.
    if (CMobile* mobile = findMobile(p.serial))
        mobile->PlayDeathAnimation(p.corpse, p.second == 0 ? 1 : 0);
}

void ApplyMobileAnimation(const MobileAnimationPacket& p)
{
    if (CMobile* mobile = findMobile(p.serial))
        mobile->SetAnimation(p.action, p.frames, p.delay, p.repeats, p.backwards, p.repeat);
}

void ApplyFollow(const FollowPacket& p)
{
    // Only the server's following flag, which the walk reads: the player's own follow state and
    // the serial it follows belong to the world view's follow command.
    GameState& g = Game();
    CPlayerMobile* player = World().player;
    if (p.follower == 0 || p.followed == 0) {
        g.speakerLabel = "YOU";
        if (player != nullptr)
            player->AddOverheadMessage("No longer following.", 0, 3);
        g.following = false;
    }
    if (CDynamicObj* target = p.followed != 0 ? findObject(p.followed) : nullptr) {
        g.speakerLabel = "???";
        target->AddOverheadMessage("Now following.", 0, 3);
        g.following = true;
    }
}

// Attributes and the three bar packets each have their own decoder but all reach ApplyStatusPairs,
// which tells them apart by kind.
void InstallStatusHandlers()
{
    SetPacketHandler<DecodeMobileStatus, ApplyMobileStatus>(PKT_MobileStatus);
    SetPacketHandler<DecodeMobileAttributes, ApplyStatusPairs>(PKT_MobileAttributes);
    SetPacketHandler<DecodeHitsUpdate, ApplyStatusPairs>(PKT_StatBarA1);
    SetPacketHandler<DecodeManaUpdate, ApplyStatusPairs>(PKT_StatBarA2);
    SetPacketHandler<DecodeStaminaUpdate, ApplyStatusPairs>(PKT_StatBarA3);
    SetPacketHandler<DecodeDeathStatus, ApplyDeathStatus>(PKT_DeathStatus);
    SetPacketHandler<DecodeWornItem, ApplyWornItem>(PKT_WornItem);
    SetPacketHandler<DecodeFacingTarget, ApplyFacingTarget>(PKT_Id2F);
    SetPacketHandler<DecodeAttackTarget, ApplyAttackTarget>(PKT_SetPlayerTarget);
    SetPacketHandler<DecodeAttackTargetClear, ApplyAttackTargetClear>(PKT_ClearPlayerTarget);
    SetPacketHandler<DecodeWarMode, ApplyWarMode>(PKT_WarMode);
    SetPacketHandler<DecodeCombatant, ApplyCombatant>(PKT_CombatTarget);
    SetPacketHandler<DecodeDeathAnimation, ApplyDeathAnimation>(PKT_DeathAnimation);
    SetPacketHandler<DecodeMobileAnimation, ApplyMobileAnimation>(PKT_MobileAnimation);
    SetPacketHandler<DecodeFollow, ApplyFollow>(PKT_Follow);
}
