/*
 * Checks the start-up graphic tables and colour helpers: which play size is kept, how colours pack
 * and turn grey under the channel shifts, span darkening and blending, the trig, grey and light
 * tables, the tile diamond's row layout, and how palette.mul is loaded. The fixture fixes the
 * shifts at 10 and 5 and then builds the grey and start-up tables, so every table test reads the
 * 555 layout. Tear-down puts back the play size and span state that some tests change. The palette
 * tests point the install key at a temp folder and call FileManager::startup before
 * GraphicManager::startup, then shut the file manager down.
 */
#include "client/core/file_manager.h"
#include "client/data/span_routines.h"
#include "client/render/graphic_manager.h"
#include "client/render/startup_tables.h"

#include "platform/fs/path.h"
#include "platform/platform.h"
#include "tests/support/file_damage.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

class GraphicTablesTest : public ::testing::Test {
protected:
    // The shifts are set first, so the tables built next use red at bit 10 and green at bit 5. A
    // test that changes the shifts is undone here, not in TearDown.
    void SetUp() override
    {
        GraphicManager::SetChannelShifts(10, 5);
        GraphicManager::BuildGreyTable();
        BuildStartupTables();
    }
    // SetPlaySize and SetBlendMode change globals that other tests read, so both are put back
    // after each test.
    void TearDown() override
    {
        GraphicManager::SetPlaySize(640, 480);
        resetSpanState();
    }
};

TEST_F(GraphicTablesTest, PlaySizeIsLargeOnlyForExactly800By600)
{
    // Only exactly 800 x 600 is kept. Every other size, including 0 x 0 and the larger 1024 x 768,
    // falls back to 640 x 480.
    const struct {
        int32_t w, h, expectW, expectH;
    } cases[] = {{800, 600, 800, 600}, {800, 480, 640, 480}, {1024, 768, 640, 480}, {640, 480, 640, 480}, {0, 0, 640, 480}};
    for (const auto& c : cases) {
        GraphicManager::SetPlaySize(c.w, c.h);
        EXPECT_EQ(GraphicManager::GetPlayWidth(), c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ(GraphicManager::GetPlayHeight(), c.expectH);
        EXPECT_EQ(GraphicManager::GetPlayHalfWidth(), c.expectW / 2);
    }
}

TEST_F(GraphicTablesTest, ColoursPackAndGreyByTheChannelShifts)
{
    EXPECT_EQ(GraphicManager::PackColor(255, 255, 255), 0x7FFF);
    // Each channel is shifted right by 3 and placed: 8 >> 3 = 1 at bit 10, 16 >> 3 = 2 at bit 5,
    // 24 >> 3 = 3 at bit 0.
    EXPECT_EQ(GraphicManager::PackColor(8, 16, 24), (1 << 10) | (2 << 5) | 3);
    EXPECT_EQ(GraphicManager::PackColor(0x1FF, 0, 0), 0x7C00); // each channel taken as 8 bits

    EXPECT_EQ(GraphicManager::GreyColor(0), 0);
    EXPECT_EQ(GraphicManager::GreyColor(0x7FFF), 0x7FFF);
    EXPECT_EQ(GraphicManager::GreyColor(0x7C00), (20 << 10) | (20 << 5) | 20); // (536 x 31 / 100) >> 3
    // A pixel with bit 15 set reads the grey of its low bits, never past the table.
    EXPECT_EQ(GraphicManager::GreyColor(0xFC00), GraphicManager::GreyColor(0x7C00));
    // Bit 15 alone leaves low bits of zero, whose grey is black.
    EXPECT_EQ(GraphicManager::GreyColor(0x8000), 0);

    // With the 565 shifts, red 31 lands at bit 11 (0xF800) and blue 31 at bit 0 (0x001F).
    GraphicManager::SetChannelShifts(11, 6);
    EXPECT_EQ(GraphicManager::PackColor(255, 0, 255), 0xF81F);
}

TEST_F(GraphicTablesTest, DarkenSpanStepsEveryChannelDownToBlackInThirtyOneSteps)
{
    uint16_t pixels[] = {0x7FFF, 0x7C00, 0x0421, 0x0000};
    // Each call lowers every five-bit channel by one and stops at zero, so 0x0421 (1, 1, 1) goes
    // black at once. White reaches 30 here, then 30 more calls bring it to 0.
    DarkenSpan(pixels, 4);
    EXPECT_EQ(pixels[0], (30 << 10) | (30 << 5) | 30);
    EXPECT_EQ(pixels[1], 30 << 10);
    EXPECT_EQ(pixels[2], 0);
    EXPECT_EQ(pixels[3], 0);
    for (int i = 1; i < 31; ++i)
        DarkenSpan(pixels, 1);
    EXPECT_EQ(pixels[0], 0);

    uint16_t wide[] = {0xFFFF, 0x07E0, 0x0020};
    DarkenSpan(wide, 3, PixelFormat::Rgb565); // green by its top five bits, bit 5 cleared
    // In 565, 0xFFFF reads as 31 in each channel, so one step gives 30 in each.
    EXPECT_EQ(wide[0], (30 << 11) | (30 << 6) | 30);
    EXPECT_EQ(wide[1], 30 << 6);
    EXPECT_EQ(wide[2], 0);
}

TEST_F(GraphicTablesTest, BlendModesFollowTheirFormulasAndWrapAtSixteen)
{
    // Each table holds 32 x 32 entries, one for each pair of five-bit values a and k, at index a *
    // 32 + k.
    auto entry = [](int32_t mode, int32_t a, int32_t k) { return BlendTable(mode)[a * 32 + k]; };
    EXPECT_EQ(entry(1, 31, 16), 15);
    EXPECT_EQ(entry(9, 31, 16), 15); // 8-15 act as mode 1
    EXPECT_EQ(BlendTable(9), BlendTable(1));
    EXPECT_EQ(entry(2, 31, 5), 31);  // saturates
    EXPECT_EQ(entry(3, 10, 16), 31);
    EXPECT_EQ(entry(3, 4, 8), 13);
    EXPECT_EQ(entry(4, 8, 16), 16);
    EXPECT_EQ(entry(5, 8, 16), 10);
    EXPECT_EQ(entry(6, 4, 20), 0);   // darker destination over a brighter source
    EXPECT_EQ(entry(7, 4, 20), 16);
    // Mode 16 counts as plain like mode 0 and has no table.
    EXPECT_TRUE(IsPlainBlendMode(0));
    EXPECT_TRUE(IsPlainBlendMode(16));
    EXPECT_EQ(BlendTable(16), nullptr);
    EXPECT_FALSE(IsPlainBlendMode(9));

    SetBlendMode(2); // the span routines blend through the chosen table
    EXPECT_EQ(spanBlendTable(), BlendTable(2));
    // Mode 2 adds per channel and saturates: red 20 + 20 becomes 31, and blue 3 + 4 becomes 7.
    EXPECT_EQ(blendPixel((20 << 10) | 3, (20 << 10) | 4), (31 << 10) | 7);
}

TEST_F(GraphicTablesTest, TrigGreyAndLightTablesHoldTheirValues)
{
    // The values are 16.16 fixed point (65536 is 1.0) over 256 steps a turn, so index 64 is a
    // quarter turn and 128 a half.
    EXPECT_EQ(CosTable()[0], 65536);
    EXPECT_EQ(SinTable()[0], 0);
    EXPECT_EQ(CosTable()[64], 0);
    EXPECT_EQ(SinTable()[64], 65536);
    EXPECT_EQ(CosTable()[128], -65536);
    EXPECT_EQ(SinTable()[32], 46340); // sin 45 degrees truncated
    EXPECT_EQ(SinTable()[160], -46340);

    EXPECT_EQ(GreyLevel(0x7FFF), (31 + 15 + 31) / 3);
    EXPECT_EQ(GreyLevel(0x0400), 0); // bit 10 is not read: the top four red bits only
    // Only blue is set (31), so 31 / 3 gives 10. Bit 15 does not change the level.
    EXPECT_EQ(GreyLevel(0x8000 | 0x001F), 10);

    const LightTables& l = GetLightTables();
    EXPECT_EQ(l.multiply[31 * 32 + 16], 15);
    EXPECT_EQ(l.saturatingAdd[20 * 32 + 20], 31);
    EXPECT_EQ(l.shade[0 * 32 + 17], 17);  // level 0 keeps the channel
    EXPECT_EQ(l.shade[31 * 32 + 31], 0);  // level 31 is black
    EXPECT_EQ(l.shade[16 * 32 + 31], 15);
    EXPECT_EQ(l.shadeGreen[16 * 32 + 31], 15 << 5);
    EXPECT_EQ(l.shadeRed[16 * 32 + 31], 15 << 10);
    EXPECT_EQ(l.darkened[0x7FFF], (27 << 10) | (27 << 5) | 27);
}

TEST_F(GraphicTablesTest, DiamondRowsNarrowTheLowerHalfByOnePixelEachSide)
{
    // The 44-pixel diamond's rows hold a start, a width and a source offset. In the upper half
    // each source is the sum of the earlier widths (row 3: 2 + 4 + 6 = 12). The lower half loses
    // one pixel on each side per row, down to width 0 on row 43.
    const auto& rows = DiamondRows();
    const int32_t expected[][4] = {
        // row, start, width, source
        {0, 21, 2, 0}, {1, 20, 4, 2}, {2, 19, 6, 6}, {3, 18, 8, 12}, {21, 0, 44, 462},
        {22, 1, 42, 507}, {23, 2, 40, 551}, {24, 3, 38, 593}, {42, 21, 2, 1007}, {43, 22, 0, 1011},
    };
    for (const auto& e : expected) {
        const DiamondRow& r = rows[static_cast<size_t>(e[0])];
        EXPECT_EQ(r.start, e[1]) << "row " << e[0];
        EXPECT_EQ(r.width, e[2]) << "row " << e[0];
        EXPECT_EQ(r.source, e[3]) << "row " << e[0];
        EXPECT_EQ(r.end, r.start + r.width);
    }
}

TEST_F(GraphicTablesTest, TheSteeperDiagonalIsChosenByTheCornerDifferences)
{
    EXPECT_EQ(IsSteeperDiagonal(0, 5, 0, -5), 1);
    EXPECT_EQ(IsSteeperDiagonal(10, 0, -10, 0), 0);
    // A tie between the two differences returns 1.
    EXPECT_EQ(IsSteeperDiagonal(0, 3, 3, 0), 1); // equal differences
    EXPECT_EQ(IsSteeperDiagonal(-128, 0, 127, 0), 0);
}

TEST(GraphicManagerStartup, ThePaletteIsReadWholeOrLeftBlack)
{
    platform::ScopedPlatform platform;
    testsupport::TempDir dir;
    // ExePath names a file in the temp folder, so the palette.mul written there is the one
    // start-up reads.
    platform.keyStore().setString(FileManager::INSTALL_KEY, "ExePath", dir.file("client"));
    std::vector<unsigned char> palette(768);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<unsigned char>(i * 7);
    const struct {
        size_t bytes;
        bool kept;
    } cases[] = {{768, true}, {767, false}, {0, false}};
    for (const auto& c : cases) {
        // The file is removed before each case, so an earlier case's palette cannot be read again.
        std::filesystem::remove(dir.path() / "palette.mul");
        if (c.bytes > 0)
            dir.write("palette.mul", std::vector<unsigned char>(palette.begin(), palette.begin() + static_cast<std::ptrdiff_t>(c.bytes)));
        FileManager::startup();
        GraphicManager::startup();
        FileManager::shutdown();
        EXPECT_EQ(GraphicManager::Palette()[5], c.kept ? 35 : 0) << c.bytes;
        EXPECT_EQ(GraphicManager::Palette()[767], c.kept ? static_cast<uint8_t>(767 * 7) : 0) << c.bytes;
        EXPECT_EQ(GraphicManager::GreyColor(0x7FFF), 0x7FFF);
    }
}

} // namespace

namespace {

// palette.mul, damaged in each way, is read at start-up without waiting and without a sanitizer's
// report: whole as its first 768 bytes, or left black; never more than its 768 bytes read.
TEST(GraphicManagerStartup, APaletteDamagedEveryWayIsReadWithoutHarm)
{
    platform::ScopedPlatform platform;
    testsupport::TempDir dir;
    platform.keyStore().setString(FileManager::INSTALL_KEY, "ExePath", dir.file("client"));
    std::vector<uint8_t> palette(768);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<uint8_t>(i * 7 + 1);
    // Cut points fall on every colour boundary from 0 to 768, 257 in all, and feed the damage
    // list.
    std::vector<size_t> cuts; // at each colour of three bytes
    for (size_t at = 0; at <= palette.size(); at += 3)
        cuts.push_back(at);
    for (const testsupport::FileDamage& damage : testsupport::fileDamages(testsupport::spreadCuts(cuts))) {
        SCOPED_TRACE(damage.what);
        const std::filesystem::path path = dir.path() / "palette.mul";
        std::filesystem::remove_all(path);
        damage.apply(path, palette);
        // The expected value comes from the damaged file itself: if 768 bytes can be read, byte
        // 767 must match the disk; otherwise the palette must stay black.
        const auto head = platform::readFileHead(path.string(), 768);
        const bool whole = head && head->size() == 768;
        // Start-up is bounded at 30 seconds, so a damaged file that stalls reading fails the case
        // instead of blocking the run.
        testsupport::withinSeconds(30, "reading palette.mul " + damage.what, [] {
            FileManager::startup();
            GraphicManager::startup();
            FileManager::shutdown();
        });
        EXPECT_EQ(GraphicManager::Palette()[767], whole ? (*head)[767] : 0);
    }
}

} // namespace
