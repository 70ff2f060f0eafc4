/** @file The software mixer's buffers (cursors, locks, resampling, gains), the SDL device's refusal of the dummy driver and what a start without a device prints. */
#include "platform/audio/software_mixer.h"
#include "platform/sdl/sdl_audio.h"
#include "tests/platform/platform_test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using platform::AudioBuffer;
using platform::AudioFormat;
using platform::AudioLock;
using platform::AudioResult;

// Every test starts from a new mixer at 44100 Hz with no sources.
class MixerTest : public ::testing::Test {
protected:
    // Output at twice the buffers' rate, so every buffer frame lasts two output frames.
    platform::SoftwareMixer mixer{44100};

    // The byte size is samples * 2 for 16-bit mono. A lock from offset 0 over the whole size never
    // wraps, so firstBytes covers all the samples.
    std::unique_ptr<AudioBuffer> makeBuffer(const std::vector<int16_t>& samples, uint16_t channels = 1)
    {
        std::unique_ptr<AudioBuffer> buffer;
        EXPECT_EQ(mixer.createBuffer(AudioFormat{channels, 22050}, static_cast<uint32_t>(samples.size() * 2), buffer),
                  AudioResult::Ok);
        AudioLock lock;
        EXPECT_EQ(buffer->lock(0, buffer->size(), lock), AudioResult::Ok);
        std::memcpy(lock.first, samples.data(), lock.firstBytes);
        buffer->unlock(lock);
        return buffer;
    }

    // Output is interleaved stereo, two int16 values per frame, summed from every playing buffer
    // and source.
    std::vector<int16_t> mix(uint32_t frames)
    {
        std::vector<int16_t> out(frames * 2);
        mixer.mix(out.data(), frames);
        return out;
    }
};

TEST_F(MixerTest, ResamplesLinearlyAndMovesThePlayCursorByTheFramesPlayed)
{
    // Output frame k reads buffer position k/2: positions 0, 0.5, 1 and 1.5 give 0, 500, 1000 and
    // 1500, each sent to both channels.
    auto buffer = makeBuffer({0, 1000, 2000, 3000, 4000, 5000, 6000, 7000});
    mixer.startPrimary();
    buffer->play(true);
    const auto out = mix(4);
    // Mono reaches both sides; every second output frame falls halfway between two samples.
    const std::vector<int16_t> expected = {0, 0, 500, 500, 1000, 1000, 1500, 1500};
    EXPECT_EQ(out, expected);
    uint32_t play = 0;
    uint32_t write = 0;
    ASSERT_EQ(buffer->positions(play, write), AudioResult::Ok);
    EXPECT_EQ(play, 4u); // two frames of two bytes
    EXPECT_NE(write, play) << "the write cursor leads the play cursor";

    // Twice the frequency moves twice as fast.
    buffer->setFrequency(44100);
    mix(2);
    buffer->positions(play, write);
    EXPECT_EQ(play, 8u);
}

TEST_F(MixerTest, LoopingWrapsAndAOneShotStopsAtItsEnd)
{
    auto looped = makeBuffer({100, 100, 100, 100});
    auto once = makeBuffer({200, 200, 200, 200});
    mixer.startPrimary();
    looped->play(true);
    once->play(false);
    // At time 0 the sum is 100 + 200. out[22] is the left channel of output frame 11, which is
    // buffer frame 5.5, past the end of both four-frame buffers.
    const auto out = mix(12); // six buffer frames: past the end of both
    EXPECT_EQ(out[0], 300);
    EXPECT_EQ(out[22], 100) << "the looping buffer goes round, the one-shot is silent";
    EXPECT_EQ(once->status() & platform::kAudioStatusPlaying, 0u);
    EXPECT_EQ(looped->status(), platform::kAudioStatusPlaying | platform::kAudioStatusLooping);
}

TEST_F(MixerTest, VolumeAndPanAttenuateInHundredthsOfADecibel)
{
    auto buffer = makeBuffer(std::vector<int16_t>(16, 10000));
    mixer.startPrimary();
    buffer->play(true);
    struct Case {
        int32_t volume;
        int32_t pan;
        int16_t left;
        int16_t right;
    };
    // Volume -2000 is -20 dB, a factor of 0.1: 10000 becomes 1000. A positive pan attenuates the
    // left channel and a negative pan the right, so -4000 is -40 dB on the right and gives 100.
    // -10000 is silence.
    for (const Case& c : {Case{0, 0, 10000, 10000}, Case{-2000, 0, 1000, 1000}, Case{0, 2000, 1000, 10000},
                          Case{0, -4000, 10000, 100}, Case{-10000, 0, 0, 0}}) {
        ASSERT_EQ(buffer->setVolume(c.volume), AudioResult::Ok);
        ASSERT_EQ(buffer->setPan(c.pan), AudioResult::Ok);
        const auto out = mix(1);
        EXPECT_EQ(out[0], c.left) << c.volume << " " << c.pan;
        EXPECT_EQ(out[1], c.right) << c.volume << " " << c.pan;
    }
    // Volume above 0, pan beyond 10000 and frequency 99 are refused.
    EXPECT_EQ(buffer->setVolume(1), AudioResult::InvalidParam);
    EXPECT_EQ(buffer->setPan(10001), AudioResult::InvalidParam);
    EXPECT_EQ(buffer->setFrequency(99), AudioResult::InvalidParam);
}

TEST_F(MixerTest, BuffersRestWhileThePrimaryIsStoppedButSourcesGoOn)
{
    struct Tone final : platform::AudioSource {
        void render(int16_t* stereo, uint32_t frames) override
        {
            for (uint32_t i = 0; i < frames * 2; ++i)
                stereo[i] = 7;
        }
    } tone;
    // Before startPrimary the source is still mixed (7), while the buffer adds nothing and its
    // play cursor stays at 0.
    auto buffer = makeBuffer(std::vector<int16_t>(16, 30000));
    buffer->play(true);
    mixer.addSource(&tone);
    auto out = mix(2);
    EXPECT_EQ(out[0], 7);
    uint32_t play = 0;
    uint32_t write = 0;
    buffer->positions(play, write);
    EXPECT_EQ(play, 0u);

    mixer.startPrimary();
    out = mix(2);
    // Once the primary is started the buffer joins in: 30000 + 7.
    EXPECT_EQ(out[0], 30007);
    mixer.removeSource(&tone);
    // Volume 0 is full level, so both buffers mix at 30000. Their 60000 sum is clipped to 32767.
    buffer->setVolume(0);
    // The sum is clipped, not wrapped.
    auto second = makeBuffer(std::vector<int16_t>(16, 30000));
    second->play(true);
    out = mix(1);
    EXPECT_EQ(out[0], 32767);
}

TEST_F(MixerTest, LocksComeInTwoPiecesWhenTheyPassTheEnd)
{
    auto buffer = makeBuffer(std::vector<int16_t>(8, 0)); // 16 bytes
    AudioLock lock;
    // A 10-byte lock at offset 12 of 16 bytes gives 4 bytes up to the end and 6 wrapped to the
    // start.
    ASSERT_EQ(buffer->lock(12, 10, lock), AudioResult::Ok);
    EXPECT_EQ(lock.firstBytes, 4u);
    EXPECT_EQ(lock.secondBytes, 6u);
    buffer->unlock(lock);
    // An offset equal to the size, or a size larger than the buffer, is refused.
    EXPECT_EQ(buffer->lock(16, 1, lock), AudioResult::InvalidParam);
    EXPECT_EQ(buffer->lock(0, 17, lock), AudioResult::InvalidParam);
    std::unique_ptr<AudioBuffer> odd;
    // 18 bytes is not a whole number of 4-byte stereo frames, so it is refused. Three channels is
    // refused as a bad format.
    EXPECT_EQ(mixer.createBuffer(AudioFormat{2, 22050}, 18, odd), AudioResult::InvalidParam);
    EXPECT_EQ(mixer.createBuffer(AudioFormat{3, 22050}, 24, odd), AudioResult::BadFormat);
}

TEST(SdlAudio, TheDummyDriverCountsAsNoDevice)
{
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    // Runs only when the environment already selects the dummy driver. That driver must yield no
    // device and a reason, with nothing printed.
    if (driver == nullptr || std::strcmp(driver, "dummy") != 0)
        GTEST_SKIP() << "runs under SDL's dummy audio driver";
    std::string why;
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::openSdlAudio(why), nullptr);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the dummy driver is asked for: no line";
}

// ALSA's output named after a device no machine has fails as a machine without a sound card does:
// the terminal gets the one line of our own and none of the library's messages.
TEST(SdlAudio, NoDeviceSaysSoInOneLineAndNothingElse)
{
    // ScopedEnv sets each variable for this test's scope. If SDL reports ALSA as not available,
    // the test is skipped instead.
    const platformtest::ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
    const platformtest::ScopedEnv device("AUDIODEV", "kz_no_such_device");
    std::string why;
    testing::internal::CaptureStderr();
    const std::unique_ptr<platform::AudioDevice> opened = platform::openSdlAudio(why);
    const std::string printed = testing::internal::GetCapturedStderr();
    if (why.find("alsa") != std::string::npos && why.find("not available") != std::string::npos)
        GTEST_SKIP() << "SDL without ALSA: " << why;
    EXPECT_EQ(opened, nullptr);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(printed, "no sound device: sound is off\n");
}

} // namespace
