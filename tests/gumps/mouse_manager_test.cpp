/** @file Tests of the mouse manager through the window procedure: routing, capture, the click pattern, focus, modal, z-order, cursors, popup help. */
#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/core/gump_services.h"
#include "client/core/main_window.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/world/object_manager.h"
#include "client/world/world_draw_services.h"
#include "tests/gumps/recording_gump.h"
#include "tests/support/gump_harness.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest.h>

namespace {

// The defaults these tests mean: no macros run.
const testsupport::SuiteDefaults kMouseTestDefaults("MouseTest", {"macros"});

using testsupport::GumpEventDriver;
using testsupport::GumpHarness;
using testsupport::RecordingGump;
using Events = std::vector<std::string>;

class MouseTest : public ::testing::Test {
protected:
    // Each test starts a fresh harness. TearDown empties the player-services slot because one test
    // installs a Player that lives on its own stack, and the slot would otherwise still point to
    // it after the test returns.
    void SetUp() override { harness.start(); }
    void TearDown() override { playerServicesSlot().reset(); }
    GumpHarness harness;
    // Declared after harness, so it is built from an already constructed harness; members are
    // initialised in declaration order.
    GumpEventDriver driver{harness};
};

TEST_F(MouseTest, APressTakesTheCaptureAndTheReleaseReachesItAnywhere)
{
    // The window spans x 100..179 and y 50..109, and handlers get points relative to its corner,
    // so the press at (110, 70) arrives as 10,20.
    auto* window = new RecordingGump(100, 50, 80, 60, 0x1111);
    driver.move(110, 70);
    driver.leftDown(110, 70);
    EXPECT_EQ(MouseManager::Capture(), window);
    EXPECT_TRUE(harness.window().captured());
    // The capture sends the release to the pressed window even when no gump lies under it: (400,
    // 400) minus the corner (100, 50) gives 300,350.
    driver.leftUp(400, 400); // outside every gump
    EXPECT_EQ(window->take(), (Events{"down 10,20", "up 300,350"}));
    EXPECT_EQ(MouseManager::Capture(), nullptr);
    EXPECT_FALSE(harness.window().captured());
    // With the capture released, a click where no gump lies reaches nothing, so the window logs no
    // further event.
    driver.click(10, 10); // nothing there
    EXPECT_TRUE(window->events.empty());
}

TEST_F(MouseTest, AStartForgetsWhereThePointerLastWas)
{
    // A pointer left over a button would draw it lit in the next session's first frame.
    MouseManager::OnMouseMove(615, 450);
    MouseManager::shutdown();
    MouseManager::startup();
    int x = -1, y = -1;
    MouseManager::GetPosition(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(MouseTest, TheClickPatternTellsSingleDoubleAndDrag)
{
    harness.window().setDoubleClickTime(300); // the platform's time rules
    auto* window = new RecordingGump(100, 100, 100, 100, 0x1111);
    // Not movable: OnDragStart returns false, so the drag cases below log "drag" without moving
    // the window, and later points keep the same corner.
    window->movable = false;

    driver.click(120, 130);
    // At 299 ms the 300 ms double-click time has not run out, so the single click is still held
    // back; two more milliseconds let it out.
    driver.pass(299);
    EXPECT_EQ(window->take(), (Events{"down 20,30", "up 20,30"}));
    driver.pass(2);
    EXPECT_EQ(window->take(), Events{"single 20,30"});

    // A second press 100 ms later and one pixel away counts as a double. It is reported on that
    // press, before its release, and no single click follows for either press.
    driver.click(120, 130);
    driver.pass(100);
    driver.click(121, 131);
    driver.pass(400);
    EXPECT_EQ(window->take(), (Events{"down 20,30", "up 20,30", "down 21,31", "double 21,31", "up 21,31"}));

    // Four pixels are still a click; the fifth starts a drag.
    driver.move(120, 130);
    driver.leftDown(120, 130);
    // A move of 4 pixels from the press is still a click in progress, so only the press is logged.
    driver.move(124, 130);
    driver.pass(10);
    EXPECT_EQ(window->take(), Events{"down 20,30"});
    // The fifth pixel starts the drag. The release is still delivered, at 25,30, and no single
    // click follows even after 400 ms.
    driver.move(125, 130);
    driver.pass(10);
    driver.leftUp(125, 130);
    driver.pass(400);
    EXPECT_EQ(window->take(), (Events{"drag", "up 25,30"}));

    // A press held past the double-click time is a drag too.
    driver.leftDown(120, 130);
    // 301 ms is past the 300 ms double-click time, so the held press turns into a drag without any
    // move.
    driver.pass(301);
    driver.leftUp(120, 130);
    driver.pass(400);
    EXPECT_EQ(window->take(), (Events{"down 20,30", "drag", "up 20,30"}));
}

TEST_F(MouseTest, DraggingMovesTheWindowAndTheRightButtonClosesIt)
{
    auto* window = new RecordingGump(100, 100, 100, 100, 0x1111);
    // Dragging from (110,110) to (160,140) moves the window by (50, 30), so its corner goes from
    // (100,100) to (150,130).
    driver.drag(110, 110, 160, 140);
    EXPECT_EQ(window->x, 150);
    EXPECT_EQ(window->y, 130);

    auto* fixed = new RecordingGump(300, 300, 50, 50, 0x2222);
    // closable 0 gives the NotClosable trait, so the right click below leaves this window open.
    fixed->closable = 0;
    driver.rightClick(310, 310);
    EXPECT_TRUE(IsLiveGump(fixed));
    // (160,140) lies inside the moved window (150..249, 130..229). The right click closes it and
    // leaves no capture behind.
    driver.rightClick(160, 140);
    EXPECT_FALSE(IsLiveGump(window));
    EXPECT_EQ(MouseManager::Capture(), nullptr);
}

TEST_F(MouseTest, TheFrontWindowTakesTheClickAndAPressRaisesTheOneBehind)
{
    auto* back = new RecordingGump(0, 0, 100, 100, 0x1111);
    // Made later, front lies above back. Both cover (50..99, 50..99), so a click there shows which
    // one takes it.
    auto* front = new RecordingGump(50, 50, 100, 100, 0x2222);
    driver.click(60, 60);
    // Two events: the press and the release.
    EXPECT_EQ(front->take().size(), 2u);
    EXPECT_TRUE(back->events.empty());
    driver.click(10, 10);
    EXPECT_EQ(back->take().size(), 2u);
    // The press on back raises it to the head of the manager's list.
    EXPECT_EQ(CGumpManager::First(), back);
    // Waiting 600 ms lets back's held single click out, at its local 10,10.
    driver.pass(600); // its single click
    EXPECT_EQ(back->take(), Events{"single 10,10"});
    driver.click(60, 60);
    // The point that went to front before now reaches back, because back was raised.
    EXPECT_EQ(back->take().size(), 2u); // now in front
}

/** A text field stand-in: it takes the typed characters while it has the focus. */
class FieldGump : public RecordingGump, public CFocusedControl {
public:
    using RecordingGump::RecordingGump;
    // Returning this makes the manager treat the window as a focus holder that takes typed
    // characters.
    CFocusedControl* AsFocusedControl() override { return this; }
    bool IsSingleLine() const override { return true; }
    bool IsMultiLine() const override { return false; }
    void OnTypedChar(uint16_t character) override { typed.push_back(character); }
    // Raw keys are refused, so every key reaches the field through OnTypedChar, including Home.
    bool TakesRawKeys() const override { return false; }
    void OnRawKey(uint32_t, uint32_t) override {}
    void OnLButtonDown(int px, int py) override
    {
        // Focus is taken before the base handler runs, so it is already set when the press is
        // recorded and the drag logic starts.
        CGumpManager::SetFocus(this);
        RecordingGump::OnLButtonDown(px, py);
    }
    std::vector<uint16_t> typed;
};

TEST_F(MouseTest, TheFocusTakesTypedKeysUntilAnotherWindowIsPressed)
{
    auto* form = new RecordingGump(0, 0, 200, 100, 0x1111);
    // The field is a child of form, and the click at (20, 20) lands on the field rather than on
    // form's own area.
    auto* field = new FieldGump(10, 10, 100, 20, 0x2222, form);
    auto* other = new RecordingGump(300, 0, 100, 100, 0x3333);
    driver.click(20, 20);
    EXPECT_EQ(CGumpManager::Focus(), field);
    driver.typeChar('a');
    driver.keyDown(0x24); // Home reaches the field as 0xE024
    EXPECT_EQ(field->typed, (std::vector<uint16_t>{'a', 0xE024}));
    // A press on another window drops the focus. The field's last event is then the end-of-edit
    // call from EndEditOnFocusLoss.
    driver.click(310, 10);
    EXPECT_EQ(CGumpManager::Focus(), nullptr);
    EXPECT_EQ(field->take().back(), "end edit");
    (void)other;
}

TEST_F(MouseTest, WithAModalGumpOnlyItTakesClicks)
{
    auto* window = new RecordingGump(0, 0, 300, 300, 0x1111);
    auto* modal = new RecordingGump(100, 100, 50, 50, 0x2222);
    // While a modal gump is set, clicks of either button outside it are dropped instead of
    // reaching the window below.
    CGumpManager::SetModal(modal);
    driver.click(10, 10);
    driver.rightClick(10, 10);
    EXPECT_TRUE(window->events.empty());
    driver.click(110, 110);
    EXPECT_EQ(modal->take().size(), 2u);
    // Destroying the modal gump lifts the restriction, so window gets the next click.
    CGumpManager::DestroyGump(modal);
    driver.click(10, 10);
    EXPECT_EQ(window->take().size(), 2u);
}

TEST_F(MouseTest, LeavingAGumpTellsIt)
{
    auto* window = new RecordingGump(0, 0, 100, 100, 0x1111);
    driver.move(10, 10);
    // pass lets a frame update which gump is under the pointer and which cursor is requested.
    driver.pass();
    EXPECT_EQ(CGumpManager::mouseonGump, window);
    EXPECT_EQ(MouseManager::RequestedCursor(), MouseManager::kNormalCursor);
    driver.move(200, 200);
    driver.pass();
    // Moving off the window gives it exactly one leave event, and the hovered gump is cleared.
    EXPECT_EQ(window->take(), Events{"leave"});
    EXPECT_EQ(CGumpManager::mouseonGump, nullptr);
    EXPECT_EQ(MouseManager::RequestedCursor(), 0); // the walk arrows again
}

TEST_F(MouseTest, DirectionsRunClockwiseFromScreenUpAndTheCentreFollowsTheRules)
{
    // The game area is 640 x 480: its centre is (320, 240).
    struct Case {
        int dx, dy, direction;
    } const cases[] = {
        {0, -100, 0}, {100, -100, 1}, {100, 0, 2}, {100, 100, 3}, {0, 100, 4},
        {-100, 100, 5}, {-100, 0, 6}, {-100, -100, 7},
        {0, 0, 0}, // the stated tests give 0 for the exact centre
    };
    // Each offset is 100 pixels from the centre along one of the eight compass steps. SCOPED_TRACE
    // tags any failure with its offset.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        driver.move(320 + c.dx, 240 + c.dy);
        EXPECT_EQ(MouseManager::GetDirection(false), c.direction);
    }
    // (700, 240) lies right of the 640-wide game area. GetDirection(false) reports -1 there, while
    // GetDirection(true) still gives the direction from the centre, 2.
    driver.move(700, 240);
    EXPECT_EQ(MouseManager::GetDirection(false), -1);
    EXPECT_EQ(MouseManager::GetDirection(true), 2);
}

TEST_F(MouseTest, TheCursorKindFollowsTheWalkArrowsWarModeAndRequests)
{
    // The loop flips this player's war flag; only InWarMode is overridden.
    struct Player final : PlayerServices {
        bool war = false;
        bool InWarMode() override { return war; }
    } player;
    // A reference, so setting war changes the installed player's answer.
    bool& war = player.war;
    playerServicesSlot().install(&player);
    struct Case {
        const char* name;
        int x, y;
        bool war;
        // The kinds are built as sums. 2 is the direction term, since both points lie right of the
        // centre. 8 is added only at the nearer point (100 pixels out, against 300), and 23 only
        // in peace. Off the game area, 17 takes the place of the direction terms.
        int kind;
    } const cases[] = {
        {"peace, near", 420, 240, false, 2 + 8 + 23},
        {"peace, far", 620, 240, false, 2 + 23},
        {"war, near", 420, 240, true, 2 + 8},
        {"war, far", 620, 240, true, 2},
        {"outside the game area", 700, 500, false, 17 + 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        war = c.war;
        driver.move(c.x, c.y);
        EXPECT_EQ(MouseManager::GetCursor(), c.kind);
    }
    war = false;
    // A requested cursor 19 replaces the direction terms at the same near point, and the peace
    // term 23 is still added.
    MouseManager::SetCursor(19);
    driver.move(420, 240);
    EXPECT_EQ(MouseManager::GetCursor(), 19 + 23);

    // Waits nest: two BeginWait calls hold the wait cursor, and a SetCursor made meanwhile does
    // not override it.
    MouseManager::BeginWait();
    MouseManager::BeginWait();
    MouseManager::SetCursor(5);
    EXPECT_EQ(MouseManager::RequestedCursor(), MouseManager::kWaitCursor);
    MouseManager::EndWait();
    MouseManager::EndWait();
    // The third EndWait has no matching begin; the count stays at 0 instead of going below.
    MouseManager::EndWait();
    EXPECT_EQ(MouseManager::WaitCount(), 0);

    // Out of the game, any requested cursor gives the normal cursor.
    g_bInGame = false;
    MouseManager::SetCursor(5);
    EXPECT_EQ(MouseManager::RequestedCursor(), MouseManager::kNormalCursor);
}

TEST(MouseCursor, TheSoftwareCursorIsDrawnIntoTheFrameAtItsHotSpotAndTakenOutAgain)
{
    GumpHarness harness;
    // Cursor art 6 wide and 4 high with hot spot (3, 2), as HotSpot reports below. It is added
    // before start.
    harness.addCursorArt(6, 4, 3, 2);
    harness.start();
    GumpEventDriver driver(harness);
    // The world is filled with 0x0001, so any pixel the cursor does not cover reads that value.
    harness.fillWorld(0x0001);
    driver.move(100, 100);
    // The image's top-left is the pointer less the hot spot, (100 - 3, 100 - 2) = (97, 98), so it
    // covers x 97..102 and y 98..101.
    harness.drawFrame();
    const int kind = MouseManager::GetCursor();
    int hotX = 0, hotY = 0;
    MouseManager::HotSpot(kind, hotX, hotY);
    EXPECT_EQ(hotX, 3);
    EXPECT_EQ(hotY, 2);
    // The image's own colour shows from (97, 98); its mark pixels are not drawn.
    EXPECT_NE(harness.framePixel(98, 99), 0x0001);
    EXPECT_EQ(harness.framePixel(97 + 3, 98), 0x0001) << "the top row's mark";
    EXPECT_EQ(harness.framePixel(97, 98 + 2), 0x0001) << "the left column's mark";
    EXPECT_NE(harness.framePixel(97 + 4, 98), 0x0001);
    EXPECT_NE(harness.framePixel(97, 98 + 1), 0x0001);
    // Just left of the image, and just past its last column at 97 + 6 = 103, the world shows.
    EXPECT_EQ(harness.framePixel(96, 99), 0x0001);
    EXPECT_EQ(harness.framePixel(103, 99), 0x0001);
    // pixel reads the game's own picture rather than the presented frame: the cursor appears only
    // in the frame.
    EXPECT_EQ(harness.pixel(98, 99), 0x0001);
    EXPECT_FALSE(harness.window().systemCursorShown());
}

TEST(MouseCursor, WithoutCursorArtTheSystemPointerStays)
{
    GumpHarness harness;
    harness.start();
    GumpEventDriver driver(harness);
    driver.move(100, 100);
    EXPECT_TRUE(harness.window().systemCursorShown());
}

TEST_F(MouseTest, ResolvingOnAWorldObjectAsksTheServerForItsHelpText)
{
    // The world's picking puts the object left of x 200 (game area and screen are one here).
    class LeftHalfPick : public WorldDrawServices {
    public:
        // Any point with x below 200 picks the object; the right half picks nothing.
        CDrawItem* PickAt(int32_t x, int32_t, int) override { return x < 200 ? object : nullptr; }
        CDrawItem* object = nullptr;
    } picks;
    testsupport::ExpectDefaults({"world gumps"}); // the objects come and go without windows
    SetWorldDrawServices(&picks);
    // The object manager is started before any object is made. At the end it is shut down and the
    // picking services are reset, so no later test sees this object.
    CObjectManager::startup();
    picks.object = CObjectManager::FindOrMakeObject(0x40001234, 0x0E75, 0);
    driver.move(100, 100);
    driver.pass();
    // The pointer waits 500 ms and then 1.1 s in all over the object. Without a player, no help
    // request is sent.
    driver.pass(500);
    EXPECT_TRUE(harness.packets().packets.empty()) << "no player, no world under the pointer";
    driver.pass(600);
    driver.pass();
    EXPECT_TRUE(harness.packets().packets.empty());

    // With a player present, the same wait does send one request: nothing after 500 ms, one packet
    // after 1100 ms.
    CObjectManager::CreatePlayer(1, 400);
    // Moving to a new point gives a fresh pointer event now that the player exists.
    driver.move(101, 100);
    driver.pass();
    driver.pass(500);
    EXPECT_TRUE(harness.packets().packets.empty());
    driver.pass(600);
    driver.pass();
    ASSERT_EQ(harness.packets().packets.size(), 1u);
    // Bytes 1 to 4 are the object's serial 0x40001234 in big-endian order, as passed to
    // FindOrMakeObject.
    EXPECT_EQ(harness.packets().packets[0], (std::vector<uint8_t>{0xB6, 0x40, 0x00, 0x12, 0x34, 0, 'e', 'n', 'u'}));
    CObjectManager::shutdown();
    SetWorldDrawServices(nullptr);
}

} // namespace
