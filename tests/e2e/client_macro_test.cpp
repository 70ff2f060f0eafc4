/** @file The whole client against the scripted shard: macro keys whose actions act in the world send their packets; the desktop restored and saved for the player's own serial. */
#include "tests/e2e/client_harness.h"

#include "client/gumps/framework/desktop.h"
#include "client/world/object_manager.h"
#include "platform/window/virtual_keys.h"

#include <gtest/gtest.h>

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

} // namespace
