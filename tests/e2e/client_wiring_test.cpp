/** @file The whole client against the scripted shard: once in the world, every service slot is installed except the few listed as left on their defaults. */
#include "tests/e2e/client_harness.h"

#include "client/core/service_slot.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The slots are read in a step that runs after enterWorld, so a slot counts as installed only if
// the client installed it by the time it reached the world.
TEST(ClientWiring, EverySlotIsInstalledOnceInTheWorld)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    e2e::ClientRun client(settings);
    // Holds the name of each slot that is not installed; every name here must be on the list of
    // slots left on their defaults.
    std::set<std::string> onDefault;
    // Holds every slot's name, so an entry on that list that names no slot is reported.
    std::set<std::string> listed;

    client.enterWorld(u"tester", u"secret");
    // The condition is always true, so the reading happens on the first pass after entering the
    // world.
    client.then("looked at the slots", [] { return true; }, [&] {
        for (const ServiceSlotBase* slot : ServiceSlotBase::All()) {
            listed.insert(slot->name());
            if (!slot->installed())
                onDefault.insert(slot->name());
        }
    });
    client.run(3000);
    ASSERT_EQ(client.stoppedAt(), "") << client.log();

    std::set<std::string> allowed;
    for (const e2e::SlotOnDefault& slot : e2e::SlotsLeftOnDefault()) {
        allowed.insert(slot.slot);
        // An entry must name a real slot, and that slot must still be on its default.
        EXPECT_TRUE(listed.count(slot.slot) != 0) << "no slot is named \"" << slot.slot << "\"";
        EXPECT_TRUE(onDefault.count(slot.slot) != 0)
            << "the slot \"" << slot.slot << "\" is installed now: take it off the list of slots left on their defaults";
    }
    // Any uninstalled slot that is missing from the list fails here.
    for (const std::string& name : onDefault)
        EXPECT_TRUE(allowed.count(name) != 0) << "nothing in the running client installs the slot \"" << name << "\"";
}

} // namespace
