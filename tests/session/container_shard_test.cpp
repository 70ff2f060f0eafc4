/** @file End to end over loopback: the scripted shard opens the backpack, lifts a part of a stack and takes drops back, as a server would. */
#include "client/net/packet_builders.h"
#include "client/net/packet_table.h"
#include "tests/session/login_fixture.h"
#include "tests/support/slot_check.h"

#include <algorithm>
#include <vector>

namespace {

// The defaults these tests mean: no gumps are open; no macros run.
const testsupport::SuiteDefaults kContainerShardDefaults("ContainerShard", {"gumps", "macros", "system barks"});

using testsupport::ScriptedShard;
using testsupport::ShardSettings;

class ContainerShard : public nettest::LoginWorld {
protected:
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
    static CObj* parentOf(uint32_t serial)
    {
        CDynamicObj* o = CObjectManager::FindObject(serial);
        return o != nullptr ? o->parent : nullptr;
    }
};

TEST_F(ContainerShard, UseOpensTheBackpackAndPickUpAndDropMoveItems)
{
    constexpr uint32_t kPack = 0x40000001, kCoins = 0x40000002, kGem = 0x40000006;
    ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    ScriptedShard shard(settings);
    ASSERT_TRUE(enterWorld(shard, [] { return CObjectManager::FindObject(kGem) != nullptr; }));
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
    BuildDropItemPacket(packet, kCoins, rest.x, rest.y, 0, rest.serial);
    send(packet);
    ASSERT_TRUE(exchange(shard, [&] {
        CDynamicObj* joined = CObjectManager::FindObject(rest.serial);
        return joined != nullptr && joined->amount == 120;
    }));
    EXPECT_EQ(shard.item(kCoins), nullptr);

    // The gem out onto the ground and back into the backpack at a place.
    pickUp(kGem, 0);
    ASSERT_TRUE(exchange(shard, [&] { return shard.lifted() == kGem; }));
    BuildDropItemPacket(packet, kGem, 31, 24, 0, 0xFFFFFFFF);
    send(packet);
    ASSERT_TRUE(exchange(shard, [&] {
        CDynamicObj* gem = CObjectManager::FindObject(kGem);
        return gem != nullptr && gem->parent == nullptr && gem->locX == 31;
    }));
    pickUp(kGem, 0);
    ASSERT_TRUE(exchange(shard, [&] { return shard.lifted() == kGem; }));
    BuildDropItemPacket(packet, kGem, 0xFFFF, 0xFFFF, 0, kPack);
    send(packet);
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
    constexpr uint32_t kPack = 0x40000001, kCoins = 0x40000002, kLamp = 0x40000003, kGem = 0x40000006;
    ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    ScriptedShard shard(settings);
    ASSERT_TRUE(enterWorld(shard, [] { return CObjectManager::FindObject(kGem) != nullptr; }));
    const ScriptedShard::Item lamp = *shard.item(kLamp);
    uint8_t packet[14];

    // The gem dropped on the lamp post (neither a container nor a stack) lies on the ground there.
    pickUp(kGem, 0);
    ASSERT_TRUE(exchange(shard, [&] { return shard.lifted() == kGem; }));
    BuildDropItemPacket(packet, kGem, 0, 0, 0, kLamp);
    send(packet);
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
    BuildDropItemPacket(packet, kCoins, 31, 24, 0, 0xFFFFFFFF);
    send(packet);
    ASSERT_TRUE(exchange(shard, [&] {
        CDynamicObj* coins = CObjectManager::FindObject(kCoins);
        return coins != nullptr && coins->parent == nullptr && CObjectManager::FindObject(rest) != nullptr;
    }));
    pickUp(rest, 0);
    ASSERT_TRUE(exchange(shard, [&] { return shard.lifted() == rest; }));
    BuildDropItemPacket(packet, rest, 31, 24, 0, kCoins);
    send(packet);
    ASSERT_TRUE(exchange(shard, [&] {
        CDynamicObj* coins = CObjectManager::FindObject(kCoins);
        return coins != nullptr && coins->amount == 120;
    }));
    EXPECT_EQ(CObjectManager::FindObject(kCoins)->parent, nullptr);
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

} // namespace
