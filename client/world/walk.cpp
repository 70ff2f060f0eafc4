/** @file The player's walk. */
#include "client/world/walk.h"

#include "client/core/config_store.h"
#include "client/data/map_manager.h"
#include "client/world/path_manager.h"
#include "client/world/terrain.h"
#include "client/world/world_random.h"

#include "platform/clock/clock.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace Walk {
// The slot every call below reaches the player, network, view and sound through, as
// walkServicesSlot().get(); SetServices installs into it.
KZ_SERVICE_SLOT(WalkServices, walkServicesSlot, "walk")
} // namespace Walk

namespace {

// Null until SetClock; now() then falls back to the platform's clock.
platform::Clock* g_clock = nullptr;
platform::Random* g_random = nullptr;
// The one walk state of the program: State() hands it out, and ResetSession replaces it with a
// fresh one.
WalkState g;

// A round trip of this many ticks or more is left out of the average in acknowledge.
constexpr uint32_t kMaxRoundTrip = 60000;

// Tick counts are unsigned, so differences such as now() - step.time stay right across a wrap of
// the counter. Without any clock every time is 0.
uint32_t now()
{
    platform::Clock* clock = g_clock != nullptr ? g_clock : platform::current().clock;
    return clock != nullptr ? clock->tickCount() : 0;
}

int32_t randomBelow(int32_t n)
{
    return RandomBelow(g_random, n);
}

// Wraps by one period only, so v must lie within one size of the range: with size 100, -1 gives
// 99, but 250 gives 150.
int32_t wrapOnce(int32_t v, int32_t size)
{
    if (v < 0) return v + size;
    if (v >= size) return v - size;
    return v;
}

// Only the counters are reset; old steps stay in the array but lie past count and are ignored.
void emptyQueue()
{
    g.count = 0;
    g.animated = 0;
}

/** A resync is sent once until the server repositions the player; walking waits for it. */
void resync()
{
    if (!g.resyncSent) {
        Walk::walkServicesSlot().get().SendWalkResync();
        g.resyncSent = true;
    }
    g.blocked = true;
    emptyQueue();
}

// Shifts the later steps down by one; index must be below count.
void removeStep(int32_t index)
{
    for (int32_t i = index; i + 1 < g.count; ++i) g.queue[i] = g.queue[i + 1];
    --g.count;
}

// Sequence 255 gives 0, which is skipped to 1, so 0 is sent only as the first sequence after a
// reset sets nextSequence to 0.
void advanceSequence(uint8_t sequence)
{
    g.nextSequence = (sequence + 1) & 0xFF;
    if (g.nextSequence == 0) g.nextSequence = 1;
}

// The direction the player will face after its queued steps: the last queued one, else the
// player's own.
int32_t facing()
{
    return g.count > 0 ? g.queue[g.count - 1].direction : (Walk::walkServicesSlot().get().Player().direction & 7);
}

/** Queues a checked step (the caller sends or acknowledges it); returns it. */
WalkStep& queueStep(const WalkRequest& request, int32_t z, bool running)
{
    // The caller must make sure count is below kQueueSize; nothing is checked here.
    const WalkPlayer player = Walk::walkServicesSlot().get().Player();
    WalkStep step;
    step.sequence = static_cast<uint8_t>(g.nextSequence);
    step.acknowledged = 0;
    step.running = running ? 1 : 0;
    // IsMove compares direction with this, so a step in the direction already faced moves and any
    // other only turns.
    step.previousDirection = static_cast<uint8_t>(facing());
    step.time = now();
    step.z = static_cast<int8_t>(z);
    step.direction = static_cast<uint8_t>(request.direction);
    // A move that ends more than 10 below the player's present z falls: from z 20 to 5 drops 15,
    // so fall is 1.
    step.fall = step.IsMove() && player.z - z > 10 ? 1 : 0;
    g.queue[g.count] = step;
    return g.queue[g.count++];
}

/** The acknowledgement of a queued step (steps 2 and 3 of an ack). */
void acknowledge(int32_t sequence)
{
    // The loop does not stop at a match, so with a repeated sequence the last matching step is
    // taken.
    int32_t index = -1;
    for (int32_t i = 0; i < g.count; ++i)
        if (g.queue[i].sequence == sequence) index = i;
    if (index >= 0) {
        WalkStep& step = g.queue[index];
        const uint32_t roundTrip = now() - step.time;
        // A running average that halves the weight of older samples: an average of 100 and a new
        // 60 give 80.
        if (roundTrip < kMaxRoundTrip) g.roundTrip = (static_cast<int32_t>(roundTrip) + g.roundTrip) / 2;
        // A step not yet animated is marked so UpdatePlayerWalk removes it once shown, and a shown
        // step is removed only from the front. Any other case, including an unknown sequence,
        // falls through to a resync.
        if (index >= g.animated || index == 0) {
            if (step.IsMove()) Walk::walkServicesSlot().get().StepView(kDirDx[step.direction & 7], kDirDy[step.direction & 7], step.z);
            if (index >= g.animated) {
                step.acknowledged = 1;
            } else {
                removeStep(0);
                --g.animated;
            }
            return;
        }
    }
    resync();
}

} // namespace

// A key of 0 marks an empty slot. When all five are full the key is dropped and 5 is returned.
int32_t AddWalkKey(WalkKeySlots& slots, uint32_t key)
{
    for (int32_t i = 0; i < 5; ++i) {
        if (slots[static_cast<size_t>(i)] == 0) {
            slots[static_cast<size_t>(i)] = key;
            return i;
        }
    }
    return 5;
}

int32_t SetWalkKey(WalkKeySlots& slots, uint32_t key, int32_t index)
{
    if (index >= 0 && index < 5) slots[static_cast<size_t>(index)] = key;
    return index;
}

// Keys are taken in slot order, 0 first.
uint32_t TakeWalkKey(WalkKeySlots& slots)
{
    for (uint32_t& slot : slots) {
        if (slot != 0) {
            const uint32_t key = slot;
            slot = 0;
            return key;
        }
    }
    return 0;
}

namespace Walk {

void SetServices(WalkServices* services)
{
    walkServicesSlot().install(services);
}

void SetClock(platform::Clock* clock)
{
    g_clock = clock;
}

void SetRandom(platform::Random* generator)
{
    g_random = generator;
}

WalkState& State()
{
    return g;
}

bool MayTurnToFaceOpponent()
{
    // The unsigned difference stays right across a wrap of the tick count.
    return g.unacknowledged == 0 && now() - g.lastRequestTick > kFacingDelayMs;
}

} // namespace Walk

int32_t PlayerMovementClass(const WalkPlayer& player)
{
    // A ghost counts as a ghost even when sea-mounted, because this test comes first.
    if (player.ghost || player.body == 987) return kMoveGhost;
    if (player.seaMounted) return kMoveSea;
    return kMoveWalk;
}

// Finds the predicted position by replaying, from the map centre, the queued moves not yet
// acknowledged. Acknowledged ones are skipped because acknowledge already moved the centre by
// calling StepView. z is the last replayed step's, else the centre's.
bool CheckStep(WalkRequest& request, int32_t* outZ, bool move)
{
    const int32_t face = facing();
    int32_t direction = request.direction & 7;
    request.direction = direction;

    // In the wrapping world every step's cell wraps around the world's seam, the queued ones as
    // the one asked for.
    const bool wraps = MapManager::CenterX < MapManager::WrapWidth();
    const auto wrapped = [wraps](int32_t& cx, int32_t& cy) {
        if (!wraps) return;
        cx = wrapOnce(cx, MapManager::WrapWidth());
        cy = wrapOnce(cy, MapManager::WrapHeight());
    };
    int32_t x = MapManager::CenterX, y = MapManager::CenterY, z = MapManager::CenterZ;
    for (int32_t i = 0; i < g.count; ++i) {
        const WalkStep& step = g.queue[i];
        if (step.acknowledged != 0 || !step.IsMove()) continue;
        x += kDirDx[step.direction & 7];
        y += kDirDy[step.direction & 7];
        wrapped(x, y);
        z = step.z;
    }
    *outZ = z;
    // A turn to the direction already faced changes nothing, so it returns false and nothing is
    // queued.
    auto turn = [&](int32_t d) {
        if (d == face) return false;
        request.direction = d;
        request.move = false;
        return true;
    };
    if (!move) return turn(direction);

    auto target = [&](int32_t d, int32_t& tx, int32_t& ty) {
        tx = x + kDirDx[d];
        ty = y + kDirDy[d];
        wrapped(tx, ty);
    };
    auto passes = [&](int32_t d, int32_t& resultZ) {
        int32_t tx = 0, ty = 0;
        target(d, tx, ty);
        return ChooseWalkZ(tx, ty, z, d, &resultZ);
    };
    auto step = [&](int32_t d, int32_t chosenZ) {
        request.direction = d;
        request.move = true;
        *outZ = chosenZ;
        return true;
    };

    int32_t cardinalZ = 0;
    // Even directions go straight: they either step or, when ChooseWalkZ refuses the cell, only
    // turn.
    if ((direction & 1) == 0) {
        if (passes(direction, cardinalZ)) return step(direction, cardinalZ);
        return turn(direction);
    }
    // A diagonal passes only when its cell and both side cells pass. Otherwise it slides to the
    // right side first, then the left: for direction 1 the sides are 0 and 2.
    const int32_t left = (direction - 1) & 7, right = (direction + 1) & 7;
    int32_t diagonalZ = 0, leftZ = 0, rightZ = 0;
    const bool diagonal = passes(direction, diagonalZ);
    const bool leftOpen = passes(left, leftZ);
    const bool rightOpen = passes(right, rightZ);
    if (diagonal && leftOpen && rightOpen) return step(direction, diagonalZ);
    if (rightOpen) return step(right, rightZ);
    if (leftOpen) return step(left, leftZ);
    return turn(direction);
}

bool RequestWalk(int32_t directionCode, int32_t run, bool move)
{
    // Set before any refusal, so even a refused request delays MayTurnToFaceOpponent.
    g.lastRequestTick = now();
    if (g.blocked || g.count >= WalkState::kQueueSize || !Walk::walkServicesSlot().get().GameConnected() || !Walk::walkServicesSlot().get().HasPlayer())
        return false;
    // Codes 1..8 map to directions 0..7; code 0 wraps to 7.
    WalkRequest request{(directionCode - 1) & 7, move};
    int32_t z = 0;
    if (!CheckStep(request, &z, move)) return false;
    // A non-zero AlwaysRun forces running. Otherwise run -1 runs when the pointer is outside the
    // walk ellipse, and any other value runs when non-zero.
    const bool running = AlwaysRun != 0 || (run == -1 ? !Walk::walkServicesSlot().get().PointerNearCenter() : run != 0);
    WalkStep& step = queueStep(request, z, running);
    WalkKeySlots* keys = Walk::walkServicesSlot().get().PlayerWalkKeys();
    // Without a player's key slots, or with all slots empty, key 0 is sent.
    const uint32_t key = keys != nullptr ? TakeWalkKey(*keys) : 0;
    Walk::walkServicesSlot().get().SendMoveRequest(static_cast<uint8_t>(step.direction | (running ? 0x80 : 0)), step.sequence, key);
    ++g.unacknowledged;
    advanceSequence(step.sequence);
    Walk::walkServicesSlot().get().CloseContainersOutOfReach();
    return true;
}

int32_t StepFramesPerTile(const WalkStep& step, const WalkPlayer& player)
{
    // Any body of 1000 or more takes the pace of body 50.
    const int32_t body = player.body >= 1000 ? 50 : player.body;
    int32_t frames = 0;
    if (player.mounted) {
        frames = Walk::walkServicesSlot().get().Pace(body, step.running) / 2;
    } else if (step.fall != 0) {
        // A fall adds 2 frames per whole 11 z of drop: a drop from 30 to 8 is 22, which adds 4.
        frames = Walk::walkServicesSlot().get().Pace(body, 0) + ((g.fallStart - g.fallTarget) / 11) * 2;
    } else {
        frames = Walk::walkServicesSlot().get().Pace(body, step.running);
    }
    // A pace of 0 or 1 (halved when mounted) would stop the step and divide the scroll by zero.
    return std::max(frames, 1);
}

int32_t BridgeDrawZ(int32_t z, int32_t h, uint32_t flags, int32_t f, int32_t phase)
{
    // The two top bits of flags pick the slope shift; m is the direction turned by that shift.
    static constexpr int32_t kSlope[4] = {0, -2, 2, -4};
    const int32_t m = (f + kSlope[(flags >> 30) & 3]) & 7;
    // With flags bits 30..31 = 1 (shift -2) and f = 3, m is 1. Then for z 10 and h 8, phase 1
    // gives 16, phase 2 gives 18 and any other phase 14.
    if (m == 0 || m == 1 || m == 7) {
        if (phase == 1) return z + h - (h >> 2);
        if (phase == 2) return z + h;
        return z + (h >> 1);
    }
    // The mirrored group: for the same z 10 and h 8, phase 1 gives 12 and phase 2 gives 10. Every
    // m outside both groups stays at mid-height.
    if (m == 3 || m == 4 || m == 5) {
        if (phase == 1) return z + (h >> 2);
        if (phase == 2) return z;
        return z + (h >> 1);
    }
    return z + (h >> 1);
}

int32_t FallDrawZ(int32_t z, int32_t start, int32_t framesDone, int32_t framesPerTile)
{
    if (framesDone <= 2) return start;
    if (framesPerTile <= 2) return z;
    // A linear fall over the frames after the second: z 0, start 30, 4 of 6 frames done gives 30 -
    // 30 * 2 / 4 = 15.
    return start + (z - start) * (framesDone - 2) / (framesPerTile - 2);
}

namespace {

/** The first item of the cell whose top is the given z. */
class TopFinder final : public CellVisitor {
public:
    explicit TopFinder(int32_t z) : z_(z) {}
    // Returns false once an item whose top equals z_ is found, and true for everything else.
    bool Visit(const CellThing& t) override
    {
        if (t.kind == CellThing::Kind::Item && t.top == z_) {
            found = t;
            return false;
        }
        return true;
    }
    std::optional<CellThing> found;

private:
    int32_t z_;
};

/** The player's draw height while a step is shown. */
int32_t playerDrawZ(const WalkPlayer& player, const WalkStep* pending)
{
    // The height the figure stands at, and phase, default to the player's cell and the frames
    // done.
    int32_t x = player.x, y = player.y, z = player.z;
    int32_t f = player.direction & 7;
    int32_t phase = g.framesDone;
    // After frame 2 the height is measured at the pending step's cell, looking back toward the
    // start (direction + 4), with the phase counted down: 3 frames done gives phase 1.
    if (pending != nullptr && g.framesDone > 2) {
        if (pending->IsMove()) {
            x += kDirDx[pending->direction & 7];
            y += kDirDy[pending->direction & 7];
        }
        z = pending->z;
        f = (pending->direction + 4) & 7;
        phase = 4 - g.framesDone;
    }
    TopFinder finder(z);
    if (CellSource* source = Terrain::Source()) source->VisitCell(x, y, finder);
    // A bridge top wins; then a falling step's descent; then the item top at z; and with no such
    // item, z itself.
    if (finder.found && (finder.found->flags & kTileBridge) != 0)
        return BridgeDrawZ(finder.found->bottom, finder.found->height, finder.found->flags, f, phase);
    if (pending != nullptr && pending->fall != 0)
        return FallDrawZ(pending->z, pending->z + (g.fallStart - g.fallTarget), g.framesDone, g.framesPerTile);
    return finder.found ? finder.found->top : z;
}

} // namespace

void UpdatePlayerWalk()
{
    if (!Walk::walkServicesSlot().get().HasPlayer()) return;
    WalkPlayer player = Walk::walkServicesSlot().get().Player();
    // Recorded every frame while the next step to show is a fall, for its frame count and its
    // descent.
    if (g.animated < g.count && g.queue[g.animated].fall != 0) {
        g.fallStart = player.z;
        g.fallTarget = g.queue[g.animated].z;
    }
    if (g.count > 0 && Walk::walkServicesSlot().get().PlayerIdle()) {
        Walk::walkServicesSlot().get().SetPlayerIdle(false);
    } else if (g.count == 0 && !Walk::walkServicesSlot().get().PlayerIdle()) {
        Walk::walkServicesSlot().get().SetPlayerWalkFrame(3);
        Walk::walkServicesSlot().get().SetPlayerIdle(true);
    }
    if (g.animated >= g.count) return;
    // In follow mode a step is shown only after its acknowledgement.
    if (Walk::walkServicesSlot().get().ServerFollowMode() && g.queue[g.animated].acknowledged == 0) return;

    // A copy, because removeStep below can shift the queue under a reference.
    const WalkStep step = g.queue[g.animated];
    Walk::walkServicesSlot().get().BeginStepFrame();
    Walk::walkServicesSlot().get().SetPlayerWalkFrame(player.walkFrame + 1);
    ++g.framesDone;
    g.framesPerTile = StepFramesPerTile(step, player);
    const int32_t startX = player.x, startY = player.y;

    // A move completes when its frames reach framesPerTile. A turn completes in one frame.
    if (g.framesDone >= g.framesPerTile || !step.IsMove()) {
        // A fall of more than 21 plays a sound of 340..344 for an even body, else 331..335, unless
        // the player is a ghost.
        if (step.fall != 0 && g.fallStart - g.fallTarget > 21 && !player.ghost) {
            Walk::walkServicesSlot().get().SayOverPlayer("ouch!");
            Walk::walkServicesSlot().get().PlaySoundIfOn(((player.body & 1) == 0 ? 340 : 331) + randomBelow(5));
        }
        g.framesDone = 0;
        g.currentRun = step.running != 0;
        Walk::walkServicesSlot().get().SetPlayerDirection(step.direction);
        if (step.IsMove()) {
            player.x += kDirDx[step.direction & 7];
            player.y += kDirDy[step.direction & 7];
            player.z = step.z;
            Walk::walkServicesSlot().get().SetPlayerPosition(player.x, player.y, player.z);
        }
        player.direction = step.direction;
        // An acknowledged step leaves the queue. An unacknowledged one stays and animated moves
        // past it, so acknowledge can later remove it from the front.
        if (step.acknowledged != 0) {
            removeStep(g.animated);
            Walk::walkServicesSlot().get().CloseContainersOutOfReach();
        } else {
            ++g.animated;
        }
    }

    const int32_t n = g.framesDone, f = g.framesPerTile;
    static constexpr int32_t kScroll[8][2] = {{22, -22}, {44, 0}, {22, 22}, {0, 44},
                                              {-22, 22}, {-44, 0}, {-22, -22}, {0, -44}};
    // A completed step has framesDone reset to 0, so its scroll is 0. Direction 1 at 2 of 4 frames
    // scrolls 44 * 2 / 4 = 22.
    g.scrollX = kScroll[step.direction & 7][0] * n / f;
    g.scrollY = kScroll[step.direction & 7][1] * n / f;
    const WalkStep* pending = g.animated < g.count ? &g.queue[g.animated] : nullptr;
    const int32_t drawZ = playerDrawZ(player, pending);
    // moved is true only on the frame where a move completed.
    Walk::walkServicesSlot().get().EndStepFrame(drawZ, g.scrollX, g.scrollY, player.x != startX || player.y != startY);
}

void HandleWalkAck(int32_t sequence)
{
    // Kept at or above 0, so an extra acknowledgement cannot make it negative.
    g.unacknowledged = std::max(g.unacknowledged - 1, 0);
    acknowledge(sequence);
}

void ResetWalkToPosition(int32_t xFlag, int32_t x, int32_t y, int32_t z)
{
    g.unacknowledged = 0;
    Walk::walkServicesSlot().get().RemovePlayerFromDrawList();
    g.framesDone = 0;
    // The next request then sends sequence 0, which advanceSequence never produces again.
    g.nextSequence = 0;
    emptyQueue();
    g.scrollX = g.scrollY = 0;
    g.blocked = false;
    if (xFlag == -1) {
        // The player update (packet 0x20) answers a resync: a later desync asks again.
        g.resyncSent = false;
        const WalkPlayer player = Walk::walkServicesSlot().get().Player();
        Walk::walkServicesSlot().get().SetPlayerPosition(MapManager::CenterX, MapManager::CenterY, player.z);
    } else {
        Walk::walkServicesSlot().get().SetCenter(x, y, z);
        Walk::walkServicesSlot().get().SetPlayerPosition(x, y, z);
    }
    Walk::walkServicesSlot().get().ListPlayerAgain();
}

void HandleServerWalk(int32_t direction)
{
    g.lastRequestTick = now();
    if (g.blocked) return;
    // A full queue is emptied by a resync, which also blocks later requests; this step is still
    // queued.
    if (g.count >= WalkState::kQueueSize) resync();
    WalkRequest request{direction & 7, true};
    int32_t z = 0;
    if (!CheckStep(request, &z, true)) return;
    // No move request is sent. The step is queued and acknowledged at once, which moves the view.
    WalkStep& step = queueStep(request, z, !Walk::walkServicesSlot().get().PointerNearCenter());
    const uint8_t sequence = step.sequence;
    advanceSequence(sequence);
    acknowledge(sequence);
}

void StartPathfindTo(int32_t x, int32_t y, int32_t z)
{
    // Pre-decremented from 20, so only one call in 19 gets past here.
    if (--g.pathCountdown > 1) return;
    g.pathCountdown = 20;
    if (!Walk::walkServicesSlot().get().HasPlayer()) return;
    char text[64];
    std::snprintf(text, sizeof text, "%d %d %d", x, y, z);
    Walk::walkServicesSlot().get().SayOverPlayer(text);
    const WalkPlayer player = Walk::walkServicesSlot().get().Player();
    // The server names a cell past the world's seam by its wrapped coordinates; the view holds it
    // beyond the wrap edge, next to the player, and the search runs in the view's coordinates.
    int32_t goalX = x, goalY = y;
    if (MapManager::CenterX < MapManager::WrapWidth()) {
        // Moves the goal by one world size when it lies more than half a size from the player:
        // with size 100, player at 98 and goal 2, the goal becomes 102.
        const auto nextTo = [](int32_t v, int32_t at, int32_t size) {
            if (v - at > size / 2) return v - size;
            if (at - v > size / 2) return v + size;
            return v;
        };
        goalX = nextTo(x, player.x, MapManager::WrapWidth());
        goalY = nextTo(y, player.y, MapManager::WrapHeight());
    }
    PathNode* goal = PathManager::FindPath(player.x, player.y, player.z, goalX, goalY, z, 500, 1);
    PathState& path = PathManager::State();
    if (goal == nullptr) {
        // With no path found, the path state is cleared to its defaults.
        path = PathState{};
        return;
    }
    path.goal = goal;
    LinkPathBackward();
    PathNode* start = goal;
    while (start->parent != nullptr) start = start->parent;
    path.active = true;
    path.current = start;
    path.x = start->x;
    path.y = start->y;
    path.z = start->z;
    path.direction = player.direction & 7;
    std::snprintf(text, sizeof text, "Pathfinding to %d, %d, %d.", x, y, z);
    Walk::walkServicesSlot().get().SayOverPlayer(text);
}

// Keeps the round trip, scroll, resyncSent, fall values and path countdown; ResetSession clears
// those too.
void ResetWalkState()
{
    Walk::walkServicesSlot().get().SetPlayerWalkFrame(0);
    g.framesDone = 0;
    g.nextSequence = 0;
    emptyQueue();
    g.currentRun = false;
    g.blocked = false;
    g.waiting = false;
    g.unacknowledged = 0;
}

void Walk::ResetSession()
{
    ResetWalkState();
    // Replaces every field, including the ones ResetWalkState keeps.
    g = WalkState{};
}

void ReceiveWalkKeys(const uint32_t keys[5], bool activeIsMainConnection, WalkKeySlots* player, WalkKeySlots& session)
{
    // On another connection the keys go to the session. On the main connection they go to the
    // player, and are dropped when there is no player.
    for (int32_t i = 0; i < 5; ++i) {
        if (!activeIsMainConnection) {
            SetWalkKey(session, keys[i], i);
        } else if (player != nullptr) {
            SetWalkKey(*player, keys[i], i);
        }
    }
}

void ReceiveWalkKey(uint32_t key, bool activeIsMainConnection, WalkKeySlots* player, WalkKeySlots& session)
{
    if (!activeIsMainConnection) return;
    // With no player, the session's slots take the key.
    AddWalkKey(player != nullptr ? *player : session, key);
}
