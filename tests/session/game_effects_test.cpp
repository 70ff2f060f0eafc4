/** @file Effect, sound and environment packets: effects with and without mobiles, sounds with the remap and the id limit, music, light, weather, the clock and sequences. */
#include "tests/session/session_fixture.h"

#include "client/world/weather_manager.h"

namespace {

using namespace gametest;

// kOther becomes a mobile in the fixture, while kAbsent is never added, so it names nothing known.
constexpr uint32_t kOther = 0x10, kAbsent = 0x77;

class EffectPackets : public GameHandlerTest {
protected:
    EffectPackets()
    {
        // The knife gives an item serial. The cases below check that an item serial, unlike a
        // mobile's, is not kept as source or target.
        addMobile(kOther);
        knife = addItem(0x40000100, testsupport::G_KNIFE)->serial;
    }
    static Pkt effect(uint8_t id, uint32_t source, uint32_t target, uint16_t graphic)
    {
        // The z byte 0xFB reads as signed, so it shows as -5 in the expected text.
        return Pkt(id).u8(2).u32(source).u32(target).u16(graphic).u16(100).u16(200).u8(0xFB).u16(300).u16(400).u8(5)
            .u8(9).zeros(5);
    }
    // The last three fields are the position, shown as "@10,20,3" in what is played.
    static Bytes soundPacket(uint8_t mode, uint16_t id) { return Pkt(0x54).u8(mode).u16(id).u16(0).u16(10).u16(20).u16(3); }
    uint32_t knife = 0;
};

TEST_F(EffectPackets, EffectsTurnAnythingButAMobileIntoALocation)
{
    struct Case {
        Bytes packet;
        std::vector<std::string> effects;
    };
    // Only mobiles keep their serial: kOther shows as src 10 and the player as dst 1, while the
    // knife and kAbsent give 0. 0xC0 adds hue 33 and mode 4. Under 0xC7, graphic 0x36B0 (14000)
    // yields an effect, but graphics 1 and 0 yield none.
    const Case cases[] = {
        {effect(0x70, kOther, kPlayerSerial, 1),
         {"basic type 2 src 10 dst 1 graphic 1 at 100,200,-5 to 300,400,5 speed 9 hue 0 mode 0"}},
        {effect(0x70, knife, kAbsent, 7), {"basic type 2 src 0 dst 0 graphic 7 at 100,200,-5 to 300,400,5 speed 9 hue 0 mode 0"}},
        {effect(0xC0, kOther, 0, 1).u32(33).u32(4),
         {"effect type 2 src 10 dst 0 graphic 1 at 100,200,-5 to 300,400,5 speed 9 hue 33 mode 4"}},
        {effect(0xC7, kOther, 0, 0x36B0).u32(33).u32(4).zeros(13),
         {"effect type 2 src 10 dst 0 graphic 14000 at 100,200,-5 to 300,400,5 speed 9 hue 33 mode 4"}},
        {effect(0xC7, kOther, 0, 1).u32(33).u32(4).zeros(13), {}},
        {effect(0xC7, kOther, 0, 0).u32(33).u32(4).zeros(13), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.packet));
        // Effects from the previous case are cleared, so each case compares only its own.
        effects.effects.clear();
        dispatch(c.packet);
        EXPECT_EQ(effects.effects, c.effects);
    }
}

TEST_F(EffectPackets, ItemMovesFlyBetweenMobilesOrLocations)
{
    const auto move = [](uint32_t source, uint32_t target) {
        return Pkt(0x23).u16(0x0EED).u8(2).u16(0).u16(0).u32(source).u16(100).u16(200).u8(0xFB).u32(target).u16(300)
            .u16(400).u8(5);
    };
    struct Case {
        Bytes packet;
        std::vector<std::string> effects;
    };
    // Graphic 0x0EED is shown as 3823. A source of 0 stays 0 while a mobile target is kept.
    const Case cases[] = {
        {move(kOther, kPlayerSerial), {"moving type 0 src 10 dst 1 graphic 3823 at 100,200,-5 to 300,400,5 speed 0 hue 0 mode 0"}},
        {move(knife, kAbsent), {"moving type 0 src 0 dst 0 graphic 3823 at 100,200,-5 to 300,400,5 speed 0 hue 0 mode 0"}},
        {move(0, kOther), {"moving type 0 src 0 dst 10 graphic 3823 at 100,200,-5 to 300,400,5 speed 0 hue 0 mode 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.packet));
        effects.effects.clear();
        dispatch(c.packet);
        EXPECT_EQ(effects.effects, c.effects);
    }
}

TEST_F(EffectPackets, AnEffectPastTheWorldsSeamStandsWhereTheViewHoldsThatCell)
{
    // The view around a centre near the seam holds the cells past it beyond the world's edge, as
    // it holds the objects there; the server names them by their own coordinates.
    // A graphic effect, or (0x23) an item flying, from one place to another.
    const auto at = [](uint8_t id, uint16_t x, uint16_t y, uint16_t toX, uint16_t toY) -> Bytes {
        if (id == 0x23)
            return Pkt(0x23).u16(0x0EED).u8(2).u16(0).u16(0).u32(0).u16(x).u16(y).u8(0).u32(0).u16(toX).u16(toY).u8(0);
        return Pkt(id).u8(2).u32(0).u32(0).u16(1).u16(x).u16(y).u8(0).u16(toX).u16(toY).u8(0).u8(9).zeros(5);
    };
    struct Case {
        const char* what;
        int centreX, centreY;
        Bytes packet;
        const char* place; // where the effect stands and goes, as the view numbers the cells
    } const cases[] = {
        {"east of x 5119", 5118, 100, at(0x70, 1, 100, 5117, 101), "at 5121,100,0 to 5117,101,0"},
        {"west of x 0", 1, 100, at(0x70, 5119, 100, 3, 100), "at -1,100,0 to 3,100,0"},
        {"south of y 4095, an item flying", 100, 4094, at(0x23, 100, 2, 100, 4090), "at 100,4098,0 to 100,4090,0"},
        {"north of y 0", 100, 1, at(0x70, 100, 4095, 100, 0), "at 100,-1,0 to 100,0,0"},
        {"the separate region does not wrap", 5200, 100, at(0x70, 5201, 100, 5199, 100), "at 5201,100,0 to 5199,100,0"},
        {"far from the seam", 2000, 100, at(0x70, 2001, 100, 1999, 100), "at 2001,100,0 to 1999,100,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapManager::CenterX = c.centreX;
        MapManager::CenterY = c.centreY;
        effects.effects.clear();
        dispatch(c.packet);
        // Exactly one effect is required before its text is searched, so an empty list fails here
        // rather than by indexing.
        ASSERT_EQ(effects.effects.size(), 1u);
        EXPECT_NE(effects.effects[0].find(c.place), std::string::npos) << effects.effects[0];
    }
    // The centre is put back to 0 so later tests do not start beside the seam.
    MapManager::CenterX = MapManager::CenterY = 0;
}

TEST_F(EffectPackets, SoundsLoopsRemapAndTheLastId)
{
    // Sound 100 maps to 1200 and 101 maps to 500. 1146 is the highest id that still plays, so
    // 100's target and 1147 are both dropped.
    loadDefTables({{"sound.def", "100 {1200} 0\n101 {500} 0\n"}});
    dispatch(soundPacket(1, 55));
    dispatch(soundPacket(1, 101));  // remapped to 500
    dispatch(soundPacket(1, 100));  // remapped past the last id: nothing
    dispatch(soundPacket(1, 1147)); // past the last id
    dispatch(soundPacket(1, 1146));
    dispatch(soundPacket(0, 100)); // the loop is never remapped
    EXPECT_EQ(sound.played, (std::vector<std::string>{"55@10,20,3", "500@10,20,3", "1146@10,20,3"}));
    EXPECT_EQ(sound.loops, std::vector<int>{100});
}

TEST_F(EffectPackets, SequencesRecordSounds)
{
    // Stopping while not sequencing and starting twice each give a message, but the first start
    // still turns recording on.
    dispatch(Pkt(0x7B).u8(1));
    dispatch(Pkt(0x7B).u8(0));
    dispatch(Pkt(0x7B).u8(0));
    EXPECT_EQ(messageGumps.messages, (std::vector<std::string>{"not sequencing!", "already sequencing!"}));
    EXPECT_TRUE(effects.recording);
    dispatch(soundPacket(1, 55));
    dispatch(soundPacket(0, 7)); // the loop plays at once
    EXPECT_EQ(effects.sounds, std::vector<std::string>{"55@10,20,3"});
    // While recording, the one-shot sound is kept by the sequence instead of being played.
    EXPECT_TRUE(sound.played.empty());
    EXPECT_EQ(sound.loops, std::vector<int>{7});
    dispatch(Pkt(0x7B).u8(3));
    EXPECT_FALSE(effects.recording);
    EXPECT_EQ(effects.sequences, std::vector<std::string>{"1 sounds x3"});
    // After recording ends, sounds play at once again.
    dispatch(soundPacket(1, 55));
    EXPECT_EQ(sound.played, std::vector<std::string>{"55@10,20,3"});
}

TEST_F(EffectPackets, MusicLightWeatherAndClock)
{
    dispatch(Pkt(0x6D).u16(9));
    EXPECT_EQ(music.songs, std::vector<std::string>{"9/1/0"});
    dispatch(Pkt(0x5B).u8(13).u8(45).u8(30));
    EXPECT_EQ(Game().hour, 13);
    EXPECT_EQ(Game().minute, 45);
    EXPECT_EQ(Game().second, 30);
    dispatch(Pkt(0x4E).u32(kPlayerSerial).u8(7));
    EXPECT_EQ(player->lightLevel, 7);
    // The weather manager is started before the packet, so its state can take the values. The byte
    // 0xF6 reads as signed, giving a temperature of -10.
    WeatherManager::startup();
    dispatch(Pkt(0x65).u8(254).u8(3).u8(0xF6));
    EXPECT_EQ(WeatherManager::State().temperature, -10);
    EXPECT_EQ(WeatherManager::State().season, 3);
}

} // namespace
