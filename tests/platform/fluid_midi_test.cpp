/** @file The FluidSynth player rendered by hand: a tiny song sounds, then ends with one end notice; closing gives none. */
#include "platform/audio/fake_audio.h"
#include "platform/fluidsynth/fluid_loader.h"
#include "platform/fluidsynth/fluid_midi.h"
#include "platform/fs/path.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/audio_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Reads the whole file as raw bytes through stream iterators; a file that cannot be opened yields
// an empty vector, because the iterators then compare equal at once.
std::vector<unsigned char> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sample rate handed to the player; every render below asks for kRate / 10 frames, one tenth of a
// second, so three blocks are 0.3 s and a hundred blocks are ten seconds of sound.
constexpr uint32_t kRate = 22050;

class FluidMidiTest : public ::testing::Test {
protected:
    // Skips the whole test when no sound font is at the default path, since no player can be made
    // without one. Otherwise it writes a one-note song into the temporary folder and creates the
    // player on the fake device. The end handler is installed before any test opens a song, so
    // every end notice is counted.
    void SetUp() override
    {
        if (!platform::fileExists(platform::kDefaultSoundFont))
            GTEST_SKIP() << "no General MIDI sound font at " << platform::kDefaultSoundFont;
        formats::MidiSong song;
        song.programs = {{0, 0}};
        song.notes = {{0, 48, 0, 60, 110}}; // a quarter of a second at 120 a minute
        const formats::Bytes bytes = formats::encodeMidiFile(song);
        path = dir.write("tiny.mid", std::vector<unsigned char>(bytes.begin(), bytes.end()));
        std::string why;
        player = platform::FluidMidiPlayer::create(&device, kRate, platform::kDefaultSoundFont, why);
        // A fatal failure in SetUp keeps the test body from running, so the bodies use `player`
        // without a null check; `why` shows the reason the player could not be made.
        ASSERT_NE(player, nullptr) << why;
        // Each end notice bumps `ends`, which the tests read to check that a notice comes exactly
        // once, or not at all after a close.
        player->setEndHandler([this] { ++ends; });
    }

    /** Renders through the device's source list, as the mixer would; the loudest sample heard. */
    int renderPeak(uint32_t frames)
    {
        // The cast to int comes before std::abs: a sample of -32768 gives 32768, which an int16_t
        // could not hold.
        const std::vector<int16_t> out = device.renderSources(frames);
        int peak = 0;
        for (int16_t s : out)
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        return peak;
    }

    testsupport::TempDir dir;
    std::string path;
    // Members are destroyed in reverse order of declaration, so `player` goes before `device` and
    // `dir`, and it can leave the device's source list while the device still exists.
    platform::FakeAudioDevice device;
    std::unique_ptr<platform::FluidMidiPlayer> player;
    int ends = 0;
};

TEST_F(FluidMidiTest, ASongSoundsThenEndsWithOneNotice)
{
    // Creating the player already registers it as the device's single source, before any song is
    // open.
    ASSERT_EQ(device.sources.size(), 1u);
    ASSERT_TRUE(player->open(path));
    EXPECT_FALSE(player->isPlaying()) << "open loads, play starts";
    ASSERT_TRUE(player->play());
    EXPECT_TRUE(player->isPlaying());

    int peak = 0;
    for (int block = 0; block < 3; ++block) // the first 0.3 s
        peak = std::max(peak, renderPeak(kRate / 10));
    // The threshold of 200 lies well above the level of at most 1 that the volume-zero test allows
    // for dither, so a silent render cannot pass.
    EXPECT_GT(peak, 200) << "the note is heard";

    // The song is over once its last note has died away (a few seconds of the piano's release).
    for (int block = 0; block < 100 && ends == 0; ++block)
        renderPeak(kRate / 10);
    // The loop above stops as soon as `ends` turns nonzero, or after a hundred blocks (ten
    // seconds); a count of 1 also rules out two notices within one block.
    EXPECT_EQ(ends, 1) << "the end is noticed within ten seconds of sound";
    EXPECT_FALSE(player->isPlaying());
    // One more block after the end: a repeated notice would raise `ends` to 2.
    renderPeak(kRate / 10);
    EXPECT_EQ(ends, 1) << "once";

    player.reset();
    EXPECT_TRUE(device.sources.empty()) << "out of the mix when destroyed";
}

TEST_F(FluidMidiTest, ClosingStopsTheSoundWithoutAnEndNoticeAndVolumeZeroIsSilent)
{
    // The volume is set before the song is opened, so it must carry over to a song opened later.
    player->setVolume(0);
    ASSERT_TRUE(player->open(path));
    ASSERT_TRUE(player->play());
    EXPECT_LE(renderPeak(kRate / 10), 1) << "at most the dither of the 16-bit output";
    // Closing is not an end: a hundred blocks of rendering after it must leave `ends` at 0.
    player->close();
    EXPECT_FALSE(player->isPlaying());
    for (int block = 0; block < 100; ++block)
        renderPeak(kRate / 10);
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(player->play()) << "nothing open";
}

TEST_F(FluidMidiTest, WhatIsNotAMidiFileDoesNotOpen)
{
    EXPECT_FALSE(player->open(dir.write("noise.mid", "not a song")));
    EXPECT_FALSE(player->open(dir.file("missing.mid")));
    // A song's head on a file of a terabyte (sparse): refused by its size, not read whole.
    const std::string huge = dir.write("huge.mid", std::vector<unsigned char>(readAll(path)));
    std::filesystem::resize_file(huge, uint64_t{1} << 40);
    EXPECT_FALSE(player->open(huge));
    // A refused open leaves the player usable for the next one.
    EXPECT_TRUE(player->open(path)) << "a sound song opens after a refused one";
    std::string why;
    // The reason text must contain the missing font's path, so that a caller can show which file
    // was lacking.
    EXPECT_EQ(platform::FluidMidiPlayer::create(nullptr, kRate, dir.file("none.sf2"), why), nullptr);
    EXPECT_NE(why.find("none.sf2"), std::string::npos);
}

TEST_F(FluidMidiTest, TheSynthesiserModuleIsLoadedAtRunTimeAndAMissingOneIsNamed)
{
    player.reset();
    std::string why;
    // The player is made by a module loaded at run time; it must report itself real and join the
    // device's mix as `create` does.
    auto loaded = platform::loadFluidMidiPlayer(KZ_MIDI_MODULE, &device, kRate, platform::kDefaultSoundFont, why);
    ASSERT_NE(loaded, nullptr) << why;
    EXPECT_TRUE(loaded->isReal());
    ASSERT_EQ(device.sources.size(), 1u) << "mixed into the device";
    loaded->setEndHandler([this] { ++ends; });
    ASSERT_TRUE(loaded->open(path));
    ASSERT_TRUE(loaded->play());
    // One block of kRate / 5 frames covers the first fifth of a second, in which the note sounds.
    EXPECT_GT(renderPeak(kRate / 5), 200) << "the note is heard";
    for (int block = 0; block < 100 && ends == 0; ++block)
        renderPeak(kRate / 10);
    EXPECT_EQ(ends, 1);
    loaded.reset();
    EXPECT_TRUE(device.sources.empty()) << "out of the mix when destroyed";

    // What cannot be made is named: the module itself, or the sound font it was to load.
    const std::string missing = dir.file(platform::kFluidMidiModule);
    EXPECT_EQ(platform::loadFluidMidiPlayer(missing, &device, kRate, platform::kDefaultSoundFont, why), nullptr);
    EXPECT_NE(why.find(missing), std::string::npos) << why;
    const std::string noFont = dir.file("none.sf2");
    EXPECT_EQ(platform::loadFluidMidiPlayer(KZ_MIDI_MODULE, &device, kRate, noFont, why), nullptr);
    EXPECT_NE(why.find(noFont), std::string::npos) << why;
    // Neither failed load leaves a source behind in the device.
    EXPECT_TRUE(device.sources.empty());
}

} // namespace
