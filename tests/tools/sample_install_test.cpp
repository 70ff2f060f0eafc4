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
