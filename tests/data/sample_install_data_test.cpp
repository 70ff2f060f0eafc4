/** @file The sample install's data files read back through the data readers. */
#include "client/core/app.h"
#include "client/data/anim_data.h"
#include "client/data/cdhd_cache.h"
#include "client/data/def_tables.h"
#include "client/data/gump_art.h"
#include "client/data/hue_manager.h"
#include "client/data/map_manager.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/sample_install/write_data_files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

/** The game connection as the block check sees it: counts the reports sent. */
class CountingConnection final : public CPacketSink {
public:
    bool SendPacket(const uint8_t*, size_t) override
    {
        ++sent;
        return true;
    }
    bool PastLoginPhase() const override { return true; }
    int sent = 0;
};

TEST(SampleInstallData, EveryFileReadsBackAndTheMapMatchesItsDigests)
{
    testsupport::TempDir dir;
    const sampleinstall::Layout layout(dir.path());
    std::string error;
    ASSERT_TRUE(sampleinstall::writeInstallFolders(layout, error)) << error;
    ASSERT_TRUE(sampleinstall::writeDataFiles(layout, error)) << error;

    testsupport::ScopedDataCache cache(layout.install);
    int32_t w = 0, h = 0;
    GetGumpArtSize(2310, &w, &h);
    EXPECT_EQ(w, 260);
    EXPECT_EQ(h, 180);
    EXPECT_NE(GetGumpArtPixel(2310, 0, 0), 0);

    HueManager::startup();
    EXPECT_NE(HueManager::GetHue(1000)->tableEnd, 0);
    animCrap::LoadAnimData();
    EXPECT_EQ(animCrap::Record(0x0B22).count, 3);
    ASSERT_TRUE(DefTables::Load());
    EXPECT_NE(DefTables::Get(DEF_ART)->Find(19658), nullptr);
    DefTables::Unload();

    MapManager::startup();
    ASSERT_TRUE(MapManager::LoadDigestTable());
    CountingConnection connection;
    SetMainConnection(&connection);
    MapManager::EnableBlockCheck();
    for (int32_t x = 0; x < 64; x += 8)
        for (int32_t y = 0; y < 4096; y += 8) MapManager::GetLandZ(x, y);
    EXPECT_EQ(connection.sent, 0) << "no block reported";
    EXPECT_EQ(MapManager::GetLandZ(40, 30), -5); // the pond
    EXPECT_FALSE(MapManager::ReadStatics(3 * 512 + 3).empty());
    // The statics index has an entry for every block of the map, written or not, so that a view
    // wrapping around the map's edge (the radar's, near the start) reads none past its end.
    const auto blocks = static_cast<uintmax_t>(MapManager::MapWidth() / 8) * static_cast<uintmax_t>(MapManager::MapHeight() / 8);
    EXPECT_EQ(std::filesystem::file_size(layout.install / "staidx0.mul"), blocks * 12);
    EXPECT_TRUE(MapManager::ReadStatics(MapManager::BlockNumber(MapManager::MapWidth() - 1, 0)).empty());
    SetMainConnection(nullptr);
    MapManager::LoadDigestTableFrom(nullptr, 0);
}

} // namespace
