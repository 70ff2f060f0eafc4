/** @file Tests of the scroll-column window base (resize outline, resize rule, minimize) and the journal window. */
#include "client/gumps/game/journal_gump.h"
#include "client/gumps/game/tips_gump.h"

#include "client/core/config_files.h"
#include "client/core/config_store.h"
#include "client/core/input_services.h"
#include "client/data/unicode_font.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/macros.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/framework/thumb_gump.h"
#include "client/gumps/framework/toggle_control_gump.h"
#include "client/net/packet_dispatch.h"
#include "client/net/packets_login.h"
#include "client/session/login.h"
#include "platform/window/virtual_keys.h"
#include "client/core/config_store.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/gump_harness.h"
#include "tests/support/slot_check.h"
#include "tests/support/unicode_font_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Built at namespace scope, so the suite name and its list holding "texts" exist before any test
// of the suite runs; the tips suite below gets its own pair.
const testsupport::SuiteDefaults kJournalDefaults("ColumnWindowTest", {"texts"});
const testsupport::SuiteDefaults kTipsDefaults("TipsWindowTest", {"texts"});

using testsupport::GumpEventDriver;
using testsupport::GumpHarness;
using testsupport::TestImage;
using testsupport::findTop;

/** The column art the windows need: every piece solid, the handle 20 x 14, the minimize button 30 x 20. */
void addColumnArt(GumpHarness& h)
{
    // Each piece has its own colour, so a drawn pixel tells which piece it came from. Art 2080's
    // width of 270 is what the journal's width of 272 is rounded from, and 2096 is the only piece
    // 40 wide, the width the minimized window is checked to have.
    h.addGumpArt(2080, TestImage::solid(270, 40, 0x0101));
    h.addGumpArt(2081, TestImage::solid(250, 30, 0x0202));
    h.addGumpArt(2082, TestImage::solid(250, 30, 0x0303));
    h.addGumpArt(2083, TestImage::solid(270, 40, 0x0404));
    h.addGumpArt(2093, TestImage::solid(30, 20, 0x0505));
    h.addGumpArt(2094, TestImage::solid(20, 14, 0x0606));
    h.addGumpArt(2095, TestImage::solid(20, 14, 0x0607));
    h.addGumpArt(31, TestImage::solid(12, 10, 0x0707));
    h.addGumpArt(2084, TestImage::solid(12, 12, 0x0808));
    h.addGumpArt(2085, TestImage::solid(12, 12, 0x0909));
    h.addGumpArt(2092, TestImage::solid(10, 10, 0x0A0A));
    h.addGumpArt(2096, TestImage::solid(40, 30, 0x0B0B));
}

class ColumnWindowTest : public ::testing::Test {
protected:
    ColumnWindowTest()
    {
        addColumnArt(h);
        // The arithmetic in these tests counts 6-pixel characters and 12-pixel rows, as the
        // comments below state.
        h.useFixedWidthFonts(6, 12, 10);
        h.start();
        // The font is built from an empty list, and the same bytes are handed to every Unicode
        // font slot, so any font the windows pick is loaded.
        unicode = testsupport::buildUnicodeFont({});
        for (int font = 0; font < kUnicodeFontCount; ++font)
            setUnicodeFontData(font, unicode.data(), unicode.size());
        TextManager::startup();
        // Kind 7 is what openJournal asks the manager for; the destructor unregisters it so no
        // later suite sees this factory.
        CGumpManager::RegisterGumpFactory(7, MakeJournalGump);
    }
    ~ColumnWindowTest() override
    {
        CGumpManager::UnregisterGumpFactory(7);
        // Deleting a gump must unlink it from the manager's list, or First would keep returning
        // the deleted gump. The windows go before the text manager and the fonts they use are shut
        // down.
        while (CGump* g = CGumpManager::First())
            delete g;
        TextManager::shutdown();
        unloadUnicodeFonts();
    }

    CTextGump* openJournal()
    {
        // OpenGump can return null, hence the check. MoveBy takes offsets, so the window lands at
        // (100, 60) wherever it opened; later expectations such as the height limit 480 - 60 - 20
        // rest on that place.
        auto* journal = static_cast<CTextGump*>(CGumpManager::OpenGump(nullptr, 7, nullptr, 0, 0));
        if (journal != nullptr)
            journal->MoveBy(100 - journal->x, 60 - journal->y, true, nullptr, false);
        return journal;
    }
    /** Lines of n characters: one 12-pixel row each at the journal's width. */
    void addLines(int count, int length = 10)
    {
        // The letter cycles with the index, so neighbouring entries differ; at the default 10
        // characters a line is 60 pixels, one row at the journal's width.
        for (int i = 0; i < count; ++i)
            TextManager::AddJournalLine(std::string(static_cast<size_t>(length), static_cast<char>('a' + i % 26)).c_str(), 0);
    }

    GumpHarness h;
    std::vector<uint8_t> unicode;
};

TEST_F(ColumnWindowTest, TheResizeOutlineHoldsItsSizeToTheLimitsAndEvenWidths)
{
    CTextGump* journal = openJournal();
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(journal->width, 272) << "art 2080's width rounded up to a multiple of 8";
    struct Case {
        int minW, minH, maxW, maxH, pointerX, pointerY, width, height;
    };
    // Follow's arguments act here as the proposed width and height. Case 1: 201 is odd, so 202.
    // Case 4: the minimum 101 rounds up to 102, the maximum 301 down to 300, so the pointer's 900
    // stops at 300 while 250 lies between 220 and 400.
    const Case cases[] = {
        {100, 220, 400, 400, 201, 300, 202, 300}, // an odd width becomes the next even one
        {100, 220, 400, 400, 50, 100, 100, 220},  // below the minimum stops at the minimum
        {100, 220, 400, 400, 900, 900, 400, 400}, // above the maximum stops there
        {101, 220, 301, 400, 900, 250, 300, 250}, // odd limits: the minimum up, the maximum down
    };
    for (const Case& c : cases) {
        auto* outline = new CResizeGump(journal->x, journal->y, journal->width, journal->height, c.minW, c.minH, c.maxW,
                                        c.maxH, journal, 0);
        outline->Follow(c.pointerX, c.pointerY);
        EXPECT_EQ(outline->width, c.width) << c.pointerX;
        EXPECT_EQ(outline->height, c.height) << c.pointerY;
        // The outline takes no clicks and cannot be closed like a window; it holds the mouse
        // capture from its construction and gives it back when deleted.
        EXPECT_FALSE(outline->HitTest(10, 10));
        EXPECT_EQ(outline->IsClosable(), 0);
        EXPECT_EQ(MouseManager::Capture(), outline);
        delete outline;
        EXPECT_EQ(MouseManager::Capture(), nullptr);
    }
}

TEST_F(ColumnWindowTest, TheTextWindowLimitsKeepTheWidthAndStop20PixelsAboveTheScreenBottom)
{
    CTextGump* journal = openJournal();
    // A text window can only grow or shrink in height: both width limits equal its current width.
    const ResizeLimits text = ResizeLimitsFor(ResizeKind::TextWindow, *journal);
    EXPECT_EQ(text.minWidth, journal->width);
    EXPECT_EQ(text.maxWidth, journal->width);
    EXPECT_EQ(text.minHeight, 220);
    // 480 is the screen height and 60 the journal's top, so the window's bottom stops 20 pixels
    // above the screen's bottom.
    EXPECT_EQ(text.maxHeight, 480 - 60 - 20);
    EXPECT_EQ(ResizeLimitsFor(ResizeKind::BoardMessage, *journal).minHeight, 260);
    const ResizeLimits chat = ResizeLimitsFor(ResizeKind::ChatWindow, *journal);
    EXPECT_EQ(chat.minWidth, 93);
    // The chat window's maximum width is the screen's 640 less the window's left edge of 100, and
    // its height may reach the screen bottom.
    EXPECT_EQ(chat.maxWidth, 640 - 100);
    EXPECT_EQ(chat.maxHeight, 480 - 60);
}

TEST_F(ColumnWindowTest, DraggingTheHandleResizesTheWindowAndMovesTheLowerChildren)
{
    CTextGump* journal = openJournal();
    // Positions are read before the drag so each child's move can be checked against the 80-pixel
    // growth.
    const int handleY = journal->ResizeHandle()->y, downY = journal->ScrollDownButton()->y;
    const int stayY = journal->StayButton()->y, thumbEnd = journal->Thumb()->maxY;
    const int minimizeY = journal->MinimizeButton()->y, upY = journal->ScrollUpButton()->y;
    GumpEventDriver drive(h);
    // The press lands 5 pixels inside the handle; each event is followed by pass so the driver
    // delivers it before the next one.
    const int hx = journal->x + journal->ResizeHandle()->x + 5, hy = journal->y + handleY + 5;
    drive.move(hx, hy);
    drive.pass();
    drive.leftDown(hx, hy);
    drive.pass();
    // The release point sits 380 pixels below the window's top, so the height becomes 380; the 40
    // pixels to the right are ignored because the width is fixed.
    drive.move(hx + 40, journal->y + 380);
    drive.pass();
    drive.leftUp(hx + 40, journal->y + 380);
    drive.pass();
    EXPECT_EQ(journal->width, 272) << "the text windows keep their width";
    EXPECT_EQ(journal->height, 380);
    // The window started 300 high, so every child tied to the bottom moves down by 80, while those
    // tied to the top stay.
    EXPECT_EQ(journal->ResizeHandle()->y, handleY + 80);
    EXPECT_EQ(journal->ScrollDownButton()->y, downY + 80);
    EXPECT_EQ(journal->StayButton()->y, stayY + 80);
    EXPECT_EQ(journal->Thumb()->maxY, thumbEnd + 80) << "the thumb's track follows the bottom";
    EXPECT_EQ(journal->MinimizeButton()->y, minimizeY);
    EXPECT_EQ(journal->ScrollUpButton()->y, upY);
    EXPECT_EQ(MouseManager::Capture(), nullptr);
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        EXPECT_STRNE(g->name, "resize gump") << "the outline closes at the release";

    // A width change rounds up to a multiple of 8 and moves the right half.
    const int upX = journal->ScrollUpButton()->x;
    // 283 rounds up to 288, the next multiple of 8; the right-side children move by 288 - 272 =
    // 16, and the unchanged height leaves the stay button where the drag put it.
    journal->Resize(283, 380, 0);
    EXPECT_EQ(journal->width, 288);
    EXPECT_EQ(journal->ScrollUpButton()->x, upX + 16);
    EXPECT_EQ(journal->StayButton()->y, stayY + 80);
}

TEST_F(ColumnWindowTest, AMacroClosingEveryWindowWhileTheHandleIsHeldLeavesTheReleaseHarmless)
{
    testsupport::ExpectDefaults({"macro host"}); // its CloseGumps closes every closable window
    // The macro host's services and the key names must be in place before the macro file is read,
    // so F1 can be bound to CloseGumps.
    SetMacroServices(&CApp::macroServices());
    ReadKeyNames(nullptr);
    ReadMacros(testsupport::buildMacroFile({{"F1 0 0 0", {"CloseGumps"}}}));
    CTextGump* journal = openJournal();
    GumpEventDriver drive(h);
    const int hx = journal->x + journal->ResizeHandle()->x + 5, hy = journal->y + journal->ResizeHandle()->y + 5;
    drive.move(hx, hy);
    drive.pass();
    drive.leftDown(hx, hy);
    drive.pass();
    drive.move(hx, hy + 40);
    drive.pass();
    // The outline must exist while the handle is held, before the macro closes its owner.
    ASSERT_NE(findTop<CResizeGump>(), nullptr);
    drive.keyDown(platform::vk::F1);
    // The key press alone does not close anything; the action runs on the game tick this call
    // stands for.
    CApp::UpdateMacro(); // the game tick runs the macro's action
    drive.pass();
    EXPECT_EQ(FindJournalGump(), nullptr);
    ASSERT_NE(findTop<CResizeGump>(), nullptr) << "the outline is not a window the macro closes";
    // With the journal gone the outline keeps running but forgets its owner, so the release below
    // has no window to resize.
    EXPECT_EQ(findTop<CResizeGump>()->Owner(), nullptr);
    drive.leftUp(hx, hy + 40);
    drive.pass();
    // The release still ends the outline and hands the mouse capture back.
    EXPECT_EQ(findTop<CResizeGump>(), nullptr);
    EXPECT_EQ(MouseManager::Capture(), nullptr);
    CApp::FreeMacros();
    SetMacroServices(nullptr);
}

TEST_F(ColumnWindowTest, MinimizeShowsThePictureAndADoubleClickRestores)
{
    CTextGump* journal = openJournal();
    GumpEventDriver drive(h);
    // The point 140 pixels in and 5 down is where a click minimizes the window in this art layout.
    drive.click(journal->x + 140, journal->y + 5);
    drive.pass();
    ASSERT_EQ(journal->minimized, 1);
    GumpRect r = journal->ScreenRect();
    // Minimized, the window takes the 40-pixel width of the picture.
    EXPECT_EQ(r.width(), 40);
    drive.click(r.left + 5, r.top + 5);
    // The pause between the two clicks is short enough for them to count as a double click, which
    // restores the window at its old place.
    drive.pass(10);
    drive.click(r.left + 5, r.top + 5);
    drive.pass();
    EXPECT_EQ(journal->minimized, 0);
    EXPECT_EQ(journal->x, 100);
}

TEST_F(ColumnWindowTest, TheDesktopKeepsTheJournalsPlaceAndSize)
{
    struct Host : DesktopHost {
        // A fixed player serial of 7 is all this host provides.
        uint32_t PlayerSerial() override { return 7; }
    } host;
    SetDesktopHost(&host);
    CTextGump* journal = openJournal();
    journal->Resize(journal->width, 360, 0);
    // The desktop is built before the journal is deleted and loaded after, so the reopened journal
    // can only get its place and size from these bytes.
    const std::vector<uint8_t> desktop = CGumpManager::BuildDesktop();
    delete journal;
    ASSERT_EQ(FindJournalGump(), nullptr);
    CGumpManager::LoadDesktop(desktop, false);
    journal = FindJournalGump();
    ASSERT_NE(journal, nullptr) << "record kind 2 opens the journal";
    EXPECT_EQ(journal->x, 100);
    EXPECT_EQ(journal->y, 60);
    EXPECT_EQ(journal->height, 360);
    // The handle, 14 pixels high, stands 3 pixels above the bottom of the restored 360-pixel
    // height.
    EXPECT_EQ(journal->ResizeHandle()->y, 360 - 14 - 3) << "the children follow the restored size";
    SetDesktopHost(nullptr);
}

TEST_F(ColumnWindowTest, TheJournalFollowsNewLinesUnlessHeld)
{
    addLines(40);
    CTextGump* journal = openJournal();
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 7, nullptr, 0, 0), journal) << "one journal only";
    // Each 10-character line is one 12-pixel row, so this is the number of lines the area holds.
    const int rows = journal->TextArea().height() / 12;
    // The end: the newest lines fill the area.
    const JournalEntry* first = journal->FirstShown();
    int shown = 0;
    for (const JournalEntry* e = first; e != nullptr; e = e->next)
        ++shown;
    // A positive offset means the top line is partly scrolled off, so one more entry is shown than
    // whole rows fit.
    EXPECT_EQ(shown, rows + (journal->Offset() > 0 ? 1 : 0));
    addLines(1);
    // Each new line is one row, so following the end moves the first shown entry on by exactly
    // one.
    EXPECT_EQ(journal->FirstShown(), first->next) << "a new line scrolls one on";
    journal->ScrollUp();
    // Scrolling by hand turns the stay button on, and while it is on new lines leave the view and
    // the offset alone.
    EXPECT_NE(journal->StayButton()->State(), 0) << "scrolling holds the view";
    const JournalEntry* held = journal->FirstShown();
    const int heldOffset = journal->Offset();
    addLines(1);
    EXPECT_EQ(journal->FirstShown(), held);
    EXPECT_EQ(journal->Offset(), heldOffset);
    // Letting go of the hold goes to the end.
    journal->StayButton()->frameIndex = 0;
    journal->HandleButtonPress(CTextGump::kStayButton);
    addLines(0);
    const JournalEntry* last = TextManager::Newest();
    int below = 0;
    // Counting from the first shown entry up to the newest checks that the view again ends on the
    // newest line.
    for (const JournalEntry* e = journal->FirstShown(); e != last; e = e->next)
        ++below;
    EXPECT_EQ(below + 1, rows + (journal->Offset() > 0 ? 1 : 0));
}

TEST_F(ColumnWindowTest, ScrollingMovesSixPixelsAcrossLinesAndStopsAtBothEnds)
{
    // 200 characters of 6 pixels are 1200 pixels, many rows at a 272-pixel width, so three lines
    // are taller than the area.
    addLines(3, 200); // three lines of several rows each, more than the area holds
    CTextGump* journal = openJournal();
    const JournalEntry* oldest = TextManager::Oldest();
    const int h0 = journal->WrappedHeight(*oldest);
    ASSERT_GT(h0, 12) << "the lines wrap";
    // Thumb position 0 of a 10-long track goes to the start, so the oldest line is first shown.
    journal->OnThumbMove(0, 10, journal->Thumb());
    ASSERT_EQ(journal->FirstShown(), oldest);
    journal->ScrollUp();
    EXPECT_EQ(journal->FirstShown(), oldest);
    EXPECT_EQ(journal->Offset(), 0) << "up at the oldest line stays at its top";
    // Enough steps to pass the oldest line: with a 96-pixel line and 6-pixel steps that is 16,
    // leaving offset 96 - 96 = 0 into the next line; one step up is then the oldest at offset 15 ×
    // 6 = 90.
    const int steps = (h0 + CTextGump::kScrollStep - 1) / CTextGump::kScrollStep;
    for (int i = 0; i < steps; ++i)
        journal->ScrollDown();
    EXPECT_EQ(journal->FirstShown(), oldest->next);
    EXPECT_EQ(journal->Offset(), steps * CTextGump::kScrollStep - h0);
    journal->ScrollUp();
    EXPECT_EQ(journal->FirstShown(), oldest);
    EXPECT_EQ(journal->Offset(), (steps - 1) * CTextGump::kScrollStep);
    // 200 steps is far more than the three lines hold, so scrolling must stop at the last line.
    for (int i = 0; i < 200; ++i)
        journal->ScrollDown();
    const JournalEntry* newest = TextManager::Newest();
    EXPECT_EQ(journal->FirstShown(), newest);
    EXPECT_EQ(journal->Offset(), journal->WrappedHeight(*newest) - newest->height) << "stops at the last line";
    // The thumb: its end shows the end, its start the oldest line. At the end the line the top
    // would cut is left out: the newest stands against the bottom, whole, with room above it.
    journal->OnThumbMove(journal->TrackLength(), journal->TrackLength(), journal->Thumb());
    ASSERT_GT(3 * h0, journal->TextArea().height());
    // At the thumb's end the offset is zero or negative: a negative offset leaves that many blank
    // pixels above the first line instead of cutting it.
    EXPECT_LE(journal->Offset(), 0) << "the top line is not cut";
    // Starting at minus the offset, adding every shown line's height must reach the area's height
    // exactly, so the newest line ends on the bottom edge.
    int below = -journal->Offset();
    for (const JournalEntry* e = journal->FirstShown(); e != nullptr; e = e->next)
        below += journal->WrappedHeight(*e);
    EXPECT_EQ(below, journal->TextArea().height()) << "the newest ends at the bottom";
    EXPECT_NE(journal->FirstShown(), oldest);
    // Position 1 of the track, not only 0, still maps to the oldest line at its top.
    journal->OnThumbMove(1, journal->TrackLength(), journal->Thumb());
    EXPECT_EQ(journal->FirstShown(), oldest);
    EXPECT_EQ(journal->Offset(), 0);
}

TEST_F(ColumnWindowTest, AnEmptyJournalScrollsAndDrawsWithoutLines)
{
    CTextGump* journal = openJournal();
    // With no lines, scrolling, paging and the thumb must all leave nothing shown rather than
    // touch a missing entry.
    journal->ScrollDown();
    journal->ScrollUp();
    journal->Page(false);
    journal->OnThumbMove(5, 10, journal->Thumb());
    EXPECT_EQ(journal->FirstShown(), nullptr);
    h.drawFrame();
    // A nonzero pixel inside the window shows the background art is still drawn.
    EXPECT_NE(h.framePixel(journal->x + 135, journal->y + 100), 0);
}

TEST_F(ColumnWindowTest, PressingTheTrackPagesTenLinesAndRightClickCloses)
{
    addLines(60);
    CTextGump* journal = openJournal();
    journal->OnThumbMove(0, 10, journal->Thumb());
    const JournalEntry* oldest = TextManager::Oldest();
    GumpEventDriver drive(h);
    // The press falls in the thumb's track, 40 pixels in from the right and 4 above the text
    // area's bottom, below the thumb at the start.
    const int tx = journal->x + journal->width - 40, ty = journal->y + journal->TextArea().bottom - 4;
    drive.leftDown(tx, ty);
    // Each line is one row, so a page of ten lines moves the first shown entry ten entries on.
    const JournalEntry* expected = oldest;
    for (int i = 0; i < 10; ++i)
        expected = expected->next;
    EXPECT_EQ(journal->FirstShown(), expected);
    // Paging, like scrolling, holds the view.
    EXPECT_NE(journal->StayButton()->State(), 0);
    drive.leftUp(tx, ty);
    EXPECT_EQ(journal->x, 100) << "a press in the track does not move the window";
    // A right click inside the window closes it.
    drive.rightClick(journal->x + 20, journal->y + 150);
    drive.pass();
    EXPECT_EQ(FindJournalGump(), nullptr);
}

} // namespace

namespace {

class TipsWindowTest : public ColumnWindowTest {
protected:
    // Runs after the base constructor, so every tip case starts with tips switched on.
    TipsWindowTest() { ShowTips = 1; }
    void tip(uint8_t kind, uint32_t number, const std::string& text)
    {
        // Packet 0xA6: two length bytes filled in below, the kind, a 4-byte number and a 2-byte
        // text length, all high byte first, then the text.
        std::vector<uint8_t> p{0xA6, 0, 0, kind};
        for (int shift : {24, 16, 8, 0})
            p.push_back(static_cast<uint8_t>(number >> shift));
        p.push_back(static_cast<uint8_t>(text.size() >> 8));
        p.push_back(static_cast<uint8_t>(text.size()));
        p.insert(p.end(), text.begin(), text.end());
        // The length covers the whole packet, so it is written last; for "version" it is 1 + 2 + 1
        // + 4 + 2 + 7 = 17.
        p[1] = static_cast<uint8_t>(p.size() >> 8);
        p[2] = static_cast<uint8_t>(p.size());
        packetdispatch::DecodeThenApply<DecodeTipNotice, ApplyTipNotice>(p.data(), p.size());
    }
    CTipsGump* tipsWindow()
    {
        // The window is found by its name, since tips and notices share the one type.
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (std::string(g->name) == "tips gump")
                return static_cast<CTipsGump*>(g);
        return nullptr;
    }
};

TEST_F(TipsWindowTest, TheKindsOfTheTipPacket)
{
    // Kind 1 only records the number as the current version.
    tip(1, 42, "version");
    EXPECT_EQ(tipsWindow(), nullptr) << "a version notice opens no window";
    EXPECT_EQ(CurrentVer, 42);
    // Kind 0 is a tip: it opens at (200, 100) with the text split at CR, records its number as the
    // last tip and has a don't-show box.
    tip(0, 7, "First line\rSecond line");
    CTipsGump* window = tipsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(LastTip, 7);
    EXPECT_TRUE(window->IsTip());
    EXPECT_EQ(window->x, 200);
    EXPECT_EQ(window->y, 100);
    EXPECT_EQ(window->Lines(), (std::vector<std::string>{"First line", "Second line"}));
    ASSERT_NE(window->DontShowBox(), nullptr);
    delete window;
    // Kind 2 is a notice: no box, a different place, and the last tip number stays 7.
    tip(2, 9, "Server going down");
    window = tipsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsTip());
    EXPECT_EQ(window->x, 20) << "a notice opens at (20, 20)";
    EXPECT_EQ(window->y, 20);
    EXPECT_EQ(window->DontShowBox(), nullptr);
    EXPECT_EQ(LastTip, 7) << "only a tip's number is the last tip";
}

TEST_F(TipsWindowTest, TheTipTextIsSplitWithoutLosingCharacters)
{
    // Font 6 is 6 pixels a character here: 35 fit the 214 pixels of a line.
    const std::string word = "Abcdefghijklmnopqrstuvwxyzabcdefghijklmn"; // 40 characters
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    };
    // 35 characters take 210 pixels and fit the 214-pixel line; a 36th would make 216, so a longer
    // word is cut after 35.
    const Case cases[] = {
        {"a word wider than the line", word, {word.substr(0, 35), word.substr(35)}},
        {"a blank break drops the blank", std::string(30, 'a') + " " + std::string(10, 'b'),
         {std::string(30, 'a'), std::string(10, 'b')}},
        {"a wide word after a blank", "Go " + word, {"Go", word.substr(0, 35), word.substr(35)}},
        {"CR LF is one line end", "One\r\nTwo\nThree\rFour", {"One", "Two", "Three", "Four"}},
        {"an empty line between", "One\r\n\r\nTwo\r\n", {"One", "", "Two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SplitTipLines(c.text), c.lines);
    }
    // The packet path has to give the same lines as SplitTipLines does for the same text.
    tip(0, 3, "Go " + word);
    ASSERT_NE(tipsWindow(), nullptr);
    EXPECT_EQ(tipsWindow()->Lines(), (std::vector<std::string>{"Go", word.substr(0, 35), word.substr(35)}));
}

TEST_F(TipsWindowTest, ClosingATipSavesTheBox)
{
    // Tick 0 runs with tips off, tick 1 with tips on; each time the box is set to the tick before
    // the close.
    for (int tick : {0, 1}) {
        ShowTips = static_cast<uint8_t>(tick);
        auto* window = new CTipsGump(200, 100, {"a tip"}, true);
        window->AttachToParent(nullptr);
        EXPECT_EQ(window->DontShowBox()->ticked, tick == 0 ? 1 : 0) << "the box starts ticked when tips are off";
        window->DontShowBox()->ticked = static_cast<uint8_t>(tick);
        GumpEventDriver drive(h);
        // The right click closes the window, and closing copies the box into ShowTips: an unticked
        // box turns tips on, and the directive is saved as "yes" or "no" to match.
        drive.rightClick(window->x + 135, window->y + 150);
        drive.pass();
        EXPECT_EQ(tipsWindow(), nullptr);
        EXPECT_EQ(ShowTips, tick == 0 ? 1 : 0);
        char saved[16] = {};
        ASSERT_TRUE(getKZCfgDirective(CFG_ShowTips, saved, sizeof saved));
        EXPECT_STREQ(saved, tick == 0 ? "yes" : "no");
    }
}

TEST_F(TipsWindowTest, LinesAreBoundedPagedAndPickedByTheThumb)
{
    // 130 lines of 120 characters, more than the window keeps; the leading digit tells
    // neighbouring lines apart.
    std::vector<std::string> lines(130, std::string(120, 'x'));
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i][0] = static_cast<char>('0' + i % 10);
    auto* window = new CTipsGump(200, 100, lines, true);
    window->AttachToParent(nullptr);
    // Extra lines are dropped and each kept line is cut to kMaxLineBytes.
    ASSERT_EQ(window->Lines().size(), CTipsGump::kMaxLines);
    EXPECT_EQ(window->Lines()[0].size(), CTipsGump::kMaxLineBytes);
    GumpEventDriver drive(h);
    const int tx = window->x + window->width - 40, ty = window->y + window->TextArea().bottom - 4;
    drive.leftDown(tx, ty);
    drive.leftUp(tx, ty);
    // A press in the track pages ten lines, as in the journal.
    EXPECT_EQ(window->FirstLine(), 10u);
    window->OnThumbMove(window->TrackLength(), window->TrackLength(), window->Thumb());
    // The thumb's end gives 99 as the first line.
    EXPECT_EQ(window->FirstLine(), 99u);
    window->OnThumbMove(window->TrackLength() / 2, window->TrackLength(), window->Thumb());
    // The middle maps in proportion: a track of 200 would give 100 × 100 / 200 = 50.
    EXPECT_EQ(window->FirstLine(), static_cast<size_t>(window->TrackLength() / 2 * 100 / window->TrackLength()));
    window->OnThumbMove(1, window->TrackLength(), window->Thumb());
    EXPECT_EQ(window->FirstLine(), 0u);
    // The next-tip button closes this window.
    window->HandleButtonPress(CTipsGump::kNext);
    drive.pass();
    EXPECT_EQ(tipsWindow(), nullptr) << "the next tip button closes the window";
}

TEST_F(TipsWindowTest, AWrappedLineKeepsItsRowsAndTheNextLine14PixelsApart)
{
    // Font 6 draws 12-pixel rows: each row top shows the glyph's first pixel row at its left column.
    std::string words;
    // 12 words of 7 characters are 84 characters, 504 pixels, so the first line wraps across more
    // than two 214-pixel rows.
    for (int i = 0; i < 12; ++i)
        words += "abcdef ";
    auto* window = new CTipsGump(200, 100, {words, "zzz"}, true);
    window->AttachToParent(nullptr);
    h.drawFrame();
    const GumpRect area = window->TextArea();
    std::vector<int> rowTops;
    std::vector<char> rowFirst;
    for (int y = area.top; y < area.bottom; ++y) {
        const uint16_t p = h.framePixel(window->x + area.left, window->y + y);
        if (p == 0)
            continue;
        // The pixel value less one holds the character in its high byte and the glyph's pixel row
        // in its low byte; a low byte of 0 marks the top of a text row.
        const int q = p - 1;
        if ((q & 0xFF) == 0) {
            rowTops.push_back(y - area.top);
            rowFirst.push_back(static_cast<char>(q >> 8));
        }
    }
    ASSERT_GE(rowTops.size(), 3u) << "the long line wraps to at least two rows, then the short line";
    // Wrapped rows of one line and the step to the next line are both kLineStep apart, so every
    // row top is its index times that step.
    for (size_t i = 0; i < rowTops.size(); ++i)
        EXPECT_EQ(rowTops[i], static_cast<int>(i) * CTipsGump::kLineStep) << "row " << i;
    // The last row found belongs to the short line "zzz".
    EXPECT_EQ(rowFirst.back(), 'z');
}

} // namespace
