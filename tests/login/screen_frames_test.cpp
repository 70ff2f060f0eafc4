/** @file The first frame of every login screen, pinned by its checksum (a mismatch writes the frame as PNG). */
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/login/creation_screens.h"
#include "client/gumps/login/login_widgets.h"
#include "tests/login/login_test_fixture.h"
#include "tests/support/movie_fixtures.h"

#include <functional>
#include <string>
#include <utility>

namespace logintest {
namespace {

// An empty subclass gives these tests the login fixture under their own suite name.
class ScreenFrames : public LoginScreensTest {};

TEST_F(ScreenFrames, EveryScreenShowsItsFirstFrame)
{
    // The profession screens read hd/prof.txt from the sandbox, so the sample file must be written
    // before they open.
    harness.sandbox().dir().write("hd/prof.txt", sampleinstall::sampleProfessionFile());
    ScreenShard shard;
    shard.id = 1;
    shard.name = "Sample Shard";
    // One shard and a character named Rowan give the shard and character screens a row to draw.
    screenLists().shards = {shard};
    screenLists().characters[0].name = "Rowan";
    struct Screen {
        const char* name;
        std::function<void()> open;
        uint64_t checksum;
    };
    // The order matters: each step acts on the screen that the step before it left open. The
    // warrior choice needs the profession screen, and the appearance steps need the creation
    // screen.
    const Screen screens[] = {
        {"login_shards", [] { OpenShardScreen(); }, 0x270573ba422ebdcaull},
        {"login_characters", [] { OpenCharacterScreen(); }, 0xfa54a2d21499be2cull},
        {"login_professions", [] { NewCharacterCallback(nullptr); }, 0x5ad690745bad9518ull},
        {"login_warrior", [] { loginState().profession->ChooseButton(1); }, 0xf7e87ba52d32a719ull},
        {"login_appearance", [] { loginState().profession->HandleButtonPress(CProfessionGump::kArrow); }, 0x906423c46e1ff4afull},
        {"login_appearance_palette", [] { loginState().creation->OnChildChanged(loginState().creation->shirtPanel); }, 0x5c0bbdba3d09e000ull},
        {"login_appearance_chosen", [] {
             // A press and a release at the centre of picker 3 make one click on its palette.
             CCharCreationGump* creation = loginState().creation;
             CHueControl* palette = creation->pickers[3];
             palette->OnLButtonDown(palette->width / 2, palette->height / 2);
             palette->OnLButtonUp(palette->width / 2, palette->height / 2);
         }, 0x906423c46e1ff4afull}, // the panels again, as the screen opened (the fixture has no hues)
        {"login_city", [] {
             // A name is typed and then checked, and the checksum that follows is the city
             // screen's frame.
             loginState().creation->nameField->SetText("Rowan");
             loginState().creation->NameCheck();
         }, 0x3b2bfd4c7ba9c149ull},
    };
    for (const Screen& screen : screens) {
        // Queued events run before drawing. An empty string from the golden check means the 640 x
        // 480 frame matched its checksum.
        screen.open();
        driver.pass();
        harness.drawFrame();
        EXPECT_EQ(testsupport::checkGoldenFrame(screen.name, harness.window().lastFrame(), 640, 480, false,
                                                screen.checksum),
                  "");
    }
}

} // namespace
// Each art pixel has its own value, so a misplaced tile shows. The bitmap sizes cover a 13 x 7
// bitmap that is no multiple of the art, a 10 x 6 bitmap that is an exact 2 x 2 tiling, and a 3 x
// 2 bitmap smaller than the art.
TEST(TiledArt, EveryTileHoldsTheArtUpToTheBitmapsEdges)
{
    // A 5 x 3 art with a transparent pixel, over bitmaps whose sides are no multiple of it and
    // one smaller than the art.
    testsupport::GumpHarness harness;
    testsupport::TestImage art = testsupport::TestImage::solid(5, 3, 0x1111);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            art.set(x, y, static_cast<uint16_t>(0x0400 + y * 5 + x));
    // The zero pixel must come through as zero in every tile, the same as any other art pixel.
    art.set(2, 1, 0);
    harness.addGumpArt(9000, art);
    harness.useFixedWidthFonts(6, 10, 1);
    harness.start();
    for (const auto& [width, height] : {std::pair{13, 7}, std::pair{10, 6}, std::pair{3, 2}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        GumpBitmap bitmap(width, height);
        TileArtInto(bitmap, 9000);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(bitmap.pixel(x, y), art.pixels[static_cast<size_t>((y % 3) * 5 + x % 5)]) << x << ", " << y;
    }
}

} // namespace logintest
