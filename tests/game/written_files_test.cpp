/** @file Every file the client writes, in every state a player's disk may hold it: never written over unread, the lines it does not own kept. */
#include "client/core/app.h"
#include "client/core/config_files.h"
#include "client/core/config_io.h"
#include "client/core/config_store.h"
#include "client/core/options.h"
#include "client/core/player_files.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/macros.h"
#include "client/gumps/game/skill_groups.h"
#include "platform/fs/path.h"
#include "tests/support/config_fixtures.h"
#include "tests/support/core_service_fakes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unreadable_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::configText;

class InWorldDesktopHost : public DesktopHost {
public:
    bool InGame() override { return true; }
    void GameWindowPlacement(int& ax, int& ay, int& left, int& top, int& w, int& h, bool& maximized) override
    {
        ax = ay = left = top = 0, w = 640, h = 480, maximized = false;
    }
};

/** How the client reads and then writes one file: a login's or start's load, then an exit's save. */
struct Driver {
    std::function<void()> session;
    bool createsMissing = true;                 // a missing file is made by the save
    std::vector<std::string> lines;             // for a text file: its lines, the last ones not the client's
    size_t foreignLines = 0;
};

class WrittenFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetConfigFolder(dir_.path().string());
        SetDesktopHost(&host_);
        ResetConfigStore();
        ResetConfigRunState(true);
        ResetPlayerFiles();
    }
    void TearDown() override
    {
        SetDesktopHost(nullptr);
        leaveWorld();
        SetConfigFolder("");
    }
    static void enterWorld()
    {
        CopyConfigText(AcctID, "acct");
        CopyConfigText(ShardName, "Shard");
        CopyConfigText(PlayerName, "Hero");
        g_bInGame = true;
    }
    static void leaveWorld()
    {
        g_bInGame = false;
        ShardName[0] = PlayerName[0] = AcctID[0] = '\0';
    }

    testsupport::TempDir dir_;
    InWorldDesktopHost host_;
    testsupport::FakeConfigEffects config_;
};

TEST_F(WrittenFilesTest, NoFileIsWrittenOverWhenItCouldNotBeReadAndNoForeignLineIsLost)
{
    const auto atMenu = [](std::function<void()> f) { return [f] { leaveWorld(); f(); }; };
    const auto inWorld = [](std::function<void()> f) { return [f] { enterWorld(); f(); }; };
    const std::vector<std::string> cfgLines = {"SoundVol=40", "; kept line", "NoSuchKey=1"};
    const std::vector<std::string> macroLines = {"F1 0 0 0", "Say hi", "Sya hello", "Walk Up", "########"};
    const std::map<std::pair<std::string, bool>, Driver> drivers = {
        {{"kz.cfg", false}, {atMenu([] {
                                 ReadConfig("kz.cfg", true);
                                 saveConfigDirective(CFG_LastServerID, "3");
                                 SaveConfigOptionsOldWay();
                             }),
                             true, cfgLines, 2}},
        {{"kz.cfg", true}, {inWorld([] {
                                CharacterCopyAwaitsReading();
                                ReadConfig("kz.cfg", true);
                                SoundVol = 41;
                                SaveConfigOptions();
                            }),
                            false, cfgLines, 2}},
        {{"chardata.mul", false}, {atMenu([] { LoadCharData(); SaveCharData(); }), true, {}, 0}},
        {{"chardata.mul", true}, {inWorld([] { LoadCharData(); SaveCharData(); }), true, {}, 0}},
        {{"desktop.kzs", true}, {inWorld([] { CGumpManager::SaveDesktop(); }), true, {}, 0}},
        {{"desktop.kz1", false}, {[] {
             leaveWorld();
             g_bInGame = true; // in the world, but with no character folder to write to
             CGumpManager::SaveDesktop();
         },
         true, {}, 0}},
        {{"macros.txt", false}, {atMenu([] { CApp::LoadMacros(); CApp::SaveMacros(); }), true, macroLines, 3}},
        {{"macros.txt", true}, {inWorld([] { CApp::LoadMacros(); CApp::SaveMacros(); }), true, macroLines, 3}},
        {{"ignore.lst", false}, {atMenu([] { LoadFilterLists(); SaveFilterList(1); }), true, {}, 0}},
        {{"kzbscene.lst", false}, {atMenu([] { LoadFilterLists(); SaveFilterList(0); }), true, {}, 0}},
        {{"skillgrp.mul", false}, {atMenu([] { LoadSkillGroups(); SaveSkillGroups(); }), true, {}, 0}},
        {{"skillgrp.mul", true}, {inWorld([] { LoadSkillGroups(); SaveSkillGroups(); }), true, {}, 0}},
    };
    enum class State { Missing, Unreadable, OverTheLimit, Pipe, CR, LF, CRLF, ByteOrderMark };
    const std::pair<State, const char*> states[] = {
        {State::Missing, "missing"}, {State::Unreadable, "unreadable"}, {State::OverTheLimit, "over the limit"},
        {State::Pipe, "a pipe"}, {State::CR, "CR"}, {State::LF, "LF"}, {State::CRLF, "CR LF"},
        {State::ByteOrderMark, "a byte-order mark"},
    };
    for (const WrittenFile& file : ClientWrittenFiles()) {
        const auto found = drivers.find({file.name, file.perCharacter});
        ASSERT_NE(found, drivers.end()) << file.name << " has no session in this test";
        const Driver& driver = found->second;
        const std::string name =
            file.perCharacter ? std::string("Desktop/acct/Shard/Hero/") + file.name : std::string(file.name);
        for (const auto& [state, label] : states) {
            const bool lineState = state >= State::CR;
            if (lineState && !file.text) continue;
            SCOPED_TRACE(name + ", " + label);
            std::filesystem::remove_all(dir_.file("Desktop"));
            for (const WrittenFile& other : ClientWrittenFiles()) std::filesystem::remove(dir_.file(other.name));
            std::filesystem::create_directories(dir_.file("Desktop/acct/Shard/Hero"));
            ResetConfigStore();
            ResetPlayerFiles();
            std::string before;
            switch (state) {
            case State::Missing: break;
            case State::Unreadable:
            case State::OverTheLimit:
                before = configText(driver.lines.empty() ? std::vector<std::string>{"x"} : driver.lines) +
                         (state == State::OverTheLimit ? std::string(platform::kMaxConfigFileBytes, ';') : "");
                dir_.write(name, before);
                break;
            case State::Pipe: ASSERT_EQ(::mkfifo(dir_.file(name).c_str(), 0600), 0); break;
            case State::CR: before = configText(driver.lines, "\r"); break;
            case State::LF: before = configText(driver.lines, "\n"); break;
            case State::CRLF: before = configText(driver.lines, "\r\n"); break;
            case State::ByteOrderMark: before = "\xEF\xBB\xBF" + configText(driver.lines, "\r\n"); break;
            }
            if (lineState) dir_.write(name, before);

            if (state == State::Unreadable) {
                testsupport::UnreadableFile unreadable(dir_.path(), dir_.file(name));
                EXPECT_EXIT({ testsupport::giveUpSuperuser(); driver.session(); std::_Exit(0); },
                            ::testing::ExitedWithCode(0), "");
            } else if (state == State::Pipe) {
                // Opening a pipe to read it waits for a writer: the session must not.
                EXPECT_EXIT({ ::alarm(20); driver.session(); std::_Exit(0); }, ::testing::ExitedWithCode(0), "");
                EXPECT_TRUE(std::filesystem::is_fifo(dir_.file(name)));
                continue;
            } else {
                driver.session();
            }
            leaveWorld();
            if (state == State::Missing) {
                EXPECT_EQ(std::filesystem::exists(dir_.file(name)), driver.createsMissing);
                continue;
            }
            const std::string after = dir_.read(name);
            if (!lineState) {
                EXPECT_EQ(after, before) << "a file that could not be read is written over";
                continue;
            }
            for (size_t i = driver.lines.size() - driver.foreignLines; i < driver.lines.size(); ++i)
                EXPECT_NE(after.find(driver.lines[i]), std::string::npos) << driver.lines[i] << " lost:\n" << after;
            if (state == State::ByteOrderMark) {
                EXPECT_TRUE(after.starts_with("\xEF\xBB\xBF")) << after;
            }
        }
    }
}

} // namespace
