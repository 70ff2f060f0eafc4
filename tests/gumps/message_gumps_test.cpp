/** @file Tests of the message gump, the plain picture gump and the sign gump, driven through the window procedure. */
#include "client/core/app.h"
#include "client/data/unicode_font.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/list_box.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/framework/mouse_manager.h"
#include "tests/gumps/recording_gump.h"
#include "tests/support/client_pieces.h"
#include "tests/support/gump_harness.h"
#include "tests/support/slot_check.h"
#include "tests/support/unicode_font_builder.h"

#include <gtest/gtest.h>

namespace {

using testsupport::GumpEventDriver;
using testsupport::GumpHarness;
using testsupport::RecordingGump;
using testsupport::TestImage;

// Distinct pixel values, so a pixel sampled from a drawn frame tells which art or layer put it
// there; kWorld is the colour the world behind every gump is filled with.
constexpr uint16_t kWorld = 0x0001;
constexpr uint16_t kFramePiece = 0x0100;
constexpr uint16_t kOkArt = 0x0200;
constexpr uint16_t kProgressArt = 0x0300;
constexpr uint16_t kPicture = 0x0444;

// One record per call to the installed OK: the message that was answered, the owner it was shown
// for and the value it carried.
struct OkCall {
    CGump* message;
    CGump* owner;
    int value;
};

class MessageGumpsTest : public ::testing::Test {
protected:
    // Art and fonts are registered before harness.start(); the message gumps and the recording OK
    // are installed only after the world is filled, and TearDown undoes those two in reverse
    // order.
    void SetUp() override
    {
        // Frame pieces 10 x 10; the top-left corner has a transparent pixel at (0, 0).
        harness.addGumpArt(CWaitingGump::kFrameArt, TestImage::solid(10, 10, kFramePiece).hole(0, 0, 1, 1));
        // The other eight frame pieces are solid, each in its own colour kFramePiece + i, so a
        // sampled pixel names the piece that drew it.
        for (int i = 1; i < 9; ++i)
            harness.addGumpArt(CWaitingGump::kFrameArt + i, TestImage::solid(10, 10, static_cast<uint16_t>(kFramePiece + i)));
        for (int i = 0; i < 3; ++i) {
            // Arts 1150 to 1152 are the progress button's states and 1153 to 1155 the OK button's,
            // all 20 x 8; the tests expect art 1150 with hover 1151 on a progress message and 1153
            // on an OK message.
            harness.addGumpArt(1150 + i, TestImage::solid(20, 8, static_cast<uint16_t>(kProgressArt + i)));
            harness.addGumpArt(1153 + i, TestImage::solid(20, 8, static_cast<uint16_t>(kOkArt + i)));
        }
        // The sign: 60 x 40 with a transparent left column, content rectangle (0, 0)-(200, 200).
        harness.addGumpArt(900, TestImage::solid(60, 40, 0x0500).hole(0, 0, 1, 40));
        // A 4 x 3 item art, drawn by the picture gump in art mode when its art is 0x4000 + 0x20.
        harness.addStaticArt(0x20, TestImage::solid(4, 3, 0x0600));
        harness.addCursorArt(8, 8, 0, 0);
        harness.useFixedWidthFonts(4, 6, 2);
        harness.start();
        harness.fillWorld(kWorld);
        testsupport::InstallMessageGumps(true);
        messageGumpOkSlot().install(&ok);
    }
    void TearDown() override
    {
        messageGumpOkSlot().reset();
        testsupport::InstallMessageGumps(false);
    }

    // A whole frame is drawn before each sample, so the pixel reflects any change made since the
    // last draw, such as a new blend or art mode.
    uint16_t shown(int x, int y)
    {
        harness.drawFrame();
        return harness.framePixel(x, y);
    }

    /** The OK installed the way the login side installs its own: recorded, then the message closes. */
    class RecordingOk final : public MessageGumpOk {
    public:
        explicit RecordingOk(std::vector<OkCall>& calls) : calls_(calls) {}
        // Destroying the message here is what makes IsLiveGump false once Enter or the button is
        // used.
        void Ok(CGump* message, CGump* owner, int value) override
        {
            calls_.push_back({message, owner, value});
            CGumpManager::DestroyGump(message);
        }

    private:
        // oks is declared before ok in the fixture, so the vector exists when ok binds this
        // reference.
        std::vector<OkCall>& calls_;
    };

    GumpHarness harness;
    // Declared after harness, so the harness is constructed before the driver that takes it.
    GumpEventDriver driver{harness};
    std::vector<OkCall> oks;
    RecordingOk ok{oks};
};

TEST_F(MessageGumpsTest, TheManagersMessageIsBlockingCentredModalAndClosesOnEnterOrItsButton)
{
    // Outside the game the message is centred on the whole 640 x 480 screen.
    g_bInGame = false;
    auto* owner = new RecordingGump(0, 0, 640, 480, 0x0700);
    auto* message = static_cast<CWaitingGump*>(CGumpManager::ShowMessageGump("Bogus return ping", owner, 1, 7, 0));
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message->name, "waiting gump");
    // Two 10-pixel frame pieces around the content: 288 wide and 144 high, so the left edge is 320
    // - 144 = 176 and the top 240 - 72 = 168.
    EXPECT_EQ(message->width, 2 * 10 + 268);
    EXPECT_EQ(message->height, 2 * 10 + 124);
    const GumpRect rect = message->ScreenRect();
    EXPECT_EQ(rect.left, 320 - 144);
    EXPECT_EQ(rect.top, 240 - 72);
    EXPECT_EQ(CGumpManager::Modal(), message);
    EXPECT_EQ(CGumpManager::First(), message);
    // With 1 as the third argument this is not a progress message, so no wait cursor is requested.
    EXPECT_EQ(MouseManager::WaitCount(), 0);

    // The OK button is centred at height - 2 x its height; a click anywhere else hits the message.
    CButtonGump* button = message->Button();
    EXPECT_EQ(button->artId, 1153);
    EXPECT_EQ(button->x, (message->width - 20) / 2);
    // The button is 8 high, so height - 16 is 144 - 16 = 128; its x is (288 - 20) / 2 = 134.
    EXPECT_EQ(button->y, message->height - 16);
    EXPECT_EQ(shown(rect.left + 5, rect.top + 5), kFramePiece);
    EXPECT_EQ(shown(rect.left + button->x + 1, rect.top + button->y + 1), kOkArt);
    // The point (5, 5) lies far outside the message at (176, 168), yet the modal message still
    // takes the hit.
    EXPECT_EQ(CGumpManager::GetGumpAt(5, 5, nullptr, 0), message);

    // A blocking message does not move; the world behind gets no click.
    driver.drag(rect.left + 50, rect.top + 5, rect.left + 90, rect.top + 25);
    EXPECT_EQ(message->ScreenRect().left, rect.left);
    driver.click(5, 5);
    EXPECT_TRUE(owner->events.empty());

    // Character 13 is Enter; it runs the OK with the value 7 passed to ShowMessageGump and the
    // owner given there.
    driver.typeChar(13);
    ASSERT_EQ(oks.size(), 1u);
    EXPECT_EQ(oks[0].message, message);
    EXPECT_EQ(oks[0].owner, owner);
    EXPECT_EQ(oks[0].value, 7);
    EXPECT_FALSE(IsLiveGump(message));
    EXPECT_EQ(CGumpManager::Modal(), nullptr);

    // A second message with no owner, closed this time by a click 2 pixels inside its button.
    message = static_cast<CWaitingGump*>(CGumpManager::ShowMessageGump("Again", nullptr, 1, 0, 0));
    const GumpRect second = message->ScreenRect();
    driver.click(second.left + message->Button()->x + 2, second.top + message->Button()->y + 2);
    ASSERT_EQ(oks.size(), 2u);
    EXPECT_FALSE(IsLiveGump(message));

    // With no OK installed the message only closes.
    testsupport::ExpectDefaults({"message gump ok"});
    messageGumpOkSlot().reset();
    message = static_cast<CWaitingGump*>(CGumpManager::ShowMessageGump("Plain", nullptr, 1, 0, 0));
    driver.typeChar(13);
    // The count stays at 2, so the recording OK is no longer called once its slot is reset.
    EXPECT_EQ(oks.size(), 2u);
    EXPECT_FALSE(IsLiveGump(message));
}

TEST_F(MessageGumpsTest, AProgressMessageShowsTheWaitCursorWhileItLives)
{
    // A 0 as the third argument gives the progress button art and turns the wait cursor on for as
    // long as the message lives.
    CGump* message = CGumpManager::ShowMessageGump("Connecting... ", nullptr, 0, 0, 0);
    auto* waiting = static_cast<CWaitingGump*>(message);
    EXPECT_EQ(waiting->Button()->artId, 1150);
    EXPECT_EQ(waiting->Button()->hoverArt, 1151);
    EXPECT_EQ(waiting->waitMode, 1);
    EXPECT_EQ(MouseManager::WaitCount(), 1);
    CGumpManager::DestroyGump(message);
    EXPECT_EQ(MouseManager::WaitCount(), 0);
    EXPECT_EQ(MouseManager::RequestedCursor(), MouseManager::kNormalCursor);

    // A small one with the progress button does not wait.
    auto* small = new CWaitingGump(0, 0, "x", nullptr, 1, 0, 0, 0);
    EXPECT_EQ(small->waitMode, 0);
    // Deleting it directly leaves the wait count at 0, since it never requested the wait cursor.
    delete small;
    EXPECT_EQ(MouseManager::WaitCount(), 0);
}

TEST_F(MessageGumpsTest, InTheGameTheMessageIsCentredOnTheGameArea)
{
    // A 400 x 300 game area: the left edge is 100 + (400 - 288) / 2 = 156 and the top 50 + (300 -
    // 144) / 2 = 128.
    CGumpManager::SetGameArea({100, 50, 500, 350});
    CGump* message = CGumpManager::ShowMessageGump("In game", nullptr, 1, 0, 0);
    EXPECT_EQ(message->ScreenRect().left, 100 + (400 - 288) / 2);
    EXPECT_EQ(message->ScreenRect().top, 50 + (300 - 144) / 2);
}

TEST_F(MessageGumpsTest, ASmallMessageIsDraggedByItsOpaquePixelsOnly)
{
    // A full-screen window below catches any hit that falls through the message.
    auto* below = new RecordingGump(0, 0, 640, 480, 0x0700);
    auto* message = new CWaitingGump(0, 0, "Small", nullptr, 0, 0, 0, 0);
    message->AttachToParent(nullptr);
    // 135 x 53: the content size plus two 10-pixel frame pieces in each direction.
    EXPECT_EQ(message->width, 20 + 115);
    EXPECT_EQ(message->height, 20 + 33);
    const GumpRect rect = message->ScreenRect();
    EXPECT_EQ(CGumpManager::GetGumpAt(rect.left, rect.top, nullptr, 0), below); // the transparent corner pixel
    EXPECT_EQ(CGumpManager::GetGumpAt(rect.left + 3, rect.top + 3, nullptr, 0), message);

    // A drag of (20, 10) moves the message by the same amount, and releasing the button clears
    // both the dragging flag and the mouse capture.
    driver.drag(rect.left + 3, rect.top + 3, rect.left + 23, rect.top + 13);
    EXPECT_EQ(message->ScreenRect().left, rect.left + 20);
    EXPECT_EQ(message->ScreenRect().top, rect.top + 10);
    EXPECT_FALSE(message->dragging);
    EXPECT_EQ(MouseManager::Capture(), nullptr);
    // Not closable: the right button leaves it open.
    driver.rightClick(rect.left + 23, rect.top + 13);
    EXPECT_TRUE(IsLiveGump(message));
}

TEST_F(MessageGumpsTest, TheFocusGoesBackToTheFieldThatHadItUnlessItDied)
{
    auto* window = new RecordingGump(10, 10, 200, 60, 0x0700);
    auto* field = new CInputControlGump(10, 10, window, 120, 20, CInputControlGump::ModeText, 30, 0, 902, 1, 0, 0);
    CGumpManager::SetFocus(field);
    // The field holds "a" before the message opens; the 'b' sent while the message is open must
    // not reach it.
    driver.typeChar('a');
    CGump* message = CGumpManager::ShowMessageGump("Unacceptable name.", nullptr, 1, 0, 0);
    EXPECT_EQ(CGumpManager::Focus(), message);
    driver.typeChar('b'); // the message takes the keys while it is open
    driver.typeChar(13);
    EXPECT_EQ(CGumpManager::Focus(), field);
    driver.typeChar('c');
    EXPECT_EQ(field->Text(), "ac");

    // The field dies while the message is open: the focus is dropped, nothing dangles.
    auto* message2 = static_cast<CWaitingGump*>(CGumpManager::ShowMessageGump("Again", window, 1, 0, 0));
    EXPECT_EQ(message2->PreviousFocus(), field);
    CGumpManager::DestroyGump(window);
    EXPECT_EQ(message2->PreviousFocus(), nullptr);
    EXPECT_EQ(message2->Owner(), nullptr);
    driver.typeChar(13);
    // The OK still runs, now with a null owner; the first entry comes from the earlier message,
    // and after it the focus is left empty.
    ASSERT_EQ(oks.size(), 2u);
    EXPECT_EQ(oks[1].owner, nullptr);
    EXPECT_EQ(CGumpManager::Focus(), nullptr);
}

TEST_F(MessageGumpsTest, AWindowOpenedBehindAStandingMessageDoesNotTakeItsKeys)
{
    // Two messages stacked, each taking the keys in turn.
    CGump* first = CGumpManager::ShowMessageGump("not sequencing!", nullptr, 1, 0, 0);
    CGump* message = CGumpManager::ShowMessageGump("not sequencing!", nullptr, 1, 0, 0);
    EXPECT_EQ(CGumpManager::Focus(), message) << "a message over a message takes the keys";
    // A window with a field opens while the message stands, and its field asks for the keys.
    auto* window = new RecordingGump(10, 10, 200, 60, 0x0700);
    auto* field = new CInputControlGump(10, 10, window, 120, 20, CInputControlGump::ModeText, 30, 0, 902, 1, 0, 0);
    // While a message stands, the field's request for the keys leaves the focus on the message; it
    // is honoured only once both messages are answered, in the order top first.
    CGumpManager::SetFocus(field);
    EXPECT_EQ(CGumpManager::Focus(), message);
    driver.typeChar('x');
    driver.typeChar(13);
    EXPECT_EQ(field->Text(), "");
    ASSERT_EQ(oks.size(), 1u);
    EXPECT_EQ(oks[0].message, message);
    EXPECT_EQ(CGumpManager::Focus(), first);
    driver.typeChar(13);
    ASSERT_EQ(oks.size(), 2u);
    EXPECT_EQ(oks[1].message, first);
    // Once the messages are answered, the field that asked takes the keys.
    EXPECT_EQ(CGumpManager::Focus(), field);
    driver.typeChar('y');
    EXPECT_EQ(field->Text(), "y");
}

// A yes/no question takes no keys and hands none back: a field that asks for the keys while it
// stands has them once the question is answered.
TEST_F(MessageGumpsTest, AFieldOpenedBehindAYesNoQuestionHasTheKeysOnceItIsAnswered)
{
    // The question becomes modal as soon as it is constructed, without being attached.
    auto* question = new CYesNoGump("Leave?", nullptr, nullptr, 0);
    ASSERT_EQ(CGumpManager::Modal(), question);
    auto* window = new RecordingGump(10, 10, 200, 60, 0x0700);
    auto* field = new CInputControlGump(10, 10, window, 120, 20, CInputControlGump::ModeText, 30, 0, 902, 1, 0, 0);
    CGumpManager::SetFocus(field);
    // Destroying the question hands the keys to the field that asked for them while it stood.
    CGumpManager::DestroyGump(question);
    driver.typeChar('y');
    EXPECT_EQ(CGumpManager::Focus(), field);
    EXPECT_EQ(field->Text(), "y") << "the keys went nowhere";
}

TEST_F(MessageGumpsTest, TheTextIsDrawnInsideItsRectangleInBothWidths)
{
    std::map<char16_t, testsupport::UnicodeGlyphSpec> glyphs;
    // Every character from 'A' to 'z' is a 5 x 7 ink block and a space is 3 wide, so any drawn
    // text changes pixels.
    for (char16_t c = u'A'; c <= u'z'; ++c)
        glyphs[c] = testsupport::inkBlock(5, 7);
    const std::vector<uint8_t> font = testsupport::buildUnicodeFont(glyphs);
    setUnicodeFontData(0, font.data(), font.size());
    UnicodeSetSpaceWidth(3);
    // Both text widths are tried; only the Unicode one fills WideText.
    for (int unicode : {0, 1}) {
        auto* message = new CWaitingGump(0, 0, "A long message that wraps over several lines of the box", nullptr, 0,
                                         1, 0, unicode);
        EXPECT_EQ(message->WideText().empty(), unicode == 0);
        // Frame 0 holds the text over the background and frame 1 the background alone, so the
        // pixels that differ are the text.
        const GumpBitmap* text = message->Frame(0);
        const GumpBitmap* background = message->Frame(1);
        int changed = 0;
        for (int y = 0; y < message->height; ++y)
            for (int x = 0; x < message->width; ++x)
                if (text->pixel(x, y) != background->pixel(x, y)) {
                    ++changed;
                    // Every changed pixel must lie within x 44 to 311 and y 44 to 167, and at
                    // least one must change, so an empty draw fails too.
                    EXPECT_TRUE(x >= 44 && x < 312 && y >= 44 && y < 168) << x << "," << y;
                }
        EXPECT_GT(changed, 0);
        delete message;
    }
    // Making and destroying the messages leaves the space width set above unchanged.
    EXPECT_EQ(UnicodeGetSpaceWidth(), 3);
    unloadUnicodeFonts();
}

TEST_F(MessageGumpsTest, APictureIsDrawnButNeverHit)
{
    auto* below = new RecordingGump(0, 0, 640, 480, 0x0700);
    std::vector<uint16_t> pixels(6 * 4, kPicture);
    // A zero pixel is transparent: the picture's top-left pixel shows the window below.
    pixels[0] = 0;
    auto* picture = new CDumbGump(100, 100, 0, 6, 4, 0, pixels.data(), -1);
    picture->AttachToParent(nullptr);
    EXPECT_STREQ(picture->name, "dumb gump");
    EXPECT_EQ(shown(101, 101), kPicture);
    EXPECT_EQ(shown(100, 100), 0x0700); // transparent
    // Even at an opaque pixel the hit goes to the window below.
    EXPECT_EQ(CGumpManager::GetGumpAt(101, 101, nullptr, 0), below);
    // Blending gives a colour that is neither the picture's nor the window's.
    picture->blend = 1;
    const uint16_t blended = shown(101, 101);
    EXPECT_NE(blended, kPicture);
    EXPECT_NE(blended, 0x0700);

    // Art mode draws the item art at the gump's place.
    picture->artMode = 1;
    // The item art is 4 pixels wide, so (104, 100) is past it and shows the window below.
    picture->art = 0x4000 + 0x20;
    EXPECT_EQ(shown(100, 100), 0x0600);
    EXPECT_EQ(shown(104, 100), 0x0700);

    // A click on it reaches the window below.
    driver.click(101, 101);
    EXPECT_FALSE(below->events.empty());
}

TEST_F(MessageGumpsTest, ASignShowsItsTextIsDraggedAndClosesOnTheRightButton)
{
    // The sign uses gump art 900, 60 x 40, with a transparent left column.
    auto* sign = new CSignGump(50, 60, 900, 0, "Inn", nullptr);
    sign->AttachToParent(nullptr);
    EXPECT_EQ(sign->width, 60);
    EXPECT_EQ(sign->height, 40);
    EXPECT_EQ(sign->IsSignGump(), 1);
    const GumpBitmap* frame = sign->Frame(0);
    // The text "Inn" starts at the content corner, so it covers the pixel at (1, 0), while (30,
    // 30) keeps the sign's colour.
    EXPECT_NE(frame->pixel(1, 0), 0x0500); // the first glyph's top-left, at the content corner
    EXPECT_EQ(frame->pixel(30, 30), 0x0500);
    // Screen point (50, 90) is the sign's column 0, which is transparent, and no gump lies below,
    // so nothing is hit.
    EXPECT_EQ(CGumpManager::GetGumpAt(50, 90, nullptr, 0), nullptr); // the transparent column
    EXPECT_EQ(CGumpManager::GetGumpAt(70, 80, nullptr, 0), sign);

    // A drag of (10, 4) moves the sign from (50, 60) to (60, 64).
    driver.drag(70, 80, 80, 84);
    EXPECT_EQ(sign->x, 60);
    EXPECT_EQ(sign->y, 64);
    // The point (85, 90) lies inside the moved sign, and the right button closes it.
    driver.rightClick(85, 90);
    EXPECT_FALSE(IsLiveGump(sign));
}

} // namespace
