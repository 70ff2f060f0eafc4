/** @file The sample install's text box frames: near-black text reads inside them, and the colour panels stay open over their colour bars. */
#include "client/data/gump_art.h"
#include "client/gumps/framework/html_box.h"
#include "client/gumps/framework/html_document.h"
#include "client/gumps/login/creation_screens.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/sample_install/write_data_files.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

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
