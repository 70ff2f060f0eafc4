/** @file Tests of the installed-data readers of every layer for an entry past the end of its index: what the install lacks. */
#include "client/data/art_image.h"
#include "client/data/cdhd_cache.h"
#include "client/data/data_files.h"
#include "client/data/gump_art.h"
#include "client/data/map_manager.h"
#include "client/data/skill_data.h"
#include "client/media/stream_buf.h"
#include "client/render/seated_figure.h"
#include "client/render/sprite_blits.h"
#include "client/render/textured_triangles.h"
#include "client/world/multi.h"
#include "client/world/world_objects.h"

#include "client/data/art_blit.h"
#include "tests/core/report_sandbox.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/slot_check.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::DataInstall;

// Each case asks one reader for an id past its index's only entry and returns true when the reader
// gives a plain miss (null, zero size or an empty result); the report log must also stay free of
// the cache's "code would have crashed" alarm.
TEST(IndexEndReaders, AnEntryPastTheIndexEndIsAPlainMissWithoutTheCacheAlarm)
{
    testsupport::TempDir dir;
    DataInstall install(dir.path());
    // Each index lists one entry, so every id asked for below lies past its end.
    for (int32_t file : {int32_t{FILE_ART}, int32_t{FILE_GUMPART}, int32_t{FILE_ANIM}, int32_t{FILE_TEXMAPS}, int32_t{FILE_MULTI},
                         int32_t{FILE_STATICS0}, int32_t{FILE_SKILLS}, int32_t{8}})
        install.indexed(file).add(0, {1, 2, 3, 4}, 0);
    // The files must be on disk before the cache below is pointed at this directory.
    install.write();
    testsupport::ReportSandbox sandbox;
    testsupport::ScopedDataCache cache(dir.path());
    // Cleared so that no image cached by an earlier test can answer for ids 5000 or 3000 in place
    // of the reader.
    ClearArtImageCache();
    ClearLandTextureCache();

    std::vector<uint16_t> surface(64 * 64, 0);
    // A 64 by 64 target of 16-bit pixels gives the land tile blit somewhere to draw.
    SetBlitTarget(surface.data(), 64, 64, 64);
    // A body that sits, made and let go without the game windows.
    testsupport::ExpectDefaults({"world gumps"});
    CMobile* sitter = new CMobile(2, 400, 0);
    const struct {
        const char* reader;
        std::function<bool()> misses;
    } cases[] = {
        {"item art", [] { return GetArtImage(5000) == nullptr; }},
        {"gump art size", [] {
             // Starting at -1 lets the check show that the reader wrote zeros rather than leaving
             // the values untouched.
             int32_t w = -1, h = -1;
             GetGumpArtSize(5000, &w, &h);
             return w == 0 && h == 0;
         }},
        {"gump art expanded", [] {
             std::vector<uint16_t> pixels;
             int32_t w = 0, h = 0;
             return !ExpandGumpArt(5000, pixels, w, h, 100, 100);
         }},
        {"land art", [] {
             BlitLandTile(3000, 0, 0, BlitRect{0, 0, 64, 64});
             return true; // art 0 stands in, and it is too short for a tile
         }},
        {"land texture", [] {
             int32_t flag = 0;
             return GetLandTexture(3000, flag) == nullptr;
         }},
        {"multi", [] { return ReadMultiRecords(700).empty(); }},
        {"statics", [] {
             // size starts at -1, so size == 0 shows that the reader cleared it.
             int32_t size = -1, extra = 0;
             return MapManager::GetStaticsBlock(900, &size, &extra) == nullptr && size == 0;
         }},
        {"skills", [] { return SkillData::LoadSkillFiles()[5].name.empty(); }},
        {"sound", [] {
             int32_t length = -1;
             return soundRecords().Record(300, length) == nullptr && length == 0;
         }},
        {"seated figure", [sitter] {
             // This case passes once composing the figure returns; the log check after it does the
             // rest.
             ComposeSeatedFigure(*sitter, 0, false);
             return true;
         }},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.misses()) << c.reader;
        // The log is read after every case, so a failure names the reader that raised the alarm.
        EXPECT_EQ(sandbox.read("KZReport0.log").find("code would have crashed"), std::string::npos) << c.reader;
    }
    // The figure is let go and the blit target and caches are reset, so later tests start without
    // this test's state.
    sitter->Release();
    SetBlitTarget(nullptr, 0, 0, 0);
    ClearArtImageCache();
    ClearLandTextureCache();
}

} // namespace
