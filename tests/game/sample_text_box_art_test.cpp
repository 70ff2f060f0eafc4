/** @file The sample install's text box frames: near-black text reads inside them, and the colour panels stay open over their colour bars. */
#include "client/data/gump_art.h"
#include "client/data/hue_manager.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/game/item_prop_gump.h"
#include "client/gumps/framework/html_box.h"
#include "client/gumps/framework/html_document.h"
#include "client/gumps/login/creation_screens.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_text_checks.h"
#include "tools/sample_install/write_data_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

using testsupport::Luminance;

/** The sum of the three 5-bit channels: 0 for black, 93 for white. */
int brightness(uint16_t p)
{
    return (p >> 10 & 31) + (p >> 5 & 31) + (p & 31);
}

class SampleTextBoxArtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(sampleinstall::writeInstallFolders(layout, error)) << error;
        ASSERT_TRUE(sampleinstall::writeDataFiles(layout, error)) << error;
        cache = std::make_unique<testsupport::ScopedDataCache>(layout.install);
    }

    testsupport::TempDir dir;
    sampleinstall::Layout layout{dir.path()};
    std::unique_ptr<testsupport::ScopedDataCache> cache;
    testsupport::ScopedUnicodeFonts fonts{6, 10, 6};
};

// Every text box draws its text in colour 1, next to black: the inside of both frames must be
// light for it to show (the messenger's bodies, lists, web pages and one-line boxes).
TEST_F(SampleTextBoxArtTest, TextBoxesDrawTheirNearBlackTextOnALightInside)
{
    for (const uint32_t flags : {0u, html_flags::ShortText, html_flags::LightFrame | html_flags::ReadOnly}) {
        SCOPED_TRACE(flags);
        HTMLBox box(nullptr, 0, flags | html_flags::NoScrollBar, false, false);
        box.ResizeTo({0, 0, 240, 320});
        box.SetText(u"MMMM", 1);
        const GumpBitmap* bitmap = box.Frame(0);
        ASSERT_NE(bitmap, nullptr);
        int ink = 0, dark = 0, light = 0;
        for (int y = 0; y < bitmap->height; ++y)
            for (int x = 0; x < bitmap->width; ++x) {
                const uint16_t p = bitmap->pixel(x, y);
                if (p == 1)
                    ++ink;
                else if (brightness(p) >= 60)
                    ++light;
                else
                    ++dark;
            }
        EXPECT_GT(ink, 0);
        // The frame's rim (and the text box frame's open band) may be dark; the rest is light.
        EXPECT_GT(light, 4 * dark) << "light " << light << ", dark " << dark;
    }
}

// The item window of a clicked item in the open backpack stands at the press, its title in colour
// 30 of its hue inside an outline of colour 1: the title reads against that outline, whatever
// colour of the backpack's art lies around it.
TEST_F(SampleTextBoxArtTest, TheItemWindowsTitleReadsOnTheOpenBackpack)
{
    std::ifstream file(layout.install / "hues.mul", std::ios::binary);
    const std::vector<uint8_t> hues{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    HueManager::LoadFrom(hues.data(), hues.size());
    const HueEntry* hue = HueManager::GetHue(CItemPropGump::kHue);
    ASSERT_NE(hue, nullptr);
    const double title = Luminance(hue->colors[30]), outline = Luminance(1);
    EXPECT_GE((std::max(outline, title) + 0.05) / (std::min(outline, title) + 0.05), 4.5);
    HueManager::LoadFrom(nullptr, 0);
}

// The one-line field art (the password question's, the text query's) holds its field's text, from
// the field's margins down a line of the fonts (12 rows), on its light inside: no rim cuts its top.
TEST_F(SampleTextBoxArtTest, TheOneLineFieldsTextStandsOnItsLightInside)
{
    std::vector<uint16_t> pixels;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(ExpandGumpArt(1141, pixels, w, h, 640, 480));
    const CInputControlGump margins(0, 0, nullptr, 10, 10, CInputControlGump::ModeText, 10, 1, 902, 1, 0, 0);
    ASSERT_GE(h, margins.topMargin + 12);
    for (int32_t y = margins.topMargin; y < margins.topMargin + 12; ++y)
        for (int32_t x = margins.leftMargin; x < w - margins.leftMargin; ++x)
            ASSERT_GE(brightness(pixels[static_cast<size_t>(y * w + x)]), 60) << x << ", " << y;
}

// A colour panel of the creation screen writes its caption at its corner in a light hue over the
// colour bar the screen draws under it: inside its rim the panel stays open.
TEST_F(SampleTextBoxArtTest, TheColourPanelsStayOpenInsideTheirRim)
{
    CPanelChoiceGump panel(nullptr, 3500, 0, 0, 130, 40, "", 1153);
    const GumpBitmap* bitmap = panel.Frame(0);
    ASSERT_NE(bitmap, nullptr);
    for (int y = 2; y < 38; ++y)
        for (int x = 2; x < 128; ++x)
            ASSERT_EQ(bitmap->pixel(x, y), 0) << x << ", " << y;
}

} // namespace
