/** @file The whole client against the scripted shard: the world's rules as a player meets them: each kind of body dies with its own actions. */
#include "tests/e2e/client_harness.h"

#include "client/world/object_manager.h"
#include "client/world/world_objects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Role = testsupport::ScriptedShard::Role;
using testsupport::Bytes;
using testsupport::ServerPacket;

/** 0x78: a mobile of a body on a cell near the start, nothing worn. */
Bytes mobileAt(uint32_t serial, uint16_t body, uint16_t x, uint16_t y)
{
    return ServerPacket(0x78).u32(serial).u16(body).u16(x).u16(y).u8(0).u8(2).u16(0).u8(0).u8(1).u32(0).done();
}

CMobile* mobile(uint32_t serial)
{
    return dynamic_cast<CMobile*>(CObjectManager::FindObject(serial));
}

TEST(ClientWorldRules, EachKindOfBodyDiesWithItsOwnAction)
{
    e2e::ClientRun client;
    struct Case {
        uint32_t serial;
        uint16_t body;
        uint16_t action; // the death action of a mobile that falls backwards
    };
    const std::vector<Case> cases = {
        {0x2001, 1, 3},    // a monster
        {0x2002, 150, 8},  // a sea creature: its one death action
        {0x2003, 6, 12},   // a bird
        {0x2004, 401, 22}, // a human
    };
    constexpr uint32_t kDying = 0x80000000u;
    std::vector<uint16_t> actions;
    client.enterWorld(u"tester", u"secret");
    client.then("mobiles come", [] { return true; }, [&] {
        std::vector<Bytes> packets;
        for (size_t i = 0; i < cases.size(); ++i)
            packets.push_back(mobileAt(cases[i].serial, cases[i].body, static_cast<uint16_t>(31 + i), 25));
        client.shard().send(Role::Game, packets);
    });
    client.then("mobiles placed", [&] {
        for (const Case& c : cases)
            if (mobile(c.serial) == nullptr)
                return false;
        return true;
    }, [&] {
        std::vector<Bytes> packets;
        for (const Case& c : cases)
            packets.push_back(ServerPacket(0xAF).u32(c.serial).u32(0).u32(1).done());
        client.shard().send(Role::Game, packets);
    });
    client.then("mobiles die", [&] {
        for (const Case& c : cases) {
            const CMobile* m = mobile(c.serial | kDying);
            if (m == nullptr || m->dying == 0)
                return false;
        }
        for (const Case& c : cases)
            actions.push_back(mobile(c.serial | kDying)->action);
        return true;
    });
    client.run(3000);

    ASSERT_EQ(client.stoppedAt(), "") << client.log();
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(actions[i], cases[i].action) << "body " << cases[i].body;
}

} // namespace
