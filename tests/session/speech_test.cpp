/** @file Speech from the server shown by its type and speaker in the real speech display, and the player's emote and keyword speech sent. */
#include "client/core/player_files.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/speech_sender.h"
#include "client/gumps/game/bark_gump.h"
#include "client/gumps/game/speech_display.h"
#include "client/net/packet_table.h"
#include "client/render/text_manager.h"
#include "client/session/speech.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"
#include "tests/session/login_fixture.h"
#include "tests/support/client_pieces.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/gump_harness.h"
#include "tests/support/slot_check.h"
#include "tests/support/packet_handoff.h"

#include <gtest/gtest.h>

namespace {

// The defaults these tests mean: the world's objects come and go without the game windows.
const testsupport::SuiteDefaults kSpeechShownDefaults("SpeechShown", {"world gumps"});
// The game screen is not there (the window title goes to the main window).
const testsupport::SuiteDefaults kSpeechSentDefaults("SpeechSent", {"overhead messages", "weather"});

using testsupport::Bytes;
using testsupport::ServerPacket;

// Drives speech packets straight into the speech handlers and reads the outcome from two places:
// TextManager's journal lines and the bark gump hanging off the speaker's overheadMessages.
class SpeechShown : public ::testing::Test {
protected:
    // Art fonts are set before harness.start() and TextManager startup. The handler table is reset
    // before the speech handlers go in, so a dispatch reaches them and not what an earlier suite
    // left installed.
    void SetUp() override
    {
        harness.useFixedWidthFonts(6, 10, 4);
        harness.start();
        TextManager::startup();
        testsupport::InstallSpeechDisplay(true);
        ResetPacketHandlers();
        InstallSpeechHandlers();
        ResetSpeechState();
        // Serial 0x101 is the serial the speech packets below name, so their text lands over this
        // mobile; its rect gives the bark a place to be drawn.
        speaker = new CMobile(0x101, 400, 0);
        speaker->rect = {300, 200, 340, 260};
    }
    void TearDown() override
    {
        // The ignore list is cleared here as well as in the test, because a failed ASSERT in the
        // test returns before the test's own clear runs.
        IgnoreList.clear();
        CObjectManager::shutdown();
        ResetPacketHandlers();
        ResetSpeechState();
        testsupport::InstallSpeechDisplay(false);
        TextManager::shutdown();
    }
    static void dispatch(const Bytes& packet) { testsupport::HandToHandler(packet); }
    static Bytes speech(uint32_t serial, uint8_t type, const std::string& name, const std::string& text)
    {
        // Builds the narrow speech packet. Its fields come in the same order unicodeSpeech passes
        // them (serial, 400, type, 0x3B2, 3), followed by a 30-byte name field and NUL-ended text.
        return ServerPacket(PKT_Speech).u32(serial).u16(400).u8(type).u16(0x3B2).u16(3).text(name, 30).text0(text).done();
    }
    static Bytes unicodeSpeech(uint32_t serial, uint8_t type, const std::u16string& text)
    {
        // The wide form always carries language "enu" and the name "Tessa", so only serial, type
        // and text vary between calls.
        return testsupport::ScriptedShard::UnicodeSpeechPacket(serial, 400, type, 0x3B2, 3, "enu", "Tessa", text);
    }
    /** The text over the speaker (null when none). */
    CUnicodeBarkGump* textOver() const
    {
        // The first cast views the overhead pointer as a bark; the dynamic_cast then gives null
        // unless it is a unicode bark.
        return dynamic_cast<CUnicodeBarkGump*>(static_cast<CBarkGump*>(speaker->overheadMessages));
    }
    // Gives an empty string while the journal holds no line, so a check made before any speech
    // never dereferences null.
    static std::string newestLine() { return TextManager::Newest() != nullptr ? TextManager::Newest()->text : ""; }

    testsupport::GumpHarness harness;
    testsupport::ScopedUnicodeFonts fonts{7, 12, 5};
    CMobile* speaker = nullptr;
};

TEST_F(SpeechShown, SpeechIsShownByTypeAndSpeaker)
{
    // Serial 0xFFFFFFFF is shown as "[System]", not by the packet's name "Sys".
    dispatch(speech(0xFFFFFFFF, 1, "Sys", "restart soon"));
    EXPECT_EQ(newestLine(), "[System]: restart soon");
    dispatch(speech(0x101, 1, "Tessa", "hi"));
    EXPECT_EQ(newestLine(), "Tessa: hi");
    // The count is taken here so the next two types can be shown to add no journal line.
    const int32_t lines = TextManager::Count();
    dispatch(speech(0x101, 5, "Tessa", "never shown"));
    dispatch(speech(0x101, 11, "Tessa", "never shown"));
    EXPECT_EQ(TextManager::Count(), lines);
    EXPECT_EQ(speaker->overheadMessages, nullptr);

    // Type 7 goes overhead as a non-persistent bark, and the last speaker records the name with
    // kind 2.
    dispatch(speech(0x101, 7, "Tessa", "a bark"));
    CUnicodeBarkGump* bark = textOver();
    ASSERT_NE(bark, nullptr);
    EXPECT_EQ(bark->Text(), u"a bark");
    EXPECT_FALSE(bark->persistent);
    EXPECT_EQ(SpeechDisplay().lastSpeaker.name, "Tessa");
    EXPECT_EQ(SpeechDisplay().lastSpeaker.kind, 2);
    // A single entry holding the speaker's serial drops both the narrow and the wide speech, so
    // the overhead stays the earlier bark.
    IgnoreList.assign(1, IgnoreEntry{});
    IgnoreList[0].serial = 0x101;
    dispatch(speech(0x101, 0, "Tessa", "ignored"));
    dispatch(unicodeSpeech(0x101, 6, u"ignored too"));
    EXPECT_EQ(textOver(), bark) << "an ignored speaker shows nothing";
    IgnoreList.clear();

    // Unicode speech: cut at 2,047 units; types 5 and 10 and above are never shown.
    dispatch(unicodeSpeech(0x101, 0, std::u16string(3000, u'a')));
    ASSERT_NE(textOver(), nullptr);
    EXPECT_EQ(textOver()->Text().size(), 2047u);
    EXPECT_LE(textOver()->Frame(0)->height, 480) << "its picture holds what the game area shows";
    bark = textOver();
    dispatch(unicodeSpeech(0x101, 5, u"x"));
    dispatch(unicodeSpeech(0x101, 12, u"x"));
    EXPECT_EQ(textOver(), bark);
    // No object has serial 0x999, so the text becomes a system journal line and the last speaker's
    // kind becomes 1.
    dispatch(unicodeSpeech(0x999, 0, u"nobody there"));
    ASSERT_NE(TextManager::Newest(), nullptr);
    EXPECT_EQ(TextManager::Newest()->wideText, u"nobody there") << "no object: a system line";
    EXPECT_EQ(SpeechDisplay().lastSpeaker.kind, 1);
}

class SpeechSent : public nettest::PlainConnectionWorld {};

TEST_F(SpeechSent, AnEmoteIsWrappedInStarsWithTheEmoteHue)
{
    CurrentEmoteHue = 549;
    SendUnicodeSpeechText(u"waves", 2);
    const std::vector<Bytes> out = sent();
    ASSERT_EQ(out.size(), 1u);
    const Bytes& p = out[0];
    EXPECT_EQ(p[0], PKT_UnicodeSpeechRequest);
    EXPECT_EQ(p[3], 2);
    EXPECT_EQ(p[4] << 8 | p[5], 549);
    const Bytes units(p.begin() + 12, p.end());
    EXPECT_EQ(units, (Bytes{0, '*', 0, 'w', 0, 'a', 0, 'v', 0, 'e', 0, 's', 0, '*', 0, 0}));
}

TEST_F(SpeechSent, SpeechWithAKeywordGoesOutInItsKeywordForm)
{
    SpeechKeywords = {{"*hello*", 0x10}, {"bank", 0x2}};
    SendUnicodeSpeechText(u"Well HELLO there", 0);
    SendUnicodeSpeechText(u"goodbye", 0);
    SpeechKeywords.clear();
    const std::vector<Bytes> out = sent();
    ASSERT_EQ(out.size(), 2u);
    // Mode with the keyword bit pair, then one id packed as 12-bit values (count 1, id 0x10) and UTF-8 text.
    EXPECT_EQ(out[0][3], 0xC0);
    EXPECT_EQ(Bytes(out[0].begin() + 12, out[0].begin() + 15), (Bytes{0x00, 0x10, 0x10}));
    EXPECT_EQ(std::string(out[0].begin() + 15, out[0].end()), std::string("Well HELLO there") + '\0');
    EXPECT_EQ(out[1][3], 0) << "no keyword: the plain UTF-16 form";
    EXPECT_EQ(out[1].size(), 12u + 2 * 8);
}

} // namespace
