/** @file The sample install writer's whole-file helper: written, replaced, and failures reported. */
#include "tools/sample_install/sample_install.h"
#include "tools/sample_install/write_login_art.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

namespace {

TEST(SampleInstallFiles, AWholeFileIsWrittenOrTheFailureNamesIt)
{
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(sampleinstall::writeWholeFile(dir.file("a.cfg"), std::string("long old content\r\n"), error));
    ASSERT_TRUE(sampleinstall::writeWholeFile(dir.file("a.cfg"), std::string_view("new\0x", 5), error));
    EXPECT_EQ(dir.read("a.cfg"), std::string("new\0x", 5)) << "replaced whole, NULs kept";
    ASSERT_TRUE(sampleinstall::writeWholeFile(dir.file("b.mul"), std::vector<uint8_t>{0x00, 0xFF, 0x7F}, error));
    EXPECT_EQ(dir.read("b.mul"), std::string("\x00\xFF\x7F", 3));
    EXPECT_TRUE(error.empty());

    struct Case {
        std::string path;
        const char* why;
    };
    const Case cases[] = {
        {dir.file("no-folder/c.mul"), "a folder that does not exist"},
        {dir.path().string(), "a folder in place of the file"},
        // Accepts the open but no byte: only the close shows the buffered bytes were lost.
        {"/dev/full", "a full disk"},
    };
    for (const Case& c : cases) {
        if (c.path == "/dev/full" && !std::filesystem::exists(c.path)) continue;
        error.clear();
        EXPECT_FALSE(sampleinstall::writeWholeFile(c.path, std::string("abc"), error)) << c.why;
        EXPECT_EQ(error, "cannot write " + c.path) << c.why;
    }
}

} // namespace

namespace {

TEST(SampleInstallFiles, TheClientLinkLeadsToTheBuiltClientAndReplacesWhatWasThere)
{
    testsupport::TempDir dir;
    const sampleinstall::Layout layout(dir.path() / "sample");
    std::string error;
    ASSERT_TRUE(sampleinstall::writeInstallFolders(layout, error)) << error;
    const std::string first = dir.write("build1/client", "#!/bin/sh\n");
    const std::string second = dir.write("build2/client", "#!/bin/sh\n");
    ASSERT_TRUE(sampleinstall::writeClientLink(layout, first, error)) << error;
    // Written again (a rebuilt writer), the link follows the new build.
    ASSERT_TRUE(sampleinstall::writeClientLink(layout, second, error)) << error;
    const std::filesystem::path link = layout.install / "client";
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), std::filesystem::path(second));
    EXPECT_TRUE(error.empty());

    EXPECT_FALSE(sampleinstall::writeClientLink(sampleinstall::Layout(dir.path() / "none"), second, error));
    EXPECT_NE(error.find("cannot link"), std::string::npos);
}

} // namespace

namespace {

// A standard button's art carries its label: inside the rim, pixels of a colour neither the rim's nor the fill's.
TEST(SampleInstallFiles, TheStandardButtonsCarryTheirLabelsInTheirArt)
{
    std::map<uint32_t, std::vector<uint16_t>> arts;
    std::map<uint32_t, uint32_t> widths;
    sampleinstall::drawLoginScreenArt([&](uint32_t id, uint32_t w, uint32_t, const std::vector<uint16_t>& px) {
        arts[id] = px;
        widths[id] = w;
    });
    for (uint32_t first : {5507u, 5510u, 5513u, 5516u, 5519u, 5522u, 5525u})
        for (uint32_t id = first; id < first + 3; ++id) {
            ASSERT_TRUE(arts.count(id)) << id;
            const std::vector<uint16_t>& px = arts[id];
            const uint16_t rim = px[0], fill = px[static_cast<size_t>(3) * widths[id] + 3];
            EXPECT_TRUE(std::any_of(px.begin(), px.end(), [&](uint16_t c) { return c != rim && c != fill; }))
                << "art " << id << " has no label";
        }
}

} // namespace

namespace {

// The message box sizes itself from the frame corner 2600 (2 w + 268 by 2 h + 124) and lays its text in
// (44, 44)-(312, 168); the character screen's frame starts at y 70 with its title at h + 60. Both must lie
// inside the frame's rim, which ends where the corner's diagonal first meets the fill.
TEST(SampleInstallFiles, TheMessageBoxAndTheCharacterTitleLieInsideTheFrameRim)
{
    std::vector<uint16_t> corner;
    uint32_t w = 0, h = 0;
    sampleinstall::drawLoginScreenArt([&](uint32_t id, uint32_t width, uint32_t height, const std::vector<uint16_t>& px) {
        if (id != 2600) return;
        corner = px;
        w = width;
        h = height;
    });
    ASSERT_FALSE(corner.empty());
    uint32_t rim = 0;
    while (rim < std::min(w, h) && corner[static_cast<size_t>(rim) * w + rim] == corner[0]) ++rim;
    EXPECT_LE(rim, 44u) << "the text would start on the rim";
    EXPECT_GE(2 * w + 268 - rim, 312u) << "the text's right edge crosses the box's rim";
    EXPECT_GE(2 * h + 124 - rim, 168u) << "the text's bottom crosses the box's rim";
    EXPECT_GE(h + 60, 70 + rim) << "the character screen's title crosses its frame";
}

} // namespace

namespace {

struct DrawnArt {
    uint32_t w = 0, h = 0;
    std::vector<uint16_t> px;
    uint16_t at(uint32_t x, uint32_t y) const { return px[static_cast<size_t>(y) * w + x]; }
};

std::map<uint32_t, DrawnArt> loginArt()
{
    std::map<uint32_t, DrawnArt> arts;
    sampleinstall::drawLoginScreenArt([&](uint32_t id, uint32_t w, uint32_t h, const std::vector<uint16_t>& px) {
        arts[id] = {w, h, px};
    });
    return arts;
}

// Every button of the login and creation screens shows what it does: inside its rim, pixels of a
// colour that is neither the corner's (rim or transparent surround) nor the fill's. The fill is read
// in the fourth row at the middle, inside the rim of plates and round buttons alike.
TEST(SampleInstallFiles, EveryLoginScreenButtonCarriesItsLabelInItsArt)
{
    const std::map<uint32_t, DrawnArt> arts = loginArt();
    const std::pair<uint32_t, const char*> buttons[] = {
        {1150, "message box and delete question: cancel, no"}, {1153, "message box and delete question: OK, yes"},
        {1144, "password question: cancel"}, {1147, "password question: OK"},
        {5530, "character screen: delete"}, {5533, "character screen: new"},
        {5608, "shard screen: choose"}, {2363, "shard sort 1"}, {2366, "shard sort 2"}, {2369, "shard sort 3"},
        {1805, "creation: female"}, {1808, "creation: male"},
    };
    for (const auto& [first, what] : buttons)
        for (uint32_t id = first; id < first + 3; ++id) {
            ASSERT_TRUE(arts.count(id)) << id << " " << what;
            const DrawnArt& art = arts.at(id);
            const uint16_t corner = art.at(0, 0), fill = art.at(art.w / 2, 3);
            EXPECT_TRUE(std::any_of(art.px.begin(), art.px.end(), [&](uint16_t c) { return c != corner && c != fill; }))
                << "art " << id << " (" << what << ") has no label";
        }
}

// The standard buttons lie at x 14 down the left of every login screen (at these rows). The
// profession screen's frame starts at x 80, the creation screen's frames at 82 with the hair labels
// at 97, and the start city map is drawn at (57, 49): no button may cover them.
TEST(SampleInstallFiles, TheStandardButtonsLeaveTheCreationFramesLabelsAndCityMapClear)
{
    const std::map<uint32_t, DrawnArt> arts = loginArt();
    const DrawnArt& map = arts.at(5528);
    const std::pair<uint32_t, int> buttons[] = {{5519, 146}, {5522, 205}, {5516, 268}, {5510, 386}, {5507, 410}, {5525, 434}};
    for (const auto& [art, top] : buttons) {
        const DrawnArt& button = arts.at(art);
        const int right = 14 + static_cast<int>(button.w);
        EXPECT_LE(right, 80) << "button " << art << " covers the profession screen's frame";
        uint32_t covered = 0;
        for (int y = std::max(top, 49); y < std::min(top + static_cast<int>(button.h), 49 + static_cast<int>(map.h)); ++y)
            for (int x = 57; x < right; ++x) covered += map.at(static_cast<uint32_t>(x - 57), static_cast<uint32_t>(y - 49)) != 0;
        EXPECT_EQ(covered, 0u) << "button " << art << " covers the city map";
    }
}

// The name field lies at (250, 63) with its text 7 and 2 pixels in: 16-row glyphs from (257, 65).
// The caption tab (1801 at 280, 53) and the tray (1802, 1803, 1804 from 240, 73) are drawn around it
// and must leave those rows clear, so the typed name never has a bar through it.
TEST(SampleInstallFiles, TheNameFieldsCaptionAndTrayLeaveItsTextClear)
{
    const std::map<uint32_t, DrawnArt> arts = loginArt();
    const struct {
        uint32_t art;
        int x, y;
    } pieces[] = {{1801, 280, 53}, {1802, 240, 73}, {1803, 247, 73}, {1804, 463, 73}};
    for (const auto& piece : pieces) {
        const DrawnArt& art = arts.at(piece.art);
        uint32_t crossing = 0;
        for (uint32_t y = 0; y < art.h; ++y)
            for (uint32_t x = 0; x < art.w; ++x) {
                const int sx = piece.x + static_cast<int>(x), sy = piece.y + static_cast<int>(y);
                crossing += art.at(x, y) != 0 && sx >= 257 && sx < 460 && sy >= 65 && sy < 81;
            }
        EXPECT_EQ(crossing, 0u) << "art " << piece.art << " crosses the name field's text";
    }
}

} // namespace
