/** @file Tests of the gump manager: draw passes over the back buffer, hit tests, opening by id, texts and tooltips. */
#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/core/effect_services.h"
#include "client/core/frame_damage.h"
#include "client/core/unicode_string.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/window_places.h"
#include "tests/gumps/recording_gump.h"
#include "tests/support/gump_harness.h"
#include "tests/support/maker_fakes.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using testsupport::GumpHarness;
using testsupport::RecordingGump;
using testsupport::TestImage;

constexpr uint16_t kWorld = 0x0001;
constexpr uint16_t kRed = 0x7C00;

/** A gump answering the kind questions the manager treats specially. */
class KindGump : public RecordingGump {
public:
    KindGump(int id, int w, int h) : RecordingGump(0, 0, w, h, 0x0300), openedAs(id)
    {
        kind = id == 5000 ? GumpKind::Options : id == 5010 || id == 5011 ? GumpKind::Radar : GumpKind::Plain;
    }
    bool HasSpeaker() override { return speaker; }
    int openedAs;
    bool speaker = false;
};

std::u16string text(const CUnicodeString* s)
{
    return s != nullptr && s->GetStringBuffer() != nullptr
               ? std::u16string(s->GetStringBuffer(), static_cast<size_t>(s->GetLength()))
               : u"(none)";
}

TEST(GumpManagerDraw, TheFrameShowsTheGumpsAndTheBackBufferKeepsTheWorldAlone)
{
    GumpHarness h;
    h.addGumpArt(700, TestImage::solid(10, 10, 0x03E0).hole(0, 0, 5, 5));
    h.start();
    h.fillWorld(kWorld);
    new RecordingGump(20, 20, 30, 30, kRed);
    auto* art = new CGump(100, 100, 0, nullptr, 1, 10, 10);
    art->artId = 700;
    art->AttachToParent(nullptr);
    h.drawFrame();
    EXPECT_EQ(h.framePixel(20, 20), kRed);
    EXPECT_EQ(h.framePixel(49, 49), kRed);
    EXPECT_EQ(h.framePixel(50, 50), kWorld);
    EXPECT_EQ(h.framePixel(107, 107), 0x03E0);
    EXPECT_EQ(h.framePixel(101, 101), kWorld); // transparent art pixel
    EXPECT_EQ(h.pixel(20, 20), kWorld);
    EXPECT_EQ(h.pixel(107, 107), kWorld);
    EXPECT_EQ(CGumpManager::SavedRectCount(), 0u);
    EXPECT_EQ(h.window().presentCount(), 1);
}

TEST(GumpManagerDraw, AGumpAcrossTheRingsWrapRowAndColumnLandsWhereTheScreenShowsIt)
{
    GumpHarness h;
    h.start();
    h.fillWorld(kWorld);
    ViewBufferOffset = 100 * 640 + 37; // the screen starts inside a row: wrap column 603, wrap rows 380 and 379
    new RecordingGump(590, 370, 30, 20, kRed);
    h.drawFrame();
    for (int y = 365; y < 395; ++y)
        for (int x = 585; x < 625; ++x) {
            const bool inside = x >= 590 && x < 620 && y >= 370 && y < 390;
            ASSERT_EQ(h.framePixel(x, y), inside ? kRed : kWorld) << x << "," << y;
            ASSERT_EQ(h.pixel(x, y), kWorld) << x << "," << y;
        }
}

TEST(GumpManagerDraw, AGumpWithoutItsArtIsAbsentAndLoggedOnce)
{
    GumpHarness h;
    h.start();
    h.fillWorld(kWorld);
    auto* gump = new CGump(0, 0, 0, nullptr, 1, 10, 10);
    gump->artId = 999;
    gump->AttachToParent(nullptr);
    h.drawFrame();
    h.drawFrame();
    EXPECT_EQ(h.framePixel(0, 0), kWorld);
    EXPECT_EQ(h.logCount("gump art 999"), 1u);
    EXPECT_EQ(CGumpManager::GetGumpAt(1, 1, nullptr, 0), nullptr);
}

TEST(GumpManagerDraw, FramesCopiedFromTheWrittenRectanglesShowWhatAWholeCopyShows)
{
    GumpHarness h;
    h.addCursorArt(6, 4, 3, 2);
    h.start(200, 150);
    testsupport::GumpEventDriver driver(h);
    // A world no two pixels of which are alike, seen through a ring whose start lies inside a row
    // (wrap column 189, wrap row 113).
    for (size_t i = 0; i < BackBuffer.size(); ++i)
        BackBuffer[i] = static_cast<uint16_t>(i + 1);
    ViewBufferOffset = 37 * 200 + 11;
    framedamage::MarkWhole();
    new RecordingGump(20, 20, 40, 30, kRed);
    new RecordingGump(150, 100, 45, 60, 0x03E0); // across the wrap and past the screen's bottom
    h.drawFrame();
    // The frame copied from what was written since the last present, then the same state
    // presented whole: a rectangle left out shows what the window showed before.
    auto check = [&](const std::string& when) {
        const PresentCopyCounts before = PresentCopyCountsSoFar();
        h.drawFrame();
        const std::vector<uint16_t> copied = h.window().lastFrame();
        EXPECT_EQ(PresentCopyCountsSoFar().partial, before.partial + 1) << when;
        framedamage::MarkWhole();
        h.drawFrame();
        const std::vector<uint16_t>& whole = h.window().lastFrame();
        ASSERT_EQ(copied.size(), whole.size());
        const auto differs = std::mismatch(copied.begin(), copied.end(), whole.begin()).first - copied.begin();
        EXPECT_EQ(differs, static_cast<ptrdiff_t>(copied.size()))
            << when << ": first difference at " << differs % 200 << ", " << differs / 200;
    };
    check("two windows");
    driver.move(100, 80);
    check("the pointer moved");
    driver.drag(30, 30, 90, 70);
    check("a window dragged");
    driver.rightClick(100, 80);
    check("a window closed");
    driver.move(5, 5);
    check("the pointer moved away");
    EXPECT_EQ(h.framePixel(150, 100), 0x03E0);
}

class GumpManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness.addGumpArt(5000, TestImage::solid(100, 80, 1));
        harness.addGumpArt(5001, TestImage::solid(10, 10, 1));
        harness.addGumpArt(5010, TestImage::solid(50, 50, 1));
        harness.addGumpArt(5011, TestImage::solid(90, 90, 1));
        harness.addGumpArt(60, TestImage::solid(200, 150, 1));
        harness.addGumpArt(1200, TestImage::solid(120, 60, 0x1111));
    }
    void registerKinds()
    {
        for (int id : {5000, 5010, 5011})
            CGumpManager::RegisterGumpFactory(id, [](const GumpOpenRequest& r) {
                auto* gump = new KindGump(r.gumpId, r.artWidth, r.artHeight);
                gump->AttachToParent(nullptr);
                return gump;
            });
    }
    GumpHarness harness;
};

TEST_F(GumpManagerTest, OpensThroughTheRegistryAndRaisesTheSingleWindows)
{
    harness.start();
    registerKinds();
    CGump* options = CGumpManager::OpenGump(nullptr, 5000, nullptr, 0, 0);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(CGumpManager::First(), options);
    new RecordingGump(0, 0, 10, 10, 0x1111);
    options->x = 900; // off the screen: raising clamps it back
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 5000, nullptr, 0, 0), options);
    EXPECT_EQ(CGumpManager::First(), options);
    EXPECT_EQ(options->x, 640 - 500);

    CGump* radar = CGumpManager::OpenGump(nullptr, 5010, nullptr, 0, 0);
    ASSERT_NE(radar, nullptr);
    auto* larger = dynamic_cast<KindGump*>(CGumpManager::OpenGump(nullptr, 5010, nullptr, 0, 0));
    ASSERT_NE(larger, nullptr);
    EXPECT_FALSE(IsLiveGump(radar));
    EXPECT_EQ(larger->openedAs, 5011);
    EXPECT_EQ(larger->width, 90);

    // An id of its own with art and no window class: a plain gump at the right edge.
    CGump* plain = CGumpManager::OpenGump(nullptr, 1200, nullptr, 0, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->artId, 1200);
    EXPECT_EQ(plain->x, 640 - 120);
    EXPECT_EQ(plain->y, 0);

    // A window class not registered yet opens nothing; the player is told in
    // the game's text, which this test leaves out.
    testsupport::ExpectDefaults({"texts"});
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 7, nullptr, 0, 0), nullptr);
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 48, nullptr, 0, 0), nullptr);
    EXPECT_NE(harness.log().find("Prevented client crash by not calling 'NEW CShopGump"), std::string::npos);
}

TEST_F(GumpManagerTest, AWindowNotPartOfTheClientYetIsSaidOnceInTheGame)
{
    struct Said final : TextServices {
        std::vector<std::string> lines;
        void AddSystemMessage(int32_t, int32_t, const char* text) override { lines.emplace_back(text); }
    } said;
    harness.start();
    SetTextServices(&said);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(CGumpManager::OpenGump(nullptr, 5000, nullptr, 0, 0), nullptr);
        EXPECT_EQ(CGumpManager::OpenGump(nullptr, 7, nullptr, 0, 0), nullptr);
    }
    SetTextServices(nullptr);
    EXPECT_EQ(said.lines, (std::vector<std::string>{"The options window is not part of this client yet.",
                                                    "The journal window is not part of this client yet."}));
    EXPECT_EQ(harness.logCount("no window is known for gump 5000"), 2u) << "the log keeps every one";
}

/** The screen made w x h, as a resized main window makes it: the windows are looked at again. */
void resizeScreen(int w, int h)
{
    ScreenWidth = w;
    ScreenHeight = h;
    RecreateBackBuffer();
    CGumpManager::ResetDC();
}

TEST(GumpManagerPlaces, AWindowTheScreenNoLongerHoldsIsShownInsideAndTakesItsPlaceBackWhenItGrows)
{
    struct Case {
        const char* name;
        int x, y, w, h;
        int shownX, shownY; // in a 500 x 400 screen
    } const cases[] = {
        {"cut at the right edge", 600, 50, 100, 80, 400, 50},
        {"cut at the bottom", 100, 380, 60, 60, 100, 340},
        {"past both edges", 700, 650, 40, 40, 460, 360},
        {"inside already", 10, 10, 60, 60, 10, 10},
        {"wider than the screen: its left edge shows", 300, 0, 600, 100, 0, 0},
    };
    GumpHarness h;
    h.start(900, 700);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* window = new RecordingGump(c.x, c.y, c.w, c.h, kRed);
        CGumpManager::Update();
        // Shrink: shown inside, the player's place kept for the desktop.
        resizeScreen(500, 400);
        EXPECT_EQ(window->x, c.shownX);
        EXPECT_EQ(window->y, c.shownY);
        int savedX = 0, savedY = 0;
        SavedWindowPlace(*window, savedX, savedY);
        EXPECT_EQ(savedX, c.x);
        EXPECT_EQ(savedY, c.y);
        // Grow again: the window stands where the player put it.
        resizeScreen(900, 700);
        EXPECT_EQ(window->x, c.x);
        EXPECT_EQ(window->y, c.y);
        CGumpManager::DestroyGump(window);
    }

    // A place given while shown inside is the player's new place.
    auto* moved = new RecordingGump(600, 50, 100, 80, kRed);
    resizeScreen(500, 400);
    moved->MoveBy(-100, 0, true, nullptr, false);
    int savedX = 0, savedY = 0;
    SavedWindowPlace(*moved, savedX, savedY);
    EXPECT_EQ(savedX, 300);
    resizeScreen(900, 700);
    EXPECT_EQ(moved->x, 300);

    // A window opened (or restored from the desktop) outside the screen is shown inside at the next tick.
    auto* restored = new RecordingGump(1000, 900, 50, 50, kRed);
    CGumpManager::Update();
    EXPECT_EQ(restored->x, 850);
    EXPECT_EQ(restored->y, 650);
    SavedWindowPlace(*restored, savedX, savedY);
    EXPECT_EQ(savedX, 1000);

    // A window closed to its icon: the icon is shown inside, and the window keeps its own place.
    auto* iconised = new RecordingGump(100, 100, 100, 80, kRed);
    CGumpManager::Update();
    iconised->minimizedWidth = iconised->minimizedHeight = 30;
    iconised->Minimize();
    iconised->x = 850; // the icon put near the far corner
    iconised->y = 650;
    resizeScreen(500, 400);
    EXPECT_EQ(iconised->x, 470) << "the icon";
    EXPECT_EQ(iconised->y, 370) << "the icon";
    SavedWindowPlace(*iconised, savedX, savedY);
    EXPECT_EQ(savedX, 100) << "the window's own place";
    iconised->Restore();
    CGumpManager::Update();
    EXPECT_EQ(iconised->x, 100);
    EXPECT_EQ(iconised->y, 100);
}

// A window a smaller screen pulls inside stands clear of the windows it did not cover where the
// player put it, at the nearest place inside that is clear; with no clear place, or where it
// covered one already, it is only pulled inside.
TEST(GumpManagerPlaces, AWindowPulledInsideStandsClearOfTheWindowsItDidNotCover)
{
    struct Rect {
        int x, y, w, h;
        bool hidden = false;
    };
    struct Case {
        const char* name;
        std::vector<Rect> others; // standing inside the screen
        Rect pulled;
        int shownX, shownY; // in a 900 x 650 screen
    } const cases[] = {
        // A column right of the game area: paperdoll, status sheet, fighting style under it.
        {"under a column", {{650, 0, 240, 324}, {650, 334, 240, 150}}, {650, 484, 290, 210}, 360, 440},
        {"nothing in the way", {{0, 0, 100, 100}}, {650, 484, 290, 210}, 610, 440},
        {"no clear place", {{0, 0, 900, 440}, {0, 440, 620, 210}}, {650, 484, 290, 210}, 610, 440},
        {"covering it already", {{600, 450, 100, 100}}, {650, 484, 290, 210}, 610, 440},
        {"a hidden window is not kept clear of", {{650, 0, 240, 324}, {650, 334, 240, 150}, {360, 440, 290, 210, true}}, {650, 484, 290, 210}, 360, 440},
    };
    GumpHarness h;
    h.start(1024, 738);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RecordingGump*> others;
        for (const Rect& o : c.others) {
            others.push_back(new RecordingGump(o.x, o.y, o.w, o.h, kRed));
            others.back()->visible = o.hidden ? 0 : 1;
        }
        auto* window = new RecordingGump(c.pulled.x, c.pulled.y, c.pulled.w, c.pulled.h, kRed);
        CGumpManager::Update();
        resizeScreen(900, 650);
        EXPECT_EQ(window->x, c.shownX);
        EXPECT_EQ(window->y, c.shownY);
        int savedX = 0, savedY = 0;
        SavedWindowPlace(*window, savedX, savedY);
        EXPECT_EQ(savedX, c.pulled.x) << "the player's place is kept for the desktop";
        EXPECT_EQ(savedY, c.pulled.y);
        resizeScreen(1024, 738);
        EXPECT_EQ(window->x, c.pulled.x);
        EXPECT_EQ(window->y, c.pulled.y);
        CGumpManager::DestroyGump(window);
        for (RecordingGump* o : others)
            CGumpManager::DestroyGump(o);
    }
}

TEST(GumpManagerOpen, OptionsWithoutTheirSecondArtShowTheMissingArtBox)
{
    GumpHarness h;
    h.addGumpArt(5000, TestImage::solid(100, 80, 1));
    h.start();
    CGumpManager::RegisterGumpFactory(5000, [](const GumpOpenRequest&) -> CGump* {
        ADD_FAILURE() << "made without its art";
        return nullptr;
    });
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 5000, nullptr, 0, 0), nullptr);
    const auto boxes = h.sandbox().boxes().boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, "Missing ClientCfg GUMP art!");
    CGumpManager::UnregisterGumpFactory(5000);
}

TEST_F(GumpManagerTest, ContainersCascadeAndStartAgainBeforeTheEdges)
{
    harness.start();
    CGumpManager::RegisterGumpFactory(CGumpManager::kContainerFactory, [](const GumpOpenRequest& r) {
        return new RecordingGump(r.x, r.y, r.artWidth, r.artHeight, 0x1111);
    });
    std::vector<int> xs, ys;
    for (int i = 0; i < 30; ++i) {
        CGump* container = CGumpManager::OpenGump(nullptr, 60, nullptr, 1, 0);
        ASSERT_NE(container, nullptr);
        xs.push_back(container->x);
        ys.push_back(container->y);
    }
    EXPECT_EQ(xs[0], 32);
    EXPECT_EQ(ys[0], 32);
    // 32 + 16k + 200 reaches 624 = W - 16 at k = 24.5: the 25th opening (x = 432) is the last.
    EXPECT_EQ(xs[24], 416);
    EXPECT_EQ(xs[25], 16);
    // y: 32 + 16k + 150 reaches 464 = H - 16 at k = 17.6.
    EXPECT_EQ(ys[17], 304);
    EXPECT_EQ(ys[18], 16);

    OffsetGumps = 0;
    CGump* fixed = CGumpManager::OpenGump(nullptr, 60, nullptr, 1, 0);
    EXPECT_EQ(fixed->x, 640 - 200 - 10);
    EXPECT_EQ(fixed->y, 10);
}

TEST_F(GumpManagerTest, TheCascadeOfALoggedOutSessionDoesNotPlaceTheNextSessionsContainers)
{
    harness.start();
    CGumpManager::RegisterGumpFactory(CGumpManager::kContainerFactory, [](const GumpOpenRequest& r) {
        return new RecordingGump(r.x, r.y, r.artWidth, r.artHeight, 0x1111);
    });
    EXPECT_TRUE(CGumpManager::ContainerCascadeFresh());
    for (int i = 0; i < 3; ++i)
        CGumpManager::OpenGump(nullptr, 60, nullptr, 1, 0);
    EXPECT_FALSE(CGumpManager::ContainerCascadeFresh());
    CGumpManager::ResetContainerCascade();
    EXPECT_TRUE(CGumpManager::ContainerCascadeFresh());
    CGump* first = CGumpManager::OpenGump(nullptr, 60, nullptr, 1, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->x, 32);
    EXPECT_EQ(first->y, 32);
}

TEST_F(GumpManagerTest, BarksOfItemsLetLeftClicksThroughAndAModalGumpTakesAllHits)
{
    harness.start();
    // A text over the world view (which stands behind every window).
    auto* window = new KindGump(0, 100, 100);
    window->kind = GumpKind::Map;
    auto* bark = new KindGump(0, 50, 20);
    bark->kind = GumpKind::Bark;
    bark->AttachToParent(nullptr);
    EXPECT_EQ(CGumpManager::GetGumpAt(10, 10, nullptr, 1), window);
    EXPECT_EQ(CGumpManager::GetGumpAt(10, 10, nullptr, 0), bark);
    bark->speaker = true;
    EXPECT_EQ(CGumpManager::GetGumpAt(10, 10, nullptr, 1), bark);

    auto* modal = new RecordingGump(200, 200, 50, 50, 0x2222);
    CGumpManager::SetModal(modal);
    EXPECT_EQ(CGumpManager::GetGumpAt(10, 10, nullptr, 0), nullptr);
    EXPECT_EQ(CGumpManager::GetGumpAt(210, 210, nullptr, 0), modal);
}

TEST_F(GumpManagerTest, GumpTextsFallThroughToALowerSectionPastTheEnd)
{
    std::vector<std::u16string> gt5400(40, u"5400 entry"), gt5000(451, u"5000 entry");
    gt5000[450] = u"five thousand four hundred fifty";
    harness.addGumpTexts("gt_5400", gt5400);
    harness.addGumpTexts("gt_5000", gt5000);
    harness.addGumpTexts("gt_0000", {u"zero", u"one"});
    harness.addGumpTexts("tooltips", {u"tip zero", u"tip one"});
    harness.start();
    EXPECT_EQ(text(CGumpManager::GetGumpText(5439)), u"5400 entry");
    EXPECT_EQ(text(CGumpManager::GetGumpText(5450)), u"five thousand four hundred fifty");
    EXPECT_EQ(text(CGumpManager::GetGumpText(1)), u"one");
    EXPECT_EQ(text(CGumpManager::GetGumpText(100001)), u"tip one");
    EXPECT_EQ(text(CGumpManager::GetGumpText(2)), u"(none)");
    EXPECT_EQ(text(CGumpManager::GetGumpText(-1)), u"(none)");
}

TEST_F(GumpManagerTest, ATooltipAppearsAfterTheDelayBesideThePointerForOneFrame)
{
    constexpr uint16_t kTip = 0x7FFF;
    harness.addGumpTexts("gt_0000", {u"zero", u"a tip"});
    harness.addCursorArt(8, 8, 0, 0);
    harness.start();
    testsupport::InstallToolTipMaker([](const CUnicodeString&) { return new RecordingGump(0, 0, 40, 10, kTip); });
    auto* window = new RecordingGump(0, 0, 640, 480, kRed);
    window->toolTipOverride = 1;
    testsupport::GumpEventDriver driver(harness);
    struct Case {
        int x, y;
        int tipLeft, tipTop;
    } const cases[] = {
        {321, 100, 281, 100}, // right half: its right edge at the pointer
        {320, 100, 328, 100}, // left half: right of the pointer by the cursor's width
        {100, 241, 108, 231}, // lower half: above the pointer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        driver.move(c.x, c.y);
        CGumpManager::SetModal(nullptr);
        harness.drawFrame(); // the hover starts
        harness.drawFrame();
        EXPECT_EQ(harness.framePixel(c.tipLeft, c.tipTop), kRed) << "before the delay";
        harness.clock().advance(1001);
        harness.drawFrame();
        EXPECT_EQ(harness.framePixel(c.tipLeft, c.tipTop), kTip);
        EXPECT_EQ(harness.framePixel(c.tipLeft + 39, c.tipTop + 9), kTip);
        EXPECT_EQ(harness.framePixel(c.tipLeft - 1, c.tipTop + 9), kRed); // (the cursor sits at the pointer)
        // Made again every frame while the pointer rests; gone once the gump changes.
        CGumpManager::mouseonGump = nullptr;
        auto* cover = new RecordingGump(0, 0, 640, 480, kWorld);
        harness.drawFrame();
        EXPECT_EQ(harness.framePixel(c.tipLeft, c.tipTop), kWorld);
        delete cover;
        harness.drawFrame(); // the window is hovered anew
    }
    testsupport::InstallToolTipMaker(nullptr);
}

} // namespace
