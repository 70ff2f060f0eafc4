// The MPEG movie decoder on FFmpeg, against clips made by libavcodec's MPEG-1 encoder.
#include "platform/video/mpeg_movie.h"
#include "tests/support/mpeg/mpeg_clip.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One pixel's channels widened from RGB565 to eight-bit ranges, for threshold checks on colour.
struct Rgb {
    int r, g, b;
};

// Splits the 5-6-5 bit fields and shifts each up to eight bits; 0xFFFF gives {248, 252, 248}, so
// white never reaches 255 here, which is why the checks use thresholds.
Rgb rgb565(uint16_t p)
{
    return {(p >> 11) << 3, ((p >> 5) & 63) << 2, (p & 31) << 3};
}

} // namespace

TEST(MpegMovie, DecodesEveryPictureOfATwoSecondClip)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("intro.mpg");
    // A 352x240 clip of 50 pictures at 25 per second, two seconds long.
    ASSERT_TRUE(testsupport::writeMpeg1Clip(path, 352, 240, 50, 25));
    auto movie = platform::makeFfmpegMpegMovie();
    // isReal tells the FFmpeg decoder apart from the null one checked in the next test.
    ASSERT_TRUE(movie->isReal());
    ASSERT_TRUE(movie->open(path, platform::PixelLayout::Rgb565));
    platform::MpegPicture picture;
    int pictures = 0;
    Rgb left{}, right{};
    // nextPicture fills the same MpegPicture each time and returns false after the last, so only
    // the last picture's samples are left after the loop.
    while (movie->nextPicture(picture)) {
        ++pictures;
        ASSERT_EQ(picture.width, 352);
        ASSERT_EQ(picture.height, 240);
        ASSERT_EQ(picture.pixels.size(), 352u * 240u);
        // Row 120 is the middle of the 240 rows; column 40 is in the left half of the 352 columns
        // and 300 in the right.
        left = rgb565(picture.pixels[120 * 352 + 40]);
        right = rgb565(picture.pixels[120 * 352 + 300]);
    }
    EXPECT_EQ(pictures, 50);
    EXPECT_DOUBLE_EQ(movie->frameRate(), 25.0);
    // The left half is white, the right half a dark blue.
    EXPECT_GT(left.r, 220);
    EXPECT_GT(left.g, 220);
    EXPECT_GT(left.b, 220);
    EXPECT_LT(right.r, 60);
    EXPECT_GT(right.b, 150);
    movie->close();
    // After close, nextPicture returns false instead of decoding.
    EXPECT_FALSE(movie->nextPicture(picture));
}

TEST(MpegMovie, OpensOnlyMpgFilesAndStopsOnOtherBytes)
{
    testsupport::TempDir dir;
    const std::string clip = dir.file("intro.mpg");
    ASSERT_TRUE(testsupport::writeMpeg1Clip(clip, 64, 48, 3, 25));
    std::filesystem::copy_file(clip, dir.file("intro.wve"));
    auto movie = platform::makeFfmpegMpegMovie();
    // The .wve copy has the clip's very bytes, so it is refused for its extension alone.
    EXPECT_FALSE(movie->open(dir.file("intro.wve"), platform::PixelLayout::Rgb555)); // never a .wve
    EXPECT_FALSE(movie->open(dir.file("missing.mpg"), platform::PixelLayout::Rgb555));
    // A folder or a pipe of an .mpg name is refused at once: the pipe is never waited on.
    std::filesystem::create_directory(dir.file("folder.mpg"));
    EXPECT_FALSE(movie->open(dir.file("folder.mpg"), platform::PixelLayout::Rgb555));
    const std::string pipe = dir.file("pipe.mpg");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The open runs on another thread, so an open that blocked on the pipe would stall only the
    // future and not the test.
    auto opened = std::async(std::launch::async, [&] { return movie->open(pipe, platform::PixelLayout::Rgb555); });
    if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the open waited on a pipe";
        // A writer that comes and goes lets the waiting open end.
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    // get() waits for the open to end, and it must report failure either way.
    EXPECT_FALSE(opened.get());
    const std::string noise = dir.write("noise.mpg", std::string(4096, '\x5A'));
    platform::MpegPicture picture;
    // Bytes of 0x5A may or may not open; if they do, no picture may come out of them.
    if (movie->open(noise, platform::PixelLayout::Rgb555)) {
        EXPECT_FALSE(movie->nextPicture(picture));
    }
    // Upper-case names from a Windows medium are .mpg files too.
    std::filesystem::copy_file(clip, dir.file("INTRO.MPG"));
    // The extension check ignores letter case, so .MPG is taken.
    ASSERT_TRUE(movie->open(dir.file("INTRO.MPG"), platform::PixelLayout::Rgb555));
    int pictures = 0;
    while (movie->nextPicture(picture)) ++pictures;
    EXPECT_EQ(pictures, 3);

    // NullMpegMovie refuses every open but records in opened each path it was asked for.
    platform::NullMpegMovie null;
    EXPECT_FALSE(null.isReal());
    EXPECT_FALSE(null.open(clip, platform::PixelLayout::Rgb555));
    EXPECT_EQ(null.opened, std::vector<std::string>{clip});
}

TEST(MpegMovie, TheDecoderModuleIsLoadedAtRunTimeAndAMissingOneIsNamed)
{
    testsupport::TempDir dir;
    const std::string clip = dir.file("intro.mpg");
    ASSERT_TRUE(testsupport::writeMpeg1Clip(clip, 64, 48, 3, 25));
    std::string why;
    // KZ_MPEG_MODULE is a macro naming the module to load; why receives the reason when loading
    // fails.
    auto movie = platform::loadFfmpegMpegMovie(KZ_MPEG_MODULE, why);
    ASSERT_NE(movie, nullptr) << why;
    EXPECT_TRUE(movie->isReal());
    ASSERT_TRUE(movie->open(clip, platform::PixelLayout::Rgb565));
    platform::MpegPicture picture;
    int pictures = 0;
    while (movie->nextPicture(picture)) ++pictures;
    EXPECT_EQ(pictures, 3);
    movie.reset();

    // A name in the empty temporary folder, so no module can be loaded from it.
    const std::string missing = dir.file(platform::kFfmpegMpegModule);
    EXPECT_EQ(platform::loadFfmpegMpegMovie(missing, why), nullptr);
    // The reason must name the path that could not be loaded.
    EXPECT_NE(why.find(missing), std::string::npos) << why;
}
