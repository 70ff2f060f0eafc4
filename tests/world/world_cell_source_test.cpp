/** @file Tests of the walk rules over the live world: land and statics from the draw grid, mobiles from the mobiles list, the player's state. */
#include "client/world/world_cell_source.h"

#include "client/data/map_manager.h"
#include "client/world/path_manager.h"
#include "client/world/walk.h"
#include "client/world/world_objects.h"
#include "tests/world/world_test_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace testsupport;

// Lays a 5 by 5 square of land at height 0 around (100, 100) in the draw list and installs the
// live cell source, so ChooseWalkZ reads land and statics from the drawn cells and mobiles from
// the mobile list. The destructor takes both back out.
class LiveWorldHeights : public WorldTest {
protected:
    LiveWorldHeights()
    {
        for (int32_t y = 98; y <= 102; ++y)
            for (int32_t x = 98; x <= 102; ++x) {
                CLandTile* land = NewLandTile(3, x, y, 0);
                land->AddToDrawList();
                lands.push_back(land);
            }
        Terrain::SetCellSource(&source);
        // With status pairs 4 and 5 different, other mobiles block; the test below sets them equal
        // to show that mobiles then stop blocking.
        player->statusPairs[4] = 10;
        player->statusPairs[5] = 5;
    }
    ~LiveWorldHeights() override
    {
        Terrain::SetCellSource(nullptr);
        for (CLandTile* land : lands) {
            land->RemoveFromDrawList();
            land->Release();
        }
    }
    // Asks whether a step in the given direction can end on (x, y), starting from height 0.
    static bool walkable(int32_t x, int32_t y, int32_t direction)
    {
        int32_t z = 0;
        return ChooseWalkZ(x, y, 0, direction, &z);
    }
    WorldCellSource source;
    std::vector<CLandTile*> lands;
};

TEST_F(LiveWorldHeights, StaticsMobilesAndThePlayersStateDecide)
{
    EXPECT_TRUE(walkable(100, 99, 0)) << "plain land";
    CObj* wall = NewStaticObj(G_WALL);
    wall->PlaceAt(101, 100, 0);
    EXPECT_FALSE(walkable(101, 100, 2)) << "a static wall";

    // A mobile with graphic 400 blocks the cell. With graphic 402 it does not, and neither does
    // the player's own cell.
    CObjectManager::HandleMove(mobile(0x50, 400, 100, 101));
    EXPECT_FALSE(walkable(100, 101, 4)) << "another mobile blocks";
    EXPECT_EQ(source.PlayerMovementClass(), kMoveWalk);
    player->statusPairs[5] = 10;
    EXPECT_TRUE(walkable(100, 101, 4)) << "not while the player's third pair is equal";
    player->statusPairs[5] = 5;
    CObjectManager::HandleMove(mobile(0x51, 402, 99, 100));
    EXPECT_TRUE(walkable(99, 100, 6)) << "a ghost does not block";
    EXPECT_TRUE(walkable(100, 100, 0)) << "nor the player itself";

    // With the player's graphic set to 402, the movement class becomes ghost: mobiles no longer
    // block, but the wall at (101, 100) still does.
    player->graphic = 402;
    EXPECT_EQ(source.PlayerMovementClass(), kMoveGhost);
    EXPECT_TRUE(walkable(100, 101, 4)) << "a ghost walks through mobiles";
    EXPECT_FALSE(walkable(101, 100, 2)) << "but not through walls";
    player->graphic = 400;
}

/** The player's walk with the services a move request needs, counting the moves sent. */
class SeamWalk final : public WalkServices {
public:
    bool HasPlayer() override { return true; }
    WalkPlayer Player() override { return player; }
    bool GameConnected() override { return true; }
    void SendMoveRequest(uint8_t direction, uint8_t, uint32_t) override { sent.push_back(direction); }
    WalkPlayer player{0, 5, 0, 0, 400, false, false, false};
    std::vector<uint8_t> sent;
};

TEST_F(LiveWorldHeights, TwoStepsAcrossTheWorldsSeamFindTheLandTheViewHoldsPastIt)
{
    // The view holds the cells past the seam at coordinates beyond it, as it draws them: with
    // the centre at x 5119 the cells 0, 1 ... at 5120, 5121 ...; at x 0 the cells 5119 ... at -1 ...
    struct Case {
        const char* label;
        int32_t centreX, firstX, direction;
    };
    // Ten columns from firstX cover the cells on both sides of the seam: for 5119, x 5115 to 5124,
    // and for 0, x -5 to 4.
    const Case cases[] = {{"east from 5119", 5119, 5115, 2}, {"west from 0", 0, -5, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<CLandTile*> held;
        for (int32_t y = 2; y <= 8; ++y)
            for (int32_t x = c.firstX; x < c.firstX + 10; ++x) {
                held.push_back(NewLandTile(3, x, y, 0));
                held.back()->AddToDrawList();
            }
        SeamWalk walk;
        walk.player.x = c.centreX;
        walk.player.direction = c.direction;
        Walk::SetServices(&walk);
        Walk::State() = WalkState{};
        MapManager::CenterX = c.centreX;
        MapManager::CenterY = 5;
        MapManager::CenterZ = 0;
        // The second request is checked from the cell predicted past the seam. It passes only if
        // that cell is found among the land held at the unwrapped coordinates.
        EXPECT_TRUE(RequestWalk(c.direction + 1, 0, true));
        EXPECT_TRUE(RequestWalk(c.direction + 1, 0, true)) << "the second step, before the first's acknowledgement";
        EXPECT_EQ(walk.sent, (std::vector<uint8_t>{static_cast<uint8_t>(c.direction), static_cast<uint8_t>(c.direction)}));
        Walk::State() = WalkState{};
        Walk::SetServices(nullptr);
        for (CLandTile* land : held) {
            land->RemoveFromDrawList();
            land->Release();
        }
    }
    // The fixture's land is around (100, 100), so the centre is put back there for the checks that
    // follow.
    MapManager::CenterX = 100;
    MapManager::CenterY = 100;
}

TEST_F(LiveWorldHeights, APathTheServerAsksForAcrossTheSeamIsFoundThroughTheCellsTheViewHoldsPastIt)
{
    std::vector<CLandTile*> held;
    for (int32_t y = 2; y <= 8; ++y)
        for (int32_t x = 5115; x < 5125; ++x) {
            held.push_back(NewLandTile(3, x, y, 0));
            held.back()->AddToDrawList();
        }
    SeamWalk walk;
    walk.player.x = 5119;
    Walk::SetServices(&walk);
    Walk::State() = WalkState{};
    PathManager::startup();
    MapManager::CenterX = 5119;
    MapManager::CenterY = 5;
    // The server names the cell three east of the player by its wrapped x, 2.
    for (int i = 0; i < 19; ++i) StartPathfindTo(2, 5, 0);
    const PathState& path = PathManager::State();
    EXPECT_TRUE(path.active);
    int32_t steps = 0;
    const PathNode* last = path.current;
    // Each node's successor lies one cell further east. Two steps from 5119 end at 5121, one cell
    // short of 5122, where the search counts the goal as reached.
    for (; last != nullptr && last->next != nullptr; last = last->next) {
        EXPECT_EQ(last->next->x, last->x + 1) << "each step one cell east, over the seam";
        ++steps;
    }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->x, 5121) << "within one cell of the goal, where the search stops";
    EXPECT_EQ(steps, 2);
    PathManager::shutdown();
    Walk::State() = WalkState{};
    Walk::SetServices(nullptr);
    for (CLandTile* land : held) {
        land->RemoveFromDrawList();
        land->Release();
    }
    MapManager::CenterX = 100;
    MapManager::CenterY = 100;
}

} // namespace

