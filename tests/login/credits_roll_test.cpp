/** @file The credits roll: its pacer, the scroll from line to line, and the roll from the file to the key that ends it under a manual clock. */
#include "client/gumps/login/credits_roll.h"

#include "client/core/media_services.h"
#include "client/data/unicode_font.h"
#include "tests/support/gump_harness.h"
#include "tests/support/slot_check.h"
#include "tests/support/unicode_font_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using Kind = platform::WindowMessage::Kind;
using testsupport::GumpHarness;

// In each case every frame first asks for a plan, spends its wait, then runs frameMs on the clock.
// With 10 ms frames the first plan comes before any frame has been measured, so it waits nothing,
// and each of the other 29 waits 33 - 10 = 23 ms.
TEST(CreditsPacer, KeepsThePaceWhenFramesRunLongAndWaitsWhenTheyRunShort)
{
    const struct {
        const char* what;
        uint32_t frameMs;
        int frames;
        int steps;      // made by all the frames; -1: as many as 33 ms periods went by
        uint32_t waits; // waited by all the frames
    } cases[] = {
        {"frames on time", 33, 30, 30, 0},
        {"quick frames wait the rest", 10, 30, 30, 29 * 23},
        {"frames of 100 ms: about three steps each", 100, 30, -1, 0},
    };
    for (const auto& c : cases) {
        CreditsPacer pacer;
        uint32_t now = 0;
        int steps = 0;
        uint32_t waited = 0;
        for (int f = 0; f < c.frames; ++f) {
            const CreditsPacer::Plan plan = pacer.plan();
            steps += plan.steps;
            waited += plan.wait;
            // The wait moves the clock before frameStarted, so the pacer measures the frame alone
            // and not the wait before it.
            now += plan.wait;
            pacer.frameStarted(now);
            now += c.frameMs;
            pacer.frameEnded(now);
        }
        EXPECT_EQ(waited, c.waits) << c.what;
        if (c.steps < 0) {
            // The steps keep up with the time the frames took.
            EXPECT_GE(steps, static_cast<int>(now / 33) - 3) << c.what;
            // The last frame's 100 ms is recorded by frameEnded, but no plan follows it, so about
            // three periods are never turned into steps; the lower bound allows for them.
            EXPECT_LE(steps, static_cast<int>(now / 33) + 1) << c.what;
        } else {
            EXPECT_EQ(steps, c.steps) << c.what;
        }
    }
}

TEST(CreditsPacer, TheRemainderKeepsTheSignOfTheBalance)
{
    CreditsPacer pacer;
    pacer.frameStarted(0);
    pacer.frameEnded(100); // 33 - 100 = -67
    const CreditsPacer::Plan plan = pacer.plan();
    // One step is the frame's own, and -67 / 33 truncates to -2, giving two catch-up steps. The
    // remainder -67 % 33 is -1, because C++ gives a remainder the sign of the dividend.
    EXPECT_EQ(plan.steps, 3);
    EXPECT_EQ(plan.wait, 0u);
    EXPECT_EQ(pacer.balance(), -1);
}

// Two one-letter lines whose last field is the height the roll scrolls past; the tests trace the
// steps from those heights.
CreditsScript twoLines(int firstHeight, int secondHeight)
{
    CreditsScript script;
    script.lines = {{u"A", 0x7FFF, 0, 10, firstHeight}, {u"B", 0x7FFF, 0, 10, secondHeight}};
    return script;
}

TEST(CreditsRoll, EachLineLeavesTheTopBeforeTheNextBecomesCurrent)
{
    CCredits roll;
    // An empty script is refused, so a roll is never loaded with nothing to show.
    EXPECT_FALSE(roll.Load(CreditsScript{})) << "no text line";
    ASSERT_TRUE(roll.Load(twoLines(18, 30)));
    EXPECT_EQ(roll.scroll(), -30);
    // The first line goes at scroll 18 + 480: the second becomes current at 18 - 30 + 480.
    int steps = 0;
    // The bound on steps makes a roll that never advances fail the test instead of hanging it.
    while (roll.currentLine() == 0 && ++steps < 1000)
        roll.Step();
    EXPECT_EQ(steps, 30 + 18 + 480);
    EXPECT_EQ(roll.scroll(), 18 - 30 + 480);
    while (!roll.done() && ++steps < 2000)
        roll.Step();
    EXPECT_TRUE(roll.done());
    // From 468 the second line needs 30 + 30 - 18 = 42 more steps to reach 30 + 480, its own
    // height plus 480.
    EXPECT_EQ(steps, 30 + 18 + 480 + 30 + 30 - 18 + 1 - 1);
}

/** Records what the roll asks of the music. */
class RecordedMusic final : public MusicServices {
public:
    // Only the song number is recorded; the other two arguments are ignored.
    void PlaySong(int song, int, int) override { played.push_back(song); }
    void Stop() override { ++stops; }
    std::vector<int> played;
    int stops = 0;
};

class CreditsRollRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness.addCursorArt(8, 8, 0, 0);
        harness.useFixedWidthFonts(4, 6, 4);
        harness.start();
        std::map<char16_t, testsupport::UnicodeGlyphSpec> glyphs;
        for (char16_t c = u'A'; c <= u'z'; ++c)
            glyphs[c] = testsupport::inkBlock(6, 10);
        font_ = testsupport::buildUnicodeFont(glyphs);
        // Every font slot gets the same built font, so whichever font the roll picks has glyphs
        // from 'A' to 'z'.
        for (int i = 0; i < kUnicodeFontCount; ++i)
            setUnicodeFontData(i, font_.data(), font_.size());
        SetMusicServices(&music);
    }
    void TearDown() override
    {
        // The recorder is a fixture member and is destroyed with it, so the services pointer is
        // cleared before that happens.
        SetMusicServices(nullptr);
        unloadUnicodeFonts();
    }

    void writeCredits(const std::string& text)
    {
        // The file is written in binary mode so its "\n" line ends reach the roll unchanged.
        std::ofstream out(harness.sandbox().dir().path() / "hd" / "credits.dat", std::ios::binary);
        out << text;
    }
    void post(Kind kind) { harness.window().postMessage(platform::WindowMessage::of(kind)); }

    GumpHarness harness;
    RecordedMusic music;
    std::vector<uint8_t> font_;
};

TEST_F(CreditsRollRun, WithoutAFileOrWithoutTextNothingRollsAndNothingPlays)
{
    CCredits roll;
    const uint32_t before = harness.clock().tickCount();
    EXPECT_FALSE(roll.Run()) << "no credits.dat";
    writeCredits("! song 2\n! color #FFFFFF\n");
    EXPECT_FALSE(roll.Run()) << "settings lines only";
    // A file far larger than any credits (a sparse one, a wrong file of that name) is refused, not read whole.
    writeCredits("Thanks\n");
    // 1 << 42 is 4 TiB, which the filesystem can make sparse. Run must refuse the file by its size
    // without reading it.
    std::filesystem::resize_file(harness.sandbox().dir().path() / "hd" / "credits.dat", uintmax_t{1} << 42);
    EXPECT_FALSE(roll.Run()) << "a credits.dat of 4 TiB";
    EXPECT_TRUE(music.played.empty());
    EXPECT_EQ(music.stops, 0);
    // An unchanged tick count shows that Run returned before pacing a single frame.
    EXPECT_EQ(harness.clock().tickCount(), before) << "back at once";
}

TEST_F(CreditsRollRun, AKeyEndsTheRollAndTheMusicTheSongsFollowEachOther)
{
    writeCredits("! song 4 song 6\nThe Team\n\nThanks\n");
    post(Kind::MusicNotify);
    post(Kind::MusicNotify);
    post(Kind::MusicNotify);
    post(Kind::MouseMove);
    post(Kind::KeyDown);
    CCredits roll;
    EXPECT_TRUE(roll.Run());
    EXPECT_FALSE(roll.done()) << "ended by the key, not the end of the text";
    // Three notifies after the first song give three more plays, alternating between the two songs
    // of the settings line.
    EXPECT_EQ(music.played, (std::vector<int>{4, 6, 4, 6})) << "the first song, then each end plays the next";
    EXPECT_EQ(music.stops, 2) << "stopped before the roll and after it";
    // A scroll above its start value of -30 shows the roll advanced before the key ended it.
    EXPECT_GT(roll.scroll(), -30);
}

TEST_F(CreditsRollRun, WithoutInputTheTextRollsToItsEndAtOnePixelPer33Ms)
{
    writeCredits("Only line\n");
    CCredits roll;
    const uint32_t before = harness.clock().tickCount();
    EXPECT_TRUE(roll.Run());
    EXPECT_TRUE(roll.done());
    const uint32_t took = harness.clock().tickCount() - before;
    const int steps = 30 + 18 + 480; // a Unicode line is 18 pixels high
    // Two periods of slack allow for the pacer's rounding at the roll's start and end.
    EXPECT_NEAR(static_cast<double>(took), steps * 33.0, 33.0 * 2);
}

} // namespace
