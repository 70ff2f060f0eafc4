/** @file Tests of the server-described gump: layouts and the controls they build, malformed layouts, input, and the reply byte for byte. */
#include "client/core/display_mode.h"
#include "client/core/gump_services.h"
#include "client/data/unicode_font.h"
#include "client/gumps/framework/generic_gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/gump_pixels.h"
#include "client/gumps/framework/html_box.h"
#include "client/gumps/framework/message_gumps.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/gump_harness.h"
#include "tests/support/slot_check.h"
#include "tests/support/unicode_font_builder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The defaults these tests mean: no typed line is open.
const testsupport::SuiteDefaults kGenericGumpTestDefaults("GenericGumpTest", {"input line"});

using testsupport::buildServerGumpPacket;
using testsupport::GumpEventDriver;
using testsupport::GumpHarness;
using testsupport::ScopedUnicodeFonts;
using testsupport::TestImage;
using Bytes = std::vector<uint8_t>;

// Distinct solid colours, one per piece of art, so the colour of a drawn pixel shows which art was
// drawn there.
constexpr uint16_t kPicture = 0x0101;
constexpr uint16_t kUp = 0x0202;
constexpr uint16_t kDown = 0x0303;
constexpr uint16_t kOff = 0x0404;
constexpr uint16_t kOn = 0x0505;

// Each test starts a harness holding its own gump art. Gumps come either through the gump manager
// (open), which takes clicks, keys and replies, or straight from a description (build), which only
// lays out and draws.
class GenericGumpTest : public ::testing::Test {
protected:
    // Art must be added before harness.start(). Id 100 is a 10x10 picture with a one-pixel hole at
    // its top left, so tests can see that blank pixels are not copied. 200/201 are a button's up
    // and down art, 300/301 a switch's off and on art, and 400 to 408 are the nine 2x2 pieces of a
    // framed background, coloured 0x0600 to 0x0608.
    void SetUp() override
    {
        harness.addGumpArt(100, TestImage::solid(10, 10, kPicture).hole(0, 0, 1, 1));
        harness.addGumpArt(200, TestImage::solid(8, 8, kUp));
        harness.addGumpArt(201, TestImage::solid(8, 8, kDown));
        harness.addGumpArt(300, TestImage::solid(6, 6, kOff));
        harness.addGumpArt(301, TestImage::solid(6, 6, kOn));
        for (int i = 0; i < 9; ++i)
            harness.addGumpArt(400 + i, TestImage::solid(2, 2, static_cast<uint16_t>(0x0600 + i)));
        harness.start();
    }

    // The packet places the gump at (100, 50), so a click at (101, 51) lands on the gump's pixel
    // (1, 1). The result is whatever front() finds, or null when the manager dropped the packet.
    GenericGump* open(const std::string& layout, const std::vector<std::u16string>& lines = {}, uint32_t serial = 0x11,
                      uint32_t id = 0x22)
    {
        const Bytes packet = buildServerGumpPacket(serial, id, 100, 50, layout, lines);
        gumpManager().OnServerGumpPacket(packet.data(), packet.size());
        return front();
    }
    /** The front-most open generic gump, or null. */
    static GenericGump* front()
    {
        // Walks the manager's gumps from First() through their siblings and skips any already
        // closing, so a gump closed but not yet destroyed is not returned.
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (g->IsGenericGump() != 0 && !g->closing)
                return static_cast<GenericGump*>(g);
        return nullptr;
    }
    // The packets the harness caught being sent. Tests expect it to be empty until a reply goes
    // out.
    std::vector<Bytes>& sent() { return harness.packets().packets; }

    // Declared before the harness so the fonts exist when it starts and outlive it. The driver
    // comes after the harness because it is built from it.
    ScopedUnicodeFonts fonts{1, 1, 1};
    GumpHarness harness;
    GumpEventDriver driver{harness};
};

// Makes a gump with serial 1 and gump id 2 directly, outside the manager, so it can't be clicked
// and gets no focus. The caller owns it and must delete it.
GenericGump* build(const std::string& layout, const std::vector<std::u16string>& lines = {})
{
    ServerGumpDescription d;
    d.serial = 1;
    d.gumpId = 2;
    d.layout = layout;
    d.lines = lines;
    return new GenericGump(d);
}

TEST_F(GenericGumpTest, LayoutsBuildTheirControls)
{
    struct Case {
        const char* name;
        std::string layout;
        int width;
        int height;
        std::vector<std::tuple<int, int, uint16_t>> pixels;
    };
    const Case cases[] = {
        {"no records", "", 1, 1, {}},
        {"picture", "{gumppic 5 6 100}", 15, 16, {{5, 6, 0}, {6, 6, kPicture}, {14, 15, kPicture}, {0, 0, 0}}},
        {"page switch in capitals and blanks", "{  PAGE 2  }{gumppic 0 0 100}", 1, 1, {}},
        {"page 0 shows on every page", "{page 2}{page 0}{gumppic 0 0 100}", 10, 10, {{1, 0, kPicture}}},
        {"unknown keywords are skipped", "{sparkle 1 2 3}{gumppic 0 0 100}", 10, 10, {}},
        {"text after the numbers is ignored", "{gumppic 0 0 100 and more}", 10, 10, {}},
        {"numbers past those a record takes are ignored", "{gumppic 0 0 100 4 5 6 7 8 9 10}", 10, 10, {}},
        {"button, check box and radio", "{button 0 0 200 201 1 0 7}{checkbox 10 0 300 301 1 8}{radio 20 0 300 301 0 9}", 26, 8,
         {{0, 0, kUp}, {10, 0, kOn}, {20, 0, kOff}}},
        {"framed background", "{resizepic 1 1 400 6 4}", 7, 5,
         {{1, 1, 0x0600}, {3, 1, 0x0601}, {5, 1, 0x0602}, {1, 3, 0x0606}, {6, 4, 0x0608}, {0, 0, 0}}},
        {"framed background whose pieces' ids would pass the largest number draws nothing", "{resizepic 0 0 2147483647 4 4}", 4, 4,
         {{0, 0, 0}, {3, 3, 0}}},
        {"framed background over a picture, cut at the gump's left and top", "{gumppic 0 0 100}{resizepic -1 -1 400 4 4}", 10, 10,
         {{0, 0, 0x0600}, {1, 0, 0x0602}, {0, 2, 0x0606}, {2, 2, 0x0608}, {3, 3, kPicture}, {3, 0, kPicture}}},
        {"text with its outline", "{text 0 0 0 0}", 4, 20, {{1, 1, 0x7FFF}, {2, 1, 1}, {0, 0, 1}, {3, 2, 0}}},
        {"cropped text", "{croppedtext 0 0 10 1 0 1}", 12, 3, {{1, 1, 0x7FFF}, {3, 1, 0x7FFF}, {7, 1, 0x7FFF}, {9, 1, 0}, {11, 1, 0}}},
        {"a switch's larger on-art is cut at what the gump reached when it was drawn", "{checkbox 0 0 300 100 1 1}{gumppic 20 0 300}",
         26, 6, {{5, 5, kPicture}, {6, 2, 0}, {9, 2, 0}, {20, 0, kOff}}},
        {"group of radios", "{group 1}{radio 0 0 300 301 1 1}{group 2}{radio 6 0 300 301 1 2}", 12, 6,
         {{0, 0, kOn}, {6, 0, kOn}}},
    };
    for (const Case& c : cases) {
        // Layouts with no records still give a 1x1 gump, the smallest size. Where a picture sits
        // only on a page not shown, the size stays 1x1.
        GenericGump* g = build(c.layout, {u"a", u"abcdefghijkl"});
        ASSERT_FALSE(g->Failed()) << c.name << ": " << g->Error();
        EXPECT_EQ(g->width, c.width) << c.name;
        EXPECT_EQ(g->height, c.height) << c.name;
        // Pixel (0, 0) of art 100 is its hole. So the picture case expects 0 at its own place (5,
        // 6) but the art's colour at (6, 6) and at (14, 15), its far corner.
        for (const auto& [px, py, colour] : c.pixels)
            EXPECT_EQ(g->Frame(0)->pixel(px, py), colour) << c.name << " at " << px << "," << py;
        delete g;
    }
}

/**
 * The bitmap of a gump of text elements only (all on page 0), each drawn the plain way: its text
 * in a blank image of the element's full size, pen at (1, 1), outlined, every non-blank pixel copied.
 */
GumpBitmap textsDrawnInFullImages(const GenericGump& g)
{
    // The reached size starts at 1x1 and grows with each element's far edges, clamped to 2 *
    // kMaxExtent. Pixels are copied only inside what the gump reached so far, which is why an
    // element is cut at what came before it, not at the gump's final size.
    GumpBitmap out(g.width, g.height);
    int reachedW = 1, reachedH = 1;
    for (const auto& e : g.Elements()) {
        const int w = e->width, h = e->height;
        // Elements of zero or negative size draw nothing and do not extend the reached area.
        if (w <= 0 || h <= 0)
            continue;
        reachedW = std::max(reachedW, std::clamp(e->x + w, 1, 2 * GenericGump::kMaxExtent));
        reachedH = std::max(reachedH, std::clamp(e->y + h, 1, 2 * GenericGump::kMaxExtent));
        std::u16string text = e->Content();
        // Cropping happens only when the text is wider than the inside (w - 2). Characters are
        // then dropped from the end until the text plus "..." is narrower than the inside. Take a
        // width of 10 and the 12-letter line: letters come off until the text with the dots fits
        // in 8 pixels.
        if (e->type == GenericElement::CroppedText && UnicodeGetStringWidth(text.c_str()) > w - 2) {
            while (!text.empty() && UnicodeGetStringWidth((text + u"...").c_str()) >= w - 2)
                text.pop_back();
            text += u"...";
        }
        // A non-zero state marks the entry holding the caret, drawn as a trailing "_".
        if (e->type == GenericElement::TextEntry && e->state != 0)
            text += u"_";
        const auto image = BlankPixels(w, h);
        // Every element is drawn into its own blank image of its full size, with the pen at (1,
        // 1). Ink past the element's edges is clipped by that image, and then the image is
        // outlined before being copied over what earlier elements drew.
        UnicodeDrawString(PixelSurface{image.get(), w, w, h}, text.c_str(), 1, 1, HueTextColour(e->art), BlitRect{0, 0, w, h});
        OutlineDrawnPixels(image.get(), w, h);
        CopyNonZeroPixels(out, reachedW, reachedH, image.get(), w, w, h, e->x, e->y);
    }
    return out;
}

// Checks the gump's own text drawing against the plain reference above, pixel for pixel, across 16
// layouts, 5 styles and both spacings, 160 gumps in all.
TEST_F(GenericGumpTest, TextsDrawAsInImagesOfTheirElementsFullSize)
{
    using testsupport::inkBlock;
    // Glyphs that reach left of, above, below and far right of the pen, lean far in italics, move
    // the pen back, or are wider than the elements.
    std::map<char16_t, testsupport::UnicodeGlyphSpec> glyphs;
    glyphs[u'a'] = inkBlock(3, 5, 0, 2);
    glyphs[u'b'] = {-3, -2, {"#.#", ".#.", "#.#"}};
    glyphs[u'c'] = inkBlock(2, 17, 0, 1);
    glyphs[u'd'] = inkBlock(3, 3, 30, 12);
    glyphs[u'e'] = inkBlock(2, 2, -20, 0);
    glyphs[u'T'] = inkBlock(2, 60, 1, -20);
    glyphs[u'W'] = inkBlock(40, 2, 0, 4);
    glyphs[u'.'] = inkBlock(1, 1, 0, 13);
    glyphs[u'_'] = inkBlock(5, 1, 0, 15);
    glyphs[u'^'] = inkBlock(1, 2);
    glyphs[u'L'] = inkBlock(2, 2);
    // The same test font is set for every Unicode font slot, so the hue or font number a record
    // names can't pick a font without these glyphs.
    const std::vector<uint8_t> font = testsupport::buildUnicodeFont(glyphs);
    for (int i = 0; i < kUnicodeFontCount; ++i)
        setUnicodeFontData(i, font.data(), font.size());
    const std::vector<std::u16string> lines = {u"abc", u"bcd a", u"WWWW", u"", std::u16string(u"a b\0cd", 6), u"cTe a", u"ee a^Lb",
                                               u"d",   u"   ", u" b"};
    struct Case {
        const char* name;
        std::string layout;
        int clickX = -1;  // an entry clicked here gets the caret
        int clickY = -1;
    };
    const Case cases[] = {
        {"text", "{text 0 0 0 0}"},
        {"text of another hue, ink left of and above the pen", "{text 5 3 33 1}"},
        {"text with nothing but blanks and an empty text", "{text 0 0 0 8}{text 9 9 0 3}"},
        {"ink left of the pen after a blank", "{text 0 0 0 9}"},
        {"cropped to \"...\"", "{croppedtext 0 0 10 1 0 2}"},
        {"cropped, with ink past the element's right", "{croppedtext 2 1 41 1 0 2}"},
        {"cropped where one character and \"...\" are exactly as wide as its inside", "{croppedtext 0 0 47 18 0 2}"},
        {"cropped with a zero character inside", "{croppedtext 0 0 9 18 0 4}{croppedtext 0 30 30 18 0 4}"},
        {"cropped, partly outside the gump at its left and top", "{croppedtext -4 -6 60 30 0 1}"},
        {"element smaller than the text", "{croppedtext 3 2 1 1 0 5}"},
        {"element larger than the text, far out", "{croppedtext 100 200 4000 300 0 7}"},
        {"pen moved back past the element's left", "{text 30 0 0 5}{croppedtext 50 0 20 20 0 6}"},
        {"entry larger than its text", "{textentry 2 2 100 40 0 7 0}"},
        {"entry with the caret", "{textentry 1 1 30 20 0 7 5}", 101, 51},
        {"empty entry with the caret", "{textentry 0 0 4 4 0 7 3}", 101, 51},
        {"overlapping texts: one's outline over the other's ink", "{text 0 0 0 0}{text 2 1 0 2}{text 1 0 0 5}"},
    };
    const uint32_t styles[] = {0, kUnicodeStyleItalic, kUnicodeStyleBold, kUnicodeStyleUnderline,
                               kUnicodeStyleItalic | kUnicodeStyleBold | kUnicodeStyleUnderline};
    size_t inked = 0;
    for (const uint32_t style : styles)
        for (const bool compact : {false, true})
            for (const Case& c : cases) {
                // The style and spacing go into the name so that a failure says which pass it was
                // in.
                const std::string name = std::string(c.name) + ", style " + std::to_string(style) + (compact ? ", compact" : "");
                UnicodeSetStyle(style);
                UnicodeSetCompactSpacing(compact);
                setUnicodeColorCodes(compact);
                // Only the caret cases need the manager, so that the click gives the entry the
                // focus. The other cases are built directly.
                GenericGump* g = c.clickX < 0 ? build(c.layout, lines) : open(c.layout, lines);
                ASSERT_TRUE(g != nullptr && !g->Failed()) << name << ": " << (g != nullptr ? g->Error() : "not opened");
                if (c.clickX >= 0)
                    driver.click(c.clickX, c.clickY);
                // The reference is made after the click, so the caret's state is already set on
                // the entry.
                const GumpBitmap expected = textsDrawnInFullImages(*g);
                const GumpBitmap& drawn = *g->Frame(0);
                ASSERT_EQ(drawn.width, expected.width) << name;
                ASSERT_EQ(drawn.height, expected.height) << name;
                const auto differ = std::mismatch(drawn.pixels.begin(), drawn.pixels.end(), expected.pixels.begin());
                EXPECT_TRUE(differ.first == drawn.pixels.end())
                    << name << ": first difference at pixel " << (differ.first - drawn.pixels.begin());
                // Pixels above 1 are ink. Blank is 0 and the outline is 1, as in the text case of
                // LayoutsBuildTheirControls. The total guards against every gump matching the
                // reference only because nothing was drawn.
                inked += static_cast<size_t>(std::count_if(drawn.pixels.begin(), drawn.pixels.end(), [](uint16_t p) { return p > 1; }));
                // A built gump is deleted. An opened one goes through the manager, and pass() lets
                // it finish closing before the next case opens another.
                if (c.clickX < 0) {
                    delete g;
                } else {
                    CGumpManager::DestroyGump(g);
                    driver.pass();
                }
                // The style, spacing and colour codes are global, so they are reset after each
                // case or they would carry into the next case and into other tests.
                setUnicodeColorCodes(false);
                UnicodeSetCompactSpacing(false);
                UnicodeRestoreStyle();
            }
    EXPECT_GT(inked, 5000u);
}

TEST_F(GenericGumpTest, MalformedLayoutsMakeNothing)
{
    // Forty group records, each nested under the one before, which is deeper than a layout may go.
    std::string deep;
    for (int i = 1; i <= 40; ++i)
        deep += "{group " + std::to_string(i) + "}";
    const std::pair<const char*, std::string> cases[] = {
        {"too few numbers", "{gumppic 1 2}"},
        {"a button without its id", "{button 0 0 200 201 1 0}"},
        {"a text line past the table", "{text 0 0 0 2}"},
        {"a negative text line", "{htmlgump 0 0 10 10 -1 0 0}"},
        {"a framed background past the scratch bitmap", "{resizepic 0 0 400 1000 1000}"},
        {"a place far outside", "{gumppic 5000 0 100}"},
        {"a size far outside", "{croppedtext 0 0 100000 1 0 0}"},
        {"a size at the largest number, before its margin", "{croppedtext 0 0 2147483647 1 0 0}"},
        {"an entry's height at the largest number", "{textentry 0 0 10 99999999999 0 0 0}"},
        {"a record longer than 1023 characters", "{gumppic 0 0 100" + std::string(1100, ' ') + "x}"},
        {"groups nested too deep", deep},
    };
    // Each of these must make the gump fail as a whole rather than skip the bad record.
    for (const auto& [name, layout] : cases) {
        GenericGump* g = build(layout, {u"a", u"b"});
        EXPECT_TRUE(g->Failed()) << name;
        delete g;
    }
    // Through the packet: nothing is shown and the reason is logged.
    EXPECT_EQ(open("{gumppic 1 2}"), nullptr);
    EXPECT_EQ(harness.logCount("dropped: 'gumppic' with 2 numbers"), 1u);
    // A damaged five-byte packet: the manager drops it and logs that once, rather than reading
    // past its end.
    const Bytes damaged = {0xB0, 0x00, 0x40, 1, 2};
    gumpManager().OnServerGumpPacket(damaged.data(), damaged.size());
    EXPECT_EQ(harness.logCount("Server gump packet dropped"), 1u);
}

// The tree: group 1 at the top holds group 2. Group 2 holds the first picture and the group-0
// element. The second picture lands at the top level, and the width comes to 30, from the picture
// at x 20 that is 10 wide.
TEST_F(GenericGumpTest, GroupsNestInTheOrderOfTheirRecords)
{
    // Each group record makes its element under the previous current group's; "group 0" too,
    // after which elements go to the top level again.
    GenericGump* g = build("{group 1}{group 2}{gumppic 0 0 100}{group 0}{gumppic 20 0 100}");
    ASSERT_FALSE(g->Failed());
    const auto& top = g->Elements();
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0]->type, GenericElement::Group);
    EXPECT_EQ(top[1]->type, GenericElement::Picture);
    ASSERT_EQ(top[0]->children.size(), 1u);
    const GenericElement& two = *top[0]->children[0];
    EXPECT_EQ(two.group, 2);
    ASSERT_EQ(two.children.size(), 2u);
    EXPECT_EQ(two.children[0]->type, GenericElement::Picture);
    EXPECT_EQ(two.children[1]->group, 0);
    EXPECT_EQ(g->width, 30);
    delete g;
}

// Each {group 0} closes the group opened just before it, so depth never passes two. This passes
// even though there are far more records than in the 40-deep case that fails.
TEST_F(GenericGumpTest, TheNestingLimitCountsDepthNotGroups)
{
    // 34 group records, none deeper than two: {group n} at the top, {group 0} under it.
    std::string layout;
    for (int i = 1; i <= 17; ++i)
        layout += "{group " + std::to_string(i) + "}{group 0}";
    layout += "{gumppic 0 0 100}";
    GenericGump* g = build(layout);
    EXPECT_FALSE(g->Failed()) << g->Error();
    EXPECT_EQ(g->width, 10);
    delete g;
}

TEST_F(GenericGumpTest, TheGumpsPlaceIsKeptWithinReach)
{
    // The packet's place is held within plus or minus kMaxExtent on each axis. INT32_MAX - 5 and
    // INT32_MIN become the limits, while -3 and ordinary places are kept as they are.
    const struct {
        int32_t x, y;
        int expectX, expectY;
    } cases[] = {
        {INT32_MAX - 5, INT32_MAX, GenericGump::kMaxExtent, GenericGump::kMaxExtent},
        {INT32_MIN, -3, -GenericGump::kMaxExtent, -3},
        {120, 80, 120, 80},
    };
    for (const auto& c : cases) {
        const Bytes packet = buildServerGumpPacket(1, 2, c.x, c.y, "{gumppic 0 0 100}", {});
        gumpManager().OnServerGumpPacket(packet.data(), packet.size());
        GenericGump* g = front();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->x, c.expectX);
        EXPECT_EQ(g->y, c.expectY);
        // Each clamped gump is drawn once at its place before being destroyed, and pass() clears
        // it away before the next packet.
        harness.drawFrame();
        CGumpManager::DestroyGump(g);
        driver.pass();
    }
}

TEST_F(GenericGumpTest, AReplyLongerThanAPacketIsNotSent)
{
    // 140 entries of 239 characters: 140 x 482 bytes of entries pass the 65,535 a packet holds.
    std::string layout;
    for (int i = 0; i < 140; ++i)
        layout += "{textentry 0 " + std::to_string(i) + " 10 1 0 " + std::to_string(i) + " 0}";
    GenericGump* g = open(layout, {std::u16string(239, u'x')});
    ASSERT_NE(g, nullptr);
    // An empty reply means that the reply is too long. The right click that would send it sends
    // nothing, but it still logs the reason once and closes the gump.
    EXPECT_TRUE(g->BuildReply(7).empty());
    driver.rightClick(101, 51);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(harness.logCount("is longer than a packet; none is sent"), 1u);
    driver.pass();
    EXPECT_EQ(front(), nullptr) << "the gump closed all the same";
    // One entry fewer than that still fits, and is sent whole.
    layout.clear();
    for (int i = 0; i < 135; ++i)
        layout += "{textentry 0 " + std::to_string(i) + " 10 1 0 " + std::to_string(i) + " 0}";
    g = open(layout, {std::u16string(239, u'x')});
    ASSERT_NE(g, nullptr);
    // 23 bytes of head, then 482 for each of the 135 entries. The empty switch list adds nothing
    // beyond its count, which is already in the 23.
    EXPECT_EQ(g->BuildReply(7).size(), 23u + 135u * 482u);
    CGumpManager::DestroyGump(g);
}

TEST_F(GenericGumpTest, TheBitmapIsBoundedByTheGameArea)
{
    // The cropped text's far corner, (7000, 6000), is past the game area, so the gump's size stops
    // at ScreenWidth by ScreenHeight. The picture at the origin is still drawn.
    GenericGump* g = build("{croppedtext 3000 2000 4000 4000 0 0}{gumppic 0 0 100}", {u"a"});
    ASSERT_FALSE(g->Failed()) << g->Error();
    EXPECT_EQ(g->width, ScreenWidth);
    EXPECT_EQ(g->height, ScreenHeight);
    EXPECT_EQ(g->Frame(0)->pixel(1, 0), kPicture);
    delete g;
}

TEST_F(GenericGumpTest, TypingAndClickingDrawOnlyWhatChanged)
{
    // The gump is at (100, 50). The entry is at (2, 2), the check box at (2, 20) with on-art 100,
    // larger than its off-art, the button at (20, 20), and the radios at (40, 20) and (50, 20), in
    // the same group, the first one on.
    GenericGump* g = open("{resizepic 0 0 400 60 40}{textentry 2 2 40 12 0 5 0}{checkbox 2 20 300 100 0 6}"
                          "{button 20 20 200 201 0 0 7}{radio 40 20 300 301 1 8}{radio 50 20 300 301 0 9}",
                          {u"ab"});
    ASSERT_NE(g, nullptr);
    // A mark where nothing changes (the frame's centre): laying the whole gump out again would
    // clear it; drawing only what changed keeps it. Then what was drawn in parts must be what a
    // full layout draws.
    const int markX = 30, markY = 35;
    auto mark = [&] { g->Frame(0)->pixels[static_cast<size_t>(markY) * g->Frame(0)->stride() + markX] = 0x1234; };
    auto checkDrawnInParts = [&](const char* after) {
        EXPECT_EQ(g->Frame(0)->pixel(markX, markY), 0x1234) << after;
        // The copy puts the middle piece's colour back at the mark, so it can be compared with
        // what Layout() draws from scratch. Then the mark is set again for the next step.
        std::vector<uint16_t> parts(g->Frame(0)->pixels.begin(), g->Frame(0)->pixels.end());
        parts[static_cast<size_t>(markY) * g->Frame(0)->stride() + markX] = 0x0604;
        g->Layout();
        const std::vector<uint16_t> full(g->Frame(0)->pixels.begin(), g->Frame(0)->pixels.end());
        EXPECT_TRUE(parts == full) << after;
        mark();
    };
    mark();
    // Gump pixel (5, 5) is inside the entry. Typing 'c', a backspace (8) and then 'z' leaves
    // "abz".
    driver.click(105, 55); // the entry takes the focus
    driver.typeChar('c');
    driver.typeChar(8);
    driver.typeChar('z');
    checkDrawnInParts("typing");
    driver.click(103, 71); // the check box, whose on-art is larger than its off-art
    driver.click(151, 71); // the second radio turns the first off
    checkDrawnInParts("the switches");
    // Pressing shows the down art. Letting go at (150, 150), outside the button, brings the up art
    // back and sends no reply.
    driver.leftDown(121, 71); // the button, held
    EXPECT_EQ(g->Frame(0)->pixel(20, 20), kDown);
    checkDrawnInParts("the button held");
    driver.leftUp(150, 150);
    EXPECT_EQ(g->Frame(0)->pixel(20, 20), kUp);
    CGumpManager::KillFocus();
    checkDrawnInParts("the button let go and the focus lost");
}

TEST_F(GenericGumpTest, TheReplyListsSwitchesAndEntriesInTreeOrder)
{
    GenericGump* g = build("{checkbox 0 0 300 301 1 5}{group 1}{radio 0 10 300 301 1 6}{radio 0 20 300 301 0 7}"
                           "{textentry 0 30 20 10 0 9 0}{group 0}{checkbox 0 40 300 301 0 8}{textentry 0 50 20 10 0 3 1}",
                           {u"hi", std::u16string(300, u'x')});
    ASSERT_FALSE(g->Failed()) << g->Error();
    // The head: byte 0, a two-byte size filled in below, serial 1 and gump id 2 in four bytes
    // each, then the pressed button, 4. Each number is big-endian.
    Bytes expected = {0xB1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 4};
    // Switches on: 5 (top), then the group's children before the group: 6.
    expected.insert(expected.end(), {0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 6});
    // The entry count, 2, then for each entry its two-byte id, its two-byte length and its
    // characters, each in two bytes high first. Entry 9 comes before entry 3, because entries are
    // listed in tree order like the switches.
    expected.insert(expected.end(), {0, 0, 0, 2, 0, 9, 0, 2, 0, 'h', 0, 'i', 0, 3, 0, 239});
    for (int i = 0; i < 239; ++i)
        expected.insert(expected.end(), {0, 'x'});
    // The size is patched into bytes 1 and 2 from the finished vector.
    expected[1] = static_cast<uint8_t>(expected.size() >> 8);
    expected[2] = static_cast<uint8_t>(expected.size());
    EXPECT_EQ(g->BuildReply(4), expected);
    delete g;
}

TEST_F(GenericGumpTest, ButtonsReplyOrTurnPages)
{
    // The first button turns to page 2 and the second replies with 44. On page 1 only the two 8x8
    // buttons show, so the height is 8. Page 2 adds the picture at y 10, and the height becomes
    // 20.
    GenericGump* g = open("{button 0 0 200 201 0 2 0}{button 10 0 200 201 1 0 44}{page 2}{gumppic 0 10 100}");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->height, 8);
    // A page button shows its page and sends nothing.
    driver.click(101, 51);
    EXPECT_EQ(g->currentPage, 2);
    EXPECT_EQ(g->height, 20);
    EXPECT_TRUE(sent().empty());
    // Pressed and released outside: nothing, and the button shows its up art again.
    driver.leftDown(111, 51);
    harness.drawFrame();
    EXPECT_EQ(harness.framePixel(111, 51), kDown);
    driver.leftUp(150, 150);
    harness.drawFrame();
    EXPECT_EQ(harness.framePixel(111, 51), kUp);
    EXPECT_TRUE(sent().empty());
    driver.click(111, 51);
    ASSERT_EQ(sent().size(), 1u);
    // 23 bytes: the size, serial 0x11, id 0x22, button 44, then zero switches and zero entries.
    // After pass(), the replying gump is gone.
    EXPECT_EQ(sent()[0], (Bytes{0xB1, 0, 23, 0, 0, 0, 0x11, 0, 0, 0, 0x22, 0, 0, 0, 44, 0, 0, 0, 0, 0, 0, 0, 0}));
    driver.pass();
    EXPECT_EQ(front(), nullptr) << "the gump closed";
}

TEST_F(GenericGumpTest, SwitchesAndRadioGroups)
{
    GenericGump* g = open("{checkbox 0 0 300 301 0 1}{group 1}{radio 10 0 300 301 1 2}{radio 20 0 300 301 0 3}"
                          "{group 2}{radio 30 0 300 301 1 4}");
    ASSERT_NE(g, nullptr);
    // Clicks at local (1, 1) and (21, 1) turn check box 1 on and pick radio 3, which turns radio 2
    // off. The reply lists three switches, 1, 3 and 4, so it is 23 + 3 * 4 = 35 bytes.
    driver.click(101, 51);
    driver.click(121, 51);
    // Radio 3 turned 2 off; radio 4, in its own group, stays on.
    EXPECT_EQ(g->BuildReply(0), (Bytes{0xB1, 0, 35, 0, 0, 0, 0x11, 0, 0, 0, 0x22, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0,
                                       0, 3, 0, 0, 0, 4, 0, 0, 0, 0}));
}

TEST_F(GenericGumpTest, TextEntriesTakeTypingUpTo239Characters)
{
    // "ab", then 'c' and two backspaces leave "a". 300 'z' characters follow, and only 238 of them
    // are kept, which brings the text to 239.
    GenericGump* g = open("{textentry 0 0 50 10 0 5 0}", {u"ab"});
    ASSERT_NE(g, nullptr);
    driver.click(101, 51);
    EXPECT_EQ(CGumpManager::Focus(), g);
    driver.typeChar('c');
    driver.typeChar(8);
    driver.typeChar(8);
    for (int i = 0; i < 300; ++i)
        driver.typeChar('z');
    const Bytes reply = g->BuildReply(0);
    // 23 bytes of head, then the entry's id and length, 4 bytes, then 239 two-byte characters.
    // Bytes 25 and 26 hold the length, 239, and bytes 27 to 30 start "az".
    ASSERT_EQ(reply.size(), 27u + 2 * 239u);
    EXPECT_EQ(reply[25], 0);
    EXPECT_EQ(reply[26], 239);
    EXPECT_EQ(reply[27], 0);
    EXPECT_EQ(reply[28], 'a');
    EXPECT_EQ(reply[30], 'z');
    // Losing the focus ends the edit.
    CGumpManager::KillFocus();
    // With no focus the key goes nowhere, and the reply is unchanged byte for byte.
    driver.typeChar('q');
    EXPECT_EQ(g->BuildReply(0), reply);
}

// An entry on a page turned away keeps the focus but takes no key until its page shows again.
TEST_F(GenericGumpTest, AnEntryOnAPageTurnedAwayTakesNoKeys)
{
    // The buttons at x 60 and 70 turn to pages 2 and 1. The entry is only on page 1.
    GenericGump* g = open("{button 60 0 200 201 0 2 0}{button 70 0 200 201 0 1 0}{page 1}{textentry 0 0 50 10 0 5 0}"
                          "{page 2}{gumppic 0 10 100}",
                          {u"abc"});
    ASSERT_NE(g, nullptr);
    const Bytes before = g->BuildReply(0);
    driver.click(101, 51);
    ASSERT_EQ(CGumpManager::Focus(), g);
    driver.click(161, 51); // to page 2
    ASSERT_EQ(g->currentPage, 2);
    // Neither the letters nor the carriage return changes the entry or sends a reply while page 2
    // shows.
    for (char c : std::string("secret\r"))
        driver.typeChar(static_cast<uint8_t>(c));
    EXPECT_EQ(g->BuildReply(0), before);
    EXPECT_TRUE(sent().empty());
    driver.click(171, 51); // back to page 1: the entry takes keys again
    driver.typeChar('d');
    EXPECT_NE(g->BuildReply(0), before);
}

TEST_F(GenericGumpTest, RightClickClosesUnlessNoclose)
{
    // With {noclose} a right click neither replies nor starts the gump closing.
    GenericGump* kept = open("{noclose}{gumppic 0 0 100}");
    driver.rightClick(105, 55);
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(kept->closing);
    CGumpManager::DestroyGump(kept);
    open("{gumppic 0 0 100}");
    driver.rightClick(105, 55);
    ASSERT_EQ(sent().size(), 1u);
    // Bytes 11 to 14 hold the button, so a right click replies as button 0.
    EXPECT_EQ(sent()[0][14], 0);
}

TEST_F(GenericGumpTest, ServerClosesByGumpIdAndNodisposeSurvivesClosing)
{
    // Two gumps with serials 1 and 2 and gump ids 7 and 8. The one with {nodispose} is not
    // closable, so closing every closable gump leaves it at the front.
    GenericGump* a = open("{gumppic 0 0 100}", {}, 1, 7);
    GenericGump* b = open("{nodispose}{gumppic 0 0 100}", {}, 2, 8);
    ASSERT_NE(a, b);
    EXPECT_EQ(b->IsClosable(), 0);
    CGumpManager::CloseAllClosableGumps();
    driver.pass();
    EXPECT_EQ(front(), b);
    // Closes by gump id 8 and replies as button 3 to that gump's serial 2. Byte 6 is the low byte
    // of the serial and byte 14 the low byte of the button.
    gumpManager().CloseGenericGumps(8, 3);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0][6], 2);
    EXPECT_EQ(sent()[0][14], 3);
    // Without a serial nothing is sent, but the gump closes all the same.
    open("{gumppic 0 0 100}", {}, 0, 9);
    gumpManager().CloseGenericGumps(9, 1);
    EXPECT_EQ(sent().size(), 1u);
}

// The server closing its window with a button hears the window as the player left it: the text
// typed in its entry goes with the reply to the window's own serial, and nothing is lost.
TEST_F(GenericGumpTest, AWindowItsServerClosesRepliesWithTheTextTypedInIt)
{
    GenericGump* g = open("{textentry 0 0 40 20 0 9 0}", {u""}, 0x11, 0x22);
    ASSERT_NE(g, nullptr);
    driver.click(105, 55);
    driver.typeChar('a');
    driver.typeChar('b');
    gumpManager().CloseGenericGumps(0x22, 3);
    EXPECT_EQ(front(), nullptr);
    ASSERT_EQ(sent().size(), 1u);
    // 31 bytes: the head with button 3, no switches, then one entry, id 9, holding the two typed
    // characters "ab".
    EXPECT_EQ(sent()[0], (Bytes{0xB1, 0, 31, 0, 0, 0, 0x11, 0, 0, 0, 0x22, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 9, 0, 2,
                                0, 'a', 0, 'b'}));
}

TEST_F(GenericGumpTest, HtmlBoxesAreChildrenShownWithTheirPage)
{
    // Both boxes are elements at the top level. The second is on page 2, which is not showing, so
    // it starts hidden. The flags and text colour come from each record's numbers.
    GenericGump* g = open("{htmlgump 0 0 40 30 0 1 0}{page 2}{htmlgump 0 40 40 30 0 0 1}", {u"<B>x</B>"});
    ASSERT_NE(g, nullptr);
    const auto& e = g->Elements();
    ASSERT_EQ(e.size(), 2u);
    ASSERT_NE(e[0]->html, nullptr);
    EXPECT_EQ(e[0]->html->Flags(), 0x2002u | 4u);
    EXPECT_EQ(e[1]->html->Flags(), 0x2082u);
    EXPECT_EQ(e[0]->html->visible, 1);
    EXPECT_EQ(e[1]->html->visible, 0);
    EXPECT_EQ(e[0]->html->Document().elements.at(0).text, u"x");
    EXPECT_EQ(e[1]->html->Document().textColour, 0x7BDE);
}

TEST_F(GenericGumpTest, HtmlBoxesAreHeldToTheGameAreaAndMakeTheirBitmapsWhenTheirPageShows)
{
    // Element 0 is the page button. Each box asks for 4096 by 4096 and is held to the game area.
    GenericGump* g = open("{button 0 0 200 201 0 2 0}{page 1}{htmlgump 0 10 4096 4096 0 0 0}{page 2}{htmlgump 0 10 4096 4096 0 0 0}",
                          {u"text"});
    ASSERT_NE(g, nullptr);
    HTMLBox* first = g->Elements().at(1)->html;
    HTMLBox* second = g->Elements().at(2)->html;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const auto size = [](HTMLBox* box) {
        const GumpBitmap* b = box->Frame(0);
        return b == nullptr ? std::pair<int, int>{0, 0} : std::pair<int, int>{b->width, b->height};
    };
    const std::pair<int, int> gameArea{ScreenWidth, ScreenHeight};
    EXPECT_EQ(first->width, ScreenWidth);
    EXPECT_EQ(first->height, ScreenHeight);
    EXPECT_EQ(size(first), gameArea);
    // A box whose page is not showing keeps only a 1x1 bitmap. Turning the page makes the newly
    // shown box's full bitmap and shrinks the hidden one back to 1x1.
    EXPECT_EQ(size(second), (std::pair<int, int>{1, 1})) << "a box of a page not shown holds no bitmap of its size";
    driver.click(101, 51);
    ASSERT_EQ(g->currentPage, 2);
    EXPECT_EQ(second->visible, 1);
    EXPECT_EQ(size(second), gameArea);
    EXPECT_EQ(size(first), (std::pair<int, int>{1, 1}));
    EXPECT_EQ(second->Document().elements.at(0).text, u"text");
}

TEST_F(GenericGumpTest, TheHtmlBoxesOfAGumpHoldTogetherAFewGameAreasAndThoseBeyondAreLeftOutAndLogged)
{
    // Every box is a whole game area, each on a page of its own: four are made, the rest are not.
    std::string layout;
    // Six boxes of a whole game area each, one per page. The elements are all made, but only the
    // first four get an HTMLBox, and each of the other two logs one line.
    for (int page = 1; page <= 6; ++page)
        layout += "{page " + std::to_string(page) + "}{htmlgump 0 0 4096 4096 0 0 0}";
    GenericGump* g = open(layout, {u"text"});
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->Elements().size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(g->Elements()[i]->html != nullptr, i < 4) << "box " << i;
    EXPECT_EQ(harness.logCount("is left out: the gump's boxes would pass"), 2u);
}

} // namespace
