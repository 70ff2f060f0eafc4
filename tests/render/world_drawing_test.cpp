#include "world_scene.h"

#include "client/data/span_routines.h"
#include "client/world/map_view.h"
#include "client/world/multi.h"
#include "client/render/scene_state.h"
#include "client/render/see_through_circle.h"
#include "client/core/config_store.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest.h>

namespace {

// The defaults these tests mean: no placement preview shows; the world's objects come and go without the game
// windows.
const testsupport::SuiteDefaults kWorldDrawingTestDefaults("WorldDrawingTest", {"placement preview", "world gumps"});

// The defaults these tests mean: no placement preview shows; the world's objects come and go without the game
// windows.
const testsupport::SuiteDefaults kDamagedBodyTestDefaults("DamagedBodyTest", {"placement preview", "world gumps"});

// The defaults these tests mean: no placement preview shows; the world's objects come and go without the game
// windows.
const testsupport::SuiteDefaults kDeepBodyTestDefaults("DeepBodyTest", {"placement preview", "world gumps"});

using rendertest::WorldScene;
using namespace rendertest;

class WorldDrawingTest : public WorldScene {};

TEST_F(WorldDrawingTest, EachKindIsPlacedOnItsCellAndSortedByItsKey)
{
    CLandTile* flat = addLand(101, 100, 5);
    CSlopedLandTile* slope = addSloped(100, 101, {0, 4, 8, 0});
    CObj* post = addStatic(G_POST, 101, 101, 0);
    CObj* noArt = addStatic(G_HIDDEN, 102, 100, 0);
    CDynamicObj* arrows = addItem(10, G_ARROWS, 102, 102, 0, 2);
    const struct {
        const CDrawItem* item;
        WorldRect rect; // play-area pixels
        int32_t key;
    } cases[] = {
        {flat, {88, 46, 132, 90}, 4},
        {slope, {44, 66, 88, 88}, slope->GetTopZ() - 1},
        {post, {87, 126, 90, 131}, 1},              // 3 x 5 standing on the cell's bottom; height adds 1
        {noArt, {132, 88, 176, 132}, 0},             // no image: the cell's box from its corner
        {arrows, {84, 165, 92, 175}, 0},             // two arrows: drawn twice, 5 right and down
        {player, {88, 58, 92, 64}, 1},               // the 4 x 6 frame on the anchor (89, 64)
    };
    for (const auto& c : cases) {
        EXPECT_EQ(show(play(c.item->rect)), show(c.rect));
        EXPECT_EQ(c.item->orderKey, c.key);
    }
    // Coins show graphic + 0, + 1 or + 2 by amount and are never doubled.
    const struct {
        uint16_t amount;
        int32_t width;
    } coins[] = {{1, 2}, {2, 3}, {5, 3}, {6, 4}};
    uint32_t serial = 20;
    for (const auto& c : coins) {
        const CDynamicObj* pile = addItem(serial++, G_PILE, 100, 102, 0, c.amount);
        EXPECT_EQ(pile->rect.right - pile->rect.left, c.width) << c.amount;
    }
    // A land tile and an item of the same z: the item is painted after the land.
    CLandTile* under = addLand(101, 101, 0);
    EXPECT_EQ(DrawMapThingie::table[static_cast<size_t>(DrawMapThingie::CellIndex(101, 101))], under);
    EXPECT_EQ(under->nextDraw, post);
}

TEST_F(WorldDrawingTest, BodiesAreSizedByTheirFramesMirroredAndWithTheirWornLayers)
{
    CDynamicObj* shirt = addItem(30, G_SHIRT, 100, 101, 0);
    ASSERT_NE(shirt, nullptr);
    shirt->RemoveFromWorld();
    shirt->EquipOn(player, 5);
    player->RemoveFromDrawList();
    player->AddToDrawList();
    EXPECT_EQ(show(play(player->rect)), show({88, 58, 92, 66})); // the shirt's frame reaches 2 below the feet

    CMobile* left = addMobile(40, B_HUMAN, 102, 100, 1); // directions 0-2 are mirrored
    const WorldRect r = play(left->rect);
    EXPECT_EQ(r.right - r.left, 4);
    EXPECT_EQ(r.left, 88 + 44 + 1 - 3);
    EXPECT_EQ(WorldDrawing::GetNotorietyHue(nullptr), 0);
    left->highlightClass = 5;
    EXPECT_EQ(WorldDrawing::GetNotorietyHue(left), 144);
    left->highlightClass = 7;
    EXPECT_EQ(WorldDrawing::GetNotorietyHue(left), 0);
}

TEST_F(WorldDrawingTest, AListedFigureDressedLaterIsDrawnWithWhatItNowWears)
{
    // The player and another mobile, each listed before its shirt comes (as a world entry's
    // equipment follows the player's place): the shirt reaches below the feet.
    CMobile* other = addMobile(40, B_HUMAN, 102, 100, 3);
    uint32_t serial = 30;
    for (CMobile* wearer : {static_cast<CMobile*>(player), other}) {
        const WorldRect bare = wearer->rect;
        CDynamicObj* shirt = addItem(serial++, G_SHIRT, 100, 101, 0);
        ASSERT_NE(shirt, nullptr);
        shirt->RemoveFromWorld();
        shirt->EquipOn(wearer, 5);
        const WorldRect dressed = wearer->rect;
        wearer->RemoveFromDrawList();
        wearer->AddToDrawList();
        EXPECT_EQ(show(dressed), show(wearer->rect)) << wearer->serial;
        EXPECT_NE(show(bare), show(wearer->rect)) << wearer->serial;
        // Taken off, the shirt's rows below the feet are drawn again with what stands there now.
        redraw();
        const WorldRect r = play(wearer->rect);
        const uint16_t worn = at(r.left + 1, r.bottom - 1);
        shirt->RemoveFromWorld();
        DrawManager::RedrawDirtyRects();
        EXPECT_NE(at(r.left + 1, r.bottom - 1), worn) << wearer->serial;
    }
}

TEST_F(WorldDrawingTest, AMobileWhoseStatusBarIsUnderThePointerIsDrawnInItsNotorietyHue)
{
    CMobile* other = addMobile(40, B_HUMAN, 102, 100, 3);
    other->highlightClass = 5; // hue 144
    redraw();
    const WorldRect r = play(other->rect);
    std::vector<uint16_t> plain;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
            plain.push_back(at(x, y));
    const auto shown = [&] {
        redraw();
        std::vector<uint16_t> now;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                now.push_back(at(x, y));
        return now;
    };
    player->highlightedStatus = 40;
    EXPECT_NE(shown(), plain);
    player->highlightedStatus = 41;
    EXPECT_EQ(shown(), plain) << "another mobile's bar";
    player->highlightedStatus = 0;
    EXPECT_EQ(shown(), plain);
}

TEST_F(WorldDrawingTest, ACorpseShowsTheLastFrameOfItsBodysDeathAndIsHitOnItsPixels)
{
    ObjectRecord r;
    r.serial = 80 | kItemSerialBit;
    r.graphic = 0x2006;
    r.amount = B_HUMAN;
    r.x = 101;
    r.y = 100;
    r.direction = 3;
    CDynamicObj* corpse = CObjectManager::HandleMove(r);
    ASSERT_NE(corpse, nullptr);
    ASSERT_EQ(corpse->IsCorpse(), 1);
    // Frame 5 of action 21, 6 x 3 from 2 left of the anchor (111, 86).
    EXPECT_EQ(show(play(corpse->rect)), show({109, 83, 115, 86}));
    EXPECT_EQ(corpse->orderKey, 1);
    EXPECT_EQ(DrawGrid::PickAt(109, 83, false), corpse);
    EXPECT_EQ(DrawGrid::PickAt(108, 83, false), nullptr);
    redraw();
    EXPECT_EQ(at(109, 83), 50);
    EXPECT_EQ(at(114, 85), 50 + 17);
}

TEST_F(WorldDrawingTest, AWideBodyIsListedToTheRightAndItsFeetAreCarriedByBandsInFrontCells)
{
    const int32_t before = DrawMapThingie::CountListed();
    CMobile* beast = addMobile(50, B_BEAST, 100, 102, 6);
    // 100 wide from 20 left of the anchor: reaches 2 columns right; 60 rows below the feet in two bands.
    EXPECT_EQ(beast->cellShift, 2);
    EXPECT_EQ(beast->listCell, DrawMapThingie::CellIndex(102, 100));
    ASSERT_NE(beast->bigMobComponents, nullptr);
    const CBigMobComponent* second = beast->bigMobComponents;
    const CBigMobComponent* first = second->next;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->listCell, DrawMapThingie::CellIndex(103, 101));
    EXPECT_EQ(second->listCell, DrawMapThingie::CellIndex(104, 102));
    EXPECT_EQ(first->bandBottom - first->bandTop, 44);
    EXPECT_EQ(second->bandBottom - second->bandTop, 16);
    EXPECT_EQ(DrawMapThingie::CountListed(), before + 3);

    // Stepping in direction 7 lists it one cell further down-right until the step ends.
    beast->RemoveFromDrawList();
    EXPECT_EQ(DrawMapThingie::CountListed(), before);
    beast->direction = 7;
    beast->framesLeft = 2;
    beast->AddToDrawList();
    EXPECT_EQ(beast->listCell, DrawMapThingie::CellIndex(101 + beast->cellShift, 103 - beast->cellShift));
    beast->framesLeft = 0;
    beast->AddToDrawList();
    EXPECT_EQ(beast->listCell, DrawMapThingie::CellIndex(100 + beast->cellShift, 102 - beast->cellShift));
}

TEST_F(WorldDrawingTest, AStepAcrossTheWrapEdgeMovesEveryListedItemOnceBandsIncluded)
{
    const int32_t wrap = MapManager::WrapWidth();
    MapManager::CenterX = wrap - 1;
    player->PlaceAt(wrap - 1, 100, 0);
    CMobile* beast = addMobile(50, B_BEAST, wrap - 1, 102, 6);
    ASSERT_NE(beast->bigMobComponents, nullptr);
    // The body's cell comes before its bands' in the grid: moving the body frees the bands listed
    // after it, and makes them anew where it stands.
    MapView::StepView(1, 0, 0);
    EXPECT_EQ(MapManager::CenterX, 0);
    EXPECT_EQ(player->locX, -1);
    // The jump re-centres the grid, which lets the body go with its bands: none is left behind.
    int32_t bandsListed = 0;
    for (CDrawItem* head : DrawMapThingie::table)
        for (CDrawItem* item = head; item != nullptr; item = item->nextDraw) bandsListed += item->IsBigMobComponent();
    EXPECT_EQ(bandsListed, 0);
}

class DeepBodyTest : public WorldScene {
protected:
    void writeData(testsupport::DataInstall& data) override
    {
        WorldScene::writeData(data);
        // Body 2 standing, facing 3: a header that puts the frame 3000 rows below the feet; its one
        // run, as any run, lies within 512 rows of them.
        data.indexed(FILE_ANIM).add(2 * 110 + 3, formats::encodeBodyAnimation(indexPalette(), {numberedFrame(0, -3000, 1, 1, 1)}));
    }
};

TEST_F(DeepBodyTest, BandsStopWhereRunsCanReachAndTheCellsAroundThemPurgeCleanly)
{
    CMobile* deep = addMobile(60, 2, 100, 102, 6);
    int32_t foot = 0;
    int32_t x = 0;
    WorldDrawing::GetSpriteAnchor(*deep, x, foot);
    ASSERT_EQ(deep->rect.bottom, foot + 3000);
    int32_t bands = 0;
    int32_t lowest = foot;
    for (const CBigMobComponent* b = deep->bigMobComponents; b != nullptr; b = b->next) {
        ++bands;
        lowest = std::max(lowest, b->bandBottom);
        EXPECT_NE(b->listCell, deep->listCell);
    }
    EXPECT_EQ(bands, 12);
    EXPECT_EQ(lowest, foot + 512);
    // The view moves away: every cell the body and its bands stand in is purged.
    DrawMapThingie::PurgeAll();
    EXPECT_EQ(DrawMapThingie::CountListed(), 1); // the player alone
}

TEST_F(WorldDrawingTest, LandItemsAndFramesArePaintedPixelForPixel)
{
    addLand(100, 100, 0);
    addLand(101, 101, 0);
    addStatic(G_POST, 101, 101, 0);
    CMobile* mirrored = addMobile(40, B_HUMAN, 102, 100, 1);
    redraw();
    // The land diamond's top row: stored pixels 0 and 1 either side of the top corner.
    EXPECT_EQ(at(87, 44), 0x4000);
    EXPECT_EQ(at(88, 44), 0x4001);
    // The post's pixel (x, y) is 0x100 + 3y + x from (87, 126); its gap shows the land behind it.
    EXPECT_EQ(at(87, 126), 0x100);
    EXPECT_EQ(at(89, 130), 0x100 + 14);
    EXPECT_EQ(at(88, 128) & 0x7C00, 0x4000);
    // The player's frame: index 1 + 4y + x at (88 + x, 58 + y); the mirrored one (two cells down-right) runs right to left.
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(at(88 + x, 58 + y), 1 + 4 * y + x);
            EXPECT_EQ(at(133 - x, 102 + y), 1 + 4 * y + x);
        }
    // A hued body takes entry (red value) of its hue's ramp; 0x4000 darkens what lies below instead.
    std::vector<uint16_t> hues(static_cast<size_t>(kHueEntryWords) * 10, 0);
    for (int32_t j = 0; j < 32; ++j) hues[static_cast<size_t>(4 * kHueEntryWords + j)] = static_cast<uint16_t>(0x7C00 | j);
    setSpanHueTable(hues.data(), 10);
    mirrored->hue = 5;
    redraw();
    EXPECT_EQ(at(133, 102), 0x7C00);
    mirrored->hue = 0x4005;
    redraw();
    EXPECT_EQ(at(133, 102), 0); // nothing below it but the cleared buffer
    setSpanHueTable(nullptr, 0);
}

TEST_F(WorldDrawingTest, CutAwayRulesHideByRoofZCutFlagsAndCover)
{
    CObj* roof = addStatic(G_ROOF, 101, 100, 30);
    CObj* low = addStatic(G_POST, 101, 101, 9);
    CObj* high = addStatic(G_POST, 102, 101, 10);
    CObj* never = addStatic(G_HIDDEN, 102, 102, 0);
    CLandTile* land = addLand(103, 100, 5);
    EXPECT_EQ(roof->IsHidden(), 0);
    EXPECT_EQ(never->IsHidden(), 1);
    Scene().view.roofCutoff = 10;
    EXPECT_EQ(roof->IsHidden(), 1); // a roof while any cut-off is in force
    EXPECT_EQ(low->IsHidden(), 0);
    EXPECT_EQ(high->IsHidden(), 1);
    Scene().view.roofCutoff = 127;
    Scene().view.zCutMode = true;
    Scene().view.zCutLevel = 4;
    EXPECT_EQ(land->IsHidden(), 1);
    EXPECT_EQ(low->IsHidden(), 1);
    Scene().view.zCutLevel = 9;
    EXPECT_EQ(land->IsHidden(), 0);
    EXPECT_EQ(low->IsHidden(), 1); // at the level
    Scene().view.zCutMode = false;

    // A mobile is hidden under cover only when its cell and the four cells down and right are covered.
    CMobile* m = addMobile(60, B_HUMAN, 110, 110, 3);
    const int32_t cells[5][2] = {{110, 110}, {111, 111}, {111, 110}, {110, 111}, {112, 112}};
    for (int32_t i = 0; i < 4; ++i) addStatic(G_ROOF, cells[i][0], cells[i][1], 20);
    EXPECT_EQ(m->IsHidden(), 0);
    addStatic(G_ROOF, cells[4][0], cells[4][1], 20);
    EXPECT_EQ(m->IsHidden(), 1);
    EXPECT_EQ(player->IsHidden(), 0);
}

TEST_F(WorldDrawingTest, TheRoofOverThePlayerSetsTheCutOffThroughTheConnectedRoof)
{
    addStatic(G_ROOF, 101, 101, 20);
    addStatic(G_ROOF, 102, 101, 24);
    addStatic(G_ROOF, 103, 101, 18); // within 6 of 24: the flood reaches it
    addStatic(G_ROOF, 105, 101, 1);  // not connected
    WorldView::UpdateRoofCutoff();
    EXPECT_EQ(Scene().view.rawRoof, 18);
    EXPECT_EQ(Scene().view.roofCutoff, 18);
    EXPECT_TRUE(DrawManager::FullRedrawPending());
    DrawManager::ResetDirtyState();
    WorldView::UpdateRoofCutoff(); // unchanged: no redraw
    EXPECT_FALSE(DrawManager::FullRedrawPending());
    // A ceiling above the player's own cell lower than the roof wins; raised to at least z + 16.
    addStatic(G_POST, 100, 100, 15);
    WorldView::UpdateRoofCutoff();
    EXPECT_EQ(Scene().view.roofCutoff, 16);
}

TEST_F(WorldDrawingTest, FoliageInFrontOfThePlayerIsDrawnTranslucent)
{
    CObj* bush = addStatic(G_BUSH, 100, 100, 0);   // same row as the player: not in front
    CObj* front = addStatic(G_BUSH, 101, 100, 0);  // one row nearer the viewer
    front->rect = player->rect;                    // overlapping the player
    Scene().view.foliageUpdate = true;
    WorldView::UpdateRoofCutoff();
    EXPECT_EQ(bush->IsHidden(), 0);
    EXPECT_EQ(front->IsHidden(), 1);
    EXPECT_FALSE(Scene().view.foliageUpdate);
}

TEST_F(WorldDrawingTest, PickingHitsArtPixelsAndFramePixelsAndFallsThroughGaps)
{
    CLandTile* land = addLand(101, 101, 0);
    CObj* post = addStatic(G_POST, 101, 101, 0);
    EXPECT_EQ(DrawGrid::PickAt(87, 126, false), post);
    EXPECT_EQ(DrawGrid::PickAt(88, 128, false), land); // the gap in the post
    EXPECT_EQ(DrawGrid::PickAt(88, 128, true), nullptr);
    EXPECT_EQ(DrawGrid::PickAt(88, 60, false), player);
    EXPECT_EQ(WorldDrawing::ObjectHit(*player, 92 + DrawGrid::scrollX, 60 + DrawGrid::scrollY), false);
    CMobile* mirrored = addMobile(40, B_HUMAN, 102, 100, 1);
    EXPECT_EQ(DrawGrid::PickAt(133, 104, false), mirrored);
    EXPECT_EQ(DrawGrid::PickAt(134, 104, false), nullptr);
}

std::vector<uint8_t> validRecord()
{
    return formats::encodeBodyAnimation(indexPalette(), {numberedFrame(1, 0, 4, 2, 1)});
}

/** A frame's pixels as they were first written, one pixel at a time: the reference for DrawFrame. */
void referenceFrame(const AnimRecord& record, const AnimFrame& frame, int32_t x, int32_t foot, bool mirrored, uint16_t hue,
                    bool shadow, const BlitRect& clip, std::vector<uint16_t>& target, int32_t pitch)
{
    const int32_t index = hue & 0x3FFF;
    const bool darkBit = (hue & 0x4000) != 0;
    const bool greyBit = (hue & 0x8000) != 0;
    const uint16_t* ramp = index != 0 ? spanHueRamp(index - 1) : nullptr;
    const auto& shade = GetLightTables().shade;
    auto isGrey = [](uint16_t c) { return ((c >> 10) & 31) == ((c >> 5) & 31) && (c & 31) == ((c >> 5) & 31); };
    for (const AnimRun& run : frame.runs) {
        const int32_t y = foot + run.row;
        if (y < clip.top || y >= clip.bottom) continue;
        for (int32_t pass = shadow ? 0 : 1; pass < 2; ++pass)
            for (int32_t i = 0; i < run.length; ++i) {
                const int32_t px = mirrored ? x - run.x - 1 - i : x + run.x + i;
                if (px < clip.left || px >= clip.right) continue;
                uint16_t& d = target[static_cast<size_t>(y * pitch + px)];
                const uint16_t c = record.colors[run.pixel + static_cast<uint32_t>(i)];
                const int32_t red = (c >> 10) & 31;
                if (pass == 0) {
                    d = static_cast<uint16_t>((d >> 1) & 0x3DEF);
                } else if (index == 0 || (!darkBit && ramp == nullptr)) {
                    d = c;
                } else if (darkBit) {
                    if (!greyBit || isGrey(c)) {
                        const auto level = static_cast<size_t>((red >= 24 ? 0 : 23 - red) * 32);
                        d = static_cast<uint16_t>(shade[level + ((d >> 10) & 31)] << 10 | shade[level + ((d >> 5) & 31)] << 5 |
                                                  shade[level + (d & 31)]);
                    } else {
                        d = c;
                    }
                } else {
                    d = !greyBit || isGrey(c) ? ramp[red] : c;
                }
            }
    }
}

TEST(FramePixels, EveryHueKindMirroringShadowAndClipWritesWhatThePixelByPixelReferenceWrites)
{
    // A frame of runs of 1 to 40 pixels (grey and coloured pixels mixed) over a patterned
    // background in a buffer wider and taller than the 70 x 24 target, drawn with each kind of hue
    // (none, a ramp, greys only, darkened, darkened greys, a hue past the table), either way round,
    // with and without its shadow, whole and cut by clips.
    BuildLightTables();
    std::vector<uint16_t> hues(static_cast<size_t>(kHueEntryWords) * 4, 0);
    for (int32_t j = 0; j < 32; ++j) hues[static_cast<size_t>(2 * kHueEntryWords + j)] = static_cast<uint16_t>(0x1000 + 97 * j);
    setSpanHueTable(hues.data(), 4);
    AnimRecord record;
    AnimFrame frame;
    frame.present = true;
    uint32_t next = 0;
    for (int16_t row = -12; row < 8; ++row) {
        const auto length = static_cast<uint16_t>(1 + (row + 12) * 2);
        frame.runs.push_back({static_cast<int16_t>(row % 3 - 20), row, length, next});
        frame.runs.push_back({static_cast<int16_t>(row % 3 - 20 + length + 2), row, 3, next + length});
        for (uint32_t i = 0; i < length + 3u; ++i) {
            const auto v = static_cast<uint16_t>((next + i) * 2654435761u >> 17);
            record.colors.push_back(i % 4 == 0 ? static_cast<uint16_t>((v & 31) * 0x421) : static_cast<uint16_t>(v & 0x7FFF));
        }
        next += length + 3u;
    }
    constexpr int32_t kPitch = 76;
    constexpr int32_t kRows = 26;
    const uint16_t kinds[] = {0, 3, 0x8003, 0x4003, 0xC003, 9, 0x4009};
    const BlitRect clips[] = {{0, 0, 70, 24}, {13, 3, 29, 17}, {-5, -5, 200, 200}, {40, 0, 41, 24}, {0, 9, 70, 13}};
    // A frame read with rising rows skips the runs of rows outside the clip; one that says
    // nothing of its rows walks them all.
    for (bool rising : {false, true})
    for (uint16_t hue : kinds)
        for (bool mirrored : {false, true})
            for (bool shadow : {false, true})
                for (const BlitRect& clip : clips)
                    for (int32_t x : {5, 24, 40, 66}) {
                        std::vector<uint16_t> drawn(static_cast<size_t>(kPitch * kRows));
                        for (size_t i = 0; i < drawn.size(); ++i) drawn[i] = static_cast<uint16_t>(i * 40503u >> 3 & 0x7FFF);
                        std::vector<uint16_t> wanted = drawn;
                        SetBlitTarget(drawn.data(), kPitch, 70, 24);
                        frame.rowsRising = rising;
                        WorldDrawing::DrawFrame(record, frame, x, 12, mirrored, hue, shadow, clip);
                        const BlitRect cut{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, 70),
                                           std::min(clip.bottom, 24)};
                        referenceFrame(record, frame, x, 12, mirrored, hue, shadow, cut, wanted, kPitch);
                        ASSERT_EQ(drawn, wanted) << "hue " << hue << " mirrored " << mirrored << " shadow " << shadow
                                                 << " clip " << clip.left << "," << clip.top << " x " << x << " rising "
                                                 << rising;
                    }
    SetBlitTarget(nullptr, 0, 0, 0);
    setSpanHueTable(nullptr, 0);
}

TEST(AnimRecords, ADamagedRecordIsRefused)
{
    const std::vector<uint8_t> good = validRecord();
    ASSERT_NE(ParseAnimRecord(good.data(), good.size()), nullptr);
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"shorter than its palette", [](std::vector<uint8_t>& r) { r.resize(300); }},
        {"frame count beyond the record", [](std::vector<uint8_t>& r) { r[512] = 0xFF; r[513] = 0xFF; }},
        {"frame offset past the end", [](std::vector<uint8_t>& r) { r[517] = 0x40; }},
        {"run longer than the record", [](std::vector<uint8_t>& r) { r[520 + 8] = 0xFF; r[520 + 9] = 0x0F; }},
        {"no end mark", [](std::vector<uint8_t>& r) { r.resize(r.size() - 4); }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        EXPECT_EQ(ParseAnimRecord(bad.data(), bad.size()), nullptr) << c.what;
    }
    // A frame offset of 0 is no frame, not damage.
    formats::BodyFrame none;
    none.absent = true;
    std::vector<uint8_t> gap = formats::encodeBodyAnimation(indexPalette(), {none, numberedFrame(0, 0, 1, 1, 1)});
    const auto record = ParseAnimRecord(gap.data(), gap.size());
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->frames[0].present);
    EXPECT_TRUE(record->frames[1].present);
}

// Offsets that name one frame many times share its parse: the record yields no more colours than it has bytes.
TEST(AnimRecords, OffsetsNamingOneFrameManyTimesShareIt)
{
    const std::vector<uint8_t> one = validRecord();
    const std::vector<uint8_t> frame(one.begin() + 512 + 8, one.end());
    constexpr uint32_t kCount = 4000;
    std::vector<uint8_t> many(one.begin(), one.begin() + 512);
    const auto u32 = [&many](uint32_t v) {
        for (int b = 0; b < 4; ++b) many.push_back(static_cast<uint8_t>(v >> (8 * b)));
    };
    u32(kCount);
    for (uint32_t f = 0; f < kCount; ++f) u32(4 + 4 * kCount);
    many.insert(many.end(), frame.begin(), frame.end());
    const auto single = ParseAnimRecord(one.data(), one.size());
    const auto shared = ParseAnimRecord(many.data(), many.size());
    ASSERT_NE(single, nullptr);
    ASSERT_NE(shared, nullptr);
    ASSERT_EQ(shared->frames.size(), kCount);
    EXPECT_EQ(shared->colors, single->colors);
    for (const AnimFrame& f : shared->frames) {
        ASSERT_TRUE(f.present);
        ASSERT_EQ(f.runs.size(), single->frames[0].runs.size());
        EXPECT_EQ(f.runs[0].pixel, single->frames[0].runs[0].pixel);
    }
}

TEST(AnimRecords, AFrameReadWithRisingRowsSaysSoAndOneWithAFallingRowIsDrawnInItsOwnOrder)
{
    // Two rows of one pixel each: the runs as written (rows rising), and the same two runs
    // swapped in the record (after the palette, the count, the offset and the frame's header).
    const std::vector<uint8_t> rising = formats::encodeBodyAnimation(indexPalette(), {numberedFrame(0, 0, 1, 2, 1)});
    constexpr size_t kRuns = 512 + 4 + 4 + 8;
    ASSERT_EQ(rising.size(), kRuns + 5 + 5 + 4);
    std::vector<uint8_t> falling = rising;
    std::rotate(falling.begin() + kRuns, falling.begin() + kRuns + 5, falling.begin() + kRuns + 10);
    const auto up = ParseAnimRecord(rising.data(), rising.size());
    const auto down = ParseAnimRecord(falling.data(), falling.size());
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    ASSERT_EQ(down->frames[0].runs.size(), 2u);
    EXPECT_TRUE(up->frames[0].rowsRising);
    EXPECT_FALSE(down->frames[0].rowsRising);
    EXPECT_GT(down->frames[0].runs[0].row, down->frames[0].runs[1].row);
    // Either way each clip shows the rows it holds.
    for (const BlitRect& clip : {BlitRect{0, 0, 8, 8}, BlitRect{0, 4, 8, 5}, BlitRect{0, 3, 8, 4}}) {
        std::vector<uint16_t> a(64, 0x1234);
        std::vector<uint16_t> b(64, 0x1234);
        SetBlitTarget(a.data(), 8, 8, 8);
        WorldDrawing::DrawFrame(*up, up->frames[0], 2, 5, false, 0, false, clip);
        SetBlitTarget(b.data(), 8, 8, 8);
        WorldDrawing::DrawFrame(*down, down->frames[0], 2, 5, false, 0, false, clip);
        EXPECT_EQ(a, b) << "rows " << clip.top << ".." << clip.bottom;
        EXPECT_NE(std::count(a.begin(), a.end(), 0x1234), 64) << "rows " << clip.top << ".." << clip.bottom;
    }
    SetBlitTarget(nullptr, 0, 0, 0);
}

class DamagedBodyTest : public WorldScene {
protected:
    void writeData(testsupport::DataInstall& data) override
    {
        WorldScene::writeData(data);
        std::vector<uint8_t> bad = validRecord();
        bad.resize(bad.size() - 4);
        data.indexed(FILE_ANIM).add(35000, bad); // the player's walking frames, facing 3
    }
};

TEST_F(DamagedBodyTest, ADamagedBodyRecordDrawsNothingAndIsLoggedOnce)
{
    EXPECT_EQ(show(play(player->rect)), show({89, 64, 89, 64})); // the empty rectangle at the anchor
    redraw();
    redraw();
    const std::string log = install_.log();
    const std::string line = "animation record 35000 is damaged";
    ASSERT_NE(log.find(line), std::string::npos);
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos);
}

TEST_F(WorldDrawingTest, AWornItemWhoseAnimationTheInstallLacksDrawsNoFramesAndRaisesNoAlarm)
{
    // Animation 433 of the 175-record layout: records 40775 and on, far past the index's end.
    TileData::MutableItem(G_SHIRT).animationId = 433;
    CDynamicObj* worn = addItem(30, G_SHIRT, 100, 101, 0);
    ASSERT_NE(worn, nullptr);
    worn->RemoveFromWorld();
    worn->EquipOn(player, 20);
    player->RemoveFromDrawList();
    player->AddToDrawList();
    redraw();
    EXPECT_EQ(GetAnimRecord(40778), nullptr);
    EXPECT_EQ(GetAnimFrame(40808, 0), nullptr);
    EXPECT_EQ(install_.log().find("code would have crashed"), std::string::npos);
}

} // namespace

namespace {

TEST_F(WorldDrawingTest, SceneryInFrontOfThePlayerFadesInsideTheSeeThroughCircleAndIsNotPicked)
{
    CLandTile* land = addLand(101, 101, 0);
    CObj* post = addStatic(G_POST, 101, 101, 1); // its top 6 is more than 5 above the player: {87, 122, 90, 127}
    SeeThroughCircle::startup();
    SeeThroughCircle::SetRadius(16);
    SeeThroughCircle::SetCenter(87, 124);
    redraw();
    EXPECT_EQ(at(87, 122), 0x100); // circle off: the post as it is
    EXPECT_EQ(DrawGrid::PickAt(87, 124, false), post);
    UseCircleTrans = 1;
    redraw();
    EXPECT_EQ(at(87, 124) & 0x7C00, 0x4000); // the centre shows the land behind it
    EXPECT_EQ(DrawGrid::PickAt(87, 124, false), land);
    UseCircleTrans = 0;
}

} // namespace

namespace {

TEST_F(WorldDrawingTest, TheViewFollowsTheCentreAndLooksAtTheRoofAgain)
{
    addStatic(G_ROOF, 103, 103, 20); // over the cell down-right of the new centre
    MapView::SetCenter(102, 102, 0);
    player->MoveTo(102, 102, 0);
    MapView::StepView(0, 0, 0);
    // Cell (102, 102)'s top corner at the middle of the play area (176 x 132).
    EXPECT_EQ(DrawGrid::scrollX, (102 - 102 + MapManager::MapWidth()) * 22 - 88);
    EXPECT_EQ(DrawGrid::scrollY, (102 + 102) * 22 - 66);
    EXPECT_EQ(Scene().view.roofCutoff, 20);
}

} // namespace

// A flat cell and the sloped cells below it on either side meet without a gap: along each row of
// the flat diamond's lower half, the pixel just left of it and the one just right of it are the
// slopes' (the scene's texture is black only at its first texel, at the slopes' top corners).
TEST_F(WorldDrawingTest, SlopedLandMeetsTheFlatCellBesideItWithoutAGap)
{
    addLand(100, 100, 0);
    addSloped(100, 101, {0, 0, -8, -8}); // its top and right corners are the flat cell's left and bottom
    addSloped(101, 100, {0, -8, -8, 0}); // its top and left corners are the flat cell's right and bottom
    redraw();
    const WorldRect flat = play(DrawMapThingie::table[static_cast<size_t>(DrawMapThingie::CellIndex(100, 100))]->rect);
    const auto isFlat = [](uint16_t pixel) { return pixel >= 0x4000 && pixel < 0x4400; };
    for (int32_t y = flat.top + 23; y < flat.bottom - 1; ++y) {
        int32_t first = flat.left;
        while (!isFlat(at(first, y))) ++first;
        int32_t last = flat.right - 1;
        while (!isFlat(at(last, y))) --last;
        EXPECT_NE(at(first - 1, y), 0) << "left of the flat cell, row " << y - flat.top;
        EXPECT_NE(at(last + 1, y), 0) << "right of the flat cell, row " << y - flat.top;
    }
}
