/** @file Song rules against a fake MIDI player and a hand-moved clock: the guard, fades, war and peace, the sequence and the end of a song. */
#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/core/file_manager.h"
#include "client/core/main_loop.h"
#include "client/core/media_services.h"
#include "client/media/music_manager.h"
#include "platform/audio/midi.h"
#include "platform/platform.h"
#include "tests/media/player_at.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using MusicManager::CurrentState;
using MusicManager::PlaySong;

class MusicManagerTest : public ::testing::Test {
protected:
    MusicManagerTest()
    {
        install = dir.path().string() + "/";
        dir.write("client.exe", "");
        for (int song = 0; song < MusicManager::kSongCount; ++song)
            dir.write(std::string("MUSIC/") + MusicManager::SongFile(song), "MThd");
        platform_.keyStore().setString(FileManager::INSTALL_KEY, "ExePath", install + "client.exe");
        FileManager::startup();
        Music = 1;
        MusicVol = 255;
        CombatMusic = 1;
        ShuttingDown = 0;
        MusicManager::CMusicManager();
        MusicManager::SetSequencer(&midi);
        midi.endHandler = [this] { ++endNotices; };
    }
    ~MusicManagerTest() override
    {
        MusicManager::shutdown();
        MusicManager::SetSequencer(nullptr);
        place.reset();
        playerServicesSlot().reset();
        FileManager::shutdown();
    }

    struct Player final : PlayerServices {
        bool war = false;
        bool InWarMode() override { return war; }
    } player;

    /** The file the fake player opened last, without its folder. */
    std::string lastOpened() const
    {
        const std::string& path = midi.opened.back();
        return path.substr(path.find_last_of("/\\") + 1);
    }
    void placePlayer(bool atWar)
    {
        place.emplace(10, 10);
        player.war = atWar;
        playerServicesSlot().install(&player);
    }
    /** Updates until the fade is over (at most a generous bound). */
    void fadeOut()
    {
        for (int i = 0; i < 40 && CurrentState().changePending; ++i)
            MusicManager::Update();
    }

    platform::ScopedPlatform platform_;
    testsupport::TempDir dir;
    std::string install;
    platform::FakeMidiPlayer midi;
    int endNotices = 0;
    std::optional<mediatest::PlayerAt> place;
};

TEST_F(MusicManagerTest, TheStartUpSongPlaysFromTheMusicFolderAtTheMusicVolume)
{
    MusicVol = 200;
    MusicManager::CMusicManager();
    EXPECT_EQ(PlaySong(8, 1, 0), 1);
    ASSERT_EQ(midi.opened.size(), 1u);
    EXPECT_EQ(midi.opened[0], install + "MUSIC/stones2.mid") << "the name on disk, whatever the case asked for";
    EXPECT_TRUE(midi.playing);
    EXPECT_EQ(midi.volumes, std::vector<int>{200});
    EXPECT_EQ(CurrentState().currentSong, 8);
}

TEST_F(MusicManagerTest, ALoadedPlayerIsMadeOnlyAtTheFirstSongThatSoundsAndOnlyOnce)
{
    MusicManager::SetSequencer(nullptr);
    int loads = 0;
    platform::FakeMidiPlayer* made = nullptr;
    MusicManager::SetSequencerLoader([&]() -> platform::MidiPlayer* {
        ++loads;
        return made;
    });
    Music = 0;
    MusicManager::CMusicManager();
    MusicManager::SetVolume(150);
    EXPECT_EQ(PlaySong(8, 1, 0), 1) << "music off";
    for (int song = 0; song < MusicManager::kSongCount; ++song)
        std::filesystem::remove(dir.path() / "MUSIC" / MusicManager::SongFile(song));
    Music = 1;
    MusicManager::CMusicManager();
    MusicManager::SetVolume(150);
    EXPECT_EQ(PlaySong(8, 1, 0), 0) << "no song file";
    EXPECT_EQ(loads, 0) << "nothing that would sound asks for the player";
    for (const int song : {9, 10}) dir.write(std::string("MUSIC/") + MusicManager::SongFile(song), "MThd");

    // The first song that can sound loads the player, which gets the volume set before it existed.
    made = &midi;
    EXPECT_EQ(PlaySong(9, 1, 0), 1);
    EXPECT_EQ(loads, 1);
    ASSERT_EQ(midi.opened.size(), 1u);
    EXPECT_TRUE(midi.playing);
    EXPECT_EQ(midi.volumes.front(), 150);
    MusicManager::Stop();
    EXPECT_EQ(PlaySong(10, 1, 1), 1);
    EXPECT_EQ(loads, 1) << "once";
    EXPECT_EQ(midi.opened.size(), 2u);
}

TEST_F(MusicManagerTest, APlayerThatCannotBeLoadedLeavesMusicSilentWithoutAskingAgain)
{
    MusicManager::SetSequencer(nullptr);
    int loads = 0;
    MusicManager::SetSequencerLoader([&]() -> platform::MidiPlayer* {
        ++loads;
        return nullptr;
    });
    EXPECT_EQ(PlaySong(8, 1, 0), 0);
    EXPECT_EQ(PlaySong(9, 1, 0), 0);
    EXPECT_EQ(loads, 1);

    // A player set by hand replaces a loader not yet called.
    MusicManager::SetSequencerLoader([&]() -> platform::MidiPlayer* {
        ++loads;
        return nullptr;
    });
    MusicManager::SetSequencer(&midi);
    EXPECT_EQ(PlaySong(8, 1, 0), 1);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(midi.playing);
}

TEST_F(MusicManagerTest, ASongYoungerThanTenSecondsStaysUnlessForced)
{
    PlaySong(8, 1, 0);
    platform_.clock().advance(9999);
    EXPECT_EQ(PlaySong(3, 1, 0), 1);
    EXPECT_FALSE(CurrentState().changePending);
    EXPECT_EQ(CurrentState().currentSong, 8);

    EXPECT_EQ(PlaySong(3, 1, 1), 1) << "forced: queued behind a fade";
    EXPECT_TRUE(CurrentState().changePending);
    EXPECT_EQ(CurrentState().pendingName, "oldqel02.mid");

    platform_.clock().advance(10000);
    EXPECT_EQ(PlaySong(4, 1, 0), 1) << "older than ten seconds: a later request replaces the pending one";
    EXPECT_EQ(CurrentState().pendingName, "oldqel03.mid");
    fadeOut();
    EXPECT_EQ(lastOpened(), "oldqel03.mid");
    EXPECT_EQ(midi.opened.size(), 2u);
}

TEST_F(MusicManagerTest, RequestsThatChangeNothing)
{
    EXPECT_EQ(PlaySong(49, 1, 1), 0);
    EXPECT_EQ(PlaySong(-1, 1, 1), 0);
    PlaySong(8, 1, 0);
    midi.finish();
    EXPECT_EQ(PlaySong(8, 1, 1), 1) << "the current number, even ended";
    EXPECT_EQ(midi.opened.size(), 1u);

    MusicManager::Enable(0);
    EXPECT_EQ(midi.closes, 1) << "off closes the song";
    EXPECT_EQ(PlaySong(2, 1, 1), 1);
    EXPECT_EQ(midi.opened.size(), 1u) << "music off plays nothing";

    midi.failOpen = true;
    MusicManager::Enable(1);
    EXPECT_EQ(PlaySong(2, 1, 1), 0) << "a song that cannot be opened fails";
    EXPECT_FALSE(CurrentState().open);

    midi.failOpen = false;
    ShuttingDown = 1;
    EXPECT_EQ(PlaySong(2, 1, 1), 0);
    ShuttingDown = 0;
}

TEST_F(MusicManagerTest, MusicSwitchedOffAndOnAgainStartsTheSameSongAfresh)
{
    // At the title screens the title song plays again at once, as after the movie.
    EXPECT_EQ(PlaySong(8, 1, 0), 1);
    MusicManager::Enable(0);
    EXPECT_FALSE(midi.playing);
    MusicManager::Enable(1);
    EXPECT_TRUE(midi.playing);
    EXPECT_EQ(midi.opened.size(), 2u);
    EXPECT_EQ(CurrentState().currentSong, 8);
    EXPECT_EQ(PlaySong(8, 1, 1), 1);
    EXPECT_EQ(midi.opened.size(), 2u) << "the song asked for is the one playing";
    MusicManager::Enable(1);
    EXPECT_EQ(midi.opened.size(), 2u) << "on while on changes nothing";

    // In the world the next look of Update picks the song.
    placePlayer(false);
    MusicManager::Enable(0);
    MusicManager::Enable(1);
    EXPECT_FALSE(midi.playing);
    for (int i = 0; i <= MusicManager::kPollTicks; ++i) MusicManager::Update();
    EXPECT_TRUE(midi.playing);
    EXPECT_LT(CurrentState().currentSong, 9);
}

TEST_F(MusicManagerTest, ASongThatCannotBeOpenedIsPassedOverAndTheSequenceGoesOn)
{
    enum class Gone { Removed, Pipe, Folder };
    struct Case {
        const char* label;
        std::vector<int> missing;
        std::vector<int> heard; // after each end, from the sequence's start
        Gone how = Gone::Removed;
    };
    // A pipe in a song's place is never handed to the player, whose read of it would wait for a writer.
    const Case cases[] = {
        {"one missing", {1}, {0, 2, 3}},
        {"two in a row missing", {1, 2}, {0, 3, 4}},
        {"one a pipe", {1}, {0, 2, 3}, Gone::Pipe},
        {"one a folder", {1}, {0, 2, 3}, Gone::Folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (int song = 0; song < MusicManager::kSongCount; ++song) {
            std::filesystem::remove_all(dir.path() / "MUSIC" / MusicManager::SongFile(song));
            dir.write(std::string("MUSIC/") + MusicManager::SongFile(song), "MThd");
        }
        for (int song : c.missing) {
            const std::filesystem::path path = dir.path() / "MUSIC" / MusicManager::SongFile(song);
            std::filesystem::remove(path);
            if (c.how == Gone::Pipe)
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            else if (c.how == Gone::Folder)
                std::filesystem::create_directory(path);
        }
        MusicManager::CMusicManager();
        PlaySong(8, 1, 0);
        for (int song : c.heard) {
            midi.finish();
            MusicManager::SongEnded();
            ASSERT_TRUE(midi.playing) << "after song " << song;
            EXPECT_EQ(CurrentState().currentSong, song);
        }
    }
}

TEST_F(MusicManagerTest, EveryRequestForASongByNumberPassesOverOneThatCannotBePlayed)
{
    // The title song's file is gone: each way the title screens ask for it goes on to the next
    // song in sequence (9, without a player) and music is heard.
    struct Case {
        const char* label;
        std::function<void()> ask;
    };
    const Case cases[] = {
        {"the start-up", [] { PlaySong(kTitleSong, 1, 0); }},
        {"the end of the movie", [] { PlaySong(kTitleSong, 1, 1); }},
        {"music switched on",
         [] {
             MusicManager::Enable(0);
             MusicManager::Enable(1);
         }},
        {"behind the fade of a song playing",
         [this] {
             midi.failOpen = false;
             ASSERT_EQ(PlaySong(3, 1, 1), 1);
             ASSERT_TRUE(midi.playing);
             ASSERT_EQ(PlaySong(kTitleSong, 1, 1), 1);
             ASSERT_TRUE(CurrentState().changePending);
             fadeOut();
         }},
    };
    std::filesystem::remove(dir.path() / "MUSIC" / MusicManager::SongFile(kTitleSong));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MusicManager::Enable(0);
        MusicManager::CMusicManager();
        c.ask();
        EXPECT_TRUE(midi.playing) << "silence";
        EXPECT_EQ(CurrentState().currentSong, kTitleSong + 1);
        EXPECT_EQ(lastOpened(), MusicManager::SongFile(kTitleSong + 1));
    }
    // A song that does not play is passed over as a missing one is; with none that plays, each
    // is tried once round the table and music stays silent.
    MusicManager::Enable(0);
    midi.failPlay = true;
    const size_t before = midi.opened.size();
    MusicManager::Enable(1);
    EXPECT_FALSE(midi.playing);
    EXPECT_EQ(midi.opened.size() - before, static_cast<size_t>(MusicManager::kSongCount - 1));
    midi.failPlay = false;
}

TEST_F(MusicManagerTest, AFadeLowersTheVolumeByTenAnUpdateThenStartsThePendingSong)
{
    PlaySong(8, 1, 0);
    PlaySong(1, 1, 1);
    midi.volumes.clear();
    MusicManager::Update(); // the first update also polls: without a player it asks for nothing
    MusicManager::Update();
    EXPECT_EQ(midi.volumes, (std::vector<int>{245, 235}));
    for (int i = 0; i < 23; ++i)
        MusicManager::Update();
    EXPECT_EQ(midi.volumes.back(), 5);
    EXPECT_EQ(lastOpened(), "stones2.mid");
    MusicManager::Update(); // 255 - 260 < 0: over
    EXPECT_EQ(lastOpened(), "create1.mid");
    EXPECT_EQ(midi.volumes.back(), 255);
    EXPECT_FALSE(CurrentState().changePending);
    EXPECT_EQ(CurrentState().fadeAmount, 0);

    // At music volume 0 the first update ends the fade.
    MusicManager::SetVolume(0);
    platform_.clock().advance(10000);
    PlaySong(2, 1, 0);
    MusicManager::Update();
    EXPECT_EQ(lastOpened(), "dragflit.mid");
}

TEST_F(MusicManagerTest, WarModeTurnsToCombatMusicAtTheNextPollAndPeaceTurnsBack)
{
    placePlayer(false);
    MusicManager::Update(); // first poll: nothing plays, a peaceful song starts
    ASSERT_EQ(midi.opened.size(), 1u);
    const int peaceful = CurrentState().currentSong;
    EXPECT_LT(peaceful, 9);

    placePlayer(true);
    for (int i = 0; i < 35; ++i)
        MusicManager::Update();
    EXPECT_FALSE(CurrentState().changePending) << "no poll for 36 ticks";
    MusicManager::Update();
    const int combat = CurrentState().currentSong;
    EXPECT_GE(combat, 38);
    EXPECT_LE(combat, 40);
    EXPECT_TRUE(CurrentState().changePending) << "the peaceful song fades out first";
    fadeOut();
    EXPECT_EQ(lastOpened(), MusicManager::SongFile(combat));

    CombatMusic = 0; // the switch off counts as peace
    for (int i = 0; i < 36; ++i)
        MusicManager::Update();
    EXPECT_LT(CurrentState().currentSong, 9);
    fadeOut();
    EXPECT_EQ(lastOpened(), MusicManager::SongFile(CurrentState().currentSong));
}

TEST_F(MusicManagerTest, EverySongThatEndsIsFollowedByTheNextInSequence)
{
    // Without a player the whole table plays in order and wraps after 48.
    PlaySong(8, 1, 0);
    for (int i = 0; i < 50; ++i) {
        midi.finish();
        MusicManager::SongEnded();
    }
    EXPECT_EQ(endNotices, 50);
    ASSERT_EQ(midi.opened.size(), 51u);
    EXPECT_EQ(lastOpened(), "oldqel01.mid") << "0 .. 48, then 0 again";
    EXPECT_EQ(midi.opened[9].substr(midi.opened[9].find_last_of('/') + 1), "stones2.mid");
    EXPECT_TRUE(midi.playing);

    struct Case {
        bool atWar;
        int start;
        int wrapsTo;
    };
    for (const Case& c : {Case{false, 0, 0}, Case{true, 0, 38}}) {
        MusicManager::CMusicManager();
        placePlayer(c.atWar);
        const size_t before = midi.opened.size();
        for (int i = 0; i < 42; ++i) {
            midi.finish();
            MusicManager::SongEnded();
        }
        // In peace 0..8 go round; at war the sequence runs on to 40 and goes round 38..40.
        const int last = c.atWar ? 38 + (41 - 38) % 3 : 41 % 9;
        EXPECT_EQ(lastOpened(), MusicManager::SongFile(last)) << c.atWar;
        EXPECT_GT(midi.opened.size(), before);
    }
}

TEST_F(MusicManagerTest, AnEndNoticeAfterANewSongStartedLeavesItPlaying)
{
    PlaySong(8, 1, 0);
    midi.finish();
    platform_.clock().advance(20000);
    PlaySong(5, 1, 1); // started before the notice is handled
    const size_t opened = midi.opened.size();
    MusicManager::SongEnded();
    EXPECT_EQ(midi.opened.size(), opened);
    EXPECT_TRUE(midi.playing);
    EXPECT_EQ(CurrentState().currentSong, 5);
}

} // namespace

TEST_F(MusicManagerTest, WithNoSongThatPlaysEachSongOfTheSequenceIsLookedForOnceARequest)
{
    // In the world the sequence goes round its peaceful or combat songs: with none on disk each
    // was looked for again at each turn, every request searching the folders about fifty times.
    struct Case {
        const char* label;
        bool inWorld, atWar;
        int song;
        int mostLookedFor; // the song asked for and the songs of its sequence
    };
    const Case cases[] = {
        {"the death song in peace", true, false, 42, 1 + 9},
        {"a combat song at war", true, true, 38, 3},
        {"the title song at the title screens", false, false, kTitleSong, MusicManager::kSongCount},
    };
    std::filesystem::remove_all(dir.path() / "MUSIC");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        place.reset();
        if (c.inWorld)
            placePlayer(c.atWar);
        MusicManager::CMusicManager();
        EXPECT_EQ(PlaySong(c.song, 1, 1), 0);
        EXPECT_LE(CurrentState().filesLookedFor, c.mostLookedFor);
        EXPECT_FALSE(midi.playing);
    }
}
