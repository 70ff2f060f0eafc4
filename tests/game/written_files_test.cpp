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
#include "tests/support/file_damage.h"
#include "tests/support/in_world_character.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unreadable_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::configText;
using testsupport::enterWorld;
using testsupport::leaveWorld;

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

protected:
    /** Where the file lies: her folder's for a character's own. */
    static std::string nameOf(const WrittenFile& file)
    {
        return file.perCharacter ? std::string("Desktop/acct/Shard/Hero/") + file.name : std::string(file.name);
    }
    /** No written file and her folder empty; nothing read remembered. */
    void clearWrittenFiles()
    {
        std::filesystem::remove_all(dir_.file("Desktop"));
        for (const WrittenFile& other : ClientWrittenFiles()) std::filesystem::remove_all(dir_.file(other.name));
        std::filesystem::create_directories(dir_.file("Desktop/acct/Shard/Hero"));
        ResetConfigStore();
        ResetPlayerFiles();
    }

    testsupport::TempDir dir_;
    testsupport::InWorldDesktopHost host_;
    testsupport::FakeConfigEffects config_;
};

/** Each file the client writes (by name and whether it is a character's own): how a session reads and writes it. */
std::map<std::pair<std::string, bool>, Driver> sessionsOfWrittenFiles()
{
    const auto atMenu = [](std::function<void()> f) { return [f] { leaveWorld(); f(); }; };
    const auto inWorld = [](std::function<void()> f) { return [f] { enterWorld(); f(); }; };
    const std::vector<std::string> cfgLines = {"SoundVol=40", "; kept line", "NoSuchKey=1"};
    const std::vector<std::string> macroLines = {"F1 0 0 0", "Say hi", "Sya hello", "Walk Up", "########"};
    return {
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
        // A list or a hue the player did not change is not written: a missing file stays missing.
        {{"chardata.mul", false}, {atMenu([] { LoadCharData(); SaveCharData(); }), false, {}, 0}},
        {{"chardata.mul", true}, {inWorld([] { LoadCharData(); SaveCharData(); }), false, {}, 0}},
        {{"desktop.kzs", true}, {inWorld([] { CGumpManager::SaveDesktop(); }), true, {}, 0}},
        {{"desktop.kz1", false}, {[] {
             leaveWorld();
             g_bInGame = true; // in the world, but with no character folder to write to
             CGumpManager::SaveDesktop();
         },
         true, {}, 0}},
        {{"macros.txt", false}, {atMenu([] { CApp::LoadMacros(); CApp::SaveMacros(); }), true, macroLines, 3}},
        {{"macros.txt", true}, {inWorld([] { CApp::LoadMacros(); CApp::SaveMacros(); }), true, macroLines, 3}},
        {{"ignore.lst", false}, {atMenu([] { LoadFilterLists(); SaveFilterList(1); }), false, {}, 0}},
        {{"kzbscene.lst", false}, {atMenu([] { LoadFilterLists(); SaveFilterList(0); }), false, {}, 0}},
        {{"skillgrp.mul", false}, {atMenu([] { LoadSkillGroups(); SaveSkillGroups(); }), true, {}, 0}},
        {{"skillgrp.mul", true}, {inWorld([] { LoadSkillGroups(); SaveSkillGroups(); }), true, {}, 0}},
    };
}

TEST_F(WrittenFilesTest, NoFileIsWrittenOverWhenItCouldNotBeReadAndNoForeignLineIsLost)
{
    const std::map<std::pair<std::string, bool>, Driver> drivers = sessionsOfWrittenFiles();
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
        const std::string name = nameOf(file);
        for (const auto& [state, label] : states) {
            const bool lineState = state >= State::CR;
            if (lineState && !file.text) continue;
            SCOPED_TRACE(name + ", " + label);
            clearWrittenFiles();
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

/** ignore.lst's record: the name in 30 bytes, then the serial (little-endian). */
std::string ignoreRecord(const std::string& name, uint32_t serial)
{
    std::string out = name;
    out.resize(kIgnoreNameLength, '\0');
    for (int i = 0; i < 4; ++i) out += static_cast<char>(serial >> (8 * i) & 0xFF);
    return out;
}

/** kzbscene.lst's words: each unit raised by 13, little-endian, and a raised line feed after each word. */
std::string wordRecords(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& word : words)
        for (const char c : word + "\n") out += std::string{static_cast<char>(c + 13), '\0'};
    return out;
}

std::string hues(std::initializer_list<std::pair<int, uint16_t>> changed)
{
    std::string out;
    for (int slot = 0; slot < 2 * kCharDataSlots; ++slot) {
        uint16_t hue = slot < kCharDataSlots ? 690 : 549;
        for (const auto& [at, value] : changed)
            if (at == slot) hue = value;
        out += std::string{static_cast<char>(hue & 0xFF), static_cast<char>(hue >> 8)};
    }
    return out;
}

TEST_F(WrittenFilesTest, AListOrHueSaveWritesOnlyWhatThePlayerChangedIntoTheFileAsItIsNow)
{
    struct Row {
        const char* name;
        std::string atLoad, byAnother;
        std::function<void()> load, change, save;
        std::string expected;
    };
    const Row rows[] = {
        {"ignore.lst", ignoreRecord("Griefer", 1), ignoreRecord("Griefer", 1) + ignoreRecord("Spammer", 2),
         [] { LoadFilterLists(); },
         [] {
             IgnoreEntry e;
             std::strcpy(e.name, "Troll");
             e.serial = 3;
             IgnoreList.push_back(e);
         },
         [] { SaveFilterList(1); },
         ignoreRecord("Griefer", 1) + ignoreRecord("Spammer", 2) + ignoreRecord("Troll", 3)},
        {"ignore.lst (one removed)", ignoreRecord("Griefer", 1) + ignoreRecord("Troll", 3),
         ignoreRecord("Griefer", 1) + ignoreRecord("Troll", 3) + ignoreRecord("Spammer", 2),
         [] { LoadFilterLists(); }, [] { IgnoreList.erase(IgnoreList.begin()); }, [] { SaveFilterList(1); },
         ignoreRecord("Troll", 3) + ignoreRecord("Spammer", 2)},
        {"kzbscene.lst", wordRecords({"darn"}), wordRecords({"darn", "heck"}), [] { LoadFilterLists(); },
         [] { ObsceneWords.push_back(u"drat"); }, [] { SaveFilterList(0); }, wordRecords({"darn", "heck", "drat"})},
        {"chardata.mul", hues({}), hues({{3, 0x333}}), [] { LoadCharData(); },
         [] { CharDataSpeechHues[0] = 0x111; }, [] { SaveCharData(); }, hues({{0, 0x111}, {3, 0x333}})},
    };
    for (const Row& row : rows) {
        const std::string file = std::string(row.name).substr(0, std::string(row.name).find(' '));
        for (const bool changed : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (changed ? ", changed by the player" : ", unchanged"));
            ResetPlayerFiles();
            dir_.write(file, row.atLoad);
            row.load();
            dir_.write(file, row.byAnother);
            if (changed) row.change();
            row.save();
            EXPECT_EQ(dir_.read(file), changed ? row.expected : row.byAnother);
        }
    }
}

TEST_F(WrittenFilesTest, AFailedWriteOfHerOwnFileLeavesEverySharedFileAsItWas)
{
    // Each of her files exists, and replacing it fails at its last step: the shared files that
    // stand in for a character without one of her own must not take her data instead.
    const std::map<std::string, std::function<void()>> sessions = {
        {"kz.cfg", [] { CharacterCopyAwaitsReading(); ReadConfig("kz.cfg", true); SoundVol = 41; SaveConfigOptions(); }},
        {"chardata.mul", [] { LoadCharData(); CharDataSpeechHues[0] = 0x1234; SaveCharData(); }},
        {"desktop.kzs", [] { CGumpManager::SaveDesktop(); }},
        {"macros.txt", [] { CApp::LoadMacros(); CApp::SaveMacros(); }},
        {"skillgrp.mul", [] { LoadSkillGroups(); SaveSkillGroups(); }},
    };
    for (const WrittenFile& file : ClientWrittenFiles()) {
        if (!file.perCharacter) continue;
        SCOPED_TRACE(file.name);
        const auto session = sessions.find(file.name);
        ASSERT_NE(session, sessions.end()) << file.name << " has no session in this test";
        std::filesystem::remove_all(dir_.file("Desktop"));
        std::map<std::string, std::string> shared;
        for (const WrittenFile& other : ClientWrittenFiles())
            if (!other.perCharacter) {
                dir_.write(other.name, std::string("shared ") + other.name);
                shared[other.name] = dir_.read(other.name);
            }
        const std::string hers = std::string("Desktop/acct/Shard/Hero/") + file.name;
        dir_.write(hers, "hers\r\n");
        ResetConfigStore();
        ResetPlayerFiles();
        enterWorld();
        {
            platform::ScopedReplaceFailureForTests failure(platform::ReplaceStep::Rename, "/Desktop/");
            session->second();
        }
        leaveWorld();
        EXPECT_EQ(dir_.read(hers), "hers\r\n");
        for (const auto& [name, before] : shared) EXPECT_EQ(dir_.read(name), before) << name << " took her data";
    }
}

} // namespace

namespace {

// Every file the client writes (a row of the written-files list, which each must have a session
// for), damaged in each way, is read and saved without waiting and without a sanitizer's report:
// the session goes on, and what it could not read (a pipe, a folder, a file far larger than any
// of its kind) stands as it was.
TEST_F(WrittenFilesTest, EveryWrittenFileDamagedEveryWayIsReadWithoutHarm)
{
    const std::map<std::pair<std::string, bool>, Driver> drivers = sessionsOfWrittenFiles();
    // The files a session does not make when they are missing: their bytes as another run left them.
    const std::map<std::string, std::string> written = {
        {"chardata.mul", hues({{1, 0x22}})},
        {"ignore.lst", ignoreRecord("Griefer", 1) + ignoreRecord("Spammer", 0xFFFFFFFF)},
        {"kzbscene.lst", wordRecords({"darn", "heck"})},
    };
    for (const WrittenFile& file : ClientWrittenFiles()) {
        const auto found = drivers.find({file.name, file.perCharacter});
        ASSERT_NE(found, drivers.end()) << file.name << " has no session in this test";
        const Driver& driver = found->second;
        const std::string name = nameOf(file);
        const std::filesystem::path path = dir_.file(name);
        // The file as the client writes it: its lines, what a session over no file makes, or a record list.
        std::string text;
        if (!driver.lines.empty()) {
            text = configText(driver.lines);
        } else if (const auto record = written.find(file.name); record != written.end()) {
            text = record->second;
        } else {
            clearWrittenFiles();
            driver.session();
            leaveWorld();
            text = dir_.read(name);
        }
        ASSERT_FALSE(text.empty()) << name << " has no bytes to damage";
        const std::vector<uint8_t> bytes(text.begin(), text.end());
        for (const testsupport::FileDamage& damage : testsupport::fileDamages(testsupport::lineCuts(bytes))) {
            const std::string what = name + " " + damage.what;
            SCOPED_TRACE(what);
            clearWrittenFiles();
            damage.apply(path, bytes);
            const std::filesystem::file_status before = std::filesystem::status(path);
            const uintmax_t sizeBefore = std::filesystem::is_regular_file(before) ? std::filesystem::file_size(path) : 0;
            testsupport::withinSeconds(60, "a session over " + what, driver.session);
            leaveWorld();
            EXPECT_EQ(std::filesystem::status(path).type(), before.type()) << "written over";
            if (sizeBefore > platform::kMaxConfigFileBytes) {
                EXPECT_EQ(std::filesystem::file_size(path), sizeBefore) << "a file too large to read was written over";
            }
        }
    }
}

} // namespace
