/** @file Tests of the options store, the option block of kz.cfg, the censor and the file-name cleaner. */
#include "tests/core/config_test_fixture.h"
#include "tests/core/service_fakes.h"

#include "client/core/app.h"
#include "platform/fs/path.h"
#include "platform/random/random.h"
#include "tests/support/config_fixtures.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using testsupport::ConfigTest;
using testsupport::configText;

// Counts every place part occurs in text, overlapping ones too, because each search restarts one
// character after the last match. The save tests use it to prove that a line is there exactly once
// or not at all.
int countOf(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Lookup matches a name as a prefix and with case: "Sou" and even "" reach Sound, while "sound"
// reaches nothing. A trailing "$" selects the restart entry of an option, so "Use565$" is found
// and "use565$" is not, and "Sound$" has default 0 where "Sound" has 1.
TEST_F(ConfigTest, OptionsAreFoundByPrefixWithCase)
{
    struct Case {
        const char16_t* name;
        bool isBool;
        uint8_t defaultValue;
    };
    const Case cases[] = {
        {u"Sound", true, 1},          {u"Sou", true, 1},        {u"", true, 1},
        {u"sound", false, 0},         {u"AssumePlay", true, 0}, {u"UnicodeSpeech", false, 0},
        {u"UnicodeSpeech$", true, 0}, {u"MouseThread$", true, 1}, {u"Use565$", true, 0},
        {u"use565$", false, 0},       {u"Sound$", true, 0},     {u"Nothing$", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        EXPECT_EQ(IsBoolOption(c.name), c.isBool);
        EXPECT_EQ(GetBoolOptionDefault(c.name), c.defaultValue);
    }
    // Sound8Bit is set to 1 so that the "$" lookup's result can be told apart from the 0 an
    // unknown name gives.
    Sound8Bit = 1;
    EXPECT_EQ(GetBoolOption(u"Sound$"), 1);  // the "$" name finds Sound8Bit, the first restart option
    // Unknown names give 0 and an empty text rather than failing, so callers need no separate
    // existence check.
    EXPECT_EQ(GetBoolOption(u"NoSuchOption"), 0);
    EXPECT_STREQ(GetTextOption(u"NoSuchOption"), "");
    // A prefix works for number options too: "SoundV" is enough to give 255.
    EXPECT_EQ(GetNumberOption("SoundV"), 255);
    EXPECT_EQ(GetFontOptionDefault("ChatFont"), 2);
    EXPECT_STREQ(GetTextOptionDefault("Language"), "English");
}

// A "$" option only stores a pending value and raises RestartNeededFlag; the live UnicodeSpeech
// stays 0 until a restart.
TEST_F(ConfigTest, RestartOptionsOnlyBecomePending)
{
    SetBoolOption(u"UnicodeSpeech$", 1);
    EXPECT_EQ(RestartNeededFlag, 1);
    EXPECT_EQ(GetBoolOption(u"UnicodeSpeech$"), 1);
    EXPECT_EQ(UnicodeSpeech, 0);

    // The flag is lowered by hand so the next two calls can show they do not raise it: one sets
    // the same pending value again, the other sets a value equal to the live one.
    RestartNeededFlag = 0;
    SetBoolOption(u"UnicodeSpeech$", 1);
    EXPECT_EQ(RestartNeededFlag, 0);
    SetBoolOption(u"MouseThread$", 1);  // already the live value
    EXPECT_EQ(RestartNeededFlag, 0);
}

// Each setter acts at once through the config_ hooks and the fake services. In the expected list,
// Sound and Music switch only the fake devices, the FullScreen pair gives one "toggle" because
// only the second call changes the mode, and the font and colour setters each add one "live".
TEST_F(ConfigTest, SettingOptionsTakesEffectAtOnce)
{
    testsupport::ScopedServiceFakes services;
    services.sound.enabled = true;
    std::vector<std::string> calls;
    auto& hooks = config_;
    // The full-screen switch redraws the view once per mode switch.
    shared_.redrawAll = [&] { calls.push_back("toggle"); };
    hooks.musicSetVolume = [&](int v) { calls.push_back("music " + std::to_string(v)); };
    hooks.setCircleRadius = [&](int r) { calls.push_back("radius " + std::to_string(r)); };
    hooks.liveSettingsChanged = [&] { calls.push_back("live"); };

    // The fake sound device was switched on first, so that turning Sound off can be seen to
    // disable it.
    SetBoolOption(u"Sound", 0);
    SetBoolOption(u"Music", 1);
    SetBoolOption(u"FullScreen", 0);  // no change of mode
    SetBoolOption(u"FullScreen", 1);
    SetNumberOption(u"MusicVol", 12);
    SetNumberOption(u"CircleTransRadius", 80);
    SetFontOption(u"ToolTipFont", 2);
    SetColorOption(u"PopupHelpTextColor", 0x1234);
    EXPECT_EQ(calls, (std::vector<std::string>{"toggle", "music 12", "radius 80", "live", "live"}));
    EXPECT_FALSE(services.sound.enabled);
    EXPECT_TRUE(services.music.enabled);
    EXPECT_EQ(Sound, 0);
    EXPECT_EQ(FullScreen, 1);
    EXPECT_EQ(MusicVol, 12);
    EXPECT_EQ(PopupHelpTextColor, 0x1234);
    // The automatic translation switch turns manual translation the other way.
    SetBoolOption(u"TranslationServerAutomatic", 0);
    EXPECT_EQ(TranslationServerManual, 1);
    SetBoolOption(u"TranslationServerAutomatic", 1);
    EXPECT_EQ(TranslationServerManual, 0);
}

// Names starting with "%" are colour options backed by per-character hue arrays. They write the
// slot of DefaultChar (2 here), and slot 0 keeps its 690.
TEST_F(ConfigTest, PseudoColorOptionsReachTheCharacterSlot)
{
    DefaultChar = 2;
    EXPECT_TRUE(IsColorOption(u"%SpeechHue"));
    EXPECT_TRUE(IsColorOption(u"HighlightColorEnemy"));
    EXPECT_FALSE(IsColorOption(u"SoundVol"));
    SetColorOption(u"%SpeechHue", 77);
    SetColorOption(u"%EmoteHue", 88);
    EXPECT_EQ(GetColorOption(u"%SpeechHue"), 77);
    EXPECT_EQ(CharDataSpeechHues[2], 77);
    EXPECT_EQ(CharDataEmoteHues[2], 88);
    EXPECT_EQ(CharDataSpeechHues[0], 690);

    // The emote hue's default is random, so the generator is seeded for a repeatable run, and 50
    // draws are checked to lie between 1 and 1000.
    platform::srand(5);
    for (int i = 0; i < 50; ++i) {
        const int hue = GetColorOptionDefault(u"%EmoteHue");
        EXPECT_GE(hue, 1);
        EXPECT_LE(hue, 1000);
    }
    // A highlight colour is written into HighlightHueTable at the index of its notoriety.
    SetColorOption(u"HighlightColorEnemy", 40);
    EXPECT_EQ(HighlightHueTable[kNotorietyEnemy], 40);
}

// "640X480" raises no flag. "800x600" raises RestartNeededFlag and copies the same text into
// FullScreenRes, with no redraw.
TEST_F(ConfigTest, WindowSizeNeedsRestartAndLargeWindowForcesResolution)
{
    std::vector<std::string> calls;
    shared_.redrawAll = [&] { calls.push_back("toggle"); };
    SetSavedRadioConfigOption(u"GamePlayWindowSize", u"640X480");
    EXPECT_EQ(RestartNeededFlag, 0);
    SetSavedRadioConfigOption(u"GamePlayWindowSize", u"800x600");
    EXPECT_EQ(RestartNeededFlag, 1);
    EXPECT_STREQ(FullScreenRes, "800x600");
    EXPECT_TRUE(calls.empty());

    // With full screen active, a new resolution leaves the mode and enters it again, so two
    // redraws appear.
    FullScreenActive = 1;
    SetSavedRadioConfigOption(u"FullScreenRes", u"1024x768");
    EXPECT_STREQ(FullScreenRes, "1024x768");
    EXPECT_EQ(calls, (std::vector<std::string>{"toggle", "toggle"}));
}

// The option block sits after the marker line. Saving twice gives identical bytes, so a second
// save finds the same block and rewrites it to the same content rather than stacking another one.
TEST_F(ConfigTest, OptionBlockReplacesTheOldOneAndKeepsOtherLines)
{
    const std::string before = configText({"AcctID=bob", "Mouse=fast", "use565=on", "; my notes",
                                           ";------------------------------", "Sound=on", "ChatColorText=#ffffff",
                                           "%SpeechHue=5", "", ""});
    dir_.write("kz.cfg", before);
    ChatColorSelfText = 0x7FFE;
    ChatColorInput = 0x7FFF;
    SoundVol = 100;
    HighlightHueTable[kNotorietyMurderer] = 35;
    CopyConfigText(Language, "Deutsch");
    SetBoolOption(u"UnicodeSpeech$", 1);
    // Setting use565 to match its value in the file keeps the saved Use565 line consistent with
    // what reading the file left.
    use565 = 1; // as reading the file's use565 line leaves it

    ASSERT_TRUE(SaveConfigOptionsOldWay());
    const std::string once = dir_.read("kz.cfg");
    ASSERT_TRUE(SaveConfigOptionsOldWay());
    EXPECT_EQ(dir_.read("kz.cfg"), once);

    // The option lines go whatever the case of their keys ("use565" is the Use565 option); the block holds them.
    EXPECT_EQ(once.rfind("AcctID=bob\r\n; my notes\r\n;------------------------------\r\nSound=on\r\n", 0), 0u);
    // "se565" matches both "use565" and "Use565", so a count of 1 proves the lowercase line was
    // replaced, not kept beside the new one.
    EXPECT_EQ(countOf(once, "se565"), 1);
    EXPECT_EQ(countOf(once, ";------------------------------"), 1);
    EXPECT_EQ(countOf(once, "Sound=on"), 1);
    EXPECT_EQ(countOf(once, "Mouse"), 0);
    EXPECT_EQ(countOf(once, "%SpeechHue"), 0);
    // Colours are written as #rrggbb. 0x7FFE has 31, 31 and 30 in its three 5-bit fields; each
    // shifted left by 3 gives 248, 248 and 240, hence #f8f8f0.
    for (const char* line : {"ChatColorInput=#f8f8f8\r\n", "ChatColorSelfText=#f8f8f0\r\n", "SoundVol=100\r\n",
                             "HighlightColorMurderer=35\r\n", "Language=Deutsch\r\n", "UnicodeSpeech=on\r\n",
                             "RememberAcctPW=off\r\n", "FullScreen=off\r\n", "Use565=on\r\n"})
        EXPECT_EQ(countOf(once, line), 1) << line;
    EXPECT_EQ(countOf(once, "ChatColorText="), 0);  // back at its default
    EXPECT_EQ(countOf(once, "MusicVol="), 0);

    // The block reads back to the same values.
    ResetConfigStore();
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    EXPECT_EQ(ChatColorSelfText, 0x7FFE);
    EXPECT_EQ(ChatColorInput, 0x7FFF);
    EXPECT_EQ(SoundVol, 100);
    EXPECT_EQ(UnicodeSpeech, 1);
}

// While PasswordNoStore is 0, the password lines pass through a save untouched. Once it is 1,
// AcctPassword, NumPassTries and RememberAcctPW are removed even though RememberAcctPW is set, and
// the other lines stay.
TEST_F(ConfigTest, PasswordLinesLeaveTheSavedFilesWhereTheyMustNotStay)
{
    const std::string lines = configText({"AcctPassword=abc", "NumPassTries=3", "RememberAcctPW=on", "AcctID=bob"});
    dir_.write("kz.cfg", lines);
    RememberAcctPW = 1;
    ASSERT_TRUE(SaveConfigOptionsOldWay());
    std::string saved = dir_.read("kz.cfg");
    EXPECT_EQ(countOf(saved, "AcctPassword=abc"), 1);
    EXPECT_EQ(countOf(saved, "RememberAcctPW=on"), 1);

    PasswordNoStore = 1;
    ASSERT_TRUE(SaveConfigOptionsOldWay());
    saved = dir_.read("kz.cfg");
    EXPECT_EQ(countOf(saved, "AcctPassword"), 0);
    EXPECT_EQ(countOf(saved, "NumPassTries"), 0);
    EXPECT_EQ(countOf(saved, "RememberAcctPW"), 0);
    EXPECT_EQ(countOf(saved, "AcctID=bob"), 1);
}

// The filter password is written under the "FilterPassword" key in the form EncodeStoredPassword
// gives, replacing the file's lowercase key. An empty password writes no line and still reads back
// as empty. "caf\xE9" exercises a byte above 127.
TEST_F(ConfigTest, TheFilterPasswordIsSavedShiftedAndReadsBack)
{
    dir_.write("kz.cfg", configText({"filterpassword=Vhbqds", "AcctID=bob"}));
    for (const char* password : {"a b~C", "r", "caf\xE9", ""}) {
        SCOPED_TRACE(password);
        CopyConfigText(FilterPassword, password);
        ASSERT_TRUE(SaveConfigOptionsOldWay());
        const std::string saved = dir_.read("kz.cfg");
        const std::string stored = EncodeStoredPassword(password);
        // The lowercase "p" makes this count only the old key; the new "FilterPassword" line does
        // not match.
        EXPECT_EQ(countOf(saved, "ilterpassword"), 0); // the old line goes
        EXPECT_EQ(countOf(saved, "FilterPassword"), password[0] != 0 ? 1 : 0);
        if (password[0] != 0) {
            EXPECT_EQ(countOf(saved, std::string("FilterPassword=") + stored + "\r\n"), 1) << saved;
        }
        ResetConfigStore();
        ASSERT_TRUE(ReadConfig("kz.cfg", true));
        EXPECT_STREQ(FilterPassword, password);
    }
}

// Once a character is in the world, SaveConfigOptions writes kz.cfg and also that character's own
// copy and chardata.mul under Desktop/account/shard/name.
TEST_F(ConfigTest, SaveConfigOptionsAlsoRewritesTheCharacterCopy)
{
    dir_.write("kz.cfg", configText({"AcctID=bob"}));
    SaveConfigOptions();  // no character yet: only the main file; the hues, unchanged, are not written
    EXPECT_FALSE(std::filesystem::exists(dir_.file("chardata.mul")));

    chooseCharacter("bob", "Lake", "Mary");
    const std::string copy = "Desktop/bob/Lake/Mary/kz.cfg";
    dir_.write(copy, configText({"AcctPassword=abc", "SoundVol=3", "Season=2"}));
    ASSERT_TRUE(ReadConfig("kz.cfg", true)); // the login's reload: Mary's copy is in use
    LoadCharData();                          // and its desktop restore: her character data
    // RememberAcctPW belongs to the installation and goes to kz.cfg. The copy keeps only its own
    // lines, updated (SoundVol=4), and loses AcctPassword.
    RememberAcctPW = 1;
    SoundVol = 4;
    CharDataSpeechHues[0] = 1234;
    SaveConfigOptions();
    g_bInGame = false;
    // What she changed, in her copy's own lines; the installation's switch in kz.cfg.
    const std::string saved = dir_.read(copy);
    EXPECT_EQ(saved, configText({"SoundVol=4", "Season=2"}));
    EXPECT_EQ(countOf(dir_.read("kz.cfg"), "RememberAcctPW=on"), 1);
    // 1234 is 0x04D2, stored low byte first as D2 04.
    EXPECT_EQ(dir_.read("Desktop/bob/Lake/Mary/chardata.mul").substr(0, 2), std::string("\xD2\x04", 2));
}

// With writes made to fail inside the scope, the save returns false and kz.cfg keeps its old bytes
// rather than being left half written.
TEST_F(ConfigTest, FailedOptionSaveKeepsTheOldFile)
{
    const std::string original = configText({"AcctID=bob", "Sound=on"});
    dir_.write("kz.cfg", original);
    Sound = 0;
    {
        platform::ScopedWriteFailureForTests failure(10);
        EXPECT_FALSE(SaveConfigOptionsOldWay());
    }
    EXPECT_EQ(dir_.read("kz.cfg"), original);
}

// Reload reads the chosen character's copy over kz.cfg, so SoundVol becomes 2, not 1. It also
// allows window resizing, refreshes the display once and reloads macros once.
TEST_F(ConfigTest, ReloadReadsTheCharacterConfigurationAndAllowsResizing)
{
    testsupport::ScopedServiceFakes services;
    int refreshed = 0;
    config_.refreshDisplayAfterReload = [&] { ++refreshed; };
    std::vector<int> volumes;
    config_.soundSetVolume = [&](int v) { volumes.push_back(v); };
    chooseCharacter("bob", "Lake", "Mary");
    dir_.write("kz.cfg", configText({"SoundVol=1"}));
    dir_.write("Desktop/bob/Lake/Mary/kz.cfg", configText({"SoundVol=2", "Music=off"}));
    Music = 1;
    services.music.enabled = true;
    services.sound.enabled = true;
    ReloadConfigAndRefreshDisplay();
    EXPECT_EQ(SoundVol, 2);
    EXPECT_EQ(AllowWindowResize, 1);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(services.macros.loads, 1);
    // What the reload changed reaches the devices; what it left alone is not touched again.
    EXPECT_EQ(Music, 0);
    EXPECT_FALSE(services.music.enabled);
    EXPECT_TRUE(services.sound.enabled);
    // The volume hook is called once with the new value. The sound device, which the copy leaves
    // on, is not switched again.
    EXPECT_EQ(volumes, std::vector<int>{2});
}

// A key chosen at the main menu is not written into the copy of the last character played (Mary).
// It goes to the session and copy of the character the next login picks (Ann), survives a save and
// a second reload, and after a log-out Mary's login reads her own copy again.
TEST_F(ConfigTest, AKeyAtTheMainMenuWinsOverTheCopyOfTheCharacterTheLoginPicks)
{
    testsupport::ScopedServiceFakes services;
    const std::string ann = "Desktop/bob/Lake/Ann/kz.cfg";
    const std::string mary = "Desktop/bob/Lake/Mary/kz.cfg";
    dir_.write("kz.cfg", configText({"Music=on", "Sound=on", "ObscenityFilter=on"}));
    dir_.write(ann, configText({";------------------------------", "Music=on", "Sound=on", "ObscenityFilter=on"}));
    dir_.write(mary, configText({";------------------------------", "Music=on", "Sound=on", "ObscenityFilter=on"}));
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    services.music.enabled = true;

    // At the main menu, the names of the last character played (Mary) still at hand: the music
    // switched off, then the filter off and on and off again.
    CopyConfigText(AcctID, "bob");
    CopyConfigText(ShardName, "Lake");
    CopyConfigText(PlayerName, "Mary");
    SavePlayerChoice(CFG_Music, "off");
    Music = 0;
    services.music.enabled = false;
    // Only the last of the three choices counts, so Ann's copy ends with ObscenityFilter=off.
    for (const char* filter : {"off", "on", "off"}) SavePlayerChoice(CFG_ObscenityFilter, filter);
    ObscenityFilter = 0;
    EXPECT_EQ(dir_.read(mary), configText({";------------------------------", "Music=on", "Sound=on", "ObscenityFilter=on"}));

    // The login picks Ann, whose copy says on: her session and her copy take what was chosen.
    chooseCharacter("bob", "Lake", "Ann");
    ReloadConfigAndRefreshDisplay();
    EXPECT_EQ(Music, 0);
    EXPECT_EQ(ObscenityFilter, 0);
    EXPECT_EQ(Sound, 1);
    EXPECT_FALSE(services.music.enabled);
    const std::string annSaved = dir_.read(ann);
    EXPECT_EQ(countOf(annSaved, "Music=off"), 1) << annSaved;
    EXPECT_EQ(countOf(annSaved, "ObscenityFilter=off"), 1) << annSaved;
    EXPECT_EQ(countOf(annSaved, "Music=on"), 0) << annSaved;
    // The exit and a second reload (a full-screen login reads twice) keep it.
    SaveConfigOptions();
    ReloadConfigAndRefreshDisplay();
    EXPECT_EQ(Music, 0);
    EXPECT_EQ(countOf(dir_.read(ann), "Music=off"), 1);

    // The choice was for that session: after a log-out, Mary's login reads her own copy.
    g_bInGame = false;
    // ShardName is cleared together with g_bInGame to complete the log-out, after which the
    // earlier choice no longer applies.
    ShardName[0] = '\0';
    chooseCharacter("bob", "Lake", "Mary");
    ReloadConfigAndRefreshDisplay();
    EXPECT_EQ(Music, 1);
    EXPECT_TRUE(services.music.enabled);
    EXPECT_EQ(countOf(dir_.read("kz.cfg"), "Music=off"), 1);
}

// CharacterCopyAwaitsReading marks Ann's copy as not yet read. The save made before the reload
// then does not write kz.cfg's Music=on into it, and the reload gives her off values.
TEST_F(ConfigTest, ASaveBetweenTheWorldEntryAndTheReloadKeepsTheCharactersCopy)
{
    testsupport::ScopedServiceFakes services;
    const std::string ann = "Desktop/bob/Lake/Ann/kz.cfg";
    dir_.write("kz.cfg", configText({"Music=on", "Sound=on"}));
    dir_.write(ann, configText({";------------------------------", "Music=off", "Sound=off"}));
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    // The world is entered; before the server's acceptance reloads the settings, the display
    // is switched (which saves the options).
    chooseCharacter("bob", "Lake", "Ann");
    CharacterCopyAwaitsReading();
    SaveConfigOptions();
    ReloadConfigAndRefreshDisplay();
    EXPECT_EQ(Music, 0);
    EXPECT_EQ(Sound, 0);
    const std::string saved = dir_.read(ann);
    EXPECT_EQ(countOf(saved, "Music=on"), 0) << saved;
}

// Every occurrence of each word is masked, including inside "badly", but matching is case
// sensitive, so "Bad" stays. The wide form masks adjacent matches in "worsebad" too.
TEST_F(ConfigTest, CensorMasksEveryOccurrence)
{
    const char16_t* words[] = {u"bad", u"worse"};
    for (const char16_t* w : words) {
        ObsceneWords.emplace_back(w);
    }
    char text[] = "bad, badly worse; Bad";
    CensorObsceneWords(text);
    // b=98 -> 0 '!', a=97 -> 6 '*', d=100 -> 2 '#'
    // w=119 -> '!', o=111 -> '*', r=114 -> '#', s=115 and e=101 -> '$'
    EXPECT_STREQ(text, "!*#, !*#ly !*#$$; Bad");
    char16_t wide[] = u"worsebad";
    CensorObsceneWordsWide(wide);
    EXPECT_EQ(std::u16string(wide), u"!*#$$!*#");
}

// The cases pin the exact output: "A.B" becomes "A_B_", characters such as <, > and | become '_',
// and ".." and "" give an empty name.
TEST(SafeFileNames, FollowTheFolderNameRules)
{
    const std::pair<const char*, const char*> cases[] = {
        {"A.B", "A_B_"},       {"Plain", "Plain"}, {"Trailing ", "Trailing_"}, {"a b", "a b"},
        {"x<y>z|w", "x_y_z_w_"}, {"..", ""},       {"A. ", "A_ _"},          {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(MakeSafeFileName(in), out) << in;

    // "A.B.C" would become the six characters "A_B_C_". A buffer of six bytes holds five of them
    // plus the terminator.
    char small[6] = "A.B.C";
    MakeSafeFileName(small, sizeof small);
    EXPECT_STREQ(small, "A_B_C");  // "A_B_C_" cut to the buffer

    // An empty or ".." component becomes "_", a newline becomes '_', and "../x" becomes "x_", so a
    // component can never climb out of its folder.
    EXPECT_EQ(SafePathComponent("john.doe"), "john.doe");
    EXPECT_EQ(SafePathComponent(".."), "_");
    EXPECT_EQ(SafePathComponent(""), "_");
    EXPECT_EQ(SafePathComponent("a\nb"), "a_b");
    EXPECT_EQ(SafePathComponent("../x"), "x_");
}

} // namespace
