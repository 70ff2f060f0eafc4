/** @file The settings editor driven as a user would: load, change, save and restore kz.cfg; its ini file; launches and links. */
#include "cfgtool/info_form.h"
#include "cfgtool/main_form.h"

// The client's own defaults: a switch without a line shows them.
#include "client/core/settings_table.h"

#include "platform/forms/null_forms.h"
#include "platform/fs/path.h"
#include "platform/process/process.h"
#include "tests/support/line_end_forms.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace cfgtool;
using platform::forms::NullWindow;
using platform::forms::RadioGroup;

class Editor : public ::testing::Test {
protected:
    /** kzedit.ini naming client/kz.cfg, with the given line 4. */
    void writeIni(const std::string& hintsLine = "hints=on")
    {
        dir_.write("kzedit.ini", "[cfgtool]\r\n" + dir_.file("client/kz.cfg") + "\r\n\r\n\r\n" + hintsLine + "\r\n");
    }
    void writeConfig(const std::vector<std::string>& lines) { dir_.write("client/kz.cfg", joinLines(lines)); }
    std::string config() const { return dir_.read("client/kz.cfg"); }

    NullWindow& open()
    {
        services_ = std::make_unique<EditorServices>(EditorServices{forms_, processes_, dir_.path().string() + "/"});
        main_ = std::make_unique<TForm1>(*services_);
        info_ = std::make_unique<TForm2>(forms_, processes_, *main_);
        main_->setInfoBox(info_.get());
        main_->FormCreate();
        forms_.run(main_->window());
        return forms_.window("cfgtool");
    }
    NullWindow& w() { return forms_.window("cfgtool"); }
    std::vector<std::string> copy() const { return main_->workingCopy(); }

    testsupport::TempDir dir_;
    platform::forms::NullFormKit forms_;
    platform::FakeProcessLauncher processes_;
    std::unique_ptr<EditorServices> services_;
    std::unique_ptr<TForm1> main_;
    std::unique_ptr<TForm2> info_;
};

TEST_F(Editor, LoadShowsRecognisedLinesAndKeepsThemAsTheyStand)
{
    // A line is rewritten in the editor's form only when the user changes its control: the client
    // writes its own spelling back, and a load must not change a file the user did not touch.
    struct Row {
        std::string line;
        const char* control;
        bool radio;
        int item;          // radio groups
        std::string text;  // fields
    };
    const Row rows[] = {
        {"Sound=ON", "Sound", true, 0, ""},
        {"sound=yes", "Sound", true, 0, ""},
        {"Sound=on", "Sound", true, 0, ""},
        {"CensorBlood=off", "CensorBlood", true, 1, ""},
        {"ShowTips=yes", "ShowTips", true, 0, ""},
        {"AssumePlayAsGhost=off", "AssumePlayAsGhost", true, 1, ""},
        {"CacheSize= 25", "CacheSize", false, 0, "25"},
        {"SoundVol=5 ", "SoundVol", false, 0, "5"},
        {"highlightcolorenemy=#00ff00", "HighlightColorEnemy", false, 0, "00ff00"},
        // The client writes these as hue numbers: kept, never turned into "#946".
        {"HighlightColorCriminal=946", "HighlightColorCriminal", false, 0, ""},
        {"CdRomDataPath=/a/rather/long/folder/name/that/goes/past/fifty/characters", "CdRomDataPath", false, 0,
         "/a/rather/long/folder/name/that/goes/past/fifty/characters"},
        // Directives that share a setting's first letters are left alone.
        {"JournalSaveUnicode=off", "JournalSaveFile", false, 0, ""},
        {"ObsceneWord=fool", "ObscenityFilter", true, 0, ""}, // the client's default: on
    };
    writeIni();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        writeConfig({"; comment", row.line, "Music=off"});
        NullWindow& win = open();
        if (row.radio)
            EXPECT_EQ(win.radioGroup(row.control).selected(), row.item);
        else
            EXPECT_EQ(win.entry(row.control).text(), row.text);
        EXPECT_EQ(copy(), (std::vector<std::string>{"; comment", row.line, "Music=off"}));
        EXPECT_EQ(win.radioGroup("Music").selected(), 1);
        EXPECT_TRUE(forms_.messages().empty());
        // KZcfg.bak holds the file as loaded, and a Save without a change gives it back.
        EXPECT_EQ(dir_.read("KZcfg.bak"), joinLines({"; comment", row.line, "Music=off"}));
        ASSERT_TRUE(win.button("Save").click());
        EXPECT_EQ(config(), joinLines({"; comment", row.line, "Music=off"}));
    }
}

TEST_F(Editor, SavePutsOnlyTheUsersChangesIntoTheFileAsItIsNow)
{
    // Loaded with alice's account; meanwhile the launcher writes bob's. Only Music is changed here:
    // the file keeps bob's lines and every spelling the user did not touch.
    writeIni();
    writeConfig({"ShowTips=yes", "AssumePlayAsGhost=off", "RememberAcctPW=yes", "AcctID=alice",
                 "AcctPassword=nyvpr", "Music=on", "Sound=on"});
    NullWindow& win = open();
    const std::vector<std::string> bob = {"; KZ.CFG for the Away server", "ShowTips=yes", "AssumePlayAsGhost=off",
                                          "Music=on",                     "Sound=off",    "SavePassword=on",
                                          "AcctID=bob",                   "AcctPassword=obo",
                                          "RememberAcctPW=on"};
    writeConfig(bob);
    ASSERT_TRUE(win.radioGroup("Music").choose(1));
    ASSERT_TRUE(win.button("Save").click());
    std::vector<std::string> expected = bob;
    expected[3] = "Music=off";
    EXPECT_EQ(config(), joinLines(expected));
    EXPECT_TRUE(forms_.messages().empty());
    // The form shows the file as saved, the other program's Sound=off included.
    EXPECT_EQ(win.radioGroup("Sound").selected(), 1);

    // Restore Default puts back every setting of the first load, and nothing else.
    ASSERT_TRUE(win.button("Restore Default").click());
    ASSERT_TRUE(win.button("Save").click());
    EXPECT_EQ(config(), joinLines({"; KZ.CFG for the Away server", "ShowTips=yes", "AssumePlayAsGhost=off",
                                   "Music=on", "Sound=on", "SavePassword=on", "AcctID=bob", "AcctPassword=obo",
                                   "RememberAcctPW=yes"}));
}

TEST_F(Editor, ASwitchWithoutALineShowsWhatTheClientDoesWithoutOne)
{
    writeIni();
    writeConfig({"; nothing set"});
    NullWindow& win = open();
    for (const Setting& s : settings()) {
        if (s.kind != SettingKind::OnOff && s.kind != SettingKind::YesNo)
            continue;
        SCOPED_TRACE(s.key);
        const SettingRow* client = FindSettingRowByName(s.key);
        const int expected = client == nullptr ? RadioGroup::kNone : SettingDefault(*client) != 0 ? 0 : 1;
        EXPECT_EQ(win.radioGroup(s.key).selected(), expected);
    }
    // Shown only: nothing is written for them.
    ASSERT_TRUE(win.button("Save").click());
    EXPECT_EQ(config(), joinLines({"; nothing set"}));
}

TEST_F(Editor, AKzeditIniThatCannotBeReadIsNeverWrittenOver)
{
    // One byte past the read limit: refused like one that may not be read.
    const std::string big = "[cfgtool]\r\n" + dir_.file("client/kz.cfg") + "\r\n; " +
                            std::string(platform::kMaxConfigFileBytes, 'x') + "\r\nhints=off\r\n";
    dir_.write("kzedit.ini", big);
    writeConfig({"Sound=on"});
    NullWindow& win = open();
    ASSERT_EQ(forms_.messages().size(), 1u);
    EXPECT_EQ(forms_.messages()[0].text, "Cannot open file \"" + dir_.file("kzedit.ini") + "\".");
    ASSERT_TRUE(win.checkBox("Hints on").toggle());
    ASSERT_TRUE(win.entry("location").type(dir_.file("client/kz.cfg")));
    ASSERT_TRUE(win.button("location Save").click());
    ASSERT_EQ(forms_.messages().size(), 3u);
    EXPECT_EQ(forms_.messages()[1].text, "Cannot read file \"" + dir_.file("kzedit.ini") + "\", so it was not written over.");
    EXPECT_EQ(dir_.read("kzedit.ini"), big);
    EXPECT_FALSE(win.button("Open").enabled());
}

TEST_F(Editor, EachFileTheEditorWritesIsWrittenOnlyOnceReadAndKeepsItsOtherLines)
{
    // The files written from what they hold: kz.cfg (Save) and kzedit.ini (the hints switch), each
    // put into another form on disk after the load, then written. One that cannot be read stays.
    struct File {
        const char* name;
        std::function<std::string(const std::string& end, const std::string& value)> text;
        std::function<void(NullWindow&)> write;
    };
    const std::string path = dir_.file("client/kz.cfg");
    const File files[] = {
        {"client/kz.cfg", [](const std::string& e, const std::string& v) { return "Sound=" + v + e + "; mine" + e + "Music=on" + e; },
         [](NullWindow& win) {
             ASSERT_TRUE(win.radioGroup("Sound").choose(1));
             ASSERT_TRUE(win.button("Save").click());
         }},
        {"kzedit.ini", [&](const std::string& e, const std::string& v) { return "[cfgtool]" + e + path + e + e + e + "hints=" + v + e + "mine" + e; },
         [](NullWindow& win) { ASSERT_TRUE(win.checkBox("Hints on").toggle()); }},
    };
    struct State {
        const char* label;
        std::string mark, end;
        bool pipe, overTheLimit;
    };
    const State states[] = {
        {"CR alone", "", "\r", false, false},
        {"LF", "", "\n", false, false},
        {"a byte-order mark", "\xEF\xBB\xBF", "\r\n", false, false},
        {"a named pipe", "", "\r\n", true, false},
        {"over its read limit", "", "\r\n", false, true},
    };
    for (const File& file : files) {
        for (const State& state : states) {
            SCOPED_TRACE(std::string(file.name) + ", " + state.label);
            forms_.clearMessages();
            writeIni();
            writeConfig({"Sound=on"});
            NullWindow& win = open();
            ASSERT_TRUE(forms_.messages().empty());
            // Meanwhile another program puts the file into that form.
            const std::string target = dir_.file(file.name);
            std::filesystem::remove(target);
            std::string before = state.mark + file.text(state.end, "on");
            if (state.overTheLimit)
                before += std::string(platform::kMaxConfigFileBytes, ';');
            if (state.pipe) {
                ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
            } else {
                dir_.write(file.name, before);
            }
            file.write(win);
            if (state.pipe) {
                EXPECT_TRUE(std::filesystem::is_fifo(target));
                EXPECT_EQ(forms_.messages().size(), 1u);
            } else if (state.overTheLimit) {
                EXPECT_EQ(dir_.read(file.name), before);
                EXPECT_EQ(forms_.messages().size(), 1u);
            } else {
                EXPECT_EQ(dir_.read(file.name), state.mark + file.text(state.end, "off"));
                EXPECT_TRUE(forms_.messages().empty());
            }
            std::filesystem::remove(target);
        }
    }
}

TEST_F(Editor, ALineOfKzeditIniGoesIntoTheFileAsItIsNow)
{
    // Another program's lines since the load stay; LF ends stay LF.
    dir_.write("kzedit.ini", "[cfgtool]\n" + dir_.file("client/kz.cfg") + "\n\n\nhints=on\n");
    writeConfig({"Sound=on"});
    NullWindow& win = open();
    dir_.write("kzedit.ini", "[cfgtool]\n" + dir_.file("client/kz.cfg") + "\nother=1\n\nhints=on\nmore\n");
    ASSERT_TRUE(win.checkBox("Hints on").toggle());
    EXPECT_EQ(dir_.read("kzedit.ini"), "[cfgtool]\n" + dir_.file("client/kz.cfg") + "\nother=1\n\nhints=off\nmore\n");
}

TEST_F(Editor, ALoadAndSaveKeepsEveryValueItsControlCannotShowByteForByte)
{
    struct Row {
        std::string line;
        const char* control; // nullptr: nothing shown
        bool radio;
        std::string shown;   // fields; radio groups stay without a choice
    };
    const std::string longPath = "/a/rather/long/folder/name/that/goes/past/fifty/characters/and/on/kz.txt";
    const Row rows[] = {
        // Short fields longer than their window: shown whole, not cut to "100".
        {"CacheSize=1000", "CacheSize", false, "1000"},
        {"HdUsage=maximum", "HdUsage", false, "maximum"},
        {"SoundVol=  1000 ", "SoundVol", false, "1000"},
        {"LastTip=1234", "LastTip", false, "1234"},
        {"BarkTimeModifier=12 x", "BarkTimeModifier", false, "12 x"},
        {"CircleTransRadius=40\t; wider", "CircleTransRadius", false, "40"},
        {"MusicVol=", "MusicVol", false, ""},
        // Colours the field cannot hold.
        {"Censoredbloodcolor=#1234567", "CensoredBloodColor", false, "123456"},
        {"HighlightColorFriend=946", "HighlightColorFriend", false, ""},
        {"highlightcolorenemy=#00ff00 old", "HighlightColorEnemy", false, "00ff00"},
        {"HighlightColorCanAttack=", "HighlightColorCanAttack", false, ""},
        // Switch values that are none of the group's words.
        {"Sound=enabled", "Sound", true, ""},
        {"Music=onward", "Music", true, ""},
        {"FullScreen=1", "FullScreen", true, ""},
        {"CensorBlood=", "CensorBlood", true, ""},
        // Already in the editor's own form, paths included, whatever their length or bytes.
        {"PageFlip=on", nullptr, false, ""},
        {"CdRomDataPath=" + longPath, "CdRomDataPath", false, longPath},
        {"JournalSaveFile=/spaced dir/K\xDC journal.txt", "JournalSaveFile", false, "/spaced dir/K\xDC journal.txt"},
        // Lines that hold no setting of the editor.
        {"; CacheSize=1000", nullptr, false, ""},
        {"", nullptr, false, ""},
        {"ObsceneWord=fool", nullptr, false, ""},
        {"\xEF\xBB\xBFSound=on", nullptr, false, ""},
    };
    std::vector<std::string> lines;
    for (const Row& row : rows)
        lines.push_back(row.line);
    writeIni();
    writeConfig(lines);
    NullWindow& win = open();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        if (row.control == nullptr)
            continue;
        if (row.radio) {
            EXPECT_EQ(win.radioGroup(row.control).selected(), RadioGroup::kNone);
        } else {
            EXPECT_EQ(win.entry(row.control).text(), row.shown);
        }
    }
    ASSERT_TRUE(win.button("Save").click());
    EXPECT_EQ(config(), joinLines(lines));

    // The user's own change of such a field replaces that same line; the typing limit holds.
    ASSERT_TRUE(win.entry("CacheSize").type("2500"));
    ASSERT_TRUE(win.radioGroup("Sound").choose(1));
    forms_.answerColour(platform::forms::Rgb{0, 0, 128});
    ASSERT_TRUE(win.button("Pick CensoredBloodColor").click());
    std::vector<std::string> edited = lines;
    edited[0] = "CacheSize=250";
    edited[7] = "CensoredBloodColor=#000080";
    edited[11] = "Sound=off";
    EXPECT_EQ(copy(), edited);
}

TEST_F(Editor, MissingSettingsAreInsertedAtTheFirstEmptyLineAndSaved)
{
    writeIni();
    writeConfig({"Sound=on", "", "Music=off", "CacheSize=10"});
    NullWindow& win = open();
    ASSERT_TRUE(win.radioGroup("FullScreen").choose(0));
    ASSERT_TRUE(win.radioGroup("PageFlip").choose(1));
    ASSERT_TRUE(win.radioGroup("Music").choose(0));
    ASSERT_TRUE(win.entry("CacheSize").type("50"));
    EXPECT_EQ(copy(), (std::vector<std::string>{"Sound=on", "FullScreen=on", "PageFlip=off", "", "Music=on",
                                                "CacheSize=50"}));
    EXPECT_EQ(config(), joinLines({"Sound=on", "", "Music=off", "CacheSize=10"})); // nothing written yet
    ASSERT_TRUE(win.button("Save").click());
    EXPECT_EQ(config(), "Sound=on\r\nFullScreen=on\r\nPageFlip=off\r\n\r\nMusic=on\r\nCacheSize=50\r\n");

    // A shorter file without empty lines: lines past its end count as empty, so it grows at the end.
    writeConfig({"Sound=on"});
    NullWindow& again = open();
    ASSERT_TRUE(again.radioGroup("Music").choose(1));
    ASSERT_TRUE(again.radioGroup("Footsteps").choose(1)); // shown On, the client's default
    EXPECT_EQ(copy(), (std::vector<std::string>{"Sound=on", "Music=off", "Footsteps=off"}));
}

TEST_F(Editor, TheWholeFileIsReadAndASettingKeepsOneLineWhereverItStands)
{
    // LF lines, a comment, and Sound twice in two spellings, the line the client reads past line 100.
    std::string file = "; my settings\nSOUND=on\n";
    for (int i = 0; i < 120; ++i)
        file += "UnknownKey" + std::to_string(i) + "=1\n";
    file += "sound = off\nMusic=on";
    writeIni();
    dir_.write("client/kz.cfg", file);
    NullWindow& win = open();
    EXPECT_EQ(win.radioGroup("Sound").selected(), 1);
    EXPECT_EQ(win.radioGroup("Music").selected(), 0);

    ASSERT_TRUE(win.radioGroup("Sound").choose(0));
    ASSERT_TRUE(win.radioGroup("Footsteps").choose(1)); // missing, no empty line: at the end
    ASSERT_TRUE(win.button("Save").click());
    std::string expected = "; my settings\n";
    for (int i = 0; i < 120; ++i)
        expected += "UnknownKey" + std::to_string(i) + "=1\n";
    expected += "Sound=on\nMusic=on\nFootsteps=off\n";
    EXPECT_EQ(config(), expected);
}

TEST_F(Editor, EveryLineEndAndAByteOrderMarkAreReadAndWrittenAsLines)
{
    // A lone CR ends a line as LF and CR LF do; a byte-order mark is no part of the first key and
    // stays at the head of the file.
    for (const testsupport::LineEndForm& c : testsupport::LineEndForms()) {
        SCOPED_TRACE(c.label);
        const std::string& e = c.end;
        writeIni();
        dir_.write("client/kz.cfg", c.mark + "Sound=off" + e + "; mine" + e + "Music=on" + e);
        NullWindow& win = open();
        EXPECT_EQ(win.radioGroup("Sound").selected(), 1);
        EXPECT_EQ(win.radioGroup("Music").selected(), 0);
        ASSERT_TRUE(win.radioGroup("Sound").choose(0));
        ASSERT_TRUE(win.radioGroup("Music").choose(1));
        ASSERT_TRUE(win.radioGroup("Footsteps").choose(1)); // no line yet: one more in the file's line end
        ASSERT_TRUE(win.button("Save").click());
        EXPECT_EQ(config(), c.mark + "Sound=on" + e + "; mine" + e + "Music=off" + e + "Footsteps=off" + e);
    }
}

TEST_F(Editor, TheBackupIsNoMoreReadableThanTheFileItCopies)
{
    writeIni();
    for (const unsigned mode : {0600u, 0640u, 0644u}) {
        SCOPED_TRACE(mode);
        writeConfig({"AcctID=alice", "AcctPassword=secret"});
        ASSERT_EQ(::chmod(dir_.file("client/kz.cfg").c_str(), mode), 0);
        // A backup left by an earlier load of a file open to all.
        dir_.write("KZcfg.bak", "old");
        ASSERT_EQ(::chmod(dir_.file("KZcfg.bak").c_str(), 0644), 0);
        open();
        struct stat st;
        ASSERT_EQ(::stat(dir_.file("KZcfg.bak").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode);
        EXPECT_EQ(dir_.read("KZcfg.bak"), config());
    }
}

TEST_F(Editor, RestoreDefaultBringsBackWhatThisWindowLoadedWhateverAnotherOneLoadedSince)
{
    writeIni();
    writeConfig({"Sound=on", "Music=on"});
    dir_.write("other/kz.cfg", "Sound=off\r\nMusic=off\r\nAcctID=bob\r\n");
    NullWindow& win = open();
    // A second editor started in the same folder opens the other file.
    EditorServices secondServices{forms_, processes_, dir_.path().string() + "/"};
    TForm1 second(secondServices);
    dir_.write("kzedit.ini", "[cfgtool]\r\n" + dir_.file("other/kz.cfg") + "\r\n\r\n\r\nhints=on\r\n");
    second.FormCreate();
    writeIni();
    ASSERT_TRUE(win.button("Restore Default").click());
    ASSERT_TRUE(win.button("Save").click());
    EXPECT_EQ(config(), "Sound=on\r\nMusic=on\r\n");
    EXPECT_EQ(copy(), (std::vector<std::string>{"Sound=on", "Music=on"}));
}

TEST_F(Editor, RestoreDefaultAfterSaveBringsBackTheFirstLoad)
{
    writeIni();
    writeConfig({"Sound=on", "Music=on"});
    NullWindow& win = open();
    ASSERT_TRUE(win.radioGroup("Sound").choose(1));
    ASSERT_TRUE(win.button("Save").click());
    EXPECT_EQ(config(), "Sound=off\r\nMusic=on\r\n");
    ASSERT_TRUE(win.button("Restore Default").click());
    EXPECT_EQ(win.radioGroup("Sound").selected(), 0);
    EXPECT_EQ(copy(), (std::vector<std::string>{"Sound=on", "Music=on"}));
}

TEST_F(Editor, ColoursAndResets)
{
    writeIni();
    writeConfig({"HighlightColorFriend=#112233", "HighlightColorEnemy=#445566", "HighlightColorMurderer=34", "",
                 "Sound=on"});
    NullWindow& win = open();

    forms_.answerColour(platform::forms::Rgb{0, 0, 128}); // navy
    ASSERT_TRUE(win.button("Pick HighlightColorInnocent").click());
    EXPECT_EQ(win.entry("HighlightColorInnocent").text(), "000080");
    forms_.answerColour(std::nullopt); // cancelled: nothing changes
    ASSERT_TRUE(win.button("Pick HighlightColorFriend").click());
    // A colour picked for a setting held as a hue number takes that setting's own line.
    forms_.answerColour(platform::forms::Rgb{0xAB, 0xCD, 0xEF});
    ASSERT_TRUE(win.button("Pick HighlightColorMurderer").click());
    EXPECT_EQ(copy(), (std::vector<std::string>{"HighlightColorFriend=#112233", "HighlightColorEnemy=#445566",
                                                "HighlightColorMurderer=#ABCDEF", "HighlightColorInnocent=#000080",
                                                "", "Sound=on"}));

    // Every listed colour that has a line is reset; missing ones are not added, nothing is doubled.
    ASSERT_TRUE(win.button("Reset Combat Colors").click());
    ASSERT_TRUE(win.button("Reset Blood Color").click());
    EXPECT_EQ(copy(), (std::vector<std::string>{"HighlightColorFriend=", "HighlightColorEnemy=",
                                                "HighlightColorMurderer=", "HighlightColorInnocent=", "",
                                                "Sound=on"}));
    EXPECT_EQ(win.entry("HighlightColorEnemy").text(), "");
}

TEST_F(Editor, SystemDefaults)
{
    writeIni();
    writeConfig({"CacheSize=10", "", "Sound=on"});
    NullWindow& win = open();
    ASSERT_TRUE(win.button("System Defaults").click());
    EXPECT_EQ(copy(), (std::vector<std::string>{"CacheSize=25", "HdUsage=max",
                                                std::string("CdRomDataPath=") + kDefaultClientFolder,
                                                std::string("JournalSaveFile=") + kDefaultJournalFile, "",
                                                "Sound=on"}));
    EXPECT_EQ(win.entry("CdRomDataPath").text(), kDefaultClientFolder);
}

TEST_F(Editor, HintsAreKeptInLineFourOfItsIniFile)
{
    writeIni("hints=off");
    writeConfig({"Sound=on"});
    NullWindow& win = open();
    // The page shows the folder whose kzedit.ini is used.
    EXPECT_EQ(win.folderList("start folder").folder(), dir_.path().string() + "/");
    EXPECT_FALSE(win.checkBox("Hints on").checked());
    EXPECT_FALSE(win.hintsEnabled());
    ASSERT_TRUE(win.checkBox("Hints on").toggle());
    EXPECT_TRUE(win.hintsEnabled());
    EXPECT_EQ(dir_.read("kzedit.ini"), "[cfgtool]\r\n" + dir_.file("client/kz.cfg") + "\r\n\r\n\r\nhints=on\r\n");
}

TEST_F(Editor, AnEndlessFileIsRefusedAsUnreadable)
{
    // Larger files, folders and pipes are refused the same way (see the platform's whole-file reader).
    dir_.write("kzedit.ini", "[cfgtool]\r\n/dev/zero\r\n\r\n\r\nhints=on\r\n");
    open();
    ASSERT_EQ(forms_.messages().size(), 1u);
    EXPECT_EQ(forms_.messages()[0].text, "Cannot open file \"/dev/zero\".");
}

TEST_F(Editor, AMissingIniIsReportedAndPaddedWhenWritten)
{
    NullWindow& win = open();
    ASSERT_EQ(forms_.messages().size(), 1u);
    EXPECT_EQ(forms_.messages()[0].text, "Cannot open file \"" + dir_.file("kzedit.ini") + "\".");
    ASSERT_TRUE(win.checkBox("Hints on").toggle());
    EXPECT_EQ(dir_.read("kzedit.ini"), "\r\n\r\n\r\n\r\nhints=on\r\n");
}

TEST_F(Editor, WithoutAnIniAPathTypedSavedAndOpenedIsLoaded)
{
    writeConfig({"Sound=off"});
    NullWindow& win = open();
    ASSERT_EQ(forms_.messages().size(), 1u);
    // One change of the field, as a pasted path makes, is the user's.
    ASSERT_TRUE(win.entry("location").type(dir_.file("client/kz.cfg")));
    ASSERT_TRUE(win.button("location Save").click());
    ASSERT_TRUE(win.button("Open").click());
    EXPECT_EQ(forms_.messages().size(), 1u);
    EXPECT_EQ(win.radioGroup("Sound").selected(), 1);
    EXPECT_EQ(main_->loadedFile(), dir_.file("client/kz.cfg"));
}

TEST_F(Editor, ALocationIsChosenSavedAndOpened)
{
    writeIni();
    writeConfig({"Sound=on"});
    dir_.write("other/kz.cfg", "Sound=off\r\n");
    NullWindow& win = open();
    EXPECT_EQ(win.entry("location").text(), dir_.file("client/kz.cfg"));
    EXPECT_FALSE(win.button("location Save").enabled()); // the load's own change does not count
    EXPECT_FALSE(win.button("Open").enabled());

    forms_.answerFile(dir_.file("other/kz.cfg"));
    ASSERT_TRUE(win.button("Browse").click());
    EXPECT_EQ(forms_.fileDialogs().at(0).title, "Select your KZ.cfg file:");
    EXPECT_EQ(forms_.fileDialogs().at(0).filters.at(0).patterns, std::vector<std::string>{"kz.cfg"});
    ASSERT_TRUE(win.button("location Save").click());
    EXPECT_EQ(splitLines(dir_.read("kzedit.ini")).at(1), dir_.file("other/kz.cfg"));
    EXPECT_FALSE(win.button("location Save").enabled());

    // Until it is opened, the new location is not the loaded file: Save writes the file whose
    // settings the form shows, and the new one is left alone.
    ASSERT_TRUE(win.radioGroup("Music").choose(1));
    ASSERT_TRUE(win.button("Save").click());
    EXPECT_EQ(config(), "Sound=on\r\nMusic=off\r\n");
    EXPECT_EQ(dir_.read("other/kz.cfg"), "Sound=off\r\n");

    ASSERT_TRUE(win.button("Open").click());
    EXPECT_FALSE(win.button("Open").enabled());
    EXPECT_EQ(win.radioGroup("Sound").selected(), 1);
    EXPECT_EQ(dir_.read("KZcfg.bak"), "Sound=off\r\n");
    // The reload put the same path into the field: the user's next change is what counts.
    ASSERT_TRUE(win.entry("location").type(dir_.file("client/kz.cfg")));
    EXPECT_TRUE(win.button("location Save").enabled());
    ASSERT_TRUE(win.radioGroup("Sound").choose(0));
    ASSERT_TRUE(win.button("Save & Exit").click());
    EXPECT_EQ(dir_.read("other/kz.cfg"), "Sound=on\r\n");
    EXPECT_EQ(config(), "Sound=on\r\nMusic=off\r\n");
    EXPECT_TRUE(win.closed());
}

TEST_F(Editor, AfterAFailedOpenNothingIsSaved)
{
    writeIni();
    writeConfig({"Sound=on"});
    // One byte past the read limit: the file is refused as damaged.
    const std::string big = "Sound=off\r\n; " + std::string(platform::kMaxConfigFileBytes, 'x') + "\r\n";
    dir_.write("big/kz.cfg", big);
    NullWindow& win = open();
    ASSERT_TRUE(win.entry("location").type(dir_.file("big/kz.cfg")));
    ASSERT_TRUE(win.button("location Save").click());
    ASSERT_TRUE(win.button("Open").click());
    ASSERT_EQ(forms_.messages().size(), 1u);
    EXPECT_EQ(forms_.messages()[0].text, "Cannot open file \"" + dir_.file("big/kz.cfg") + "\".");
    EXPECT_EQ(win.radioGroup("Sound").selected(), RadioGroup::kNone);
    EXPECT_TRUE(copy().empty());

    // Neither the file that failed nor the one loaded before receives anything.
    ASSERT_TRUE(win.radioGroup("Sound").choose(1));
    ASSERT_TRUE(win.button("Save & Exit").click());
    ASSERT_EQ(forms_.messages().size(), 2u);
    EXPECT_EQ(forms_.messages()[1].text,
              "No kz.cfg is loaded, so nothing was saved. Open one on the KZ.cfg File page.");
    EXPECT_FALSE(win.closed());
    EXPECT_EQ(dir_.read("big/kz.cfg"), big);
    EXPECT_EQ(config(), "Sound=on\r\n");
    // Restore Default tries the named file again rather than bringing back the old one.
    ASSERT_TRUE(win.button("Restore Default").click());
    EXPECT_TRUE(copy().empty());
    EXPECT_EQ(forms_.messages().size(), 3u);
}

TEST_F(Editor, AFailedSaveIsReportedAndKeepsTheFormOpen)
{
    dir_.write("kzedit.ini", "\r\n" + dir_.file("gone/kz.cfg") + "\r\n");
    dir_.write("gone/kz.cfg", "Sound=on\r\n");
    NullWindow& win = open();
    std::filesystem::remove_all(dir_.file("gone"));
    ASSERT_TRUE(win.button("Save & Exit").click());
    ASSERT_EQ(forms_.messages().size(), 1u);
    EXPECT_EQ(forms_.messages()[0].text, "Cannot create file \"" + dir_.file("gone/kz.cfg") + "\".");
    EXPECT_FALSE(win.closed());
}

TEST_F(Editor, LaunchStartsTheProgramOfTheFolderFieldInThatFolderOrSaysWhyNot)
{
    dir_.write("game/client", "");
    const std::string game = dir_.file("game");
    struct Row {
        const char* button;
        std::string folder;
        const char* why; // nullptr: started
    };
    const Row rows[] = {
        {"Launch client", game, nullptr},
        {"Launch kz", game, "There is no program "},
        {"Launch client", "", "The \"Directory for KZ\" field is empty: it names the folder of the client, and no "
                              "program was started."},
    };
    writeIni();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.button) + " in " + row.folder);
        writeConfig({"CdRomDataPath=" + row.folder});
        forms_.clearMessages();
        NullWindow& win = open();
        const size_t before = processes_.spawns().size();
        ASSERT_TRUE(win.button(row.button).click());
        const auto spawns = processes_.spawns();
        if (row.why == nullptr) {
            EXPECT_TRUE(forms_.messages().empty());
            ASSERT_EQ(spawns.size(), before + 1);
            EXPECT_EQ(spawns.back().argv, std::vector<std::string>{game + "/client"});
            EXPECT_EQ(spawns.back().workingDirectory, game);
            continue;
        }
        EXPECT_EQ(spawns.size(), before);
        ASSERT_EQ(forms_.messages().size(), 1u);
        EXPECT_EQ(forms_.messages()[0].text.rfind(row.why, 0), 0u) << forms_.messages()[0].text;
    }
}

TEST_F(Editor, TheInformationBoxHoldsTheMainFormAndOpensLinks)
{
    writeIni();
    writeConfig({"Sound=on"});
    NullWindow& win = open();
    NullWindow& box = forms_.window("Information:");
    EXPECT_FALSE(box.visible());
    ASSERT_TRUE(win.button("Info").click());
    EXPECT_TRUE(box.visible());
    EXPECT_FALSE(win.enabled());
    EXPECT_FALSE(win.button("Save").click());

    ASSERT_TRUE(box.button("home page link").click());
    ASSERT_TRUE(box.button("mail link").click());
    box.requestClose(); // its own close button, not the Close button
    EXPECT_FALSE(box.visible());
    EXPECT_TRUE(win.enabled());

    const auto spawns = processes_.spawns();
    ASSERT_EQ(spawns.size(), 2u);
    EXPECT_EQ(spawns[0].argv, (std::vector<std::string>{"xdg-open", "https://kz.example.org/cfgtool/"}));
    EXPECT_EQ(spawns[1].argv, (std::vector<std::string>{"xdg-open", "mailto:cfgtool@kz.example.org?subject="}));
}


TEST_F(Editor, ASwitchLineWithARemarkIsKeptUntilTheSwitchIsChanged)
{
    writeIni();
    const std::string file = "Sound=on\t; loud, for the caves\nsound=off\t; old\nFootsteps=NO\t; quiet\nMusic=off";
    dir_.write("client/kz.cfg", file);
    NullWindow& win = open();
    EXPECT_EQ(win.radioGroup("Sound").selected(), 1);
    EXPECT_EQ(win.radioGroup("Footsteps").selected(), 1);
    ASSERT_TRUE(win.button("Save").click());
    EXPECT_EQ(config(), file);

    // Changed, the switch gets its one line in the editor's form.
    ASSERT_TRUE(win.radioGroup("Sound").choose(0));
    ASSERT_TRUE(win.button("Save").click());
    EXPECT_EQ(config(), "Sound=on\nFootsteps=NO\t; quiet\nMusic=off");
    EXPECT_TRUE(forms_.messages().empty());
}

} // namespace
