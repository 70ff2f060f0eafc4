/** @file Tests of the replayed sequences: recording, the chain of effects, sounds and animations, repeats, skipped steps and the cap. */
#include "client/render/effect_sequence.h"
#include "client/render/effects.h"
#include "client/render/scene_state.h"
#include "client/world/world_services.h"

#include "tests/support/maker_fakes.h"
#include "tests/support/slot_check.h"
#include "tests/world/world_test_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The defaults these tests mean: no effect sequence is being recorded.
const testsupport::SuiteDefaults kSequenceTestDefaults("SequenceTest", {"effects"});

using testsupport::WorldTest;

class SequenceTest : public WorldTest {
protected:
    SequenceTest()
    {
        testsupport::InstallEffectMaker([this] {
            events.push_back("effect");
            return new MissileEffect();
        });
        sounds.events = &events;
        SetWorldSoundServices(&sounds);
    }
    ~SequenceTest() override
    {
        DestroyMissileGumps();
        Sequences::Reset();
        SetWorldSoundServices(nullptr);
        testsupport::InstallEffectMaker(nullptr);
    }

    static EffectRequest missile(uint32_t from, uint32_t to)
    {
        EffectRequest r;
        r.graphic = 0x36D4;
        r.sourceSerial = from;
        r.sourceX = 100;
        r.sourceY = 100;
        r.targetSerial = to;
        r.targetX = 101;
        r.targetY = 101;
        r.speed = 10;
        return r;
    }

    /** Ticks the effects until none is left (or limit ticks). */
    static void runEffects(int limit = 200)
    {
        for (int t = 0; t < limit && !LiveEffects().empty(); ++t) TickEffects();
    }

    std::vector<std::string> events;
    /** The recorded sounds, played at their places: each adds "sound <id>" to the events. */
    struct Sounds final : WorldSoundServices {
        std::vector<std::string>* events = nullptr;
        void PlaySoundAt(int32_t sound, int32_t, int32_t) override { events->push_back("sound " + std::to_string(sound)); }
    } sounds;
    EffectServices& services = effectServicesOfRenderer();
};

TEST_F(SequenceTest, AnEffectAndASoundReplayAsAChainTheGivenNumberOfTimes)
{
    ASSERT_TRUE(services.StartSequenceRecording());
    EXPECT_TRUE(services.IsRecordingSequence());
    services.CreateEffectBasic(missile(0, 0));
    services.RecordSound(41, 100, 100, 0);
    EXPECT_TRUE(LiveEffects().empty());
    EXPECT_TRUE(events.empty());

    ASSERT_TRUE(services.StopSequenceRecording(2));
    EXPECT_FALSE(services.IsRecordingSequence());
    // The sound waits for the effect's end; then the chain starts again once.
    EXPECT_EQ(events, (std::vector<std::string>{"effect"}));
    runEffects();
    EXPECT_EQ(events, (std::vector<std::string>{"effect", "sound 41", "effect", "sound 41"}));
    EXPECT_EQ(Sequences::LiveCount(), 0u);
}

TEST_F(SequenceTest, StartAndStopAreRefusedOutOfTurnAndAnEmptySequenceIsDeleted)
{
    EXPECT_FALSE(services.StopSequenceRecording(1)); // "not sequencing!"
    ASSERT_TRUE(services.StartSequenceRecording());
    EXPECT_FALSE(services.StartSequenceRecording()); // "already sequencing!"
    EXPECT_TRUE(services.IsRecordingSequence());
    EXPECT_EQ(Sequences::LiveCount(), 1u);
    ASSERT_TRUE(services.StopSequenceRecording(3));
    EXPECT_EQ(Sequences::LiveCount(), 0u);
    EXPECT_TRUE(LiveEffects().empty());
    EXPECT_TRUE(events.empty());
}

TEST_F(SequenceTest, ANodeNamingAMobileThatLeftIsSkippedWithoutStoppingTheChain)
{
    CObjectManager::HandleMove(mobile(0x70, 17, 102, 100));
    CObjectManager::HandleMove(mobile(0x71, 17, 104, 100));
    ASSERT_TRUE(services.StartSequenceRecording());
    services.RecordSound(1, 0, 0, 0);
    services.CreateEffectBasic(missile(0x70, 0));
    services.RecordSound(2, 0, 0, 0);
    services.CreateEffect(missile(0x71, 0x70));
    services.RecordSound(3, 0, 0, 0);
    ASSERT_TRUE(CObjectManager::DeleteObject(0x70));
    ASSERT_TRUE(services.StopSequenceRecording(1));
    runEffects();
    EXPECT_EQ(events, (std::vector<std::string>{"sound 1", "sound 2", "sound 3"}));
    EXPECT_EQ(Sequences::LiveCount(), 0u);
}

TEST_F(SequenceTest, AReplayedAnimationWaitsForItsEndAndIsNotRecordedAgain)
{
    auto* m = static_cast<CMobile*>(CObjectManager::HandleMove(mobile(0x72, 17, 102, 100)));
    ASSERT_TRUE(services.StartSequenceRecording());
    services.RecordAnimation({0x72, 12, 5, 1, 0, 0, 0});
    services.RecordSound(9, 0, 0, 0);
    ASSERT_TRUE(services.StopSequenceRecording(1));

    EXPECT_EQ(m->playingAction, 1);
    EXPECT_EQ(m->action, 12);
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(services.StartSequenceRecording()); // a new recording while the old one replays
    services.SequenceAnimationEnded(0x99);           // someone else's animation
    EXPECT_TRUE(events.empty());
    services.SequenceAnimationEnded(0x72);
    EXPECT_EQ(events, (std::vector<std::string>{"sound 9"}));
    EXPECT_EQ(Sequences::LiveCount(), 1u); // only the new recording
}

TEST_F(SequenceTest, ASequenceWhoseAnimationAnotherTakesOverIsLetGo)
{
    CObjectManager::HandleMove(mobile(0x73, 17, 102, 100));
    // Three replays animate one mobile in turn: each takes over the wait of the one before.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(services.StartSequenceRecording());
        services.RecordAnimation({0x73, 12, 5, 1, 0, 0, 0});
        services.RecordSound(i, 0, 0, 0);
        ASSERT_TRUE(services.StopSequenceRecording(1));
    }
    EXPECT_EQ(Sequences::LiveCount(), 1u) << "only the last waits";
    services.SequenceAnimationEnded(0x73);
    EXPECT_EQ(events, (std::vector<std::string>{"sound 2"}));
    EXPECT_EQ(Sequences::LiveCount(), 0u);
}

// What a replay works on changed under it while its first effect flies: its mobiles leave, the
// scene is let go (a map or facet change), the effects are destroyed, a new recording is made and
// played, another replay takes its mobile's animation over. The replay plays on from its own
// copy of its nodes, skips or is let go, and no sequence is left waiting for good.
TEST_F(SequenceTest, AReplayWhoseWorldChangesUnderItPlaysOnOrIsLetGo)
{
    struct Change {
        const char* what;
        std::function<void(EffectServices&)> apply;
    };
    const Change changes[] = {
        {"its mobiles leave",
         [](EffectServices&) {
             CObjectManager::DeleteObject(0x70);
             CObjectManager::DeleteObject(0x71);
         }},
        {"the scene is let go", [](EffectServices&) { ResetScene(); }},
        {"the effects are destroyed", [](EffectServices&) { DestroyMissileGumps(); }},
        {"a new recording is made and played",
         [](EffectServices& effects) {
             ASSERT_TRUE(effects.StartSequenceRecording());
             effects.CreateEffectBasic(missile(0x71, 0x70));
             effects.RecordSound(77, 0, 0, 0);
             ASSERT_TRUE(effects.StopSequenceRecording(2));
         }},
        {"another replay takes its mobile's animation over",
         [](EffectServices& effects) {
             ASSERT_TRUE(effects.StartSequenceRecording());
             effects.RecordAnimation({0x71, 12, 5, 1, 0, 0, 0});
             ASSERT_TRUE(effects.StopSequenceRecording(1));
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        Sequences::Reset();
        DestroyMissileGumps();
        CObjectManager::HandleMove(mobile(0x70, 17, 102, 100));
        CObjectManager::HandleMove(mobile(0x71, 17, 104, 100));
        ASSERT_TRUE(services.StartSequenceRecording());
        services.CreateEffect(missile(0x70, 0x71));
        services.RecordSound(1, 0, 0, 0);
        services.RecordAnimation({0x71, 12, 5, 1, 0, 0, 0});
        services.RecordSound(2, 0, 0, 0);
        ASSERT_TRUE(services.StopSequenceRecording(3));
        ASSERT_EQ(LiveEffects().size(), 1u);
        TickEffects();
        change.apply(services);
        for (int round = 0; round < 12 && Sequences::LiveCount() > 0; ++round) {
            runEffects();
            services.SequenceAnimationEnded(0x71);
        }
        EXPECT_EQ(Sequences::LiveCount(), 0u) << "a sequence waits for good";
        EXPECT_TRUE(LiveEffects().empty());
    }
}

TEST_F(SequenceTest, RecordingIsCapped)
{
    ASSERT_TRUE(services.StartSequenceRecording());
    for (int i = 0; i < 1000; ++i) services.RecordSound(static_cast<uint16_t>(i), 0, 0, 0);
    ASSERT_TRUE(services.StopSequenceRecording(255));
    ASSERT_EQ(events.size(), CSequence::kMaxNodes * 255);
    EXPECT_EQ(events.back(), "sound " + std::to_string(CSequence::kMaxNodes - 1));
    EXPECT_EQ(Sequences::LiveCount(), 0u);
}

} // namespace
