/** @file End to end over loopback: the scripted shard opens the backpack, lifts a part of a stack and takes drops back, as a server would. */
#include "client/net/packet_builders.h"
#include "client/net/packet_table.h"
#include "client/render/text_manager.h"
#include "tests/session/login_fixture.h"
#include "tests/support/slot_check.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The defaults these tests mean: no gumps are open; no macros run.
const testsupport::SuiteDefaults kContainerShardDefaults("ContainerShard", {"gumps", "macros", "system barks"});

using testsupport::ScriptedShard;
using testsupport::ShardSettings;

// The sample's backpack and what lies in it or beside it.
constexpr uint32_t kPack = 0x40000001, kCoins = 0x40000002, kLamp = 0x40000003, kGem = 0x40000006;

class ContainerShard : public nettest::LoginWorld {
protected:
    /** The sample's objects, as the local shard serves them. */
    static ShardSettings sampleSettings()
    {
        ShardSettings settings;
        settings.objects = testsupport::DefaultShardObjects(settings);
        return settings;
    }
    /** In the world once the backpack's gem is known. */
    bool enterSample(ScriptedShard& shard)
    {
        return enterWorld(shard, [] { return CObjectManager::FindObject(kGem) != nullptr; });
    }
    static void send(const uint8_t* packet) { MainConnection()->SendPacket(packet, PacketTableLength(packet[0])); }
    /** The world's pick-up (the item leaves the client's world) and its request on the wire. */
    static void pickUp(uint32_t serial, uint16_t amount)
    {
        CDynamicObj* o = CObjectManager::FindObject(serial);
        const uint16_t lifted = amount != 0 ? amount : o->amount;
        CObjectManager::GetObject(o, lifted);
        uint8_t packet[7];
        BuildPickUpItemPacket(packet, serial, lifted);
        send(packet);
    }
    /** Lifts the item (amount 0: all of it) and, once the shard grants it, drops it at (x, y) on the target. */
    bool liftAndDrop(ScriptedShard& shard, uint32_t serial, uint16_t amount, uint16_t x, uint16_t y, uint32_t target)
    {
        pickUp(serial, amount);
        if (!exchange(shard, [&] { return shard.lifted() == serial; }))
            return false;
        drop(serial, x, y, target);
        return true;
    }
    /** The drop request of the item held: at (x, y) on the target (0xFFFFFFFF: the ground). */
    static void drop(uint32_t serial, uint16_t x, uint16_t y, uint32_t target)
    {
        uint8_t packet[14];
        BuildDropItemPacket(packet, serial, x, y, 0, target);
        send(packet);
    }
    /** The amount the client has for the serial; 0 when it knows none. */
    static uint16_t amountOf(uint32_t serial)
    {
        CDynamicObj* o = CObjectManager::FindObject(serial);
        return o != nullptr ? o->amount : 0;
    }
    static CObj* parentOf(uint32_t serial)
    {
        CDynamicObj* o = CObjectManager::FindObject(serial);
        return o != nullptr ? o->parent : nullptr;
    }
};

TEST_F(ContainerShard, UseOpensTheBackpackAndPickUpAndDropMoveItems)
{
    ScriptedShard shard(sampleSettings());
    ASSERT_TRUE(enterSample(shard));
    CDynamicObj* pack = CObjectManager::FindObject(kPack);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(CObjectManager::FindObject(kCoins)->amount, 120);

    // Use: the open-container packet and the contents come again.
    uint8_t packet[14];
    static_cast<CContainerObj*>(pack)->DeleteContents();
    BuildUseObjectPacket(packet, kPack);
    send(packet);
    ASSERT_TRUE(exchange(shard, [&] { return parentOf(kGem) == pack && parentOf(kCoins) == pack; }));

    // Lifting 50 of the coins: the rest (70) stays in the backpack as a new item.
    pickUp(kCoins, 50);
    ASSERT_TRUE(exchange(shard, [&] { return shard.lifted() == kCoins && shard.contentsOf(kPack).size() == 3; }));
    const ScriptedShard::Item rest = shard.contentsOf(kPack).back();
    EXPECT_EQ(rest.amount, 70);
    ASSERT_TRUE(exchange(shard, [&] { return parentOf(rest.serial) == pack; }));
    EXPECT_EQ(CObjectManager::FindObject(rest.serial)->amount, 70);

    // Dropped on the rest: one stack of 120 again, the lifted serial gone.
    drop(kCoins, rest.x, rest.y, rest.serial);
    ASSERT_TRUE(exchange(shard, [&] { return amountOf(rest.serial) == 120; }));
    EXPECT_EQ(shard.item(kCoins), nullptr);

    // The gem out onto the ground and back into the backpack at a place.
    ASSERT_TRUE(liftAndDrop(shard, kGem, 0, 31, 24, 0xFFFFFFFF));
    ASSERT_TRUE(exchange(shard, [&] {
        CDynamicObj* gem = CObjectManager::FindObject(kGem);
        return gem != nullptr && gem->parent == nullptr && gem->locX == 31;
    }));
    ASSERT_TRUE(liftAndDrop(shard, kGem, 0, 0xFFFF, 0xFFFF, kPack));
    ASSERT_TRUE(exchange(shard, [&] { return parentOf(kGem) == pack; }));

    // A pick-up the shard cannot grant (nothing known by that serial) is refused.
    World().pickUpPending = true;
    BuildPickUpItemPacket(packet, 0x40009999, 1);
    send(packet);
    ASSERT_TRUE(exchange(shard, [&] { return !World().pickUpPending; }));
    EXPECT_TRUE(shard.failures().empty()) << shard.failures().front();
}

TEST_F(ContainerShard, ADropOnAnItemOnTheGroundIsShownWhereTheShardPutsIt)
{
    ScriptedShard shard(sampleSettings());
    ASSERT_TRUE(enterSample(shard));
    const ScriptedShard::Item lamp = *shard.item(kLamp);

    // The gem dropped on the lamp post (neither a container nor a stack) lies on the ground there.
    ASSERT_TRUE(liftAndDrop(shard, kGem, 0, 0, 0, kLamp));
    ASSERT_TRUE(exchange(shard, [&] {
        CDynamicObj* gem = CObjectManager::FindObject(kGem);
        return gem != nullptr && gem->parent == nullptr;
    }));
    EXPECT_EQ(CObjectManager::FindObject(kGem)->locX, lamp.x);
    EXPECT_EQ(CObjectManager::FindObject(kGem)->locY, lamp.y);
    EXPECT_EQ(shard.item(kGem)->container, 0u);

    // 50 coins put on the ground, then the other 70 dropped on them: one stack of 120 there.
    pickUp(kCoins, 50);
    ASSERT_TRUE(exchange(shard, [&] { return shard.lifted() == kCoins && shard.contentsOf(kPack).size() == 2; }));
    const uint32_t rest = shard.contentsOf(kPack).back().serial;
    drop(kCoins, 31, 24, 0xFFFFFFFF);
    ASSERT_TRUE(exchange(shard, [&] {
        CDynamicObj* coins = CObjectManager::FindObject(kCoins);
        return coins != nullptr && coins->parent == nullptr && CObjectManager::FindObject(rest) != nullptr;
    }));
    ASSERT_TRUE(liftAndDrop(shard, rest, 0, 31, 24, kCoins));
    ASSERT_TRUE(exchange(shard, [&] { return amountOf(kCoins) == 120; }));
    EXPECT_EQ(CObjectManager::FindObject(kCoins)->parent, nullptr);
    EXPECT_TRUE(shard.failures().empty()) << shard.failures().front();
}

TEST_F(ContainerShard, AHuedItemDroppedOnTheGroundKeepsItsHue)
{
    // A hued gem and hued coins, each put down: on the ground, on the lamp post, onto a stack there.
    constexpr uint16_t kGemHue = 0x0035, kCoinHue = 0x0044;
    ShardSettings settings = sampleSettings();
    for (auto& content : settings.objects.front().contents)
        content.hue = content.serial == kGem ? kGemHue : content.serial == kCoins ? kCoinHue : 0;
    ScriptedShard shard(settings);
    ASSERT_TRUE(enterSample(shard));
    ASSERT_EQ(CObjectManager::FindObject(kGem)->hue, kGemHue);
    const auto onGround = [](uint32_t serial, int x) {
        CDynamicObj* o = CObjectManager::FindObject(serial);
        return o != nullptr && o->parent == nullptr && (x < 0 || o->locX == x);
    };

    struct Step {
        const char* name;
        uint32_t serial;
        uint16_t amount, x, y;
        uint32_t target;
        uint16_t hue;
    };
    const Step steps[] = {
        {"gem on the ground", kGem, 0, 31, 24, 0xFFFFFFFF, kGemHue},
        {"gem on the lamp post", kGem, 0, 0, 0, kLamp, kGemHue},
        {"50 coins on the ground", kCoins, 50, 33, 24, 0xFFFFFFFF, kCoinHue},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(liftAndDrop(shard, s.serial, s.amount, s.x, s.y, s.target)) << s.name;
        ASSERT_TRUE(exchange(shard, [&] { return onGround(s.serial, s.target == 0xFFFFFFFF ? s.x : -1); })) << s.name;
        EXPECT_EQ(CObjectManager::FindObject(s.serial)->hue, s.hue) << s.name;
    }
    // The other 70 coins onto those on the ground: the joined stack keeps the hue.
    const uint32_t rest = shard.contentsOf(kPack).back().serial;
    ASSERT_NE(rest, kCoins);
    ASSERT_TRUE(liftAndDrop(shard, rest, 0, 33, 24, kCoins));
    ASSERT_TRUE(exchange(shard, [&] { return amountOf(kCoins) == 120; }));
    EXPECT_EQ(CObjectManager::FindObject(kCoins)->hue, kCoinHue) << "joined stack";
    EXPECT_TRUE(shard.failures().empty()) << shard.failures().front();
}

} // namespace

namespace {

// A thing drawn further down the screen in the same screen column as the backpack stands in front of it.
TEST(ShardObjects, NothingStandsInFrontOfTheBackpack)
{
    ShardSettings settings;
    const auto objects = testsupport::DefaultShardObjects(settings);
    const auto pack = std::find_if(objects.begin(), objects.end(), [](const auto& o) { return o.serial == 0x40000001u; });
    ASSERT_NE(pack, objects.end());
    const int packColumn = pack->x - pack->y, packRow = pack->x + pack->y;
    struct Place {
        const char* what;
        int x, y;
    };
    std::vector<Place> places = {{"the player", settings.startX, settings.startY}};
    for (const auto& o : objects)
        if (o.serial != pack->serial) places.push_back({o.name.c_str(), o.x, o.y});
    for (const Place& p : places)
        EXPECT_FALSE(p.x - p.y == packColumn && p.x + p.y > packRow) << p.what << " hides the backpack";
}

// The sample's other character says aloud that a greeting card reached it and that a trade with it
// was done, so both show in the journal (the card leaves no window, the trade window only closes).
TEST_F(ContainerShard, TheOtherCharacterAnswersACardAndAFinishedTradeAloud)
{
    constexpr uint32_t kBram = 0x00000202;
    ShardSettings settings = sampleSettings();
    testsupport::AddShardVendor(settings);
    settings.answeringMobile = kBram;
    ScriptedShard shard(settings);
    ASSERT_TRUE(enterSample(shard));
    const auto heard = [](const std::u16string& words) {
        for (const JournalEntry* line = TextManager::Newest(); line != nullptr; line = line->previous)
            if (line->wideText.find(words) != std::u16string::npos)
                return true;
        return false;
    };

    uint8_t card[9];
    BuildSerialPairPacket(card, kBram);
    send(card);
    EXPECT_TRUE(exchange(shard, [&] { return heard(u"Bram: Thank you for the card, "); }));

    // The gem dropped on the other character opens a trade offering it; accepted, it is done.
    ASSERT_TRUE(liftAndDrop(shard, kGem, 0, 0, 0, kBram));
    ASSERT_TRUE(exchange(shard, [&] { return shard.item(kGem) != nullptr && shard.item(kGem)->container != kPack; }));
    const uint32_t own = shard.item(kGem)->container;
    const uint8_t accept[17] = {0x6F, 0, 17, 2, uint8_t(own >> 24), uint8_t(own >> 16), uint8_t(own >> 8), uint8_t(own), 0, 0, 0, 1};
    MainConnection()->SendPacket(accept, sizeof accept);
    ASSERT_TRUE(exchange(shard, [&] { return shard.tradesCompleted() == 1 && heard(u"Bram: A fair trade, "); }));
    EXPECT_TRUE(shard.failures().empty()) << shard.failures().front();
}

} // namespace
