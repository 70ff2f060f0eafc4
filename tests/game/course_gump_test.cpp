/** @file The course map: the overview scaled to the map area, clicks that append or insert pins, pin drags that move or remove, the pin cap, the edit toggle and clear, and the server's course changes. */
#include "client/gumps/game/course_gump.h"

#include "client/core/effect_services.h"
#include "client/data/course_overview.h"
#include "client/data/data_settings.h"
#include "client/data/map_manager.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/world/object_manager.h"
#include "client/world/tile_data.h"
#include "client/world/world_objects.h"
#include "tests/support/gump_harness.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const testsupport::SuiteDefaults kCourseDefaults("CourseGumpTest", {"world drawing", "world gumps", "system barks"});

using testsupport::GumpEventDriver;
using testsupport::GumpHarness;
using testsupport::TestImage;

std::vector<uint8_t> overview(uint32_t w, uint32_t h, const std::vector<uint8_t>& runs)
{
    std::vector<uint8_t> out;
    for (uint32_t v : {w, h})
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    out.insert(out.end(), runs.begin(), runs.end());
    return out;
}

TEST(CourseOverview, TheWorldRectangleIsScaledToTheImageAndCountedIntoTheMapArea)
{
    // An 8 x 4 image: every pixel land.
    const std::vector<uint8_t> allLand = overview(8, 4, {0x80 | 32});
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        int x1, y1, x2, y2, w, h;
        int landCells, largest;
    } cases[] = {
        {"the whole world onto 8 x 4: one pixel a cell", allLand, 0, 0, 5120, 4096, 8, 4, 32, 1},
        {"the whole world onto 4 x 2: four pixels a cell", allLand, 0, 0, 5120, 4096, 4, 2, 8, 4},
        {"the left half onto 4 x 4", allLand, 0, 0, 2560, 4096, 4, 4, 16, 1},
        {"a zero span counts as one pixel", allLand, 640, 1024, 640, 1024, 2, 2, 1, 1},
        {"a reversed rectangle is empty", allLand, 2560, 0, 0, 4096, 4, 4, 0, 0},
        {"skipped runs leave no land", overview(8, 4, {16, 0x80 | 16}), 0, 0, 5120, 4096, 8, 4, 16, 1},
        {"the data ends before the image", overview(8, 4, {0x80 | 5}), 0, 0, 5120, 4096, 8, 4, 5, 1},
        {"runs past the image stop at its end", overview(2, 2, {0x80 | 127, 0x80 | 127}), 0, 0, 5120, 4096, 2, 2, 4, 1},
        {"no header", {1, 2, 3}, 0, 0, 5120, 4096, 4, 4, 0, 0},
    };
    for (const auto& c : cases) {
        const CourseDensity d = CountCourseOverview(c.file.data(), c.file.size(), c.x1, c.y1, c.x2, c.y2, c.w, c.h);
        ASSERT_EQ(d.counts.size(), static_cast<size_t>(c.w * c.h)) << c.what;
        int land = 0;
        for (uint8_t v : d.counts)
            land += v != 0;
        EXPECT_EQ(land, c.landCells) << c.what;
        EXPECT_EQ(d.largest, c.largest) << c.what;
    }
}

constexpr uint32_t kMap = 0x40000090;
constexpr uint16_t kMapGraphic = 0x14EB;

class CourseGumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness.addGumpArt(CCourseGump::kPinArt, TestImage::solid(8, 8, 0x0700));
        harness.addGumpArt(5016, TestImage::solid(30, 12, 0x0111));
        harness.addGumpArt(5017, TestImage::solid(30, 12, 0x0222));
        harness.addGumpArt(5018, TestImage::solid(30, 12, 0x0333));
        for (int piece = 0; piece < 9; ++piece)
            harness.addGumpArt(CCourseGump::kFrameArt + piece, TestImage::solid(8, 8, 0x0444));
        harness.addCursorArt(8, 8, 0, 0);
        harness.useFixedWidthFonts(4, 6, 4);
        harness.start();
        MapManager::startup();
        CObjectManager::startup();
        TileData::MutableItem(kMapGraphic).flags = TILE_MAP;
        MapManager::CenterX = 10;
        MapManager::CenterY = 10;
        CObjectManager::CreatePlayer(1, 400)->PlaceAt(10, 10, 0);
        ObjectRecord record;
        record.serial = kMap;
        record.graphic = kMapGraphic;
        record.x = 10;
        record.y = 10;
        record.amount = 1;
        CObjectManager::HandleMove(record);
        map = dynamic_cast<CMapObj*>(CObjectManager::FindObject(kMap));
    }
    void TearDown() override
    {
        while (CGump* g = CGumpManager::First())
            delete g;
        CObjectManager::shutdown();
        TileData::Clear();
    }

    CCourseGump* openEditable()
    {
        auto* course = static_cast<CCourseGump*>(OpenCourseGump(kMap, 5021, 0, 0, 5120, 4096, 200, 150));
        course->SetEditable(true);
        harness.packets().packets.clear();
        return course;
    }
    /** The 0x56 packets sent: action, index, x, y (as on the wire). */
    std::vector<std::vector<int>> courseSent()
    {
        std::vector<std::vector<int>> out;
        for (const auto& p : harness.packets().packets)
            if (p.size() == 11 && p[0] == 0x56)
                out.push_back({p[5], p[6], p[7] << 8 | p[8], p[9] << 8 | p[10]});
        return out;
    }
    /** A lone click at a point of the gump, its single click fired once the double-click time passed. */
    void clickAt(const CGump* gump, int gx, int gy)
    {
        driver.click(gump->x + gx, gump->y + gy);
        driver.pass(600);
    }

    GumpHarness harness;
    GumpEventDriver driver{harness};
    CMapObj* map = nullptr;
};

TEST_F(CourseGumpTest, AClickAppendsOrInsertsAtTheMiddleOfASegmentWithin10Pixels)
{
    CCourseGump* course = openEditable();
    EXPECT_EQ(course->width, 244);
    EXPECT_EQ(course->height, 211);
    const struct {
        const char* what;
        int x, y;
        std::vector<int> sent; // action, index, x - 24, y - 31
        size_t pins;
    } clicks[] = {
        {"the first pin appends", 40, 60, {1, 0, 16, 29}, 1},
        {"the second appends", 140, 60, {1, 0, 116, 29}, 2},
        {"9 pixels off the segment: inserted at its middle after pin 1", 90, 69, {2, 1, 66, 29}, 3},
        {"11 pixels off: appended at the click", 70, 71, {1, 0, 46, 40}, 4},
        {"off the segment's ends: appended", 20, 120, {1, 0, static_cast<int>(uint16_t(-4)), 89}, 5},
    };
    for (const auto& c : clicks) {
        harness.packets().packets.clear();
        clickAt(course, c.x, c.y);
        const auto sent = courseSent();
        ASSERT_EQ(sent.size(), 1u) << c.what;
        EXPECT_EQ(sent[0], c.sent) << c.what;
        EXPECT_EQ(map->pins.size(), c.pins) << c.what;
    }
    EXPECT_EQ(map->pins[1].x, 90);
    EXPECT_EQ(map->pins[1].y, 60) << "the inserted pin is the second";
}

TEST_F(CourseGumpTest, NoMoreThan50PinsAreAddedAndNothingIsEditedUntilTheServerAllowsIt)
{
    auto* course = static_cast<CCourseGump*>(OpenCourseGump(kMap, 5021, 0, 0, 5120, 4096, 200, 150));
    clickAt(course, 60, 60);
    EXPECT_TRUE(map->pins.empty()) << "not editable";
    course->SetEditable(true);
    for (int i = 0; i < 50; ++i)
        map->EditPins(1, 0, 30 + (i % 10) * 15, 40 + (i / 10) * 20);
    harness.packets().packets.clear();
    clickAt(course, 200, 180);
    EXPECT_EQ(map->pins.size(), 50u);
    EXPECT_TRUE(courseSent().empty());
}

TEST_F(CourseGumpTest, ADraggedPinMovesOrIsRemovedOutsideTheWindow)
{
    CCourseGump* course = openEditable();
    for (const auto& [px, py] : {std::pair{40, 60}, {90, 60}, {140, 60}})
        map->EditPins(1, 0, px, py);
    course->RenderMap();
    // The middle pin to (90, 120): moved (3) with its index, back in its place.
    driver.drag(course->x + 90, course->y + 60, course->x + 90, course->y + 120);
    driver.pass();
    auto sent = courseSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::vector<int>{3, 1, 90 - 24, 120 - 31}));
    ASSERT_EQ(map->pins.size(), 3u);
    EXPECT_EQ(map->pins[1].y, 120);
    // The last pin dragged out of the window: removed (4).
    harness.packets().packets.clear();
    driver.drag(course->x + 140, course->y + 60, course->x + 300, course->y + 60);
    driver.pass();
    sent = courseSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 4);
    EXPECT_EQ(sent[0][1], 2);
    EXPECT_EQ(map->pins.size(), 2u);
}

// A carried pin stays in the course until it is dropped: a window closed under the drag loses
// nothing, and a server's change while it is carried lands on the pin the server names.
TEST_F(CourseGumpTest, ACarriedPinKeepsTheServersNumbering)
{
    const auto carryMiddlePin = [&](CCourseGump* course) {
        driver.leftDown(course->x + 90, course->y + 60);
        for (int step = 1; step <= 10; ++step) {
            driver.move(course->x + 90, course->y + 60 + 3 * step);
            driver.pass(10);
        }
        ASSERT_EQ(course->draggedPin(), 1);
    };
    const std::vector<std::pair<int, int>> three = {{40, 60}, {90, 60}, {140, 60}};
    CCourseGump* course = openEditable();
    for (const auto& [px, py] : three)
        map->EditPins(1, 0, px, py);
    carryMiddlePin(course);
    EXPECT_EQ(map->pins.size(), 3u) << "carried, not taken out";
    // The server moves its pin 3 (index 2) meanwhile: it is the third pin that moves.
    ApplyCourseChange(kMap, 3, 2, 200 - 24, 100 - 31);
    EXPECT_EQ(map->pins[2].x, 200);
    // The server inserts a pin at the head: the carried pin is now the third, and is dropped as such.
    ApplyCourseChange(kMap, 2, 0, 10 - 24, 10 - 31);
    harness.packets().packets.clear();
    driver.leftUp(course->x + 90, course->y + 100);
    driver.pass();
    ASSERT_EQ(courseSent().size(), 1u);
    EXPECT_EQ(courseSent()[0], (std::vector<int>{3, 2, 90 - 24, 100 - 31}));
    ASSERT_EQ(map->pins.size(), 4u);
    EXPECT_EQ(map->pins[2].y, 100);

    // Closed while a pin is carried: nothing was sent and the course is as the server has it.
    map->EditPins(5, 0, 0, 0);
    for (const auto& [px, py] : three)
        map->EditPins(1, 0, px, py);
    course->RenderMap();
    carryMiddlePin(course);
    harness.packets().packets.clear();
    CGumpManager::DestroyGump(course);
    driver.leftUp(300, 300);
    driver.pass();
    for (const auto& sent : courseSent())
        EXPECT_EQ(sent[0], 6) << "only the end of editing";
    ASSERT_EQ(map->pins.size(), 3u);
    EXPECT_EQ(map->pins[1].x, 90);
}

// A pin carried past the window's left or top edge is drawn toward the pointer: its lines run
// out of the window on that side, not across the map to the other.
TEST_F(CourseGumpTest, APinCarriedPastTheLeftOrTopEdgeKeepsItsLinesOnThatSide)
{
    const struct {
        const char* what;
        int toX, toY;   // where the pin is carried, in the window
        int seenX, seenY; // a point on the line from the first pin (40, 60) toward it
    } cases[] = {
        {"past the left edge", -20, 60, 20, 60},
        {"past the top edge", 40, -20, 40, 20},
    };
    for (const auto& c : cases) {
        CCourseGump* course = openEditable();
        course->x = 100;
        course->y = 100;
        map->EditPins(5, 0, 0, 0);
        for (const auto& [px, py] : {std::pair{40, 60}, {90, 60}, {140, 60}})
            map->EditPins(1, 0, px, py);
        course->RenderMap();
        const uint16_t line = course->Frame(0)->row(60)[65];
        ASSERT_NE(line, course->Frame(0)->row(c.seenY)[c.seenX]) << c.what;
        driver.leftDown(course->x + 90, course->y + 60);
        for (int step = 1; step <= 10; ++step) {
            driver.move(course->x + 90 + (c.toX - 90) * step / 10, course->y + 60 + (c.toY - 60) * step / 10);
            driver.pass(10);
        }
        ASSERT_EQ(course->draggedPin(), 1) << c.what;
        harness.drawFrame();
        EXPECT_EQ(course->Frame(0)->row(c.seenY)[c.seenX], line) << c.what;
        driver.leftUp(course->x + 90, course->y + 60);
        driver.pass();
        delete course;
    }
    // The server's pins may stand anywhere a 16-bit place names: a line between the far ends is drawn too.
    CCourseGump* course = openEditable();
    map->EditPins(5, 0, 0, 0);
    for (const auto& [px, py] : {std::pair{65500, 60}, {10, 60}, {10, 65500}})
        map->EditPins(1, 0, px, py);
    course->RenderMap();
    EXPECT_NE(course->Frame(0)->row(60)[100], course->Frame(0)->row(70)[100]) << "the line crosses the window";
}

// The server's pins are capped where a one-byte pin index still names each, and a flood of its
// changes draws the course once, from the overview read when the window opened.
TEST_F(CourseGumpTest, TheServersPinsAreCappedAndDrawnOncePerFrame)
{
    const std::string overviewPath = kzdata::DataPath("mdavavep.rle");
    {
        const std::vector<uint8_t> bytes = overview(8, 4, {0x80 | 32});
        std::ofstream(overviewPath, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
    }
    CCourseGump* course = openEditable();
    harness.drawFrame();
    // The 8 x 4 overview over 200 x 150: the land pixel (0, 0) lands in the map area's first cell only.
    const auto at = [&](int column) { return course->Frame(0)->row(CCourseGump::kMapTop)[CCourseGump::kMapLeft + column]; };
    const uint16_t land = at(0);
    ASSERT_NE(land, at(1)) << "the overview's land is drawn";
    std::filesystem::remove(overviewPath);
    for (int i = 0; i < 300; ++i)
        ApplyCourseChange(kMap, 1, 0, static_cast<uint16_t>(100 + i % 50), static_cast<uint16_t>(80 + i % 40));
    EXPECT_EQ(map->pins.size(), CMapObj::kMostPins);
    ApplyCourseChange(kMap, 2, 0, 120, 90);
    EXPECT_EQ(map->pins.size(), CMapObj::kMostPins);
    harness.drawFrame();
    EXPECT_EQ(at(0), land) << "the overview is not read again for a change of the course";
}

TEST_F(CourseGumpTest, TheToggleAsksTheServerWhoseAnswersEditTheCourseAndClosingEndsEditing)
{
    auto* course = static_cast<CCourseGump*>(OpenCourseGump(kMap, 5021, 0, 0, 5120, 4096, 200, 150));
    const CButtonGump* toggle = course->editToggle();
    driver.click(course->x + toggle->x + 2, course->y + toggle->y + 2);
    driver.pass();
    ASSERT_EQ(courseSent().size(), 1u);
    EXPECT_EQ(courseSent()[0], (std::vector<int>{6, 0, 0, 0}));
    EXPECT_FALSE(course->editable()) << "the server decides";

    // The server's answers: editable, two pins (its coordinates are the map area's), a move.
    ApplyCourseChange(kMap, 7, 1, 0, 0);
    EXPECT_TRUE(course->editable());
    ApplyCourseChange(kMap, 1, 0, 10, 20);
    ApplyCourseChange(kMap, 2, 0, 30, 40);
    ASSERT_EQ(map->pins.size(), 2u);
    EXPECT_EQ(map->pins[0].x, 30 + 24) << "inserted at the head";
    EXPECT_EQ(map->pins[1].y, 20 + 31);
    struct Said final : TextServices {
        void AddSystemMessage(int32_t, int32_t, const char* text) override { lines.push_back(text); }
        std::vector<std::string> lines;
    } said;
    SetTextServices(&said);
    ApplyCourseChange(kMap, 8, 0, 0, 0);
    SetTextServices(nullptr);
    EXPECT_EQ(said.lines, std::vector<std::string>{"Request to edit denied."});

    // Clear: sent with zeros and the course empty at once.
    harness.packets().packets.clear();
    const CButtonGump* clear = course->clearButton();
    driver.click(course->x + clear->x + 2, course->y + clear->y + 2);
    driver.pass();
    ASSERT_EQ(courseSent().size(), 1u);
    EXPECT_EQ(courseSent()[0], (std::vector<int>{5, 0, 0, 0}));
    EXPECT_TRUE(map->pins.empty());

    harness.packets().packets.clear();
    CGumpManager::DestroyGump(course);
    ASSERT_EQ(courseSent().size(), 1u);
    EXPECT_EQ(courseSent()[0][0], 6) << "closing an editable course ends editing";
    EXPECT_EQ(map->courseGump, nullptr);
}

TEST_F(CourseGumpTest, TheServersMapSizeIsHeldToTheScreen)
{
    auto* course = static_cast<CCourseGump*>(OpenCourseGump(kMap, 5021, 0, 0, 5120, 4096, 60000, 60000));
    EXPECT_EQ(course->mapWidth(), 640);
    EXPECT_EQ(course->mapHeight(), 480);
}

} // namespace

// An overview far larger than any world's (a sparse file, a wrong file of that name) is refused
// when the window draws, not allocated whole: the window opens without the land. One at the
// world's own resolution is read whatever its runs, even every pixel a run of its own.
TEST_F(CourseGumpTest, AnOverviewFarLargerThanTheWorldsIsNotRead)
{
    const std::string overviewPath = kzdata::DataPath("mdavavep.rle");
    // Land at pixel (0, 0) only, then every other pixel skipped one at a time.
    std::vector<uint8_t> singlePixelRuns(size_t{kCourseWorldWidth} * kCourseWorldHeight, 0x01);
    singlePixelRuns[0] = 0x80 | 1;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        uintmax_t sparseSize; // 0: the file is its bytes
        bool landDrawn;
    } cases[] = {
        {"a world-sized image of one-pixel runs", overview(kCourseWorldWidth, kCourseWorldHeight, singlePixelRuns), 0, true},
        {"a sparse file of 4 TiB", overview(8, 4, {0x80 | 32}), uintmax_t{1} << 42, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(overviewPath, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        if (c.sparseSize != 0)
            std::filesystem::resize_file(overviewPath, c.sparseSize);
        CCourseGump* course = openEditable();
        harness.drawFrame();
        const auto at = [&](int column) { return course->Frame(0)->row(CCourseGump::kMapTop)[CCourseGump::kMapLeft + column]; };
        EXPECT_EQ(at(0) != at(1), c.landDrawn);
        delete course;
        std::filesystem::remove(overviewPath);
    }
}
