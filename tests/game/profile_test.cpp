/** @file Tests of the UTF-16 editing windows: the character profile (0xB8 both ways) and the help escalation (0x12 type 239). */
#include "client/gumps/game/escalate_gump.h"
#include "client/gumps/game/profile_gump.h"

#include "client/data/unicode_font.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/net/packet_dispatch.h"
#include "client/net/packets_windows.h"
#include "client/session/windows.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"
#include "tests/support/gump_harness.h"
#include "tests/support/packet_writer.h"
#include "tests/support/slot_check.h"
#include "tests/support/unicode_font_builder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Suite-wide defaults from the test support, keyed by this suite's name and naming three areas.
const testsupport::SuiteDefaults kProfileDefaults("WideEditWindowTest", {"texts", "world drawing", "world gumps"});

using testsupport::GumpEventDriver;
using testsupport::GumpHarness;
using testsupport::TestImage;
using Bytes = std::vector<uint8_t>;

// kPlayer owns the profile that can be edited. kOther stands for any other character, whose
// profile is read-only.
constexpr uint32_t kPlayer = 1, kOther = 0x21;

// Sets up a harness with the window art, a test Unicode font loaded into every font slot, and a
// player. The destructor deletes every gump, then clears world state and the fonts.
class WideEditWindowTest : public ::testing::Test {
protected:
    WideEditWindowTest()
    {
        h.addGumpArt(2080, TestImage::solid(270, 40, 0x0101));
        for (int art : {2081, 2082})
            h.addGumpArt(art, TestImage::solid(250, 30, 0x0202));
        h.addGumpArt(2083, TestImage::solid(270, 40, 0x0404));
        h.addGumpArt(2093, TestImage::solid(30, 20, 0x0505));
        for (int art : {2094, 2095})
            h.addGumpArt(art, TestImage::solid(20, 14, 0x0606));
        h.addGumpArt(31, TestImage::solid(12, 10, 0x0707));
        h.addGumpArt(2516, TestImage::solid(40, 30, 0x0B0B));
        for (int art = 2071; art <= 2076; ++art)
            h.addGumpArt(art, TestImage::solid(40, 20, 0x0C0C));
        for (int art = 92; art <= 97; ++art)
            h.addGumpArt(art, TestImage::solid(10, 6, 0x0D0D));
        h.useFixedWidthFonts(6, 12, 10);
        h.start();
        std::map<char16_t, testsupport::UnicodeGlyphSpec> glyphs;
        // The range runs from 'A' to 'z' by code value, so the punctuation between 'Z' and 'a'
        // also gets a 5 by 7 ink block.
        for (char16_t c = u'A'; c <= u'z'; ++c)
            glyphs[c] = testsupport::inkBlock(5, 7);
        // The font bytes are kept as a member, so they stay alive for the whole test.
        unicode = testsupport::buildUnicodeFont(glyphs);
        for (int font = 0; font < kUnicodeFontCount; ++font)
            setUnicodeFontData(font, unicode.data(), unicode.size());
        CObjectManager::startup();
        CObjectManager::CreatePlayer(kPlayer, 400);
    }
    ~WideEditWindowTest() override
    {
        while (CGump* g = CGumpManager::First())
            delete g;
        CObjectManager::shutdown();
        ResetGameState();
        unloadUnicodeFonts();
    }

    // Builds an incoming 0xB8 packet: the serial, an ASCII title ending in a zero, then the fixed
    // text and the editable text, each as zero-terminated UTF-16. The packet goes through the
    // decoder.
    void profile(uint32_t serial, const std::u16string& fixed, const std::u16string& text)
    {
        const Bytes p = testsupport::Pkt(0xB8).u32(serial).text0("Title").utf16z(fixed).utf16z(text).done();
        packetdispatch::DecodeThenApply<DecodeProfile, ApplyProfile>(p.data(), p.size());
    }
    // Counts the top-level gumps for which the given predicate is non-zero. Windows already marked
    // as closing are skipped, so a window on its way out is not counted.
    int count(int (CGump::*kind)() const)
    {
        int n = 0;
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            n += (g->*kind)() != 0 && !g->closing ? 1 : 0;
        return n;
    }
    /** A press and release on the window's body, then the double-click time. */
    void clickBody(CGump* window)
    {
        GumpEventDriver drive(h);
        // A point inside the body of the window. The right-click tests below use the same offset.
        drive.click(window->x + 135, window->y + 150);
        drive.pass(600);
    }

    GumpHarness h;
    std::vector<uint8_t> unicode;
};

TEST_F(WideEditWindowTest, AProfileOpensOncePerCharacter)
{
    profile(kOther, u"Fixed", u"Theirs");
    CProfileGump* theirs = FindProfileGump(kOther);
    ASSERT_NE(theirs, nullptr);
    // A new profile window opens at (170, 90).
    EXPECT_EQ(theirs->x, 170);
    EXPECT_EQ(theirs->y, 90);
    EXPECT_FALSE(theirs->Own());
    profile(kPlayer, u"", u"Mine");
    EXPECT_EQ(count(&CGump::IsProfileGump), 2);
    EXPECT_TRUE(FindProfileGump(kPlayer)->Own());
    // A second profile for the same character makes no new window. It brings the open one to the
    // front, which is why it becomes First().
    profile(kOther, u"Fixed", u"Theirs");
    EXPECT_EQ(count(&CGump::IsProfileGump), 2) << "an open profile is raised, not doubled";
    EXPECT_EQ(CGumpManager::First(), theirs);
}

TEST_F(WideEditWindowTest, AnotherCharactersProfileIsNotEditedAndSendsNothing)
{
    profile(kOther, u"Fixed", u"Theirs");
    CProfileGump* theirs = FindProfileGump(kOther);
    clickBody(theirs);
    // Clicking another character's profile neither starts editing nor takes keyboard focus. The
    // typed 'x' below is therefore ignored.
    EXPECT_FALSE(theirs->Editing());
    EXPECT_EQ(CGumpManager::Focus(), nullptr);
    theirs->OnTypedChar(u'x');
    GumpEventDriver(h).rightClick(theirs->x + 135, theirs->y + 150);
    EXPECT_EQ(FindProfileGump(kOther), nullptr);
    EXPECT_TRUE(h.packets().packets.empty());
}

TEST_F(WideEditWindowTest, TheOwnProfileIsTypedInPlaceAndSentBackWhenChanged)
{
    profile(kPlayer, u"", u"Me");
    CProfileGump* mine = FindProfileGump(kPlayer);
    clickBody(mine);
    ASSERT_TRUE(mine->Editing());
    EXPECT_EQ(CGumpManager::Focus(), mine);
    GumpEventDriver drive(h);
    for (char16_t c : std::u16string(u"ab"))
        drive.typeChar(c);
    // Character 13 is stored as a carriage return, so the text becomes "Meab\r".
    drive.typeChar(13);
    EXPECT_EQ(mine->Editor().Text(), u"Meab\r");
    // A newer profile of the player coming meanwhile raises the window with what was typed.
    profile(kPlayer, u"", u"Newer");
    EXPECT_EQ(FindProfileGump(kPlayer), mine);
    EXPECT_EQ(mine->Editor().Text(), u"Meab\r");
    h.drawFrame();
    drive.rightClick(mine->x + 135, mine->y + 150);
    EXPECT_EQ(FindProfileGump(kPlayer), nullptr);
    ASSERT_EQ(h.packets().packets.size(), 1u);
    // Layout of the packet: 0xB8, a total length of 22, byte 1, the serial 1, then 0 and 1. Next
    // comes the character count 5, then "Meab\r" as big-endian UTF-16 with no terminator. 12 + 2 *
    // 5 = 22.
    EXPECT_EQ(h.packets().packets[0],
              (Bytes{0xB8, 0, 22, 1, 0, 0, 0, 1, 0, 1, 0, 5, 0, 'M', 0, 'e', 0, 'a', 0, 'b', 0, 13}));
}

TEST_F(WideEditWindowTest, UnchangedOrFullProfilesAndFocusLoss)
{
    profile(kPlayer, u"", std::u16string(CProfileGump::kLimit, u'x'));
    CProfileGump* mine = FindProfileGump(kPlayer);
    clickBody(mine);
    ASSERT_TRUE(mine->Editing());
    // The profile already holds kLimit characters, so this 'y' is refused.
    mine->OnTypedChar(u'y');
    EXPECT_EQ(mine->Editor().Text().size(), CProfileGump::kLimit) << "a full profile takes no more";
    h.drawFrame();
    EXPECT_GT(mine->Scroll(), 0) << "the caret at the end is scrolled into view";
    // Character 27 is Escape.
    mine->OnTypedChar(27);
    EXPECT_FALSE(mine->Editing()) << "Escape drops the focus";
    EXPECT_EQ(CGumpManager::Focus(), nullptr);
    // Deleting the window with nothing changed sends no packet.
    delete mine;
    EXPECT_TRUE(h.packets().packets.empty()) << "an unchanged profile sends nothing";
}

TEST_F(WideEditWindowTest, AProfileLongerThanTheTypingLimitIsKeptWhole)
{
    // The text is 700 characters long. The test expects typing to be refused at this length, so
    // the typing limit is below 700.
    const std::u16string longText = std::u16string(350, u'a') + std::u16string(350, u'b');
    profile(kOther, u"", longText);
    EXPECT_EQ(FindProfileGump(kOther)->Editor().Text(), longText) << "another character's profile is shown whole";

    profile(kPlayer, u"", longText);
    CProfileGump* mine = FindProfileGump(kPlayer);
    clickBody(mine);
    ASSERT_TRUE(mine->Editing());
    GumpEventDriver drive(h);
    drive.typeChar(u'c');
    EXPECT_EQ(mine->Editor().Text(), longText) << "typing stops at the limit";
    // Character 8 is a backspace, so one character goes and 699 are left.
    drive.typeChar(8);
    h.drawFrame();
    drive.rightClick(mine->x + 135, mine->y + 150);
    ASSERT_EQ(FindProfileGump(kPlayer), nullptr);
    ASSERT_EQ(h.packets().packets.size(), 1u);
    const Bytes& sent = h.packets().packets[0];
    // The packet is 12 header bytes plus 2 bytes for each of the 699 characters, 1410 bytes in
    // all.
    ASSERT_EQ(sent.size(), 12u + 2 * 699);
    EXPECT_EQ((sent[10] << 8) | sent[11], 699) << "one character deleted, the rest sent back";
    // Byte 13 is the low byte of the first character and the last byte is the low byte of the last
    // character. The text still starts with 'a' and ends with 'b'.
    EXPECT_EQ(sent[13], 'a');
    EXPECT_EQ(sent.back(), 'b');
}

TEST_F(WideEditWindowTest, EscalationSendsTheCallAndItsTextThenCloses)
{
    // A stand-alone gump attached at the top level; the escalation window is opened with it as its
    // page-queue window.
    auto* queue = new CGump(0, 0, 0, nullptr, 1, 10, 10);
    queue->AttachToParent(nullptr);
    CEscalateGump* window = OpenEscalateGump(31, queue);
    EXPECT_EQ(window->IsEscalateGump(), 1);
    clickBody(window);
    ASSERT_TRUE(window->Editing());
    GumpEventDriver drive(h);
    drive.typeChar(u'H');
    drive.typeChar(13);
    drive.typeChar(u'i');
    h.drawFrame();
    window->HandleButtonPress(CEscalateGump::kOk);
    drive.pass();
    EXPECT_EQ(count(&CGump::IsEscalateGump), 0);
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        EXPECT_NE(g, queue) << "the page-queue window that opened it closes too";
    ASSERT_EQ(h.packets().packets.size(), 1u);
    // Layout of the packet: 0x12, a length of 15, type 239, and the number 31 as the ASCII text
    // "31" ending in a zero. Then comes 0 6, the byte count of the three characters, then "H\ri"
    // in UTF-16 with the low byte first.
    EXPECT_EQ(h.packets().packets[0], (Bytes{0x12, 0, 15, 239, '3', '1', 0, 0, 6, 'H', 0, 13, 0, 'i', 0}));

    // A null page-queue window is accepted.
    window = OpenEscalateGump(32, nullptr);
    window->HandleButtonPress(CEscalateGump::kCancel);
    drive.pass();
    EXPECT_EQ(count(&CGump::IsEscalateGump), 0);
    EXPECT_EQ(h.packets().packets.size(), 1u) << "cancel sends nothing";
}

} // namespace
