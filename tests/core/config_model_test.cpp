/** @file kz.cfg as one model: what the writers write reads back, the player's lines stay byte for byte, an unread file stays as it was. */
#include "tests/core/config_test_fixture.h"
#include "tests/core/report_sandbox.h"

#include "client/core/config_line.h"
#include "client/core/settings_table.h"
#include "platform/fs/path.h"
#include "tests/support/config_fixtures.h"
#include "tests/support/unreadable_file.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using testsupport::ConfigTest;
using testsupport::configText;

// Counts the occurrences of part in text that do not overlap: "aaaa" searched for "aa" gives 2,
// not 3.
size_t countOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // Each search starts again just past the end of the last match, which is why a match is never
    // counted twice.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The path is 13 + 270 + 12 = 295 characters, so a writer that cuts a value short at a fixed width
// shows up as a changed line.
const std::string kLongPath = "/home/player/" + std::string(270, 'd') + "/Journal.txt";

TEST_F(ConfigTest, TheWritersKeepThePlayersLinesAndWhatTheyWriteReadsBack)
{
    // One row per starting kz.cfg: a single directive save, the bytes the file must hold after it,
    // and the lines the option save may not touch.
    struct Case {
        const char* label;
        std::string file;       // kz.cfg before
        int id;                 // the directive one save writes
        std::string value;
        std::string saved;      // kz.cfg after that save
        std::vector<std::string> playersLines; // lines no writer owns: each stays byte for byte
        // Only Readable cases go through the save-and-reload checks; the other two only prove that
        // the file's bytes stay the same.
        enum { Readable, OverTheLimit, NoPermission } access = Readable; // an unread file stays as it was
    };
    // Three setting lines, then kMaxConfigFileBytes semicolons and a line end, so the file is
    // larger than the limit by the setting lines plus two bytes.
    const std::string overTheLimit = configText({"AcctID=tessa", "SoundVol=40", "Sound=on"}) +
                                     std::string(platform::kMaxConfigFileBytes, ';') + "\r\n";
    // In these rows, duplicate keys fold into one line with the table's spelling at the last
    // occurrence, and a value that is saved unchanged keeps its line as it is. A key with no line
    // yet is added at the end, and an unterminated last line gets a CRLF first. With no file at
    // all, the new file uses CRLF.
    const Case cases[] = {
        {"comments and unknown keys", "; my settings\r\nNoSuchKey = 7\r\nSound=on\r\n[odd line\r\n", CFG_Sound, "off",
         "; my settings\r\nNoSuchKey = 7\r\nSound=off\r\n[odd line\r\n",
         {"; my settings\r\n", "NoSuchKey = 7\r\n", "[odd line\r\n"}},
        {"LF lines stay LF", "LastServerID=1\n;note\nMysteryKey\tx\n", CFG_LastServerID, "4",
         "LastServerID=4\n;note\nMysteryKey\tx\n", {";note\n", "MysteryKey\tx\n"}},
        {"a key written twice, any case, has one line", "LastServerID=1\r\n; between\r\nlastserverid=1\r\n",
         CFG_LastServerID, "4", "; between\r\nLastServerID=4\r\n", {"; between\r\n"}},
        {"blanks and tabs around equals are the player's layout", "Sound = on\r\nMusic\t=  off \r\n", CFG_Sound, "on",
         "Sound = on\r\nMusic\t=  off \r\n", {}},
        {"a changed value takes the plain form", "AcctID = bob\r\n", CFG_AcctID, "ann", "AcctID=ann\r\n", {}},
        {"bytes above 127", "AcctLastName=M\xFCller\r\n; caf\xE9 \xFF\r\n", CFG_AcctLastName, "Gr\xFCn",
         "AcctLastName=Gr\xFCn\r\n; caf\xE9 \xFF\r\n", {"; caf\xE9 \xFF\r\n"}},
        {"a long path stays whole", "JournalSaveFile=/tmp/j.txt\r\n", CFG_JournalSaveFile, kLongPath,
         "JournalSaveFile=" + kLongPath + "\r\n", {}},
        {"list lines all stay", "LoginServer=a.example,2593\r\nLoginServer=b.example,2593\r\n"
         "FileManagerAddSearchPath=x/\r\nObsceneWord=darn\r\nObsceneWord=heck\r\n",
         CFG_PlayerName, "Ann",
         "LoginServer=a.example,2593\r\nLoginServer=b.example,2593\r\nFileManagerAddSearchPath=x/\r\n"
         "ObsceneWord=darn\r\nObsceneWord=heck\r\nPlayerName=Ann\r\n",
         {"LoginServer=a.example,2593\r\n", "LoginServer=b.example,2593\r\n", "ObsceneWord=darn\r\n",
          "ObsceneWord=heck\r\n"}},
        {"a last line without its end", "; end", CFG_Sound, "off", "; end\r\nSound=off\r\n", {}},
        {"no file yet", "", CFG_Music, "off", "Music=off\r\n", {}},
        {"a file over the read limit", overTheLimit, CFG_Sound, "off", overTheLimit, {}, Case::OverTheLimit},
        {"a file that may not be read", "; mine\r\nSound=on\r\n", CFG_Sound, "off", "; mine\r\nSound=on\r\n", {},
         Case::NoPermission},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears the settings held in memory so that no case sees values read in the case before
        // it.
        ResetConfigStore();
        // An empty file text stands for no file at all, not an empty one.
        if (c.file.empty()) std::filesystem::remove(dir_.file("kz.cfg"));
        else dir_.write("kz.cfg", c.file);

        if (c.access != Case::Readable) {
            // Every reader and writer an exit or a login runs: none reads it, none writes it.
            const auto noneTouchesIt = [&] {
                // One byte more than the value, for the terminating NUL.
                std::vector<char> raw(c.value.size() + 1);
                // untouched only stays true if both the read and the old-way option save report
                // failure.
                bool untouched = !ReadConfig("kz.cfg", true);
                saveConfigDirective(c.id, c.value.c_str());
                // The save is written before && so that it runs even when untouched is already
                // false.
                untouched = !SaveConfigOptionsOldWay() && untouched;
                // The in-world writers run as well: the per-character paths apply while a
                // character is chosen.
                chooseCharacter("acct", "Shard", "Ann");
                SaveConfigOptions();
                // chooseCharacter left g_bInGame set; clearing it means the next case starts
                // outside the world, as the fixture's SetUp does.
                g_bInGame = false;
                // Since the file was never read, the directive must not be readable from it
                // either.
                return !getKZCfgDirective(c.id, raw.data(), raw.size()) && untouched;
            };
            if (c.access == Case::OverTheLimit) {
                EXPECT_TRUE(noneTouchesIt());
            } else {
                // The file's permissions are withdrawn for as long as unreadable lives, so the
                // check below still runs under it.
                testsupport::UnreadableFile unreadable(dir_.path(), dir_.file("kz.cfg"));
                // This runs in a child process, which drops superuser rights because those would
                // read the file despite its permissions. _Exit reports the result as the exit code
                // without running destructors.
                EXPECT_EXIT({ testsupport::giveUpSuperuser(); std::_Exit(noneTouchesIt() ? 0 : 1); },
                            ::testing::ExitedWithCode(0), "");
            }
            // For both unread kinds, saved equals file, so this proves that no writer changed a
            // byte.
            EXPECT_EQ(dir_.read("kz.cfg"), c.saved);
            continue;
        }

        // Goes straight to the directive writer, with no read before it, so the writer itself has
        // to keep the lines it does not own.
        saveConfigDirective(c.id, c.value.c_str());
        const std::string saved = dir_.read("kz.cfg");
        EXPECT_EQ(saved, c.saved);
        std::vector<char> raw(c.value.size() + 1);
        // The value must read back through the directive reader as well as appear in the file
        // text.
        ASSERT_TRUE(getKZCfgDirective(c.id, raw.data(), raw.size()));
        EXPECT_EQ(std::string(raw.data()), c.value);

        // The option save that every exit makes: the player's lines stay as they were, the line
        // end is the file's, and every setting reads back as memory held it.
        ASSERT_TRUE(ReadConfig("kz.cfg", true));
        // A snapshot of what memory holds after the read, used to compare against after the reload
        // below.
        const int32_t soundVol = SoundVol;
        const uint8_t sound = Sound, music = Music;
        ASSERT_TRUE(SaveConfigOptionsOldWay());
        const std::string withOptions = dir_.read("kz.cfg");
        // Exactly once: the option save neither drops a player's line nor adds a second copy.
        for (const std::string& line : c.playersLines) EXPECT_EQ(countOf(withOptions, line), 1u) << line;
        // Only a file written with LF line ends is checked; there the option save must not bring
        // in a single CR.
        if (saved.find("\r\n") == std::string::npos && !saved.empty()) {
            EXPECT_EQ(withOptions.find('\r'), std::string::npos) << withOptions;
        }
        // One line per key at most (a file with option lines takes only what changed, one without the block).
        EXPECT_LE(ConfigFileText(withOptions).count("Sound"), 1u);
        // Memory is cleared before the reread, so the values compared next can only have come from
        // the file.
        ResetConfigStore();
        ASSERT_TRUE(ReadConfig("kz.cfg", true));
        EXPECT_EQ(SoundVol, soundVol);
        EXPECT_EQ(Sound, sound);
        EXPECT_EQ(Music, music);
        // The directive that was saved first has to survive the option save that came after it.
        ASSERT_TRUE(getKZCfgDirective(c.id, raw.data(), raw.size()));
        EXPECT_EQ(std::string(raw.data()), c.value);
        // Saved again, nothing moves.
        ASSERT_TRUE(SaveConfigOptionsOldWay());
        // A second option save gives the same bytes, so repeated exits do not make the file grow
        // or reorder it.
        EXPECT_EQ(dir_.read("kz.cfg"), withOptions);
    }
}

TEST_F(ConfigTest, AFileThatCouldNotBeReadIsNeverWrittenOver)
{
    // Over the read limit: the account lines, the settings, then a long comment block.
    const std::string lines = configText({"AcctID=tessa", "SoundVol=40", "MusicVol=30", "HdUsage=max",
                                          "UserLanguageCodeString=DEU", "LastServerID=1"});
    // Valid settings come first, so any reader that ignores the limit would pick up SoundVol=40.
    const std::string huge = lines + std::string(platform::kMaxConfigFileBytes, ';') + "\r\n";
    // Catches the report log, so the test can count how often the refusal was written to it.
    testsupport::ReportSandbox sandbox;
    dir_.write("kz.cfg", huge);
    // The read refuses the whole file rather than reading just the part that fits within the
    // limit.
    EXPECT_FALSE(ReadConfig("kz.cfg", true));
    // 255 is still the value in memory, not the 40 the file holds, because nothing in the file was
    // applied.
    EXPECT_EQ(SoundVol, 255); // defaults stay
    // Every writer an exit or a login runs: a directive, the option block, the first-login rule.
    saveConfigDirective(CFG_LastServerID, "3");
    saveConfigDirective(CFG_Sound, "off");
    EXPECT_FALSE(SaveConfigOptionsOldWay());
    SaveConfigOptions();
    // false lets the first-login rule run on the next read, which is another path that could
    // rewrite kz.cfg.
    ResetConfigRunState(false);
    EXPECT_FALSE(ReadConfig("kz.cfg", true));
    EXPECT_EQ(dir_.read("kz.cfg"), huge);
    const std::string log = sandbox.read("KZReport0.log");
    // Several writers refused, but the message appears once.
    EXPECT_EQ(countOf(log, "'kz.cfg' is there but could not be read; it is not written"), 1u) << log;

    // A character's copy over the limit is left alone too; kz.cfg takes what the copy cannot.
    ResetConfigRunState(true);
    dir_.write("kz.cfg", lines);
    // The copy says SoundVol=10 but is over the limit, so that value must not be used.
    const std::string hugeCopy = "SoundVol=10\r\n" + std::string(platform::kMaxConfigFileBytes, ';') + "\r\n";
    dir_.write("Desktop/acct/Shard/Ann/kz.cfg", hugeCopy);
    chooseCharacter("acct", "Shard", "Ann");
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    // 40 comes from kz.cfg because the unread copy adds nothing.
    EXPECT_EQ(SoundVol, 40);
    SaveConfigOptions();
    // The in-world option save leaves the unread copy byte for byte.
    EXPECT_EQ(dir_.read("Desktop/acct/Shard/Ann/kz.cfg"), hugeCopy);
}

TEST_F(ConfigTest, ACharacterStartsWithItsOwnOptionsNotThoseOfTheCharacterBefore)
{
    dir_.write("kz.cfg", configText({"SoundVol=200"}));
    dir_.write("Desktop/acct/Shard/Ann/kz.cfg", configText({";------------------------------", "SoundVol=100",
                                                             "ChatColorText=#0000f8", "Footsteps=off"}));
    dir_.write("Desktop/acct/Shard/Bob/kz.cfg", configText({";------------------------------", "Footsteps=on"}));
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    EXPECT_EQ(SoundVol, 200);

    // Each character chosen is followed by a fresh read, which layers the copy over kz.cfg.
    chooseCharacter("acct", "Shard", "Ann");
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    EXPECT_EQ(SoundVol, 100);
    EXPECT_EQ(ChatColorText, 0x001F);
    EXPECT_EQ(Footsteps, 0);

    chooseCharacter("acct", "Shard", "Bob");
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    EXPECT_EQ(SoundVol, 200); // kz.cfg's, under a copy that does not say
    // Ann's color does not carry over to Bob: a key Bob's copy leaves out falls back to the table
    // default.
    EXPECT_EQ(ChatColorText, SettingDefault(*FindSettingRow(CFG_ChatColorText)));
    EXPECT_EQ(Footsteps, 1);
    SaveConfigOptions();
    const std::string bob = dir_.read("Desktop/acct/Shard/Bob/kz.cfg");
    // The settings that came from kz.cfg or from the defaults are not written into Bob's copy.
    EXPECT_EQ(ConfigFileText(bob).count("SoundVol"), 0u) << bob;
    EXPECT_EQ(ConfigFileText(bob).count("ChatColorText"), 0u) << bob;
}

TEST_F(ConfigTest, SettingsOfTheInstallationAreSavedToKzCfgWhateverCharacterIsChosen)
{
    // Every one of these keys is for the installation; the test expects them saved only to kz.cfg.
    dir_.write("kz.cfg", configText({"GlobalQueue=on", "NextLoginKey=3", "RememberAcctPW=yes",
                                     "AcctPassword=" + EncodeStoredPassword("old"), "ClientLogin=2"}));
    dir_.write("Desktop/acct/Shard/Ann/kz.cfg", configText({"SoundVol=100"}));
    chooseCharacter("acct", "Shard", "Ann");
    saveConfigDirective(CFG_GlobalQueue, "off");
    saveConfigDirective(CFG_NextLoginKey, "9");
    saveConfigDirective(CFG_RememberAcctPW, "no");
    saveConfigDirective(CFG_AcctPassword, "");
    saveConfigDirective(CFG_SoundVol, "90");
    // With a character in the world, only the per-character SoundVol reaches the copy; the four
    // installation settings do not.
    EXPECT_EQ(dir_.read("Desktop/acct/Shard/Ann/kz.cfg"), configText({"SoundVol=90"}));

    // The next start: no character yet, kz.cfg alone.
    ResetConfigStore();
    // An empty shard name leaves the per-character copy out of this read.
    chooseCharacter("acct", "", "Ann");
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    // The four values read back come from kz.cfg, which shows that the saves above went there.
    EXPECT_EQ(GlobalQueue, 0);
    EXPECT_EQ(NextLoginKey, 9);
    EXPECT_EQ(RememberAcctPW, 0);
    EXPECT_STREQ(AcctPassword, "");
}

TEST_F(ConfigTest, OutsideTheWorldTheWritersLeaveTheLastCharactersCopyAlone)
{
    const std::string copy = "Desktop/acct/Shard/Ann/kz.cfg";
    const std::string annLines = configText({";------------------------------", "Sound=on", "SoundVol=100"});
    struct Case {
        const char* label;
        std::function<void()> write;
        // nullptr means there is no line to look for in kz.cfg, as when the forgotten password's
        // value is empty.
        const char* inKzCfg;
    };
    const Case cases[] = {
        {"the shard chosen", [] { saveConfigDirective(CFG_LastServerID, "3"); }, "LastServerID=3"},
        {"a new character's password", [] { saveConfigDirective(CFG_Password, "Dnhld"); }, "Password=Dnhld"},
        {"a switch at the menu", [] { saveConfigDirective(CFG_Sound, "off"); }, "Sound=off"},
        {"a password forgotten", [] { saveConfigDirective(CFG_AcctPassword, ""); }, nullptr},
        {"the option block of an exit or a display switch", [] { SoundVol = 7; SaveConfigOptions(); }, "SoundVol=7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ResetConfigStore();
        dir_.write("kz.cfg", configText({"AcctID=acct", "AcctPassword=" + EncodeStoredPassword("pw")}));
        dir_.write(copy, annLines + configText({"AcctPassword=" + EncodeStoredPassword("pw")}));
        // The names of the last character played, no one in the world.
        chooseCharacter("acct", "Shard", "Ann");
        // The names stay set, but the game state says no one is in the world, the way it is at the
        // menu after logging out.
        g_bInGame = false;
        c.write();
        // For every writer, the copy must keep exactly the bytes it was written with.
        EXPECT_EQ(dir_.read(copy), annLines + configText({"AcctPassword=" + EncodeStoredPassword("pw")}));
        if (c.inKzCfg != nullptr) {
            // Once: the value is written to kz.cfg as a single line.
            EXPECT_EQ(countOf(dir_.read("kz.cfg"), c.inKzCfg), 1u) << dir_.read("kz.cfg");
        }
    }
    // In the world the copy takes her settings.
    chooseCharacter("acct", "Shard", "Ann");
    saveConfigDirective(CFG_Sound, "off");
    // Once the character is in the world, the same directive write goes to the copy.
    EXPECT_EQ(countOf(dir_.read(copy), "Sound=off"), 1u);
}

TEST_F(ConfigTest, TheFirstLoginRuleLeavesAFilterThePlayerChose)
{
    struct Case {
        std::vector<std::string> lines;
        uint8_t filter;
        std::vector<std::string> after;
    };
    // With ClientLogin=1 and no filter line, the rule turns the filter off and appends its line. A
    // filter line in any case or spacing counts as the player's choice and is left as written.
    const Case cases[] = {
        {{"ClientLogin=1"}, 0, {"ClientLogin=1", "ObscenityFilter=off"}},
        {{"ClientLogin=0", "ObscenityFilter=on"}, 1, {"ClientLogin=0", "ObscenityFilter=on"}},
        {{"ClientLogin=1", "obscenityfilter = on"}, 1, {"ClientLogin=1", "obscenityfilter = on"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        ResetConfigStore();
        // false allows the first-login rule to run on this read, which the fixture turns off by
        // default.
        ResetConfigRunState(false);
        dir_.write("kz.cfg", configText(c.lines));
        ASSERT_TRUE(ReadConfig("kz.cfg", true));
        EXPECT_EQ(ObscenityFilter, c.filter);
        // The rule writes to the file itself; cases 2 and 3 expect the file unchanged.
        EXPECT_EQ(dir_.read("kz.cfg"), configText(c.after));
    }
}

TEST_F(ConfigTest, EveryReadAddsEachSearchPathOnce)
{
    std::vector<std::string> lines;
    // Twelve distinct folders, then extra0 a second time, so the file holds one duplicate.
    for (int i = 0; i < 12; ++i) lines.push_back("FileManagerAddSearchPath=" + dir_.file("extra" + std::to_string(i)) + "/");
    lines.push_back("FileManagerAddSearchPath=" + dir_.file("extra0") + "/");
    dir_.write("kz.cfg", configText(lines));
    const int before = FileManager::numSearchPaths();
    // Six reads stand for six logins; a path already held must not be added again.
    for (int login = 0; login < 6; ++login) ASSERT_TRUE(ReadConfig("kz.cfg", true));
    // As many as the file manager holds, each once, and never the end of the client.
    EXPECT_EQ(FileManager::numSearchPaths(), FileManager::MAX_SEARCH_PATHS - 1);
    EXPECT_GT(FileManager::numSearchPaths(), before);
    // Compares every pair of held paths, so a duplicate anywhere fails the test.
    for (int i = 0; i < FileManager::numSearchPaths(); ++i)
        for (int j = i + 1; j < FileManager::numSearchPaths(); ++j)
            EXPECT_STRNE(FileManager::searchPath(i), FileManager::searchPath(j));
}

} // namespace
