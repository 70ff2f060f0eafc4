/** @file The whole client against the scripted shard: macro keys whose actions act in the world send their packets (walking, the player's windows, names, the last target and object, the target cursor's answers, the hands, the last skill and spell, the circle and always-run, the quit question); the desktop restored and saved for the player's own serial. */
#include "tests/e2e/client_harness.h"

#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/list_box.h"
#include "client/gumps/framework/macros.h"
#include "client/render/text_manager.h"
#include "client/world/game_state.h"
#include "tests/e2e/world_points.h"
#include "tests/support/skill_names.h"
#include "client/world/object_manager.h"
#include "platform/window/virtual_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using Role = testsupport::ScriptedShard::Role;
using testsupport::Bytes;

Bytes use(uint32_t serial)
{
    return {0x06, static_cast<uint8_t>(serial >> 24), static_cast<uint8_t>(serial >> 16),
            static_cast<uint8_t>(serial >> 8), static_cast<uint8_t>(serial)};
}

TEST(ClientMacros, MacroKeysOpenThePlayersBackpackAndPaperdoll)
{
    e2e::ClientRun client;
    std::ofstream(client.layout().install / "macros.txt", std::ios::binary)
        << "F1 0 0 0\nOpen Backpack\n########\nF2 0 0 0\nOpen Paperdoll\n########\n";
    constexpr uint32_t kWornPack = 0x40000100;
    uint32_t player = 0;
    client.enterWorld(u"tester", u"secret");
    // The fresh shard's backpack lies on the ground: give the player one on the backpack layer.
    client.then("backpack worn", [] { return World().player != nullptr; }, [&] {
        player = World().player->GetSerial();
        client.shard().send(Role::Game, {testsupport::ServerPacket(0x2E)
                                             .u32(kWornPack).u16(0x0E75).u8(0).u8(21).u32(player).u16(0)
                                             .done()});
    });
    client.then("backpack key", [] { return World().player->layers[21] != nullptr; },
                [&] { client.key(platform::vk::F1); });
    client.then("backpack asked for", [&] { return !client.sentOnGame(0x06).empty(); },
                [&] { client.key(platform::vk::F1 + 1); });
    client.then("paperdoll asked for", [&] { return client.sentOnGame(0x06).size() >= 2; });
    client.run(3000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    const std::vector<Bytes> uses = client.sentOnGame(0x06);
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[0], use(kWornPack));
    // The player's own paperdoll carries the paperdoll flag when not mounted.
    EXPECT_EQ(uses[1], use(player | 0x80000000u));
    EXPECT_TRUE(client.shard().failures().empty());
}

TEST(ClientMacros, TheDesktopIsRestoredAndSavedForThePlayersSerial)
{
    e2e::ClientRun client;
    const uint32_t player = client.shard().settings().playerSerial;
    std::ofstream(client.layout().install / "macros.txt", std::ios::binary) << "F1 0 0 0\nSaveDesktop\n########\n";
    // A desktop of this player with the paperdoll open: a desktop of serial 0 would not be restored.
    const std::filesystem::path folder = client.layout().install / "Desktop" / "tester" / "Brindle" / "Tessa";
    std::filesystem::create_directories(folder);
    DesktopFile saved;
    saved.serial = player;
    DesktopRecord paperdoll;
    paperdoll.kind = 0;
    paperdoll.v = {30, 40, 0, 0, 0, 0, 0, 0};
    saved.records.push_back(paperdoll);
    const std::vector<uint8_t> written = WriteDesktopFile(saved);
    std::ofstream(folder / "desktop.kzs", std::ios::binary)
        .write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(written.size()));
    // Restoring the paperdoll asks the shard for it.
    const auto paperdollAsked = [&] {
        for (const Bytes& packet : client.sentOnGame(0x06))
            if (packet == use(player | 0x80000000u))
                return true;
        return false;
    };
    client.enterWorld(u"tester", u"secret");
    client.then("paperdoll restored", paperdollAsked, [&] {
        std::filesystem::remove(folder / "desktop.kzs");
        client.key(platform::vk::F1);
    });
    client.then("saved", [&] { return std::filesystem::exists(folder / "desktop.kzs"); });
    client.run(3000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    std::ifstream in(folder / "desktop.kzs", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string why;
    const std::optional<DesktopFile> desktop = ReadDesktopFile(bytes, &why);
    ASSERT_TRUE(desktop.has_value()) << why;
    EXPECT_EQ(desktop->serial, player);
    EXPECT_TRUE(client.shard().failures().empty());
}

/** Whether the packet carries this serial at offset `at` (big-endian). */
bool carries(const Bytes& packet, size_t at, uint32_t serial)
{
    return packet.size() >= at + 4 && static_cast<uint32_t>(packet[at] << 24 | packet[at + 1] << 16 | packet[at + 2] << 8 |
                                                            packet[at + 3]) == serial;
}

size_t countCarrying(const std::vector<Bytes>& packets, size_t at, uint32_t serial)
{
    return static_cast<size_t>(std::count_if(packets.begin(), packets.end(), [&](const Bytes& p) { return carries(p, at, serial); }));
}

TEST(ClientMacros, TheWorldActionsOfMacrosActInTheRunningClient)
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    e2e::ClientRun client(settings);
    std::ofstream(client.layout().install / "macros.txt", std::ios::binary)
        << "F1 0 0 0\nWalk N\n########\n"
           "F2 0 0 0\nOpen Status\nOpen Skills\nOpen Chat\n########\n"
           "F3 0 0 0\nAllNames\n########\n"
           "F4 0 0 0\nTargetNext\nAttackLast\n########\n"
           "F5 0 0 0\nLastObject\n########\n"
           "F6 0 0 0\nLastTarget\n########\n"
           "F7 0 0 0\nTargetSelf\n########\n"
           "F8 0 0 0\nArm/Disarm RightHand\n########\n"
           "F9 0 0 0\nCircleTrans\nAlwaysRun\n########\n"
           "F10 0 0 0\nUseSkill Anatomy\nLastSkill\nCastSpell Ember Ward\nLastSpell\n########\n"
           "F11 0 0 0\nQuitGame\n########\n";
    // The names the skill actions are read by (the skill table's), given once the client has filled
    // them from the install; the spell names are the sample install's, which the client reads from
    // its language data (spell 2 is "Ember Ward").
    const auto giveNames = [] { testsupport::setSkillNames({{"Alchemy", 1}, {"Anatomy", 1}}); };
    constexpr uint32_t kOther = 0x00000202, kLamp = 0x40000003, kBackpack = 0x40000001, kBottle = 0x40000005;
    const auto key = [&](int n) { client.key(platform::vk::F1 + static_cast<uint32_t>(n - 1)); };
    const auto targetRequest = [&](uint32_t id) {
        client.shard().send(Role::Game, {testsupport::ServerPacket(0x6C).u8(0).u32(id).u8(0).bytes(Bytes(12, 0)).done()});
    };
    uint32_t player = 0;
    size_t namesBefore = 0;
    const uint8_t circleBefore = UseCircleTrans, runBefore = AlwaysRun;

    client.then("skill and spell names", [] { return true; }, giveNames);
    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&, n = 0]() mutable { return ++n > 30; }, [&] {
        player = World().player->GetSerial();
        key(1);
    });
    client.then("walked", [&] { return !client.sentOnGame(0x02).empty(); }, [&] { key(2); });
    client.then("windows asked for", [&] { return !client.sentOnGame(0xB5).empty(); }, [&] {
        namesBefore = countCarrying(client.sentOnGame(0x09), 1, kOther);
        key(3);
    });
    client.then("names asked for", [&] { return countCarrying(client.sentOnGame(0x09), 1, kOther) > namesBefore; },
                [&] { key(4); });
    client.then("attacked", [&] { return !client.sentOnGame(0x05).empty(); }, [&] {
        // A double click on the lamp makes it the last object used.
        const e2e::Point lamp = e2e::onWorldObject(kLamp);
        client.click(lamp.x, lamp.y);
        client.click(lamp.x, lamp.y);
    });
    client.then("used", [&] { return countCarrying(client.sentOnGame(0x06), 1, kLamp) == 1; }, [&] { key(5); });
    client.then("used again", [&] { return countCarrying(client.sentOnGame(0x06), 1, kLamp) == 2; },
                [&] { targetRequest(0x11); });
    client.then("cursor up", [] { return g_bTargetMode; }, [&] { key(6); });
    client.then("last target answered", [&] { return client.sentOnGame(0x6C).size() == 1; }, [&] { targetRequest(0x12); });
    client.then("cursor up again", [] { return g_bTargetMode; }, [&] { key(7); });
    client.then("self answered", [&] { return client.sentOnGame(0x6C).size() == 2; }, [&] {
        // The bottle in the right hand and the backpack worn: the hand puts it away, then takes it up again.
        client.shard().send(Role::Game,
                            {testsupport::ServerPacket(0x2E).u32(kBackpack).u16(0x0E75).u8(0).u8(21).u32(player).u16(0).done(),
                             testsupport::ServerPacket(0x2E).u32(kBottle).u16(0x0F0E).u8(0).u8(1).u32(player).u16(0).done()});
    });
    client.then("bottle in hand", [] { return World().player->layers[1] != nullptr && World().player->layers[21] != nullptr; },
                [&] { key(8); });
    client.then("put away", [&] {
        const CDynamicObj* bottle = CObjectManager::FindObject(kBottle);
        return !client.sentOnGame(0x08).empty() && World().player->layers[1] == nullptr && bottle != nullptr &&
               bottle->parent != nullptr && bottle->parent->GetSerial() == kBackpack;
    });
    // The hands rest 22 game ticks (of 76 ms) between two actions.
    client.then("hands rested", [&] { return MacroWait().ticks == 0; }, [&] { key(8); });
    client.then("armed", [&] { return !client.sentOnGame(0x13).empty() && World().player->layers[1] != nullptr; },
                [&] { key(9); });
    client.then("toggled", [&] { return AlwaysRun != runBefore; }, [&] { key(10); });
    client.then("skill and spell used twice", [&] { return client.sentOnGame(0x12).size() >= 4; }, [&] { key(11); });
    client.then("quit asked", [] { return e2e::openGump<CYesNoGump>() != nullptr; });
    client.run(4000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    // One step north, not running.
    ASSERT_FALSE(client.sentOnGame(0x02).empty());
    EXPECT_EQ(client.sentOnGame(0x02)[0][1], 0);
    // The status bar opens and asks for the player's status; the skills are asked for.
    const std::vector<Bytes> status = client.sentOnGame(0x34);
    EXPECT_TRUE(std::any_of(status.begin(), status.end(), [&](const Bytes& p) { return p[5] == 4 && carries(p, 6, player); }));
    EXPECT_TRUE(std::any_of(status.begin(), status.end(), [&](const Bytes& p) { return p[5] == 5 && carries(p, 6, player); }));
    EXPECT_EQ(countCarrying(client.sentOnGame(0x09), 1, player), 0u) << "never the player's own name";
    // The next mobile became the last target and is attacked.
    ASSERT_FALSE(client.sentOnGame(0x05).empty());
    EXPECT_EQ(client.sentOnGame(0x05)[0], (Bytes{0x05, 0, 0, 0x02, 0x02}));
    const std::vector<Bytes> answers = client.sentOnGame(0x6C);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(carries(answers[0], 2, 0x11) && carries(answers[0], 7, kOther)) << testsupport::hex(answers[0]);
    EXPECT_TRUE(carries(answers[1], 2, 0x12) && carries(answers[1], 7, player)) << testsupport::hex(answers[1]);
    // The hand: picked up and dropped into the worn backpack, then picked up and worn on layer 1.
    const std::vector<Bytes> picks = client.sentOnGame(0x07);
    EXPECT_EQ(countCarrying(picks, 1, kBottle), 2u);
    ASSERT_FALSE(client.sentOnGame(0x08).empty());
    EXPECT_TRUE(carries(client.sentOnGame(0x08)[0], 1, kBottle) && carries(client.sentOnGame(0x08)[0], 10, kBackpack));
    ASSERT_FALSE(client.sentOnGame(0x13).empty());
    EXPECT_EQ(client.sentOnGame(0x13)[0], (Bytes{0x13, 0x40, 0, 0, 0x05, 1, 0, 0, 0x01, 0x01}));
    // The skill used and the spell cast, each again as the last one.
    const auto command = [](uint8_t type, const std::string& text) {
        Bytes p{0x12, 0, static_cast<uint8_t>(5 + text.size()), type};
        p.insert(p.end(), text.begin(), text.end());
        p.push_back(0);
        return p;
    };
    EXPECT_EQ(client.sentOnGame(0x12), (std::vector<Bytes>{command(36, "1 0"), command(36, "1 0"), command(86, "2"), command(86, "2")}));
    SkillNames().SetPlaceholders();
    MacroSpellNames().clear();
    EXPECT_NE(UseCircleTrans, circleBefore);
    UseCircleTrans = circleBefore;
    AlwaysRun = runBefore;
    EXPECT_TRUE(client.shard().failures().empty()) << client.shard().failures().front();
}

TEST(ClientMacros, WorldActionsWithNothingToActOnSayWhyInTheGameScreen)
{
    e2e::ClientRun client;
    std::ofstream(client.layout().install / "macros.txt", std::ios::binary)
        << "F1 0 0 0\nAttackLast\nTargetNext\nArm/Disarm LeftHand\n########\n";
    const auto journal = [] {
        std::vector<std::string> lines;
        for (const JournalEntry* e = TextManager::Newest(); e != nullptr; e = e->previous)
            lines.insert(lines.begin(), e->text);
        return lines;
    };
    const std::vector<std::string> said = {"You have no last target set.", "There are no mobiles on screen to select.",
                                           "You must first disarm a weapon in order to arm one."};
    client.enterWorld(u"tester", u"secret");
    client.then("in the world", [] { return World().player != nullptr; }, [&] { client.key(platform::vk::F1); });
    client.then("said", [&] {
        const std::vector<std::string> lines = journal();
        return lines.size() >= 3 && std::vector<std::string>(lines.end() - 3, lines.end()) == said;
    });
    client.run(3000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_TRUE(client.sentOnGame(0x05).empty());
}

} // namespace
