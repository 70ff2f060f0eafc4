/** @file The settings in three layers (defaults, kz.cfg, the character's copy): the client against a small model of them. */
#include "tests/core/config_test_fixture.h"
#include "tests/core/service_fakes.h"

#include "client/core/config_line.h"
#include "client/core/settings_table.h"
#include "platform/fs/path.h"
#include "tests/support/config_fixtures.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using testsupport::ConfigTest;
using testsupport::configText;

using Values = std::map<std::string, std::string>; // key in lower case -> value as written

std::string lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

/** What a file says, as the reader takes it: the last line of each key. */
Values parse(const std::string& bytes)
{
    Values out;
    const ConfigFileText text(bytes);
    for (const std::string& line : text.lines()) {
        const ConfigLine read = ReadConfigLine(line);
        if (!read.key.empty() && !read.value.empty()) out[lower(std::string(read.key))] = std::string(read.value);
    }
    return out;
}

/** The options the sequences change, with the values they pick from; ShowTips is the tips' choice. */
struct Tracked {
    const char* name;
    std::vector<std::string> values;
};
const Tracked kTracked[] = {
    {"Sound", {"on", "off"}},         {"Music", {"on", "off"}},           {"Footsteps", {"on", "off"}},
    {"SoundVol", {"255", "200", "7"}}, {"CircleTransRadius", {"64", "20"}}, {"ShowTips", {"on", "off"}},
};
const char* const kCharacters[] = {"Ann", "Bob", "Cid"};

/** The reference: layer 0 the defaults, layer 1 kz.cfg, layer 2 the copy of the character in the world. */
struct Model {
    Values kzcfg;                        // what kz.cfg says
    Values read;                         // layer 1, kz.cfg as the client last read it
    std::map<std::string, Values> copies; // every character's copy, whole
    std::string inWorld;                 // empty at the menu
    bool copyRead = false;               // layer 2 is there (the login's reload read it)
    Values menuChoices;                  // keys pressed at the menu since the last login

    static bool identity(const std::string& key) { return key == "showtips" || key == "playername" || key == "acctid"; }
    std::string inUse(const std::string& key, const std::string& fallback) const
    {
        std::string v = fallback;
        if (auto f = read.find(key); f != read.end()) v = f->second;
        if (copyRead && !identity(key))
            if (auto f = copies.at(inWorld).find(key); f != copies.at(inWorld).end()) v = f->second;
        return v;
    }
};

class SettingsLayersTest : public ConfigTest {
protected:
    /** The files the sequences write, in memory (a few thousand sessions stay quick). */
    struct MemoryFiles {
        MemoryConfigFileStore store;
        MemoryFiles() { SetConfigFileStore(&store); }
        ~MemoryFiles() { SetConfigFileStore(nullptr); }
        void write(const std::string& name, const std::string& bytes) { store.replace(name, bytes); }
        std::string read(const std::string& name) { return store.read(name).value_or(std::string()); }
    };

    testsupport::ScopedServiceFakes services_; // the reload's macro load, the sound and music switches

    static constexpr const char* kCopyFolder = "Desktop/acct/Shard/";

    std::string copyPath(const std::string& who) const { return std::string(kCopyFolder) + who + "/kz.cfg"; }

    /** What memory holds for a tracked key, in the form the files take. */
    static std::string held(const std::string& name)
    {
        if (name == "ShowTips") return ShowTips != 0 ? "on" : "off";
        return FormatOptionValue(*FindSettingRowByName(name));
    }
    static std::string defaultOf(const std::string& name)
    {
        if (name == "ShowTips") return "off";
        const SettingRow& row = *FindSettingRowByName(name);
        if (row.option == SettingOption::Bool) return row.defaultValue != 0 ? "on" : "off";
        return std::to_string(row.defaultValue);
    }

    void start()
    {
        ResetConfigStore();
        ResetOptionsState();
        ResetConfigRunState(true);
        g_bInGame = false;
        ASSERT_TRUE(ReadConfig("kz.cfg", true));
    }

    void set(const std::string& name, const std::string& value)
    {
        const SettingRow& row = *FindSettingRowByName(name);
        if (row.option == SettingOption::Bool) SetBoolOption(name.c_str(), value == "on" ? 1 : 0);
        else SetNumberOption(name.c_str(), std::stoi(value));
    }

    /** After each step: the values in use are the model's. */
    void expectInUse(const Model& m)
    {
        for (const Tracked& t : kTracked)
            EXPECT_EQ(held(t.name), m.inUse(lower(t.name), defaultOf(t.name))) << t.name;
        if (!m.inWorld.empty()) {
            EXPECT_STREQ(PlayerName, m.inWorld.c_str());
        }
    }

    /** After each exit: kz.cfg says the model's layer 1, and every copy is the model's, line for line. */
    void expectFiles(const Model& m, MemoryFiles& files)
    {
        const Values kz = parse(files.read("kz.cfg"));
        for (const Tracked& t : kTracked) {
            const std::string key = lower(t.name);
            const auto value = [&](const Values& v) { return v.contains(key) ? v.at(key) : defaultOf(t.name); };
            EXPECT_EQ(value(kz), value(m.kzcfg)) << "kz.cfg: " << t.name;
        }
        for (const auto& [who, values] : m.copies) EXPECT_EQ(parse(files.read(copyPath(who))), values) << who;
    }
};

TEST_F(SettingsLayersTest, RandomSessionsKeepEachLayerInItsOwnFile)
{
    // A fixed seed in every test run; KZ_SETTINGS_SEQUENCES asks for a longer run.
    std::mt19937 random(20261214);
    const char* wanted = std::getenv("KZ_SETTINGS_SEQUENCES");
    const int sequences = wanted != nullptr ? std::max(1, std::atoi(wanted)) : 300;
    const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    for (int sequence = 0; sequence < sequences; ++sequence) {
        SCOPED_TRACE("sequence " + std::to_string(sequence));
        MemoryFiles files;
        files.write("kz.cfg", configText({"AcctID=acct", "; the player's note", "SoundVol=200", "Music=on"}));
        Model m;
        m.kzcfg = m.read = parse(files.read("kz.cfg"));
        start();
        std::string log;
        for (int step = 0; step < 24 && !HasFailure(); ++step) {
            const Tracked& t = kTracked[pick(std::size(kTracked))];
            const std::string value = t.values[pick(t.values.size())];
            const std::string key = lower(t.name);
            const std::string who = kCharacters[pick(std::size(kCharacters))];
            const std::string onOff = pick(2) == 0 ? "on" : "off";
            switch (pick(9)) {
            case 0: // a key at the main menu
                if (!m.inWorld.empty() || key == "showtips") break;
                log += " menu:" + key + "=" + value;
                set(t.name, value);
                SavePlayerChoice(FindConfigDirective(t.name), value.c_str());
                m.kzcfg[key] = m.read[key] = value;
                m.menuChoices[key] = value;
                break;
            case 1: // a login, up to the world entry, then the server's login-complete
                if (!m.inWorld.empty()) break;
                log += " login:" + who;
                CopyConfigText(AcctID, "acct");
                CopyConfigText(ShardName, "Shard");
                CopyConfigText(PlayerName, who.c_str());
                saveConfigDirective(CFG_PlayerName, who.c_str());
                m.kzcfg["playername"] = who;
                g_bInGame = true;
                CharacterCopyAwaitsReading();
                m.inWorld = who;
                if (pick(4) == 0) { // a tip notice before the reload
                    ShowTips = 0;
                    saveConfigDirective(CFG_ShowTips, "off");
                    m.kzcfg["showtips"] = "off";
                }
                ReloadConfigAndRefreshDisplay();
                m.read = m.kzcfg;
                m.copyRead = m.copies.contains(who);
                // The keys pressed at the menu win over what the files say, saved again where they belong.
                for (const auto& [k, v] : m.menuChoices) {
                    if (m.copyRead) m.copies[who][k] = v;
                    else m.kzcfg[k] = m.read[k] = v;
                }
                m.menuChoices.clear();
                break;
            case 2: // the options window, then APPLY
                if (key == "showtips") break;
                log += " apply:" + key + "=" + value;
                if (m.copyRead && held(t.name) != value) {
                    // Her copy takes the change; a copy written drops the password lines, never read from it.
                    m.copies[m.inWorld][key] = value;
                    for (const char* password : {"rememberacctpw", "acctpassword", "numpasstries"})
                        m.copies[m.inWorld].erase(password);
                } else if (!m.copyRead && held(t.name) != value) {
                    m.kzcfg[key] = m.read[key] = value;
                    m.menuChoices.erase(key); // the later change wins
                }
                set(t.name, value);
                SaveConfigOptions();
                break;
            case 3: // a tip's "Don't show again", or showing them again
                if (m.inWorld.empty()) break;
                log += " tip:" + onOff;
                ShowTips = onOff == "on" ? 1 : 0;
                saveConfigDirective(CFG_ShowTips, onOff.c_str());
                m.kzcfg["showtips"] = m.read["showtips"] = onOff;
                break;
            case 4: // a log-out
                if (m.inWorld.empty()) break;
                log += " logout";
                SaveConfigOptions();
                g_bInGame = false;
                DropCharacterSettings();
                ShardName[0] = 0;
                if (m.copyRead) m.read = m.kzcfg; // her copy's values go: kz.cfg is read again
                m.inWorld.clear();
                m.copyRead = false;
                break;
            case 5: // an exit, in the world or at a menu, and the next start
                log += " exit";
                SaveConfigOptions();
                expectFiles(m, files);
                start();
                m.read = m.kzcfg;
                m.inWorld.clear();
                m.copyRead = false;
                m.menuChoices.clear();
                break;
            case 6: // a copy made by copying kz.cfg into a character's folder
                if (who == m.inWorld) break;
                log += " copy:" + who;
                files.write(copyPath(who), files.read("kz.cfg"));
                m.copies[who] = parse(files.read("kz.cfg"));
                break;
            case 7: { // another program edits kz.cfg while the client runs
                log += " edit:" + key + "=" + value;
                ConfigFileText text(files.read("kz.cfg"));
                text.set(t.name, value);
                files.write("kz.cfg", text.bytes());
                m.kzcfg[key] = value;
                break;
            }
            default: break;
            }
            SCOPED_TRACE(log);
            expectInUse(m);
        }
        if (HasFailure()) break;
    }
}

} // namespace

namespace {

/** Logs in as who (names, world entry), then the server's login-complete (the reload). */
void logIn(const char* who, bool reload = true)
{
    CopyConfigText(AcctID, "acct");
    CopyConfigText(ShardName, "Shard");
    CopyConfigText(PlayerName, who);
    saveConfigDirective(CFG_PlayerName, who);
    g_bInGame = true;
    CharacterCopyAwaitsReading();
    if (reload) ReloadConfigAndRefreshDisplay();
}

/** What every setting holds, the texts and the live value of a restart option among them. */
std::vector<std::string> everySetting()
{
    std::vector<std::string> all;
    for (const SettingRow& row : SettingRows()) all.push_back(std::string(row.name) + "=" + FormatOptionValue(row));
    all.push_back(std::string("GamePlayWindowSize=") + GamePlayWindowSize);
    all.push_back("UnicodeSpeech live=" + std::to_string(UnicodeSpeech));
    // The settings held outside the rows' variables.
    all.push_back("EditServer=" + std::string(EditServerHost) + "/" + std::to_string(EditServerAddress) + ":" +
                  std::to_string(EditServerPort));
    all.push_back("UserCentral=" + std::to_string(UserCentralAddress) + ":" + std::to_string(UserCentralPort));
    all.push_back("CircleTransPos=" + std::to_string(CircleTransPosX) + "," + std::to_string(CircleTransPosY));
    for (int i = 0; i < FileManager::numSearchPaths(); ++i)
        all.push_back(std::string("FileManagerAddSearchPath=") + FileManager::searchPath(i));
    return all;
}

void logOut()
{
    g_bInGame = false;
    DropCharacterSettings();
    ShardName[0] = 0;
}

TEST_F(SettingsLayersTest, ACopyMadeFromKzCfgNeverNamesAnotherCharacterOrTheTipsState)
{
    const std::string kz = configText({"AcctID=acct", "PlayerName=Tessa", "DefaultChar=2", "ShowTips=on", "LastTip=4",
                                       "CurrentVer=7", "SoundVol=200"});
    dir_.write("kz.cfg", kz);
    // Ann's copy made from an older kz.cfg, of another account and character.
    const std::string copy = configText({"AcctID=other", "PlayerName=Tessa", "DefaultChar=0", "ShowTips=off",
                                         "LastTip=1", "CurrentVer=1", "SoundVol=100"});
    dir_.write(copyPath("Ann"), copy);
    start();
    logIn("Ann");
    EXPECT_STREQ(PlayerName, "Ann");
    EXPECT_STREQ(AcctID, "acct");
    EXPECT_EQ(DefaultChar, 2);
    EXPECT_EQ(ShowTips, 1);
    EXPECT_EQ(LastTip, 4);
    EXPECT_EQ(CurrentVer, 7);
    EXPECT_EQ(SoundVol, 100); // her own settings do come from it
    std::string path;
    ASSERT_TRUE(BuildCharacterFilePath("desktop.kzs", path));
    EXPECT_EQ(path, "Desktop/acct/Shard/Ann/desktop.kzs");

    // The tips' choice and the identity are kz.cfg's, read before the character is known.
    ShowTips = 0;
    saveConfigDirective(CFG_ShowTips, "no");
    saveConfigDirective(CFG_LastTip, "5");
    EXPECT_EQ(dir_.read(copyPath("Ann")), copy);
    const Values saved = parse(dir_.read("kz.cfg"));
    EXPECT_EQ(saved.at("showtips"), "no");
    EXPECT_EQ(saved.at("lasttip"), "5");
    logOut();
    logIn("Ann");
    EXPECT_EQ(ShowTips, 0);
    EXPECT_EQ(LastTip, 5);
}

TEST_F(SettingsLayersTest, ASessionWithAOneLineCopyLeavesKzCfgAsItWas)
{
    const std::string kz = configText({"AcctID=acct", "PlayerName=Tessa", "SoundVol=200", "MusicVol=160", "Music=on",
                                       "ObscenityFilter=off"});
    const std::string copy = configText({"Music=off"});
    struct Case {
        const char* label;
        bool logOutFirst; // then the exit is at the main menu
    };
    for (const Case c : {Case{"an exit in the world", false}, Case{"a log-out, then an exit at the menu", true}}) {
        SCOPED_TRACE(c.label);
        dir_.write("kz.cfg", kz);
        dir_.write(copyPath("Tessa"), copy);
        start();
        logIn("Tessa");
        EXPECT_EQ(Music, 0);
        EXPECT_EQ(SoundVol, 200);
        EXPECT_EQ(ObscenityFilter, 0);
        if (c.logOutFirst) {
            SaveConfigOptions();
            logOut();
            EXPECT_EQ(Music, 1);
        }
        SaveConfigOptions();
        const Values saved = parse(dir_.read("kz.cfg"));
        EXPECT_EQ(saved.at("soundvol"), "200");
        EXPECT_EQ(saved.at("musicvol"), "160");
        EXPECT_EQ(saved.at("music"), "on");
        EXPECT_EQ(saved.at("obscenityfilter"), "off");
        if (!c.logOutFirst) {
            EXPECT_EQ(dir_.read("kz.cfg"), kz);
        }
        EXPECT_EQ(dir_.read(copyPath("Tessa")), copy);
    }
}

TEST_F(SettingsLayersTest, TheNextCharacterPlaysWithWhatAFreshStartGives)
{
    dir_.write("kz.cfg", configText({"AcctID=acct", "SoundVol=200", "Footsteps=on",
                                     "FileManagerAddSearchPath=" + dir_.file("shared")}));
    // Her copy also names settings that have no variable of their own: her login server among them.
    dir_.write(copyPath("Ann"), configText({"ChatColorText=#0000f8", "Footsteps=off", "CircleTransRadius=20",
                                            "UnicodeSpeech=on", "GamePlayWindowSize=800x600", "Language=Deutsch",
                                            "EditServer=127.0.0.1,7001", "UserCentral=127.0.0.1,7002",
                                            "CircleTransPos=10,12", "FileManagerAddSearchPath=" + dir_.file("hers"),
                                            "FileManagerAddSearchPath=" + dir_.file("shared")}));
    int centred = 0;
    config_.centerCircle = [&] { ++centred; };
    // What every setting holds for Bob, who has no copy, in a fresh process.
    start();
    logIn("Bob");
    const std::vector<std::string> fresh = everySetting();
    logOut();

    start();
    logIn("Ann");
    ASSERT_EQ(Footsteps, 0);
    ASSERT_STREQ(GamePlayWindowSize, "800x600");
    ASSERT_TRUE(EditServerGiven());
    ASSERT_EQ(centred, 0);
    logOut();
    EXPECT_FALSE(EditServerGiven()) << "the next account's login would go to her server";
    EXPECT_EQ(centred, 1) << "the circle stays where her copy put it";
    logIn("Bob");
    EXPECT_EQ(everySetting(), fresh);
}

TEST_F(SettingsLayersTest, TheLoginServerOfLoginCfgOutlastsACopyNamingAnother)
{
    dir_.write("kz.cfg", configText({"AcctID=acct"}));
    dir_.write("login.cfg", configText({"LoginServer=127.0.0.1,7775", "EditServer=127.0.0.1,7000", "CircleTransPos=5,6"}));
    dir_.write(copyPath("Ann"), configText({"EditServer=127.0.0.1,7001", "CircleTransPos=10,12"}));
    start();
    ASSERT_TRUE(ReadConfig("login.cfg", false));
    logIn("Ann");
    ASSERT_EQ(EditServerPort, 7001);
    std::vector<std::pair<int, int>> centres;
    config_.setCircleCenter = [&](int x, int y) { centres.emplace_back(x, y); };
    logOut();
    EXPECT_EQ(EditServerPort, 7000);
    EXPECT_EQ(CircleTransPosX, 5);
    EXPECT_EQ(CircleTransPosY, 6);
    EXPECT_EQ(centres, (std::vector<std::pair<int, int>>{{5, 6}}));
    logIn("Bob");
    EXPECT_EQ(EditServerPort, 7000);
}

TEST_F(SettingsLayersTest, WhatACharacterChangedOrOwnsLeavesWithHer)
{
    dir_.write("kz.cfg", configText({"AcctID=acct", "SoundVol=200"}));
    dir_.write(copyPath("Ann"), configText({"Footsteps=off"}));
    // Ann's own hues: speech 33 and emote 44 in every slot; there is no shared chardata.mul.
    std::string hues;
    for (int i = 0; i < 2 * kCharDataSlots; ++i) hues += std::string(1, i < kCharDataSlots ? '\x21' : '\x2C') + '\0';
    dir_.write("Desktop/acct/Shard/Ann/chardata.mul", hues);
    // What Bob, who has no files of his own, plays with in a fresh process (the start and the
    // desktop restore load the character data).
    const auto bobsSession = [] {
        logIn("Bob");
        LoadCharData();
        std::vector<std::string> all = everySetting();
        all.push_back("speech hue=" + std::to_string(CurrentSpeechHue));
        all.push_back("emote hue=" + std::to_string(CurrentEmoteHue));
        return all;
    };
    start();
    ResetPlayerFiles();
    LoadCharData();
    SaveConfigOptions(); // a display switch at the main menu saves the options and the character data
    const std::vector<std::string> fresh = bobsSession();
    logOut();

    std::filesystem::remove(dir_.file("chardata.mul"));
    start();
    ResetPlayerFiles();
    LoadCharData();
    logIn("Ann");
    LoadCharData();
    ASSERT_EQ(CurrentSpeechHue, 0x21);
    // A setting that takes effect at the next start, changed and applied: her copy takes it.
    SetBoolOption("UnicodeSpeech$", 1);
    SaveConfigOptions();
    ASSERT_EQ(parse(dir_.read(copyPath("Ann"))).at("unicodespeech"), "on");
    logOut();
    SaveConfigOptions();
    EXPECT_NE(dir_.read("chardata.mul"), hues) << "Ann's hues in the shared file";
    EXPECT_EQ(parse(dir_.read("kz.cfg")).count("unicodespeech"), 0u);
    const std::vector<std::string> second = bobsSession();
    ASSERT_EQ(second.size(), fresh.size());
    for (size_t i = 0; i < fresh.size(); ++i) EXPECT_EQ(second[i], fresh[i]);
}

TEST_F(SettingsLayersTest, ALogOutWithoutASaveKeepsWhatThePlayerChangedInHerCopy)
{
    dir_.write("kz.cfg", configText({"AcctID=acct", "SoundVol=200"}));
    dir_.write(copyPath("Ann"), configText({"; Ann's", "Footsteps=off"}));
    start();
    logIn("Ann");
    const std::string kz = dir_.read("kz.cfg");
    // A macro's toggle in the world, then a lost connection: the log-out comes without a desktop save.
    AlwaysRun = 1;
    logOut();
    EXPECT_EQ(AlwaysRun, 0);
    EXPECT_EQ(dir_.read(copyPath("Ann")), configText({"; Ann's", "Footsteps=off", "AlwaysRun=on"}));
    SaveConfigOptions();
    EXPECT_EQ(dir_.read("kz.cfg"), kz);
    logIn("Ann");
    EXPECT_EQ(AlwaysRun, 1);
}

TEST_F(SettingsLayersTest, ALogOutWithoutASaveKeepsWhatACharacterWithoutACopyChangedInKzCfg)
{
    dir_.write("kz.cfg", configText({"AcctID=acct", "SoundVol=200"}));
    start();
    SaveConfigOptions(); // kz.cfg holds its option block, as after any save
    logIn("Bob");
    // Another program edits a line Bob leaves alone while he plays.
    ConfigFileText edited(dir_.read("kz.cfg"));
    edited.set("SoundVol", "150");
    dir_.write("kz.cfg", edited.bytes());
    // A macro's toggle in the world, then a lost connection.
    AlwaysRun = 1;
    logOut();
    const Values kz = parse(dir_.read("kz.cfg"));
    EXPECT_EQ(kz.at("alwaysrun"), "on");
    EXPECT_EQ(kz.at("soundvol"), "150");
    start();
    logIn("Bob");
    EXPECT_EQ(AlwaysRun, 1);
}

TEST_F(SettingsLayersTest, ACopyThatCouldNotBeReadSendsNoneOfHerChangesToKzCfg)
{
    dir_.write("kz.cfg", configText({"AcctID=acct", "SoundVol=200", "Music=on"}));
    // Her copy is there, but over the read limit.
    const std::string copy = "SoundVol=10\r\n" + std::string(platform::kMaxConfigFileBytes, ';') + "\r\n";
    dir_.write(copyPath("Ann"), copy);
    start();
    logIn("Ann");
    const std::string kz = dir_.read("kz.cfg");
    EXPECT_EQ(SoundVol, 200);
    // The options window, a key in the world, the exit's save, a log-out and a save at the menu.
    SetNumberOption("SoundVol", 50);
    SaveConfigOptions();
    Music = 0;
    SavePlayerChoice(CFG_Music, "off");
    SaveConfigOptions();
    logOut();
    SaveConfigOptions();
    EXPECT_EQ(dir_.read("kz.cfg"), kz);
    EXPECT_EQ(dir_.read(copyPath("Ann")), copy);
    EXPECT_EQ(SoundVol, 200);
    EXPECT_EQ(Music, 1);
}

TEST_F(SettingsLayersTest, WithKzCfgRefusedALogOutTakesHerCopyAwayAndKeepsKzCfgsLayerAsMemoryHeldIt)
{
    const std::string refused = configText({"SoundVol=10", "; " + std::string(platform::kMaxConfigFileBytes, 'x')});
    for (const bool refusedAtTheMenu : {true, false}) {
        SCOPED_TRACE(refusedAtTheMenu ? "refused before the login, changed at the menu" : "refused in the world");
        dir_.write("kz.cfg", configText({"AcctID=acct", "SoundVol=200", "MusicVol=100"}));
        dir_.write(copyPath("Ann"), configText({"MusicVol=7"}));
        start();
        if (refusedAtTheMenu) {
            dir_.write("kz.cfg", refused);
            SetNumberOption("SoundVol", 80);
            SaveConfigOptions();
        }
        logIn("Ann");
        EXPECT_EQ(MusicVol, 7);
        dir_.write("kz.cfg", refused);
        logOut();
        EXPECT_EQ(SoundVol, refusedAtTheMenu ? 80 : 200);
        EXPECT_EQ(MusicVol, 100);
    }
}

TEST_F(SettingsLayersTest, AChangeAppliedAtTheMenuReplacesAKeyPressedThereBefore)
{
    dir_.write("kz.cfg", configText({"AcctID=acct", "Music=on", "Footsteps=on"}));
    start();
    // Ctrl+Shift+M at the main menu, then the options window there puts music on again and
    // APPLY saves through the menu's desktop save.
    Music = 0;
    SavePlayerChoice(CFG_Music, "off");
    SetBoolOption("Music", 1);
    ASSERT_TRUE(SaveConfigOptionsOldWay());
    logIn("Bob");
    EXPECT_EQ(Music, 1);
    EXPECT_EQ(parse(dir_.read("kz.cfg")).at("music"), "on");
}

TEST_F(SettingsLayersTest, OnlyTheReloadsReadingOfTheCopyEndsTheWaitForIt)
{
    const std::string copy = configText({"; Ann's", "SoundVol=100"});
    dir_.write("kz.cfg", configText({"AcctID=acct", "SoundVol=200", "Footsteps=on"}));
    dir_.write(copyPath("Ann"), copy);
    start();
    logIn("Ann", false);
    // A key in the world before the server's login-complete, then an exit.
    Footsteps = 0;
    saveConfigDirective(CFG_Footsteps, "off");
    SaveConfigOptions();
    EXPECT_EQ(dir_.read(copyPath("Ann")), copy + "Footsteps=off\r\n");
    EXPECT_EQ(parse(dir_.read("kz.cfg")).at("soundvol"), "200");
}

TEST_F(SettingsLayersTest, HerCharacterDataIsWrittenOnlyOnceItWasRead)
{
    dir_.write("kz.cfg", configText({"AcctID=acct"}));
    std::string hues;
    for (int i = 0; i < 2 * kCharDataSlots; ++i) hues += std::string(1, i < kCharDataSlots ? '\x21' : '\x2C') + '\0';
    dir_.write("Desktop/acct/Shard/Ann/chardata.mul", hues);
    start();
    ResetPlayerFiles();
    LoadCharData(); // the start's: no shared file
    // The world entry, then an exit before the server's login-complete (whose desktop restore reads her file).
    logIn("Ann", false);
    SaveConfigOptions();
    EXPECT_EQ(dir_.read("Desktop/acct/Shard/Ann/chardata.mul"), hues);
    ReloadConfigAndRefreshDisplay();
    LoadCharData();
    SetColorOption("%SpeechHue", 77);
    SaveConfigOptions();
    EXPECT_EQ(static_cast<uint8_t>(dir_.read("Desktop/acct/Shard/Ann/chardata.mul").at(0)), 77);
}

TEST_F(SettingsLayersTest, AnOptionSaveKeepsAnotherProgramsEditOfWhatThePlayerLeftAlone)
{
    struct Case {
        const char* label;
        const char* who;    // in the world as who, without a copy; null at the main menu
        bool desktopSave;   // the menu desktop's save of kz.cfg alone
    };
    const Case cases[] = {
        {"options applied at the main menu", nullptr, false},
        {"the main menu desktop's save", nullptr, true},
        {"options applied in the world without a copy", "Bob", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        dir_.write("kz.cfg", configText({"AcctID=acct", "; the player's note", ";------------------------------",
                                         "SoundVol=200", "Footsteps=on", "MusicVol=160"}));
        start();
        if (c.who != nullptr) logIn(c.who);
        // Another program edits two options while the client runs.
        std::string edited = dir_.read("kz.cfg");
        edited.replace(edited.find("SoundVol=200"), 12, "SoundVol=100");
        edited.replace(edited.find("Footsteps=on"), 12, "Footsteps=off");
        dir_.write("kz.cfg", edited);
        SetNumberOption("MusicVol", 90);
        if (c.desktopSave) ASSERT_TRUE(SaveConfigOptionsOldWay());
        else SaveConfigOptions();
        std::string expected = edited;
        expected.replace(expected.find("MusicVol=160"), 12, "MusicVol=90");
        EXPECT_EQ(dir_.read("kz.cfg"), expected);
        if (c.who != nullptr) logOut();
    }
}

TEST_F(SettingsLayersTest, ASwitchSavedAsItReadsKeepsTheFilesWording)
{
    struct Case {
        const char* line;
        int id;
        const char* value;
        bool rewritten;
    };
    const Case cases[] = {
        {"RememberAcctPW=on", CFG_RememberAcctPW, "yes", false}, // the login's save of a ticked box
        {"Sound = YES", CFG_Sound, "on", false},
        {"EnableMessenger=true", CFG_EnableMessenger, "on", false},
        {"Sound=on", CFG_Sound, "off", true},
        {"Footsteps", CFG_Footsteps, "off", true}, // a line without a value says nothing
        {"SoundVol=0200", CFG_SoundVol, "200", true}, // a number keeps the plain form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string file = configText({"; mine", c.line});
        const std::optional<std::string> saved = RewriteConfigText(file, c.id, c.value, false);
        EXPECT_EQ(saved.has_value(), c.rewritten);
    }
}

TEST_F(SettingsLayersTest, AChangedOptionIsNotOutvotedByAShorterDirectiveOfIt)
{
    dir_.write("kz.cfg", configText({"AcctID=acct", "MouseThread=on", "Mouse=fast", "; mine"}));
    start();
    SetBoolOption("MouseThread$", 0);
    SaveConfigOptions();
    EXPECT_EQ(dir_.read("kz.cfg"), configText({"AcctID=acct", "MouseThread=off", "; mine"}));
    start();
    EXPECT_EQ(MouseThread, 0);
}

TEST_F(SettingsLayersTest, AKzCfgWithoutOptionLinesTakesTheWholeBlock)
{
    dir_.write("kz.cfg", configText({"AcctID=acct", "; the player's note"}));
    start();
    SetNumberOption("MusicVol", 90);
    SaveConfigOptions();
    const std::string saved = dir_.read("kz.cfg");
    EXPECT_EQ(saved.rfind(configText({"AcctID=acct", "; the player's note", ";------------------------------", "Sound=on"}), 0), 0u)
        << saved;
    EXPECT_NE(saved.find("\r\nMusicVol=90\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nFootsteps=on\r\n"), std::string::npos) << saved;
}

TEST_F(SettingsLayersTest, LineEndsAndAByteOrderMarkReadAndWriteAsLines)
{
    struct Case {
        const char* label;
        std::string file;
    };
    const Case cases[] = {
        {"CR alone", "SoundVol=40\rMusic=off\r; mine\rFootsteps=off\r"},
        {"LF", "SoundVol=40\nMusic=off\n; mine\nFootsteps=off\n"},
        {"CR LF", "SoundVol=40\r\nMusic=off\r\n; mine\r\nFootsteps=off\r\n"},
        {"a byte-order mark", "\xEF\xBB\xBFSoundVol=40\r\nMusic=off\r\n; mine\r\nFootsteps=off\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        dir_.write("kz.cfg", c.file);
        start();
        EXPECT_EQ(SoundVol, 40);
        EXPECT_EQ(Music, 0);
        EXPECT_EQ(Footsteps, 0);
        saveConfigDirective(CFG_LastServerID, "3");
        const std::string saved = dir_.read("kz.cfg");
        EXPECT_EQ(saved.substr(0, c.file.size()), c.file);
        start();
        EXPECT_EQ(SoundVol, 40);
        EXPECT_EQ(Footsteps, 0);
        EXPECT_EQ(LastServerID, 3);
    }
}

TEST_F(SettingsLayersTest, TheLanguageChoiceReadsBack)
{
    dir_.write("kz.cfg", configText({"AcctID=acct"}));
    start();
    SetSavedRadioConfigOption("Language", "Deutsch");
    SaveConfigOptions();
    start();
    EXPECT_STREQ(GetTextOption("Language"), "Deutsch");
}

} // namespace
