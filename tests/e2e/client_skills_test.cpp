/** @file The whole client against the scripted shard: the skills window opened from the shard's list, a lock changed, a skill used, a skill moved into a new group and the group file written. */
#include "tests/e2e/client_harness.h"
#include "tests/e2e/world_points.h"

#include "client/data/skill_data.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/game/skill_groups.h"
#include "client/gumps/game/skill_gump.h"
#include "client/world/game_state.h"
#include "platform/window/virtual_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using testsupport::Bytes;

/** The screen point a little inside a child of the window. */
std::pair<int, int> inside(const CGump& g)
{
    int x = 0, y = 0;
    g.GumpToScreenCoords(x, y);
    return {x + 3, y + 3};
}

/** A skill row's screen point (visible row index), a little right of where its name starts. */
std::pair<int, int> rowPoint(size_t visibleIndex)
{
    const CSkillGump& w = *PlayerSkillGump();
    return {w.x + CSkillGump::kListLeft + 26, w.y + w.RowTop(visibleIndex) + 6};
}

TEST(ClientSkills, TheSkillsWindowChangesALockUsesASkillAndKeepsANewGroup)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    testsupport::AddSkillExtras(settings);
    e2e::ClientRun client(settings);
    std::ofstream(client.layout().install / "macros.txt", std::ios::binary) << "F1 0 0 0\nOpen Skills\n########\n";
    // The sample install names the skills: Weather Sense (8) is used directly, the last in name order.
    constexpr size_t kWeather = 8;
    int dragStep = 0;

    client.enterWorld(u"tester", u"secret");
    client.then("settled", [n = 0]() mutable { return ++n > 30; }, [&] { client.key(platform::vk::F1); });
    client.then("skills window", [n = 0]() mutable { return PlayerSkillGump() != nullptr && ++n > 3; }, [&] {
        // The expand marker of Miscellaneous.
        const CSkillGump& w = *PlayerSkillGump();
        client.click(w.x + CSkillGump::kListLeft + 5, w.y + w.RowTop(0) + 5);
    });
    client.then("expanded", [] { return PlayerSkillGump()->Expanded(0) && e2e::skillRowButton(CSkillGump::kLockButtonBase + 10) != nullptr; },
                [&] {
                    // Bird Calling (10) is the first skill in name order; its lock goes from up to down.
                    const auto [x, y] = inside(*e2e::skillRowButton(CSkillGump::kLockButtonBase + 10));
                    client.click(x, y);
                });
    client.then("lock kept", [] { return Game().skills.values[10].lock == 2; }, [&] {
        const auto [x, y] = inside(*e2e::skillRowButton(10));
        client.click(x, y);
    });
    client.then("used", [] { return Game().skills.values[10].base == 50 + 700 + 1; }, [&] {
        const CSkillGump& w = *PlayerSkillGump();
        client.click(w.x + 60 + 3, w.y + w.height - 56 + 3);
    });
    client.then("new group", [] { return SkillGroups().Count() == 2; }, [&] {
        // The new group is shown first: two rows up, Weather Sense stands above its header.
        const CSkillGump& w = *PlayerSkillGump();
        const auto [x, y] = inside(*w.ScrollUpButton());
        client.click(x, y);
    });
    client.then("scrolled", [] { return PlayerSkillGump()->FirstShownIndex() < 13; }, [&] {
        const CSkillGump& w = *PlayerSkillGump();
        const auto [x, y] = inside(*w.ScrollUpButton());
        client.click(x, y);
    });
    client.then("scrolled twice", [] { return PlayerSkillGump()->VisibleRows().size() > 2 && PlayerSkillGump()->VisibleRows()[1].skill == kWeather; },
                [&] {
                    const auto [x, y] = rowPoint(1);
                    client.moveTo(x, y);
                    client.leftDown(x, y);
                });
    // The press moves down to the new group's header in small steps, then lets go.
    client.then("dragged", [&] {
        const auto [x, y] = rowPoint(1);
        if (dragStep < 17) {
            client.moveTo(x, y + ++dragStep);
            return false;
        }
        return true;
    }, [&] {
        const auto [x, y] = rowPoint(1);
        client.leftUp(x, y + dragStep);
    });
    client.then("moved", [] { return SkillGroups().GroupOf(kWeather) == 1; });
    client.run(4000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_TRUE(client.shard().failures().empty());
    // The lock change and the use went to the shard.
    const std::vector<Bytes> locks = client.sentOnGame(0x3A);
    ASSERT_FALSE(locks.empty());
    EXPECT_EQ(locks[0], (Bytes{0x3A, 0, 6, 0, 10, 2}));
    const std::vector<Bytes> commands = client.sentOnGame(0x12);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), (Bytes{0x12, 0, 9, 36, '1', '0', ' ', '0', 0}));
    // The group file of the character holds the new group and the moved skill.
    const std::filesystem::path file = client.layout().install / "Desktop" / "tester" / "Brindle" / "Tessa" / "skillgrp.mul";
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto groups = SkillData::ReadSkillGroups(bytes.data(), bytes.size(), nullptr);
    ASSERT_TRUE(groups);
    EXPECT_EQ(groups->count, 2);
    EXPECT_STREQ(groups->names[1].data(), "New Group");
    EXPECT_EQ(groups->groups[kWeather], 1);
}

} // namespace
