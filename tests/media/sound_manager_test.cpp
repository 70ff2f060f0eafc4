/** @file Channel choice, refusals, sounds placed in the world, the looping sound's fades and the sound switch, against the fake device. */
#include "tests/media/sound_fixtures.h"

#include "tests/media/player_at.h"
#include "platform/random/random.h"

namespace {

using platform::FakeAudioBuffer;

// Each test starts with sounds 1 to 12 in the table, each holding 4000 sample bytes, and a sound
// manager running on the fake device. The destructor shuts the manager down, so no channel or loop
// carries over into the next test.
class SoundManagerTest : public mediatest::SoundTest {
protected:
    SoundManagerTest()
    {
        for (int32_t sound = 1; sound <= 12; ++sound)
            table.add(sound, 4000);
        SoundManager::CSoundManager();
        SoundManager::InitDirectSound(&device);
    }
    ~SoundManagerTest() override
    {
        SoundManager::shutdown();
    }

    // The at() call throws for a channel the device made no buffer for, so a wrong channel index
    // fails the test instead of reading past the vector.
    FakeAudioBuffer& buffer(int channel) { return *device.buffers.at(static_cast<size_t>(channel)); }
    // Reads the sound number the manager's channel holds; the tests below expect an idle channel
    // to show 0xffff.
    uint32_t soundOn(int channel) { return SoundManager::Channel(channel)->soundNumber; }
};

TEST_F(SoundManagerTest, StartsEightLoopingSilentChannelsAndThePrimaryOutput)
{
    // There is one buffer per channel, and all eight are created and left looping silence before
    // any sound is asked for.
    ASSERT_EQ(device.buffers.size(), 8u);
    EXPECT_TRUE(device.primary);
    for (FakeAudioBuffer* b : device.buffers)
        EXPECT_TRUE(b->playing && b->looping);
    EXPECT_EQ(SoundManager::Device(), &device);
}

TEST_F(SoundManagerTest, ANinthSoundReplacesTheQuietestChannelThatIsNotTheLoopingSounds)
{
    // With every channel idle, each new sound takes the lowest idle one, so sound n lands on
    // channel n − 1.
    for (int32_t sound = 1; sound <= 8; ++sound)
        EXPECT_EQ(SoundManager::PlaySound(sound, 0, 0, 0, 0, 0), sound - 1) << "the lowest idle channel";
    SoundManager::SetLoopSound(9); // no idle channel: takes the quietest (all at 0: the last)
    ASSERT_EQ(SoundManager::CurrentLoop().channel, 7);
    EXPECT_EQ(soundOn(7), 9u);
    // Channels 2 and 5 tie at −1800, the quietest among the channels that do not hold the loop.
    // The tie goes to the later index, so sound 10 replaces channel 5.
    buffer(7).volumeValue = -2500; // the loop channel is skipped however quiet it is
    buffer(2).volumeValue = -1800;
    buffer(5).volumeValue = -1800;
    buffer(4).volumeValue = -1000;
    EXPECT_EQ(SoundManager::PlaySound(10, 0, 0, 0, 0, 0), 5) << "the last of the equally quietest";
    EXPECT_EQ(soundOn(5), 10u);
}

TEST_F(SoundManagerTest, ASoundAlreadyPlayingKeepsItsChannelUnlessRestarted)
{
    EXPECT_EQ(SoundManager::PlaySound(3, 0, 0, 0, 0, 0), 0);
    // The lock count shows whether the buffer was filled again: a repeat of sound 3 without the
    // restart flag returns its channel and locks nothing.
    const int locks = buffer(0).lockCalls;
    EXPECT_EQ(SoundManager::PlaySound(3, 0, -500, 0, 0, 0), 0);
    EXPECT_EQ(buffer(0).lockCalls, locks) << "not started over";
    // With the last argument set to 1, the sound starts afresh on the next idle channel, and
    // channel 0 keeps playing the first copy.
    EXPECT_EQ(SoundManager::PlaySound(3, 0, 0, 0, 0, 1), 1) << "restart takes another channel";
}

TEST_F(SoundManagerTest, RefusedRequestsPlayNothing)
{
    table.records[20] = std::vector<uint8_t>(40, 0);
    // Sound 1145 is added so that a number that high is shown to play; sound 1146 has no record.
    table.add(1145, 100);
    EXPECT_EQ(SoundManager::PlaySound(1146, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(SoundManager::PlaySound(-1, 0, 0, 0, 0, 0), -1);
    // A record of only 40 bytes is refused just as an absent one is.
    EXPECT_EQ(SoundManager::PlaySound(20, 0, 0, 0, 0, 0), -1) << "a record of 40 bytes";
    EXPECT_EQ(SoundManager::PlaySound(21, 0, 0, 0, 0, 0), -1) << "an absent record";
    EXPECT_EQ(SoundManager::PlaySound(1145, 0, 0, 0, 0, 0), 0);
    SoundManager::Enable(0);
    EXPECT_EQ(SoundManager::PlaySound(1, 0, 0, 0, 0, 0), -1) << "sound off";
    // With sound off, PlaySoundIfOn starts nothing, so channel 1 is still idle after sound is
    // switched back on.
    SoundManager::PlaySoundIfOn(2, 0, 0);
    SoundManager::Enable(1);
    EXPECT_EQ(soundOn(1), 0xffffu);
    // After this shutdown, requests return −1. The fixture's destructor shuts down a second time,
    // and that call must do nothing harmful.
    SoundManager::shutdown();
    EXPECT_EQ(SoundManager::PlaySound(1, 0, 0, 0, 0, 0), -1) << "no device";
}

/** An index that lists sound 30, whose record then cannot be had (a data file that lies). */
class IndexWithoutRecord final : public SoundRecords {
public:
    explicit IndexWithoutRecord(SoundRecords& inner) : inner_(inner) {}
    // For sound 30 the index reports a 1000-byte record while Record hands back null with length
    // 0. The lookup therefore passes and the fetch fails, which is the case the test needs.
    bool IndexRecord(int32_t sound, int32_t& offset, int32_t& length) override
    {
        if (sound != 30)
            return inner_.IndexRecord(sound, offset, length);
        offset = 0;
        length = 1000;
        return true;
    }
    const uint8_t* Record(int32_t sound, int32_t& length) override
    {
        return sound == 30 ? (length = 0, nullptr) : inner_.Record(sound, length);
    }

private:
    SoundRecords& inner_;
};

TEST_F(SoundManagerTest, ASoundThatDoesNotStartHasNoChannel)
{
    IndexWithoutRecord records(table);
    // SetSoundRecords changes the source the manager reads from. The table is put back before the
    // next request so that sound 1 is found.
    SetSoundRecords(&records);
    EXPECT_EQ(SoundManager::PlaySound(30, 0, 0, 0, 0, 0), -1) << "a listed record that cannot be had";
    SetSoundRecords(&table);
    // Only the next SetPan on buffer 0 fails; the call after it succeeds, which the final request
    // relies on.
    buffer(0).failNext(platform::FakeAudioCall::SetPan, platform::AudioResult::InvalidParam);
    EXPECT_EQ(SoundManager::PlaySound(1, 0, 0, 0, 0, 0), -1) << "a pan the buffer refuses";
    // A sound that failed to start leaves its channel idle rather than holding sound 1.
    EXPECT_EQ(soundOn(0), 0xffffu);
    EXPECT_EQ(SoundManager::PlaySound(1, 0, 0, 0, 0, 0), 0) << "the next try starts it";
}

TEST_F(SoundManagerTest, SoundsInTheWorldTakePanAndVolumeFromThePlayersPlace)
{
    // The player stands at (100, 100) for every case and is removed when the test ends.
    const mediatest::PlayerAt player(100, 100);
    struct Case {
        MapPoint at;
        float factor;
        bool reversed;
        int32_t pan;
        int32_t volume;
    };
    // The expected values fit pan = (dx − dy) × 2500 / 36 and volume = −2500 × max(|dx|, |dy|) /
    // 18 × factor, each cut toward zero and limited to ±2500 and −2500. For (103, 101): dx 3 and
    // dy 1 give pan 5000 / 36 = 138.9, cut to 138, and volume −7500 / 18 = −416.7, cut to −416.
    const Case cases[] = {
        {{100, 100}, 1.0f, false, 0, 0},          // at the player: full volume, centred
        {{109, 100}, 1.0f, false, 625, -1250},    // 9 tiles east: half way, a quarter to the side
        {{118, 100}, 0.5f, false, 1250, -1250},   // 18 tiles: factor x -2500
        {{150, 100}, 1.0f, false, 2500, -2500},   // beyond: clamped
        {{100, 118}, 1.0f, false, -1250, -2500},  // south pans the other way
        {{109, 100}, 1.0f, true, -625, -1250},    // ReverseSpeakers swaps the sides
        {{103, 101}, 1.0f, false, 138, -416},     // fractions are cut, not rounded
    };
    for (const Case& c : cases) {
        // Set on every pass so each case runs under its own setting; the last case leaves it at 0
        // for later tests.
        ReverseSpeakers = c.reversed ? 1 : 0;
        // The restart flag gives each case a fresh start even though the sound number repeats, and
        // the Stop at the end of the pass frees the channel.
        const int32_t channel = SoundManager::PlaySoundAt(1, c.at, c.factor, 0, 0, 1);
        ASSERT_GE(channel, 0);
        EXPECT_EQ(buffer(channel).panValue, c.pan) << c.at.x << "," << c.at.y;
        EXPECT_EQ(buffer(channel).volumeValue, c.volume) << c.at.x << "," << c.at.y;
        SoundManager::Channel(channel)->Stop();
    }
}

TEST_F(SoundManagerTest, ASoundAcrossTheWorldsSeamIsHeardOnTheSideItIs)
{
    // The server names a place past the seam by its own coordinates; the player may stand at
    // the view's number for its cell (x -1 is x 5119). Both ways round, the nearer one counts.
    struct Case {
        const char* what;
        // The cases treat the world as 5120 wide and 4096 high. A player at 5118 and a sound at 1
        // differ by 3 the short way across x 5119, so pan is 3 × 2500 / 36 = 208 and volume is
        // −416. A player at −1 counts as 5119, so 5118 lies 1 west: pan −69, volume −138.
        int16_t playerX, playerY;
        MapPoint at;
        int32_t pan, volume;
    } const cases[] = {
        {"3 east across x 5119", 5118, 100, {1, 100}, 208, -416},
        {"1 west of the player numbered -1", -1, 100, {5118, 100}, -69, -138},
        {"3 north across y 0", 100, 1, {100, 4094}, 208, -416},
        {"3 south across y 4095", 100, 4094, {100, 1}, -208, -416},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made inside the loop, so each case creates and removes its own player and the world is
        // emptied between cases.
        const mediatest::PlayerAt player(c.playerX, c.playerY);
        const int32_t channel = SoundManager::PlaySoundAt(1, c.at, 1.0f, 0, 0, 1);
        ASSERT_GE(channel, 0);
        EXPECT_EQ(buffer(channel).panValue, c.pan);
        EXPECT_EQ(buffer(channel).volumeValue, c.volume);
        SoundManager::Channel(channel)->Stop();
    }
}

TEST_F(SoundManagerTest, PitchVariationMovesTheFrequencyWithinThePercentage)
{
    // The manager's generator and a second generator get the same seed, so the second one replays
    // the manager's two draws in order. The first draw picks a percentage from 0 to 13, and the
    // second picks the sign.
    platform::srand(77);
    platform::Random expected(77);
    const int r = expected.next() % 14;
    // For example, a first draw of 5 gives 5 × 0.01 × 22048 = 1102.4, cut to 1102, which is then
    // added to or taken from the buffer's 22048 rate.
    int32_t delta = static_cast<int32_t>(r * 0.01 * 22048);
    if (expected.next() % 2 == 0)
        delta = -delta;
    // The fifth argument, 14, is the variation limit that the draw above was taken modulo.
    const int32_t channel = SoundManager::PlaySound(1, 0, -1000, 0, 14, 1);
    EXPECT_EQ(buffer(channel).frequencyValue, static_cast<uint32_t>(22048 + delta));
    // With no variation, frequency 0 is set, which leaves the buffer at its own rate.
    EXPECT_EQ(buffer(SoundManager::PlaySound(2, 0, 0, 0, 0, 1)).frequencyValue, 0u) << "no variation: own rate";
}

TEST_F(SoundManagerTest, TheLoopingSoundFadesInToItsCeilingAndTheOldOneOutThenEnds)
{
    // The loop starts at −2500, and each Update raises it by 20, so five updates reach −2400. From
    // there it rises no higher than −2200.
    SoundManager::SetLoopSound(4);
    const int32_t first = SoundManager::CurrentLoop().channel;
    ASSERT_EQ(first, 0);
    EXPECT_EQ(buffer(first).volumeValue, -2500);
    EXPECT_TRUE(SoundManager::Channel(first)->loop);
    for (int i = 0; i < 5; ++i)
        SoundManager::Update();
    EXPECT_EQ(SoundManager::CurrentLoop().level, -2400);
    EXPECT_EQ(buffer(first).volumeValue, -2400);
    for (int i = 0; i < 30; ++i)
        SoundManager::Update();
    EXPECT_EQ(SoundManager::CurrentLoop().level, -2200) << "never louder than the ceiling";

    // Asking for another loop makes sound 4 the fading one. After two updates it has dropped from
    // −2200 to −2240, while sound 5 has risen from −2500 to −2460.
    SoundManager::SetLoopSound(5);
    const int32_t second = SoundManager::CurrentLoop().channel;
    EXPECT_EQ(SoundManager::FadingLoop().sound, 4);
    SoundManager::Update();
    SoundManager::Update();
    EXPECT_EQ(SoundManager::FadingLoop().level, -2240);
    EXPECT_EQ(SoundManager::CurrentLoop().level, -2460);

    // Back to the sound fading out: both fades turn round from where they are.
    SoundManager::SetLoopSound(4);
    // The two swap roles but keep their levels, so each fade turns round without a jump.
    EXPECT_EQ(SoundManager::CurrentLoop().sound, 4);
    EXPECT_EQ(SoundManager::CurrentLoop().level, -2240);
    EXPECT_EQ(SoundManager::FadingLoop().sound, 5);
    EXPECT_EQ(SoundManager::FadingLoop().level, -2460);
    SoundManager::Update();
    // One update later sound 4 has risen by 20 and sound 5 has fallen by 20.
    EXPECT_EQ(buffer(first).volumeValue, -2220);
    EXPECT_EQ(buffer(second).volumeValue, -2480);

    // Sound 0: the present loop fades out and nothing starts.
    for (int i = 0; i < 5; ++i)
        SoundManager::Update();
    // Five more updates bring sound 5 down to the end of its fade; its channel is stopped and the
    // fading slot is emptied.
    EXPECT_EQ(SoundManager::FadingLoop().channel, -1) << "the faded sound ended and the fade is at rest";
    EXPECT_EQ(soundOn(second), 0xffffu) << "its channel is idle, not resumed by the refill";
    // Asking for sound 0 turns the present loop into the fading one and leaves no current loop.
    SoundManager::SetLoopSound(0);
    EXPECT_EQ(SoundManager::CurrentLoop().channel, -1);
    EXPECT_EQ(SoundManager::FadingLoop().sound, 4);
    for (int i = 0; i < 20; ++i)
        SoundManager::Update();
    EXPECT_EQ(SoundManager::FadingLoop().sound, 0);
    // When the fade completes, the fading slot reads sound 0 at −10000, and the channel that held
    // sound 4 is idle.
    EXPECT_EQ(SoundManager::FadingLoop().level, -10000);
    EXPECT_EQ(soundOn(first), 0xffffu);
    // The refill finds every channel idle and keeps it so.
    SoundManager::Update();
    EXPECT_EQ(soundOn(first), 0xffffu);
}

TEST_F(SoundManagerTest, SwitchingSoundOffAndOnRestartsTheLoopOnlyWhenItHasNoChannel)
{
    SoundManager::SetLoopSound(6);
    const int32_t channel = SoundManager::CurrentLoop().channel;
    // Switching off pauses the primary output and the loop's channel but keeps the channel and its
    // level.
    SoundManager::Enable(0);
    EXPECT_FALSE(device.primary);
    EXPECT_FALSE(buffer(channel).playing);
    EXPECT_EQ(SoundManager::CurrentLoop().level, -2500);
    const int locks = buffer(channel).lockCalls;
    SoundManager::Enable(1);
    EXPECT_TRUE(device.primary);
    // The loop still had a channel, so switching on does not fill it again. The next Update's
    // refill is what starts the paused buffer.
    EXPECT_EQ(buffer(channel).lockCalls, locks) << "the loop kept its channel: not played again";
    SoundManager::Update();
    EXPECT_TRUE(buffer(channel).playing) << "the refill starts the paused channel";

    // A loop asked for while sound was off has no channel: it starts when sound comes back.
    SoundManager::Enable(0);
    SoundManager::SetLoopSound(7);
    EXPECT_EQ(SoundManager::CurrentLoop().channel, -1);
    SoundManager::Enable(1);
    // A loop that has no channel is started when sound is switched back on.
    EXPECT_GE(SoundManager::CurrentLoop().channel, 0);
    EXPECT_EQ(soundOn(SoundManager::CurrentLoop().channel), 7u);
}

TEST_F(SoundManagerTest, TheMasterVolumeScalesEveryChannelFromTheVolumeItsSoundAskedFor)
{
    // The master volume scales from the volume each sound asked for, not from the buffer's present
    // value, so going back to 255 restores −1000.
    const int32_t channel = SoundManager::PlaySound(1, 0, -1000, 0, 0, 0);
    EXPECT_EQ(buffer(channel).volumeValue, -1000);
    SoundManager::SetVolume(0);
    EXPECT_EQ(buffer(channel).volumeValue, platform::kAudioVolumeMin) << "volume 0 is silence";
    EXPECT_EQ(buffer(SoundManager::PlaySound(2, 0, 0, 0, 0, 0)).volumeValue, platform::kAudioVolumeMin)
        << "and so is a new sound at volume 0";
    SoundManager::SetVolume(255);
    EXPECT_EQ(buffer(channel).volumeValue, -1000) << "full volume restores";
    for (int i = 0; i < 3; ++i) {
        SoundManager::SetVolume(128);
        // 128 / 255 ≈ 0.502, and −2500 × (1 − 0.6 × 0.502) = −1747. Repeating the setting starts
        // from −1000 again each time, so the value does not creep.
        EXPECT_EQ(buffer(channel).volumeValue, -1747) << "the same volume again changes nothing";
    }
    SoundManager::SetVolume(51);
    // 51 / 255 is exactly 0.2, and it is stored on every channel, including idle channel 3. A new
    // sound at 0 then gets −2500 × (1 − 0.2) = −2000.
    EXPECT_EQ(SoundManager::Channel(3)->masterFactor, 0.2f);
    EXPECT_EQ(buffer(SoundManager::PlaySound(3, 0, 0, 0, 0, 0)).volumeValue, -2000) << "a new sound at a fifth";
}

TEST_F(SoundManagerTest, TheFadingLoopsChannelIsNeverTakenByANewSound)
{
    // Sounds 1 to 6 take channels 0 to 5, so loop 7 takes channel 6 and loop 8 takes channel 7.
    for (int32_t sound = 1; sound <= 6; ++sound)
        SoundManager::PlaySound(sound, 0, 0, 0, 0, 0);
    SoundManager::SetLoopSound(7);
    SoundManager::SetLoopSound(8); // 7 fades out on its channel while 8 fades in
    const int32_t fading = SoundManager::FadingLoop().channel, looping = SoundManager::CurrentLoop().channel;
    ASSERT_EQ(fading, 6);
    ASSERT_EQ(looping, 7);
    buffer(fading).volumeValue = -2500; // the quietest, and still not taken
    // No channel is idle. The fading channel is skipped even though it is the quietest, and the
    // loop's channel is skipped as well.
    const int32_t taken = SoundManager::PlaySound(10, 0, 0, 0, 0, 0);
    EXPECT_NE(taken, fading);
    EXPECT_NE(taken, looping);
    for (int i = 0; i < 30; ++i)
        SoundManager::Update();
    // The end of the fade stops only the old loop; the new sound on the chosen channel plays on.
    EXPECT_EQ(soundOn(taken), 10u) << "the fade ended the old loop, not the new sound";
}

TEST_F(SoundManagerTest, ALoopAskedForWhileItsSoundPlaysOnceLoopsOnAChannelOfItsOwn)
{
    ASSERT_EQ(SoundManager::PlaySound(3, 0, -300, 0, 0, 0), 0);
    // Although sound 3 is already playing once on channel 0, the loop is given a channel of its
    // own, flagged as looping.
    SoundManager::SetLoopSound(3);
    const int32_t loop = SoundManager::CurrentLoop().channel;
    ASSERT_GE(loop, 0);
    EXPECT_NE(loop, 0);
    EXPECT_NE(SoundManager::Channel(loop)->loop, 0);
    // The sound played once ends; the next sound on its channel keeps its own volume.
    SoundManager::Channel(0)->Stop();
    ASSERT_EQ(SoundManager::PlaySound(5, 0, -500, 0, 0, 0), 0);
    for (int i = 0; i < 5; ++i)
        SoundManager::Update();
    // The loop's fade updates touch only the loop's channel, so the next sound on channel 0 stays
    // at the −500 it asked for.
    EXPECT_EQ(buffer(0).volumeValue, -500);
}

TEST_F(SoundManagerTest, FootstepsAsTheWorldAsksForThem)
{
    WorldSoundServices& steps = SoundManager::worldSounds();
    Footsteps = 0;
    EXPECT_FALSE(steps.FootstepsOn());
    Footsteps = 1;
    EXPECT_TRUE(steps.FootstepsOn());
    steps.PlaySound(1);
    // A step plays at −1000, centred, with its rate either left at 0 or moved by up to 14 percent.
    EXPECT_EQ(buffer(0).volumeValue, -1000);
    EXPECT_EQ(buffer(0).panValue, 0);
    const uint32_t hz = buffer(0).frequencyValue;
    EXPECT_TRUE(hz == 0 || (hz >= 22048 - 22048 * 14 / 100 && hz <= 22048 + 22048 * 14 / 100)) << hz;
    steps.PlaySound(1);
    // A second step of the same sound is restarted on the next channel instead of reusing channel
    // 0.
    EXPECT_EQ(soundOn(1), 1u) << "a step is restarted on another channel";
}

TEST(SoundManagerWithoutDevice, EveryRequestFailsQuietly)
{
    SoundManager::CSoundManager();
    // Without a device, no channel is made: requests return −1, the loop, update and switch calls
    // do nothing, and Channel(0) is null.
    SoundManager::InitDirectSound(nullptr);
    EXPECT_EQ(SoundManager::PlaySound(1, 0, 0, 0, 0, 0), -1);
    SoundManager::SetLoopSound(3);
    SoundManager::Update();
    SoundManager::Enable(0);
    SoundManager::Enable(1);
    EXPECT_EQ(SoundManager::Channel(0), nullptr);
    SoundManager::shutdown();
}

} // namespace
