/** @file Edit-server data packets applied: multi, skill, tile data and art written only with an edit server, refused packets writing nothing. */
#include "tests/session/session_fixture.h"

#include "client/data/cdhd_cache.h"
#include "client/data/data_files.h"
#include "client/world/tile_data.h"
#include "tests/support/data_fixtures.h"

#include <optional>

namespace {

using namespace gametest;

// Reads one entry of the started data cache by index file, data file and entry number, and copies
// its bytes. A null pointer from the cache gives an empty result. The entry's extra value is
// written out only when a place for it is given.
Bytes itemBytes(int32_t indexId, int32_t dataId, int32_t entry, int32_t* extraOut = nullptr)
{
    int32_t size = 0, extra = 0;
    const uint8_t* p = CDHDCache::GetCacheItem(indexId, dataId, entry, &size, &extra);
    if (extraOut != nullptr)
        *extraOut = extra;
    return p != nullptr ? Bytes(p, p + size) : Bytes{};
}

// Art entries live in the art index and art data files, so this is itemBytes with those two fixed.
Bytes artBytes(int32_t id, int32_t* extra = nullptr)
{
    return itemBytes(FILE_ARTIDX, FILE_ART, id, extra);
}

class EditPackets : public GameHandlerTest {
protected:
    // Writes the data install with nothing added, then opens the cache on that directory. Each
    // test therefore starts from data files that hold none of the entries it checks.
    EditPackets()
    {
        data.write();
        cache.emplace(dataDir.path());
    }
    ~EditPackets() override
    {
        // The cache is closed before the edit server address is cleared, so no later test sees a
        // set address.
        cache.reset();
        EditServerAddress = 0;
    }

    // dataDir must be declared before data, because members are built in declaration order and
    // data takes dataDir's path.
    testsupport::TempDir dataDir;
    testsupport::DataInstall data{dataDir.path()};
    std::optional<testsupport::ScopedDataCache> cache;
};

// The edit server address is left at 0 here, and each of the four packets below must leave its
// file as it was.
TEST_F(EditPackets, NothingIsWrittenWithoutAnEditServer)
{
    const Bytes multi = Pkt(0x92).u32(0).u32(0).u16(5).u16(1).u16(2).u16(3).u32(0);
    const Bytes before = itemBytes(FILE_MULTIIDX, FILE_MULTI, 0);
    const Bytes artBefore = artBytes(8);
    dispatch(multi);
    dispatch(Pkt(0x94).u8(0).u32(0).raw("Skill"));
    dispatch(testsupport::TileDataGroupPacket(511, 0x100));
    dispatch(Pkt(0x42).u32(8).u32(3).u32(4).u32(0xAABBCCDD));
    EXPECT_EQ(itemBytes(FILE_MULTIIDX, FILE_MULTI, 0), before);
    EXPECT_TRUE(itemBytes(FILE_SKILLSIDX, FILE_SKILLS, 0).empty());
    EXPECT_EQ(TileData::Land(511 * 32).flags, 0u);
    EXPECT_EQ(artBytes(8), artBefore);
}

TEST_F(EditPackets, MultiSkillAndArtWrites)
{
    EditServerAddress = 0x7F000001;
    dispatch(Pkt(0x92).u32(0).u32(9).u16(0x1234).u16(0xFFFF).u16(2).u16(3).u32(0x01020304));
    // The five fields come back in order as 12 bytes, each stored low byte first: 0x1234 as 34 12,
    // 0x01020304 as 04 03 02 01.
    EXPECT_EQ(hex(itemBytes(FILE_MULTIIDX, FILE_MULTI, 0)), "3412FFFF0200030004030201");
    dispatch(Pkt(0x94).u8(1).u32(0).raw("Skill"));
    // The packet's byte 1 selects entry 1, and the packet's text is stored as is, without a
    // terminator.
    EXPECT_EQ(itemBytes(FILE_SKILLSIDX, FILE_SKILLS, 1), (Bytes{'S', 'k', 'i', 'l', 'l'}));
    // Art: a land tile is stored padded to its 2,048 bytes with the extra value; none empties the entry.
    dispatch(Pkt(0x42).u32(8).u32(6).u32(4).u32(0xAABBCCDD));
    int32_t extra = 0;
    Bytes land(2048, 0);
    land[0] = 0xAA, land[1] = 0xBB, land[2] = 0xCC, land[3] = 0xDD;
    EXPECT_EQ(artBytes(8, &extra), land);
    EXPECT_EQ(extra, 6);
    // Extra 3 still comes back with the emptied entry.
    dispatch(Pkt(0x42).u32(8).u32(3).u32(0xFFFFFFFF));
    EXPECT_TRUE(artBytes(8, &extra).empty());
    EXPECT_EQ(extra, 3);

    // A part record, an image past the packet: refused.
    const Bytes multiBefore = itemBytes(FILE_MULTIIDX, FILE_MULTI, 0);
    const Bytes artBefore = artBytes(9);
    dispatch(Pkt(0x92).u32(0).u32(9).u16(1).u16(1));
    dispatch(Pkt(0x42).u32(9).u32(0).u32(5).u32(0));
    // Both are compared with snapshots taken just before, so any partial write fails the test.
    EXPECT_EQ(itemBytes(FILE_MULTIIDX, FILE_MULTI, 0), multiBefore);
    EXPECT_EQ(artBytes(9), artBefore);
}

TEST_F(EditPackets, TileDataGroups)
{
    EditServerAddress = 0x7F000001;
    struct Case {
        const char* what;
        Bytes packet;
        uint32_t landFlags, itemFlags;
    };
    // The cases run in order on one tile data, so a refused packet must leave the flags the
    // earlier cases wrote. Group 511 covers land entries 511 × 32 to 511 × 32 + 31, and group 512
    // covers items 0 to 31. Entry 5 gets flags base + 5: 0x100 gives 0x105.
    const Case cases[] = {
        {"group 511 holds land entries", testsupport::TileDataGroupPacket(511, 0x100), 0x105, 0},
        {"group 512 holds item entries", testsupport::TileDataGroupPacket(512, 0x200), 0x105, 0x205},
        {"a group past tile data is refused", testsupport::TileDataGroupPacket(1024, 0x300), 0x105, 0x205},
        {"fewer than 32 entries are refused", testsupport::TileDataGroupPacket(512, 0x400, 31), 0x105, 0x205},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dispatch(c.packet);
        EXPECT_EQ(TileData::Land(511 * 32 + 5).flags, c.landFlags);
        EXPECT_EQ(TileData::Land(511 * 32 + 5).textureId, c.landFlags != 0 ? 0x0102 : 0);
        EXPECT_EQ(TileData::Item(5).flags, c.itemFlags);
    }
    // These fields come from the group 512 packet, the last one accepted.
    EXPECT_EQ(TileData::Item(5).animationId, 4);
    EXPECT_EQ(TileData::Item(5).value, 3u);
    EXPECT_STREQ(TileData::Item(5).name, "item");
}

} // namespace
