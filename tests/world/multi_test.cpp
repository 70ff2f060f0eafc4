/** @file Tests of multis built from multi.idx / multi.mul, wide-sprite bands, the placement preview and the marked-mobile list. */
#include "client/world/multi.h"
#include "client/world/map_view.h"
#include "client/world/object_manager.h"
#include "tests/support/data_fixtures.h"
#include "tests/world/world_test_fixture.h"

#include "client/data/data_files.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace testsupport;

// Multi ids for the test multi file; kAbsent gets an index entry but no records, so reading it
// yields nothing.
constexpr int32_t kHouse = 3;
constexpr int32_t kFlat = 4;
constexpr int32_t kShed = 5;
constexpr int32_t kAbsent = 6;

// Writes a multi index and data pair into the install directory, then opens a data cache over it
// that lasts as long as the test.
class MultiTest : public WorldTest {
protected:
    MultiTest()
    {
        DataInstall data(install.installFile(""));
        formats::IndexedFileWriter& multis = data.indexed(FILE_MULTI);
        // Records read as {graphic, x, y, z, flags}, as the decode test confirms. Three records
        // carry flags 1 and become pieces: the walls at (-2,-2) and (2,-2) and the tree at (0,3)
        // raised by 5. Record 0, with flags 0, gives the multi its own graphic; the knife, also
        // flags 0, is not placed.
        multis.add(kHouse, formats::encodeMulti({{G_WALL, 0, 0, 0, 0},
                                                 {G_WALL, -2, -2, 0, 1},
                                                 {G_WALL, 2, -2, 0, 1},
                                                 {G_TREE, 0, 3, 5, 1},
                                                 {G_KNIFE, 1, 1, 0, 0}}));
        // No record here carries flags 1, so this multi gets no pieces and shows record 0's
        // G_FIRE.
        multis.add(kFlat, formats::encodeMulti({{G_FIRE, 0, 0, 0, 0}, {G_WALL, 1, 0, 0, 0}}));
        // Exactly one flagged piece, at offset (1,1), which the rebuild and move checks count on.
        multis.add(kShed, formats::encodeMulti({{G_WALL, 0, 0, 0, 0}, {G_WALL, 1, 1, 0, 1}}));
        multis.absent(kAbsent);
        // The files are written before the cache below is made, so the cache reads the finished
        // files.
        data.write();
        cache = std::make_unique<ScopedDataCache>(install.installFile(""));
    }
    ~MultiTest() override
    {
        CObjectManager::shutdown(); // before the data cache goes
        // Cancels the placement preview so a test that loaded one leaves no pieces behind for the
        // next.
        PlacementPreview().Cancel();
    }
    // A multi arrives as an item whose graphic is 0x4000 plus the multi id; kHouse becomes 0x4003.
    // The default place, 101,101, is one cell from the player.
    static ObjectRecord multi(uint32_t serial, int32_t id, int32_t x = 101, int32_t y = 101, int8_t zz = 0)
    {
        ObjectRecord r = item(serial, static_cast<uint16_t>(0x4000 + id), x, y);
        r.z = zz;
        return r;
    }
    // Collects the piece objects in list order, or nothing when the multi has no component list.
    static std::vector<CObj*> pieces(const CDynamicObj* o)
    {
        std::vector<CObj*> out;
        if (o->multiComponents != nullptr)
            for (const auto& n : o->multiComponents->nodes) out.push_back(n.object);
        return out;
    }
    std::unique_ptr<ScopedDataCache> cache;
};

TEST_F(MultiTest, RecordsDecodeFromTheFileAndTheNetwork)
{
    // The second record uses values that fit neither 8 nor 16 bits (0xBEEF, ±300, 32-bit flags),
    // so truncation or a wrong byte order would show in the checks.
    const std::vector<formats::MultiPiece> records{{G_WALL, -2, 3, -4, 1}, {0xBEEF, 300, -300, 7, 0x12345678}};
    const formats::Bytes le = formats::encodeMulti(records);
    const formats::Bytes be = formats::encodeMultiNetwork(records);
    // The file form is little-endian and the network form big-endian; both decoders must give the
    // same records.
    for (const auto& decoded : {DecodeMultiRecords(le.data(), le.size() + 0), ConvertMultiRecords(be.data(), be.size())}) {
        ASSERT_EQ(decoded.size(), 2u);
        EXPECT_EQ(decoded[0].x, -2);
        EXPECT_EQ(decoded[0].z, -4);
        EXPECT_EQ(decoded[1].graphic, 0xBEEF);
        EXPECT_EQ(decoded[1].y, -300);
        EXPECT_EQ(decoded[1].flags, 0x12345678u);
    }
    // 23 bytes hold one whole record and only part of the next.
    EXPECT_EQ(DecodeMultiRecords(le.data(), 23).size(), 1u); // a part record is dropped
    EXPECT_EQ(ReadMultiRecords(kHouse).size(), 5u);
    EXPECT_TRUE(ReadMultiRecords(kAbsent).empty());
}

TEST_F(MultiTest, AMultiRecordPlacesItsPieces)
{
    CDynamicObj* house = CObjectManager::HandleMove(multi(1, kHouse, 101, 101, 2));
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->graphic, G_WALL); // record 0
    EXPECT_EQ(house->displayHue, 0);
    const std::vector<CObj*> p = pieces(house);
    ASSERT_EQ(p.size(), 3u); // only records with flags 1
    // The extent is the largest offset of a placed piece: the walls reach 2 and the tree 3.
    EXPECT_EQ(house->multiComponents->extent, 3);
    EXPECT_TRUE(house->multiComponents->placed);
    // 101 + (-2) = 99 on both axes for the first wall.
    EXPECT_EQ(p[0]->locX, 99);
    EXPECT_EQ(p[0]->locY, 99);
    // The tree lands at 101 + 3 = 104 and at height 2 + 5 = 7.
    EXPECT_EQ(p[2]->locY, 104);
    EXPECT_EQ(p[2]->z, 7);
    for (CObj* piece : p) {
        EXPECT_EQ(piece->IsMultiComponent(), 1);
        EXPECT_EQ(piece->offMap, 0);
    }
    // The world's component list counts each placed piece once.
    EXPECT_EQ(World().multiComponents.count, 3u);

    // The same record again leaves the pieces alone; a new id rebuilds them.
    const int adds = draw.adds;
    // The same id at the same place keeps the very same piece objects and lists nothing new for
    // drawing.
    CObjectManager::HandleMove(multi(1, kHouse, 101, 101, 2));
    EXPECT_EQ(pieces(house), p);
    EXPECT_EQ(draw.adds, adds);
    // A different id throws the old pieces away and builds kShed's single piece.
    CObjectManager::HandleMove(multi(1, kShed, 101, 101, 2));
    ASSERT_EQ(pieces(house).size(), 1u);
    EXPECT_EQ(World().multiComponents.count, 1u);
    EXPECT_EQ(house->multiComponents->multiId, kShed);
    // Moving the multi moves its pieces.
    CObjectManager::HandleMove(multi(1, kShed, 103, 101, 2));
    // The piece keeps its offset: 103 + 1 = 104.
    EXPECT_EQ(pieces(house)[0]->locX, 104);
}

// The pieces count toward the objects the world keeps: a multi whose pieces would pass it is not built.
TEST_F(MultiTest, AMultiWhosePiecesPassTheMostObjectsIsNotBuilt)
{
    // Fills the world until it holds three fewer than kMaxObjects. The house then brings it to two
    // fewer, and its three pieces would pass the most by one.
    for (uint32_t serial = 0x100; World().objects.count + 3 < CObjectManager::kMaxObjects; ++serial)
        ASSERT_NE(CObjectManager::HandleMove(item(serial, G_KNIFE)), nullptr);
    CDynamicObj* house = CObjectManager::HandleMove(multi(1, kHouse));
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->multiComponents, nullptr) << "three pieces past the most";
    EXPECT_EQ(World().multiComponents.count, 0u);
    // The shed object leaves one place free, and its single piece fills it exactly.
    CDynamicObj* shed = CObjectManager::HandleMove(multi(2, kShed));
    ASSERT_NE(shed, nullptr);
    EXPECT_EQ(pieces(shed).size(), 1u) << "its one piece makes the most";
    EXPECT_FALSE(CObjectManager::RoomForObject());
}

TEST_F(MultiTest, APieceOffTheMapMovesWithItsHouseAcrossTheSeam)
{
    // The centre sits in the last column before the wrap width of 5120.
    MapView::SetCenter(5119, 100, 0);
    player->MoveTo(5119, 100, 0);
    // The first piece, at dx -2, stands at 5108.
    CDynamicObj* house = CObjectManager::HandleMove(multi(1, kHouse, 5110, 100));
    ASSERT_NE(house, nullptr);
    CObj* piece = pieces(house)[0];
    ASSERT_EQ(piece->locX, 5108);
    piece->RemoveFromWorld(); // as the range check takes a piece out of range
    ASSERT_NE(piece->offMap, 0);
    // After the view steps over the seam, x 0 is the player's column. The house shifts by the wrap
    // width: 5110 - 5120 = -10.
    MapView::StepView(1, 0, 0);
    player->MoveTo(0, 100, 0);
    EXPECT_EQ(house->locX, -10);
    // The off-map piece is shifted with its house even though the map no longer holds it.
    EXPECT_EQ(piece->locX, 5108 - 5120);
    // The next movement pass finds the piece in range again and puts it back on the map at 5108 -
    // 5120 = -12.
    CObjectManager::UpdateMovement();
    EXPECT_EQ(piece->offMap, 0) << "back in range, where the house stands";
    EXPECT_EQ(piece->locX, -12);
    // Restores the shared view and map centre so later tests start from 100,100.
    MapView::ResetBlockWindow();
    MapManager::CenterX = MapManager::CenterY = 100;
}

TEST_F(MultiTest, FlatAndAbsentMultisShowOnlyTheObject)
{
    CDynamicObj* flat = CObjectManager::HandleMove(multi(2, kFlat));
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->graphic, G_FIRE);
    EXPECT_TRUE(pieces(flat).empty());
    // A multi with no records builds no component list and falls back to graphic 1, still standing
    // where its record put it.
    CDynamicObj* none = CObjectManager::HandleMove(multi(3, kAbsent, 102, 102));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->multiComponents, nullptr);
    EXPECT_EQ(none->graphic, 1);
    EXPECT_EQ(none->locX, 102);
}

TEST_F(MultiTest, PiecesComeAndGoWithTheRangeAndOutliveAResetThroughTheWorldList)
{
    // The object is 15 cells from the player at 100,100.
    CDynamicObj* house = CObjectManager::HandleMove(multi(4, kHouse, 115, 100));
    ASSERT_NE(house, nullptr); // the multi's extent keeps it in range
    const std::vector<CObj*> p = pieces(house);
    CObjectManager::UpdateMovement();
    EXPECT_EQ(p[0]->offMap, 0); // 113: in range
    // From x 96 the piece at 113 is 17 cells away and the one at 117 is 21.
    player->MoveTo(96, 100, 0);
    CObjectManager::UpdateMovement();
    EXPECT_EQ(p[0]->offMap, 0);
    EXPECT_EQ(p[1]->offMap, 1); // 117: out of range
    player->MoveTo(100, 100, 0);
    CObjectManager::UpdateMovement();
    EXPECT_EQ(p[1]->offMap, 0);

    // The reset keeps the pieces while their multi goes, then releases them from the world list.
    CObjectManager::DeleteAllButPlayer();
    // The multi's own object is gone from the look-up under its item serial.
    EXPECT_EQ(CObjectManager::FindObject(4 | kItemSerialBit), nullptr);
    // Even the player leaves the world list in this reset.
    EXPECT_EQ(World().world.count, 0u);
    EXPECT_EQ(World().multiComponents.count, 0u);
}

TEST_F(MultiTest, PiecesTheRangeTookOffTheMapGoWithAWorldResetAndALogOut)
{
    // Each case names a reset and gives the function that runs it, so both resets face the same
    // scene.
    struct Case {
        const char* name;
        void (*reset)();
    };
    for (const Case& c : {Case{"world reset", CObjectManager::DeleteAllButPlayer},
                          Case{"log-out", CObjectManager::ResetSession}}) {
        // Each pass puts the player back, since both resets take it off the map.
        player->PlaceAt(100, 100, 0);
        CDynamicObj* house = CObjectManager::HandleMove(multi(4, kHouse, 115, 100));
        ASSERT_NE(house, nullptr) << c.name;
        player->MoveTo(96, 100, 0);
        CObjectManager::UpdateMovement();
        int offMap = 0;
        for (CObj* piece : pieces(house)) offMap += piece->offMap;
        // From x 96 the pieces at 115 (the tree, dy 3) and 117 are out of range; only the one at
        // 113 stays.
        ASSERT_EQ(offMap, 2) << c.name << ": the pieces at x 115 and 117 are out of range";
        c.reset();
        EXPECT_EQ(World().multiComponents.count, 0u) << c.name;
        // Walking back brings nothing of the old house.
        player->PlaceAt(100, 100, 0);
        // A movement pass from the old spot must not bring back pieces the reset should have
        // released.
        CObjectManager::UpdateMovement();
        EXPECT_EQ(World().world.count, 1u) << c.name << ": the player alone";
        EXPECT_EQ(World().multiComponents.count, 0u) << c.name;
    }
    // The log-out runs last, so the session must be fresh once the loop ends.
    EXPECT_TRUE(CObjectManager::SessionIsFresh());
}

TEST_F(MultiTest, KeptComponentsSurviveTheirListAndItsNodesGo)
{
    CDynamicObj* shed = CObjectManager::HandleMove(multi(5, kShed));
    CObj* piece = pieces(shed).at(0);
    // With keeping on, deleting the list leaves its pieces in the world.
    shed->multiComponents->SetKeepComponents(true);
    delete shed->multiComponents;
    shed->multiComponents = nullptr;
    EXPECT_EQ(piece->offMap, 0);
    // The shed's only piece is still the head of the world's component list.
    EXPECT_EQ(World().multiComponents.head, piece);
    // Releasing the piece itself is what takes it off that list.
    piece->Release();
    EXPECT_EQ(World().multiComponents.count, 0u);
}

TEST_F(MultiTest, PreviewOfAMultiAndOfAnObjectList)
{
    CPlacementPreview& preview = PlacementPreview();
    // Cancel returns false when nothing is loaded.
    EXPECT_FALSE(preview.Cancel());
    // A multi with no records cannot be loaded for preview.
    EXPECT_FALSE(preview.LoadMulti(kAbsent, 0, 0, 0));
    ASSERT_TRUE(preview.LoadMulti(kHouse, 1, 1, 0));
    EXPECT_EQ(preview.listName, "multi");
    // The preview takes all five records, including the two with flags 0 that placement skips.
    EXPECT_EQ(preview.pieces.size(), 5u);
    // The record's x of -2 comes out as -3, shifted by one by the load's arguments.
    EXPECT_EQ(preview.pieces[1].dx, -3);
    // The cursor reads -1 until the preview is first placed.
    EXPECT_EQ(preview.cursorX, -1);
    preview.PlaceAt(105, 105);
    // Placement fills the world's preview list with one object per piece.
    EXPECT_EQ(World().preview.count, 5u);
    EXPECT_EQ(preview.cursorX, 105);
    ClearPreviewObjects();
    EXPECT_EQ(World().preview.count, 0u);
    // Clearing leaves only the player in the world list; preview objects never joined it.
    EXPECT_EQ(World().world.count, 1u);

    // Two records of five values each: graphic, extra, x, y, z. The load subtracts its offsets of
    // 1 from x, y and z.
    const int32_t records[] = {G_KNIFE, 77, 3, 4, 5, G_WALL, -9, 0x10000 | 1, 2, -1};
    ASSERT_TRUE(preview.LoadObjectList(2, records, 1, 1, 1));
    EXPECT_EQ(preview.listName, "objlist");
    ASSERT_EQ(preview.pieces.size(), 2u);
    EXPECT_EQ(preview.pieces[0].extra, 77);
    // 3 - 1 = 2.
    EXPECT_EQ(preview.pieces[0].dx, 2);
    EXPECT_EQ(preview.pieces[1].extra, -9);
    // The low 16 bits of 0x10001 are 1, and 1 - 1 = 0.
    EXPECT_EQ(preview.pieces[1].dx, 0); // low 16 bits
    // -1 - 1 = -2.
    EXPECT_EQ(preview.pieces[1].dz, -2);
    // Cancel returns true when something was loaded, and empties the pieces.
    EXPECT_TRUE(preview.Cancel());
    EXPECT_TRUE(preview.pieces.empty());
}

TEST_F(MultiTest, BandsOfAWideSpriteGoWithTheirOwner)
{
    auto* orc = static_cast<CContainerObj*>(CObjectManager::HandleMove(mobile(0x99, 17, 101, 101)));
    // A band made with an owner puts itself at the front of the owner's band list, so b, made
    // last, heads it with a next.
    auto* a = new CBigMobComponent(101, 102, 10, 54, orc);
    auto* b = new CBigMobComponent(101, 103, 54, 98, orc);
    EXPECT_EQ(orc->bigMobComponents, b);
    EXPECT_EQ(b->next, a);
    // Only b goes on the draw list, so a's release must not touch it.
    b->AddToDrawList();
    EXPECT_EQ(a->IsBigMobComponent(), 1);
    // Releasing a unlinks it from the owner's list and leaves b at the head with no next.
    a->Release();
    EXPECT_EQ(orc->bigMobComponents, b);
    EXPECT_EQ(b->next, nullptr);
    ASSERT_TRUE(CObjectManager::DeleteObject(0x99)); // releases the band still listed
    // Every object still listed for drawing is in the world, so no released band stays listed.
    EXPECT_EQ(DrawMapThingie::CountListed(), World().world.count);

    // The sandbox catches the report log, where a band made with no owner writes its complaint.
    testsupport::ReportSandbox sandbox;
    delete new CBigMobComponent(1, 1, 0, 0, nullptr);
    EXPECT_NE(sandbox.read("KZReport0.log").find("CBigMobComponent::CBigMobComponent: myOwner == NULL"), std::string::npos);
}

TEST(MarkedMobileListTest, StaysEmpty)
{
    // Resetting, finding and clearing an empty list must all leave it empty.
    MarkedMobileList::Reset();
    EXPECT_EQ(MarkedMobileList::Count(), 0u);
    EXPECT_FALSE(MarkedMobileList::Find(nullptr));
    MarkedMobileList::Clear();
    EXPECT_EQ(MarkedMobileList::Count(), 0u);
}

} // namespace
