/** @file Handlers of mobile status and combat: status blocks, bars, deaths, worn items, war mode, combatant, animations and following. */
#include "client/net/game_handlers.h"
#include "client/net/game_handlers_common.h"
#include "client/net/game_services.h"

#include "client/core/effect_services.h"

#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/core/media_services.h"
#include "client/data/def_tables.h"
#include "client/world/object_manager.h"

#include <cstdio>
#include <cstring>

using namespace gamepackets;

namespace {

// Hue of the stat-change system lines reportStatChange adds.
constexpr uint16_t kStatMessageHue = 368;
constexpr int32_t kSystemFont = 3;
constexpr int kDeathSong = 42;

// Reports only real changes: an old value of -1 means the statistic was never known, so the first
// block stays silent; equal values say nothing; and StatReport 0 turns reports off. Example: old
// 50, now 53 gives "Your strength has changed by 3.  It is now 53.", and old 53, now 50 gives a
// change of -3.
void reportStatChange(const char* stat, int32_t old, int32_t now)
{
    if (old == -1 || old == now || StatReport == 0)
        return;
    // snprintf cuts a message that does not fit the 96 bytes rather than writing past it.
    char text[96];
    std::snprintf(text, sizeof text, "Your %s has changed by %d.  It is now %d.", stat, now - old, now);
    textServices().AddSystemMessage(kStatMessageHue, kSystemFont, text);
}

/** The three pairs of the player record, in the order hits, mana, stamina (maximum after current). */
void storePlayerPairs(StatusPairKind kind, const StatusPairs& p)
{
    CPlayerMobile* player = World().player;
    if (player == nullptr)
        return;
    // Layout: [0] hits, [1] max hits, [2] mana, [3] max mana, [4] stamina, [5] max stamina.
    auto& s = player->statusPairs;
    // All writes every pair; a single-pair kind leaves the other four entries as they were.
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

// Shared by the four pair handlers. Reads the serial and then either all six values or one pair,
// each pair with its maximum before its current value. The reader's ok() is checked only after
// every read, so a short packet is dropped as a whole before anything is stored.
void handlePair(const uint8_t* packet, size_t length, StatusPairKind kind)
{
    ByteReader r = payload(packet, length);
    const uint32_t serial = r.u32be();
    StatusPairs p;
    if (kind == StatusPairKind::All) {
        p.maxHits = r.u16be();
        p.hits = r.u16be();
        p.maxMana = r.u16be();
        p.mana = r.u16be();
        p.maxStamina = r.u16be();
        p.stamina = r.u16be();
    } else {
        const uint16_t maximum = r.u16be();
        const uint16_t current = r.u16be();
        // These references choose the fields of p that receive the single pair; the other fields
        // of p are not written here.
        uint16_t& max = kind == StatusPairKind::Hits ? p.maxHits : kind == StatusPairKind::Mana ? p.maxMana : p.maxStamina;
        uint16_t& cur = kind == StatusPairKind::Hits ? p.hits : kind == StatusPairKind::Mana ? p.mana : p.stamina;
        max = maximum;
        cur = current;
    }
    if (!r.ok())
        return drop(packet, length, "short");
    // An unknown serial is ignored without a drop report, unlike a short packet.
    CMobile* mobile = findMobile(serial);
    if (mobile == nullptr)
        return;
    if (mobile->IsPlayer() != 0)
        storePlayerPairs(kind, p);
    // Target markers need hits, so only All and Hits update them; mana and stamina updates reach
    // only the status bar.
    if (kind == StatusPairKind::All || kind == StatusPairKind::Hits)
        gameWindows().UpdateTargetMarkers(serial, p.maxHits, p.hits);
    gameWindows().UpdateStatusBar(serial, kind, p);
}

} // namespace

// Reads the fixed part: serial, a 30-byte name, hits, max hits, the rename flag and the kind byte.
// Any nonzero kind adds the statistics block, and a packet too short for it is dropped with its
// own reason.
void HandleMobileStatus(const uint8_t* packet, size_t length)
{
    ByteReader r = payload(packet, length);
    StatusBlock b;
    b.serial = r.u32be();
    // The name takes at most the slot size minus one bytes, leaving room for the terminator.
    copyToSlot(b.name, sizeof b.name, fixedText(r, 30, sizeof b.name - 1));
    b.hits = r.u16be();
    b.maxHits = r.u16be();
    const bool rename = r.u8() != 0;
    const uint8_t kind = r.u8();
    if (kind != 0) {
        b.extra = r.u8();
        b.strength = r.u16be();
        b.dexterity = r.u16be();
        b.intelligence = r.u16be();
        b.stamina = r.u16be();
        b.maxStamina = r.u16be();
        b.mana = r.u16be();
        b.maxMana = r.u16be();
        b.gold = r.u32be();
        b.armour = r.u16be();
        b.weight = r.u16be();
    }
    if (!r.ok())
        return drop(packet, length, kind != 0 ? "shorter than its statistics" : "short");

    CDynamicObj* object = findObject(b.serial);
    // Statistics are compared and stored only for the player's own mobile and only when the block
    // carries them; each report runs before the assignment below it, so it still sees the old
    // value.
    if (kind != 0 && object != nullptr && object->IsPlayer() != 0) {
        CPlayerMobile* player = World().player;
        reportStatChange("strength", player->strength, b.strength);
        reportStatChange("dexterity", player->dexterity, b.dexterity);
        reportStatChange("intelligence", player->intelligence, b.intelligence);
        player->strength = b.strength;
        player->dexterity = b.dexterity;
        player->intelligence = b.intelligence;
    }
    // The latest block replaces the stored one whichever mobile it describes; after a kind 0
    // block, the statistic fields hold whatever StatusBlock's construction gave them.
    Game().status = b;

    // A party member with this serial takes the block's name.
    if (PartyMember* member = Game().party.find(b.serial))
        copyToSlot(member->name, sizeof member->name, b.name);
    // A block for a serial that is not in the world closes every target marker instead of updating
    // one.
    if (object != nullptr)
        gameWindows().UpdateTargetMarkers(b.serial, b.maxHits, b.hits);
    else
        gameWindows().CloseAllTargetMarkers();
    gameWindows().ShowStatusBlock(b, rename);
    // The gold of a status block is its mobile's: only the player's own reaches the shop windows.
    if (kind != 0 && isPlayerSerial(b.serial))
        gameWindows().SetShopGold(static_cast<uint16_t>(b.gold));
}

void HandleMobileAttributes(const uint8_t* packet, size_t length)
{
    handlePair(packet, length, StatusPairKind::All);
}

void HandleHitsUpdate(const uint8_t* packet, size_t length)
{
    handlePair(packet, length, StatusPairKind::Hits);
}

void HandleManaUpdate(const uint8_t* packet, size_t length)
{
    handlePair(packet, length, StatusPairKind::Mana);
}

void HandleStaminaUpdate(const uint8_t* packet, size_t length)
{
    handlePair(packet, length, StatusPairKind::Stamina);
}

void HandleDeathStatus(const uint8_t* packet, size_t length)
{
    ByteReader r = payload(packet, length);
    const uint8_t value = r.u8();
    if (!r.ok())
        return drop(packet, length, "short");
    GameWindowServices& windows = gameWindows();
    // Closable gumps close for any value.
    windows.CloseClosableGumps();
    // Value 1 only closes the modal message. Any other value is handled as the player's death: the
    // drag gump, the message and all texts go, the death fade and song start, and war mode is
    // left.
    if (value == 1) {
        windows.CloseModalMessage();
        return;
    }
    windows.CloseDragGump();
    windows.CloseModalMessage();
    windows.DeleteAllTexts();
    Game().dead = true;
    gameRender().StartDeathFade();
    musicManager().PlaySong(kDeathSong, 1, 1);
    // Leaving war mode goes through RequestWarMode(0) as a request, not by setting the player's
    // flag here.
    if (PlayerInWarMode())
        RequestWarMode(0);
}

namespace {

/** The display graphic and hue of a worn item from the art remap table. */
void applyWornLook(CObj& item, uint16_t packetHue, bool setGraphic)
{
    // Art entries are keyed by graphic plus 0x4000; when an entry exists, the display graphic is
    // the table's first alternate minus 0x4000. Example: graphic 0x1F03 looks up key 0x5F03.
    const DefTable* art = DefTables::Get(DEF_ART);
    const uint16_t key = static_cast<uint16_t>(item.graphic + 0x4000);
    const DefEntry* entry = art != nullptr ? art->Find(key) : nullptr;
    if (setGraphic)
        item.displayGraphic = entry != nullptr ? static_cast<uint16_t>(art->PickAlternate(key, 0) - 0x4000) : item.graphic;
    // hue always takes the normalized packet hue; only displayHue uses the entry's number, and
    // only when the packet hue is 0.
    item.hue = NormalizeHue(packetHue);
    item.displayHue = entry != nullptr && packetHue == 0 ? static_cast<uint16_t>(entry->number) : NormalizeHue(packetHue);
}

} // namespace

void HandleWornItem(const uint8_t* packet, size_t length)
{
    ByteReader r = payload(packet, length);
    const uint32_t itemSerial = r.u32be();
    // Masked to 14 bits, so graphic + 0x4000 in applyWornLook stays within 0x4000 to 0x7FFF and
    // fits the 16-bit key.
    const uint16_t graphic = static_cast<uint16_t>(r.u16be() & 0x3FFF);
    const int8_t offset = r.s8();
    const uint8_t layer = r.u8();
    const uint32_t wearerSerial = r.u32be();
    const uint16_t hue = r.u16be();
    if (!r.ok())
        return drop(packet, length, "short");
    // The layer is checked before any lookup, so an out-of-range layer is reported even for an
    // unknown wearer.
    if (layer >= kMobileLayers)
        return drop(packet, length, "layer outside the mobile's slots");
    CMobile* wearer = findMobile(wearerSerial);
    if (wearer == nullptr)
        return;
    // An item claiming to wear itself is rejected only after the wearer is found.
    if (itemSerial == wearerSerial)
        return drop(packet, length, "an item worn by itself");
    const bool forPlayer = wearer->IsPlayer() != 0;
    CDynamicObj* item = findObject(itemSerial);
    if (item != nullptr && item->IsMobile() != 0)
        return drop(packet, length, "a mobile cannot be worn");
    bool setGraphic = true;
    // An existing item is taken out of the world before it is equipped. For the player it takes
    // the packet's graphic and offset; for any other wearer it keeps its graphic, and setGraphic
    // false keeps its display graphic too.
    if (item != nullptr) {
        item->RemoveFromWorld();
        if (forPlayer) {
            item->SetGraphic(graphic);
            item->graphicOffset = offset;
        } else {
            setGraphic = false;
        }
    } else if (CObjectManager::IsContainerGraphic(graphic)) {
        item = new CContainerObj(itemSerial, graphic, offset, true);
    } else {
        item = NewDynamicObj(itemSerial, graphic, offset);
    }
    applyWornLook(*item, hue, setGraphic);
    // EquipOn runs between the wearer's removal from and return to the draw list, so the wearer
    // goes back into the list with the item already on it.
    wearer->RemoveFromDrawList();
    item->EquipOn(wearer, layer);
    wearer->AddToDrawList();
}

void HandleFacingTarget(const uint8_t* packet, size_t length)
{
    ByteReader r = payload(packet, length);
    // The first serial is read and discarded; only the second is used.
    r.u32be();
    const uint32_t serial = r.u32be();
    if (!r.ok())
        return drop(packet, length, "short");
    // The same serial goes to both the game state and the world's opponent.
    Game().faceSerial = serial;
    World().opponentSerial = serial;
}

void HandleAttackTarget(const uint8_t* packet, size_t length)
{
    ByteReader r = payload(packet, length);
    const uint32_t serial = r.u32be();
    if (!r.ok())
        return drop(packet, length, "short");
    // A serial that names no object clears the attack target to 0 rather than keeping it.
    Game().attackTarget = findObject(serial) != nullptr ? serial : 0;
}

void HandleAttackTargetClear(const uint8_t*, size_t)
{
    Game().attackTarget = 0;
}

void HandleWarMode(const uint8_t* packet, size_t length)
{
    ByteReader r = payload(packet, length);
    const uint8_t war = r.u8();
    // The three bytes after the flag are read into locals first, so a short packet leaves
    // WarModeBytes unchanged.
    const uint8_t bytes[3] = {r.u8(), r.u8(), r.u8()};
    if (!r.ok())
        return drop(packet, length, "short");
    for (size_t i = 0; i < 3; ++i)
        WarModeBytes[i] = bytes[i];
    // Any nonzero byte counts as war: 5 becomes 1, so the comparison with WarModeRequested (-1
    // when none is waiting) matches.
    const int flag = war != 0 ? 1 : 0;
    // The request this answers is no longer waiting.
    if (WarModeRequested == flag)
        WarModeRequested = -1;
    if (CPlayerMobile* player = World().player) {
        player->warMode = flag;
        player->Invalidate();
    }
    gameWindows().WarModeChanged(war != 0);
}

void HandleCombatant(const uint8_t* packet, size_t length)
{
    ByteReader r = payload(packet, length);
    const uint32_t serial = r.u32be();
    if (!r.ok())
        return drop(packet, length, "short");
    // The previous combatant is invalidated so it is drawn again without the combatant look; a
    // serial of 0 only clears, with no marker shown.
    const uint32_t previous = Game().combatant;
    Game().combatant = serial;
    if (CDynamicObj* old = previous != 0 ? findObject(previous) : nullptr)
        old->Invalidate();
    if (serial == 0)
        return;
    if (CDynamicObj* now = findObject(serial)) {
        now->Invalidate();
        gameWindows().ShowCombatantMarker(serial);
    }
}

void HandleDeathAnimation(const uint8_t* packet, size_t length)
{
    ByteReader r = payload(packet, length);
    const uint32_t serial = r.u32be();
    const uint32_t corpse = r.u32be();
    const uint32_t second = r.u32be();
    if (!r.ok())
        return drop(packet, length, "short");
    if (CMobile* mobile = findMobile(serial))
        mobile->PlayDeathAnimation(corpse, second == 0 ? 1 : 0);
}

void HandleMobileAnimation(const uint8_t* packet, size_t length)
{
    ByteReader r = payload(packet, length);
    const uint32_t serial = r.u32be();
    const uint16_t action = r.u16be();
    const uint16_t frames = r.u16be();
    const uint16_t repeats = r.u16be();
    const uint8_t backwards = r.u8();
    const uint8_t repeat = r.u8();
    const uint8_t delay = r.u8();
    if (!r.ok())
        return drop(packet, length, "short");
    if (CMobile* mobile = findMobile(serial))
        mobile->SetAnimation(action, frames, delay, repeats, backwards, repeat);
}

void HandleFollow(const uint8_t* packet, size_t length)
{
    ByteReader r = payload(packet, length);
    const uint32_t follower = r.u32be();
    const uint32_t followed = r.u32be();
    if (!r.ok())
        return drop(packet, length, "short");
    // Only the server's following flag, which the walk reads: the player's own follow state and
    // the serial it follows belong to the world view's follow command.
    GameState& g = Game();
    CPlayerMobile* player = World().player;
    if (follower == 0 || followed == 0) {
        g.speakerLabel = "YOU";
        if (player != nullptr)
            player->AddOverheadMessage("No longer following.", 0, 3);
        g.following = false;
    }
    // A followed serial that names no object leaves following and the label unchanged, unless the
    // block above ran.
    if (CDynamicObj* target = followed != 0 ? findObject(followed) : nullptr) {
        g.speakerLabel = "???";
        target->AddOverheadMessage("Now following.", 0, 3);
        g.following = true;
    }
}
