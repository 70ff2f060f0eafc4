/** @file The windows target-family packets reach: the hue picker of 0x95 and the field that asked for a mobile's name (0x98). */
#include "client/gumps/framework/draggable_gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/hue_gumps.h"
#include "client/gumps/framework/input_control.h"
#include "client/net/packet_dispatch.h"
#include "client/session/session.h"
#include "client/session/walk_services.h"
#include "client/world/game_state.h"
#include "client/world/world_objects.h"
#include "tests/support/client_pieces.h"
#include "tests/support/gump_harness.h"
#include "tests/support/packet_writer.h"
#include "tests/support/slot_check.h"
#include "tests/support/packet_handoff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

/** System lines reach the journal only: no speech display is installed. */
const testsupport::SuiteDefaults kTargetWindowsDefaults("TargetWindows", {"system barks"});

using testsupport::Bytes;
using testsupport::GumpHarness;
using testsupport::Pkt;
using testsupport::TestImage;

// Registers the hue picker's 270×180 background and the cursor art before start(). It then clears
// game state and handlers, installs the session handlers and turns the walk services on; TearDown
// clears both again.
class TargetWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness.addGumpArt(CHueGump::kBackgroundArt, TestImage::solid(270, 180, 0x0111));
        harness.addCursorArt(8, 8, 0, 0);
        harness.useFixedWidthFonts(4, 6, 4);
        harness.start();
        ResetGameState();
        ResetPacketHandlers();
        InstallSessionHandlers();
        testsupport::InstallWalkServices(true);
    }
    void TearDown() override
    {
        ResetPacketHandlers();
        ResetGameState();
    }

    static void dispatch(const Bytes& packet) { testsupport::HandToHandler(packet); }
    // Walks the top-level gumps from First() through their siblings. A picker that is already
    // closing is skipped, so only live pickers are counted.
    static std::vector<CHueGump*> huePickers()
    {
        std::vector<CHueGump*> out;
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (auto* hue = dynamic_cast<CHueGump*>(g); hue != nullptr && !g->closing)
                out.push_back(hue);
        return out;
    }

    GumpHarness harness;
};

TEST_F(TargetWindows, AHuePickerOpensOncePerItem)
{
    // Two identical 0x95 packets for one serial leave a single picker, which holds that serial.
    dispatch(Pkt(0x95).u32(0x40000100).u16(3).u16(0x0EC4));
    dispatch(Pkt(0x95).u32(0x40000100).u16(3).u16(0x0EC4));
    std::vector<CHueGump*> open = huePickers();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->serial, 0x40000100u);
    // Without its last two bytes the packet is short and opens nothing. A different serial then
    // opens a second picker beside the first.
    dispatch(Pkt(0x95).u32(0x40000100).u16(3));
    dispatch(Pkt(0x95).u32(0x40000101).u16(3).u16(0x0EC4));
    EXPECT_EQ(huePickers().size(), 2u) << "a short packet opens nothing; another item opens its own";
}

/** A plain window with a solid background, for a field to live in. */
class FormWindow : public CDraggableGump {
public:
    // A 300×200 top-level window at (100, 100). Every row of frame 0 is filled with one colour,
    // giving the field a solid background.
    FormWindow()
    {
        x = 100;
        y = 100;
        width = 300;
        height = 200;
        GumpBitmap* frame = MakeFrame(0, width, height);
        for (int row = 0; row < height; ++row)
            std::fill_n(frame->row(row), width, uint16_t{0x0101});
        AttachToParent(nullptr);
    }
};

// Just enough of an object for the pick callback: it reports itself a mobile with serial 0x0A0B.
class PickedMobile : public CObj {
public:
    int IsMobile() const override { return 1; }
    uint32_t GetSerial() const override { return 0x00000A0B; }
};

TEST_F(TargetWindows, TheNameOfAMobilePickedForAFieldComesBackIntoTheField)
{
    auto* window = new FormWindow();
    // The field sits at (10, 10) inside the window, so on screen it spans (110, 110) to (230,
    // 126); the click at (115, 114) lands inside it.
    auto* field = new CInputControlGump(10, 10, window, 120, 16, CInputControlGump::ModeText, 30, 1, 902, 1, 0, 0);
    field->pickMobile = 1;
    field->editable = 0;
    // Two clicks 50 apart make the double click. With pickMobile set, that double click installs
    // PickCallback as the world target callback.
    testsupport::GumpEventDriver driver{harness};
    driver.click(115, 114);
    driver.pass(50);
    driver.click(115, 114);
    ASSERT_EQ(g_worldTargetCallback, &CInputControlGump::PickCallback) << "a double click picks a mobile";

    PickedMobile mobile;
    // Picking the mobile records a name request for 0x0A0B. The matching 0x98 fills the field and
    // clears the request, so a second 0x98 for the same serial changes nothing.
    g_worldTargetCallback(&mobile);
    EXPECT_EQ(Game().nameRequest, 0x0A0Bu);
    dispatch(Pkt(0x98).u32(0x0A0B).text0("Alda"));
    EXPECT_EQ(field->Text(), "Alda");
    EXPECT_EQ(Game().nameRequest, 0u);
    dispatch(Pkt(0x98).u32(0x0A0B).text0("Nobody asked"));
    EXPECT_EQ(field->Text(), "Alda");
    // Cleared so the callback does not outlive this test's field.
    g_worldTargetCallback = nullptr;
}

} // namespace
