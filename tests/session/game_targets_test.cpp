/** @file Target requests and their answers, previews, prompts and name requests applied to the game state. */
#include "tests/session/session_fixture.h"

#include "client/gumps/game/target_answers.h"
#include "client/data/map_manager.h"
#include "client/world/multi.h"
#include "tests/support/slot_check.h"

namespace {

// The defaults these tests mean: no mouse manager runs.
const testsupport::SuiteDefaults kTargetPacketsDefaults("TargetPackets", {"mouse manager"});

using namespace gametest;

constexpr uint32_t kOther = 0x10;

class TargetPackets : public GameHandlerTest {
protected:
    TargetPackets() { other = addMobile(kOther); }
    static Bytes request(uint8_t type, uint32_t id, uint8_t flag)
    {
        return Pkt(0x6C).u8(type).u32(id).u8(flag).u32(0).u16(0).u16(0).u16(0).u16(0);
    }
    std::string lastSent() const { return connection.sent.empty() ? "" : hex(connection.sent.back()); }
    CMobile* other = nullptr;
};

TEST_F(TargetPackets, RequestsAndTheirAnswers)
{
    dispatch(request(1, 0xAABBCCDD, 3));
    EXPECT_TRUE(g_bTargetMode);
    EXPECT_TRUE(Game().target.answersClicks);
    EXPECT_EQ(Game().target.cursorType, 1);

    // A mobile: its serial and graphic; it becomes the last target.
    SendTargetResponse(other);
    EXPECT_EQ(lastSent(), "6C00AABBCCDD03000000100065006400000190");
    EXPECT_FALSE(g_bTargetMode);
    EXPECT_EQ(Game().target.cursorFlag, 0);
    EXPECT_EQ(Game().target.lastKind, LastTargetKind::Object);
    EXPECT_EQ(Game().target.lastSerial, kOther);

    // The player is answered but never becomes the last target.
    dispatch(request(0, 1, 0));
    SendTargetResponse(player);
    EXPECT_EQ(lastSent(), "6C00000000010000000001006400640000" "0190");
    EXPECT_EQ(Game().target.lastSerial, kOther);

    // A static item: type 1, serial 0, its graphic; a land tile: graphic 0.
    dispatch(request(0, 2, 0));
    CObj statik(testsupport::G_TREE);
    statik.locX = 5, statik.locY = 6, statik.z = 7;
    SendTargetResponse(&statik);
    EXPECT_EQ(lastSent(), "6C010000000200000000000005000600070CE0");
    EXPECT_EQ(Game().target.lastKind, LastTargetKind::StaticTile);
    dispatch(request(0, 3, 0));
    CLandTile land;
    land.locX = 8, land.locY = 9, land.z = -2;
    land.landGraphic = 3;
    SendTargetResponse(&land);
    EXPECT_EQ(lastSent(), "6C0100000003000000000000080009FFFE0000");
    EXPECT_EQ(Game().target.lastKind, LastTargetKind::Location);
    SendTargetResponse(nullptr);
    // Four answers and the status request of the last-target marker made for the mobile.
    EXPECT_EQ(connection.sent.size(), 5u);
}

TEST_F(TargetPackets, ACellPastTheWorldsSeamIsAnsweredAsTheWrappedCell)
{
    // The view places the cells past the seam beyond the world's edge; the server knows them by
    // their own coordinates, and so does the last target.
    struct Case {
        const char* what;
        int centreX, centreY;
        int16_t x, y;
        bool land;
        const char* answer;
    };
    const Case cases[] = {
        {"a static east of x 5119 and north of y 0", 5118, 1, 5121, -1, false, "6C010000000100000000000001" "0FFF00070CE0"},
        {"land west of x 0 and south of y 4095", 1, 4094, -1, 4096, true, "6C0100000001000000000013FF" "0000FFFE0000"},
    };
    for (const Case& c : cases) {
        MapManager::CenterX = c.centreX;
        MapManager::CenterY = c.centreY;
        dispatch(request(0, 1, 0));
        CObj statik(testsupport::G_TREE);
        CLandTile land;
        land.landGraphic = 3;
        CDrawItem& clicked = c.land ? static_cast<CDrawItem&>(land) : statik;
        clicked.locX = c.x, clicked.locY = c.y, clicked.z = c.land ? -2 : 7;
        SendTargetResponse(&clicked);
        EXPECT_EQ(lastSent(), c.answer) << c.what;
        ASSERT_TRUE(SendStoredTargetResponse()) << c.what;
        EXPECT_EQ(lastSent(), c.answer) << c.what << ": the last target";
    }
}

TEST_F(TargetPackets, CancelAndPreviewsKeepTheCursorFlag)
{
    dispatch(request(1, 0x10, 5));
    dispatch(Pkt(0x99).u8(0).u32(0x11).zeros(12).u16(0).u16(1).u16(2).u16(3));
    EXPECT_EQ(Game().target.targetId, 0x11u);
    dispatch(Pkt(0xB4).u8(0).u32(0x12).u16(1).u16(2).u16(0).u16(2).u16(testsupport::G_KNIFE).u16(0).u16(1).u16(1).u16(0)
                 .u16(testsupport::G_WALL).u16(0).u16(2).u16(2).u16(0));
    EXPECT_EQ(PlacementPreview().pieces.size(), 2u);
    Game().nameRequest = kOther;
    SendTargetCancel();
    EXPECT_EQ(lastSent(), "6C000000001205000000" "00FFFFFFFF00000000");
    EXPECT_EQ(Game().nameRequest, 0u);
    EXPECT_FALSE(g_bTargetMode);
    PlacementPreview().Cancel();
}

TEST_F(TargetPackets, PromptsAndNameRequests)
{
    dispatch(Pkt(0x9A).u32(0x50).u32(0x60).u32(0).text0("Say?"));
    EXPECT_TRUE(Game().prompt.active);
    EXPECT_FALSE(Game().prompt.unicode);
    EXPECT_EQ(Game().prompt.promptId, 0x60u);
    dispatch(Pkt(0xC2).u32(0x51).u32(0x61).u32(0).u32(0).u16('h').u16(0));
    EXPECT_TRUE(Game().prompt.unicode);
    EXPECT_EQ(Game().prompt.serial, 0x51u);

    // A name nobody asked for changes nothing; the asked-for one ends the request.
    dispatch(Pkt(0x98).u32(kOther).text0("Nobody asked"));
    EXPECT_EQ(Game().nameRequest, 0u);
    Game().nameRequest = kOther;
    dispatch(Pkt(0x98).u32(kOther).raw("Orc"));
    EXPECT_EQ(Game().nameRequest, kOther) << "an unterminated name is dropped";
    dispatch(Pkt(0x98).u32(kOther).text0("Orc"));
    EXPECT_EQ(Game().nameRequest, 0u);
}

} // namespace
