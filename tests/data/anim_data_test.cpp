/** @file Tests of the animated-tile table and the per-tick advance. */
#include "client/data/anim_data.h"
#include "client/data/data_settings.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/data_formats.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct FakeObject : AnimatedObject {
    explicit FakeObject(uint16_t g) : graphic(g) {}
    bool isValidObject() const override { return valid; }
    bool IsHidden() const override { return hidden; }
    uint16_t animGraphic() const override { return graphic; }
    void removeFromDrawList() override
    {
        log += "-";
        if (onRemove) onRemove();
    }
    void setGraphicOffset(int8_t o) override { offset = o; }
    void addToDrawList() override { log += "+"; }
    uint16_t graphic;
    bool valid = true;
    bool hidden = false;
    int8_t offset = -1;
    std::string log;
    std::function<void()> onRemove;
};

formats::AnimRecord cycle(uint8_t count, uint8_t interval, uint8_t current = 0, uint8_t delay = 0)
{
    formats::AnimRecord r;
    for (int i = 0; i < 64; ++i) r.offsets[static_cast<size_t>(i)] = static_cast<int8_t>(10 + i);
    r.count = count;
    r.interval = interval;
    r.current = current;
    r.delay = delay;
    return r;
}

class AnimDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        formats::AnimGroup g0{};
        g0[1] = cycle(3, 1);        // graphic 1: every tick
        g0[2] = cycle(3, 0);        // graphic 2: interval 0
        g0[3] = cycle(0, 1);        // graphic 3: no frames
        g0[4] = cycle(200, 1, 250); // graphic 4: count and current out of range
        g0[5] = cycle(2, 2, 0, 1);  // graphic 5: every other tick, delayed by one
        formats::Bytes file = formats::encodeAnimGroup(g0);
        animCrap::LoadAnimDataFrom(file.data(), file.size());
        animCrap::ClearObjects();
    }
    void TearDown() override { animCrap::ClearObjects(); }
};

TEST_F(AnimDataTest, LoadsRecordsAndDefaultsTheRest)
{
    EXPECT_EQ(animCrap::Record(1).count, 3);
    EXPECT_EQ(animCrap::Record(4).count, 64);
    EXPECT_EQ(animCrap::Record(4).current, 0);
    EXPECT_EQ(animCrap::Record(8).interval, kDefaultAnimInterval); // the file ends before group 1
    EXPECT_EQ(animCrap::Record(8).count, 0);
}

TEST_F(AnimDataTest, ALoadResetsEveryRecordTheNewFileDoesNotReach)
{
    formats::AnimGroup g{};
    g[1] = cycle(3, 1);
    formats::Bytes two = formats::encodeAnimGroup(g);
    const formats::Bytes second = formats::encodeAnimGroup(g);
    two.insert(two.end(), second.begin(), second.end());
    animCrap::LoadAnimDataFrom(two.data(), two.size());
    animCrap::ApplyGroup(500, formats::encodeAnimGroup(g).data());
    ASSERT_EQ(animCrap::Record(9).count, 3);
    ASSERT_EQ(animCrap::Record(4001).count, 3);

    const formats::Bytes one = formats::encodeAnimGroup(g);
    animCrap::LoadAnimDataFrom(one.data(), one.size());
    EXPECT_EQ(animCrap::Record(1).count, 3);
    for (uint16_t graphic : {9, 4001}) {
        EXPECT_EQ(animCrap::Record(graphic).count, 0) << graphic;
        EXPECT_EQ(animCrap::Record(graphic).interval, kDefaultAnimInterval) << graphic;
    }
}

// The file is read a group at a time when first asked for: what each record holds must be what
// reading the image whole gives, a group the server replaced before it was read keeps the
// server's records, and a short last group is left out as before.
TEST_F(AnimDataTest, TheFileReadGroupByGroupGivesWhatTheWholeImageGives)
{
    formats::Bytes file;
    for (uint8_t g = 0; g < 3; ++g) {
        formats::AnimGroup group{};
        for (uint8_t i = 0; i < 8; ++i) // the first record of each group has no frames
            group[i] = cycle(static_cast<uint8_t>(i == 0 ? 0 : g * 8 + i), static_cast<uint8_t>(i + 1), 0, g);
        const formats::Bytes bytes = formats::encodeAnimGroup(group);
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
    file.resize(file.size() + 300, 7); // a part of a fourth group
    formats::AnimGroup served{};
    served[0] = cycle(9, 9);
    const formats::Bytes server = formats::encodeAnimGroup(served);

    const auto recordsOf = [] {
        std::vector<std::string> out;
        for (uint16_t graphic = 0; graphic < 40; ++graphic) {
            const AnimTileRecord& r = animCrap::Record(graphic);
            out.push_back(std::to_string(r.count) + "/" + std::to_string(r.interval) + "/" + std::to_string(r.delay) +
                          "/" + std::to_string(r.current) + "/" + std::to_string(r.offsets[5]));
        }
        return out;
    };
    animCrap::LoadAnimDataFrom(file.data(), file.size());
    animCrap::ApplyGroup(1, server.data());
    const std::vector<std::string> whole = recordsOf();

    testsupport::TempDir dir;
    dir.write("animdata.mul", std::vector<unsigned char>(file.begin(), file.end()));
    kzdata::dataSettings().hdPath = dir.path().string();
    animCrap::LoadAnimData();
    animCrap::ApplyGroup(1, server.data()); // before group 1 was ever read
    FakeObject o(16);                        // group 2, first read by the pass (a record without frames)
    animCrap::AddObject(&o);
    animCrap::Update();
    EXPECT_EQ(recordsOf(), whole);
    EXPECT_EQ(animCrap::Record(8).count, 9);  // the server's record
    EXPECT_EQ(animCrap::Record(24).count, 0); // the short group is not read
    EXPECT_EQ(animCrap::Record(24).interval, kDefaultAnimInterval);

    // A new image forgets the file: nothing of it is read afterwards.
    const formats::Bytes one = formats::encodeAnimGroup(formats::AnimGroup{});
    animCrap::LoadAnimDataFrom(one.data(), one.size());
    EXPECT_EQ(animCrap::Record(17).count, 0);
    EXPECT_EQ(animCrap::Record(17).interval, kDefaultAnimInterval);
    kzdata::dataSettings() = kzdata::DataSettings{};
}

TEST_F(AnimDataTest, ObjectsOfOneGraphicShowTheSameFrameEveryTick)
{
    FakeObject a(1), b(1);
    animCrap::AddObject(&a);
    animCrap::AddObject(&b);
    std::vector<int> frames;
    for (int tick = 0; tick < 4; ++tick) {
        animCrap::Update();
        EXPECT_EQ(a.offset, b.offset);
        frames.push_back(a.offset);
    }
    EXPECT_EQ(frames, (std::vector<int>{11, 12, 10, 11}));
    EXPECT_EQ(a.log, "-+-+-+-+");
}

TEST_F(AnimDataTest, ARestartPlaysTheCyclesAgainAsFromTheStart)
{
    // Graphic 9 starts on its second frame; graphic 5 moves every other tick, delayed by one.
    formats::AnimGroup g0{}, g1{};
    g0[5] = cycle(2, 2, 0, 1);
    g1[1] = cycle(3, 1, 1);
    formats::Bytes file = formats::encodeAnimGroup(g0);
    const formats::Bytes second = formats::encodeAnimGroup(g1);
    file.insert(file.end(), second.begin(), second.end());
    animCrap::LoadAnimDataFrom(file.data(), file.size());
    animCrap::RestartCycles(); // the counter other tests moved
    EXPECT_TRUE(animCrap::CyclesFresh());
    FakeObject a(5), b(9);
    animCrap::AddObject(&a);
    animCrap::AddObject(&b);
    const auto play = [&] {
        std::vector<int> frames;
        for (int tick = 0; tick < 7; ++tick) {
            animCrap::Update();
            frames.push_back(a.offset * 100 + b.offset);
        }
        return frames;
    };
    // Seven ticks: an odd count, after which neither cycle stands where it started.
    const std::vector<int> first = play();
    EXPECT_FALSE(animCrap::CyclesFresh());
    animCrap::RestartCycles();
    EXPECT_TRUE(animCrap::CyclesFresh());
    EXPECT_EQ(animCrap::Counter(), 0u);
    a.offset = b.offset = -1;
    EXPECT_EQ(play(), first);
}

TEST_F(AnimDataTest, RecordsThatMustNotAnimateStayStill)
{
    FakeObject noInterval(2), noFrames(3), hidden(1);
    hidden.hidden = true;
    for (FakeObject* o : {&noInterval, &noFrames, &hidden}) animCrap::AddObject(o);
    for (int tick = 0; tick < 10; ++tick) animCrap::Update();
    for (FakeObject* o : {&noInterval, &noFrames, &hidden}) {
        EXPECT_EQ(o->offset, -1);
        EXPECT_EQ(o->log, "");
    }
}

TEST_F(AnimDataTest, IntervalAndDelayPickTheTicks)
{
    FakeObject o(5);
    animCrap::AddObject(&o);
    const uint32_t start = animCrap::Counter();
    std::string moved;
    for (int tick = 0; tick < 6; ++tick) {
        animCrap::Update();
        moved += o.log.empty() ? "." : "x";
        o.log.clear();
    }
    // Due when (counter + 1) is even.
    std::string expected;
    for (uint32_t c = start + 1; c <= start + 6; ++c) expected += (c + 1) % 2 == 0 ? "x" : ".";
    EXPECT_EQ(moved, expected);
}

TEST_F(AnimDataTest, AnObjectDestroyedDuringThePassIsNotTouchedAgain)
{
    FakeObject first(1);
    auto doomed = std::make_unique<FakeObject>(1);
    FakeObject last(1);
    animCrap::AddObject(&first);
    animCrap::AddObject(doomed.get());
    animCrap::AddObject(&last);
    first.onRemove = [&] {
        animCrap::RemoveObject(doomed.get());
        doomed.reset();
    };
    animCrap::Update();
    EXPECT_EQ(first.log, "-+");
    EXPECT_EQ(first.offset, 11);
    first.onRemove = nullptr;
    animCrap::Update();
    EXPECT_EQ(last.offset, first.offset); // the list carries on without the destroyed object
}

TEST_F(AnimDataTest, InvalidObjectEndsThePass)
{
    FakeObject bad(1), after(1);
    bad.valid = false;
    animCrap::AddObject(&bad);
    animCrap::AddObject(&after);
    animCrap::Update();
    EXPECT_EQ(after.log, "");
}

} // namespace
