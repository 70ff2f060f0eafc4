/** @file Tests of macros: key names and macros.txt read and written, and every action run against a recording host. */
#include "client/core/app.h"
#include "client/core/config_files.h"
#include "client/core/config_io.h"
#include "client/core/input_services.h"
#include "client/core/config_store.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/macros.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/gump_harness.h"
#include "tests/support/skill_names.h"
#include "tests/support/slot_check.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unreadable_file.h"
#include "tools/sample_install/sample_install.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// The defaults these tests mean: no macro host is there.
const testsupport::SuiteDefaults kMacrosTestDefaults("MacrosTest", {"macro host"});

using testsupport::buildKeyNames;
using testsupport::buildMacroFile;
using testsupport::GumpHarness;
using testsupport::MacroText;

/** Writes down every call the actions make. */
class RecordingHost : public MacroHost {
public:
    // inGame decides which actions may run: outside the game only Paste, CloseGumps and
    // CircleTrans reach the host.
    bool InGame() override { return inGame; }
    void Speak(int mode, const std::string& text) override { log("speak " + std::to_string(mode) + " " + text); }
    void Walk(int direction) override { log("walk " + std::to_string(direction)); }
    void ToggleWarMode() override { log("war"); }
    void Paste() override { log("paste"); }
    void OpenWindow(int window) override { log("open " + std::to_string(window)); }
    // found is null unless a test sets it, so Close, Minimize and Maximize log only the "find"
    // call.
    CGump* FindWindow(int window) override
    {
        log("find " + std::to_string(window));
        return found;
    }
    void TextCommand(int type, const std::string& text) override { log("command " + std::to_string(type) + " '" + text + "'"); }
    // -1 unless a test sets it. The skill is sent as stored, so 7 gives '7 0', while the spell is
    // sent plus one, so 3 gives '4'.
    int LastSkill() override { return lastSkill; }
    int LastSpell() override { return lastSpell; }
    void UseLastObject() override { log("last object"); }
    void QuitGame() override { log("quit"); }
    void AllNames() override { log("all names"); }
    // Decides whether LastTarget is retried or goes on, and whether WaitForTarg ends at once.
    bool TargetCursorUp() override { return cursorUp; }
    void TargetLast() override { log("target last"); }
    void TargetSelf() override { log("target self"); }
    // With 1 arming goes through. With 2 the host's answer is reported as "must first disarm" and
    // a shared pause begins.
    int ArmDisarm(int layer) override
    {
        log("arm layer " + std::to_string(layer));
        return armResult;
    }
    void TargetNext() override { log("target next"); }
    void AttackLast() override { log("attack last"); }
    void ToggleSeeThroughCircle() override { log("circle"); }
    void CloseGumps() override { log("close gumps"); }
    void ToggleAlwaysRun() override { log("always run"); }
    void SaveDesktop() override { log("save desktop"); }
    void ClearDesktopQueue() override { log("clear queue"); }
    void ExtendedCommand(int sub) override { log("extended " + std::to_string(sub)); }
    // System messages are logged as "say" so that they are easy to tell apart from speech.
    void SystemMessage(const std::string& text) override { log("say '" + text + "'"); }

    void log(const std::string& s) { calls.push_back(s); }
    std::vector<std::string> calls;
    bool inGame = true;
    bool cursorUp = false;
    int lastSkill = -1;
    int lastSpell = -1;
    int armResult = 1;
    CGump* found = nullptr;
};

// ReadKeyNames(nullptr) loads the built-in key names. TearDown frees the macros and restores the
// skill and spell tables, because all of them are process-wide.
class MacrosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMacroHost(&host);
        testsupport::setSkillNames({{"Alchemy", 1}, {"Arms Lore", 1}, {"Begging", 1}});
        MacroSpellNames() = {"Clumsy (Bad)", "Create Food", "Feeblemind (x)"};
        ReadKeyNames(nullptr);
        MacroWait() = {};
    }
    void TearDown() override
    {
        CApp::FreeMacros();
        SetMacroHost(nullptr);
        SkillNames().SetPlaceholders();
        MacroSpellNames().clear();
        MacroWait() = {};
    }
    /** Loads one macro of these actions on F1 and runs it for ticks ticks. */
    void run(const std::vector<std::string>& actions, int ticks)
    {
        // The macro is always on F1 with no modifiers. With 0 ticks it is only loaded and started.
        ReadMacros(buildMacroFile({{"F1 0 0 0", actions}}));
        CApp::StartMacro(0);
        for (int i = 0; i < ticks; ++i)
            CApp::UpdateMacro();
    }
    // A macro counts as running while Macros().running is not null.
    bool running() const { return Macros().running != nullptr; }

    RecordingHost host;
};

TEST_F(MacrosTest, TheSampleInstallNamesEveryScanCodeAsTheClientDoes)
{
    testsupport::TempDir dir;
    const sampleinstall::Layout layout(dir.path());
    std::string error;
    ASSERT_TRUE(sampleinstall::writeSampleInstall(layout, error)) << error;
    std::ifstream in(layout.install / "keynames.txt", std::ios::binary);
    const std::string names((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ReadKeyNames(&names);
    // Every scan code the sample install names must match BuiltInName, so a file written by the
    // tool reads the same as having no file.
    for (int scan = 0; scan < macro_keys::kScanCodes; ++scan)
        EXPECT_EQ(Macros().keyNames[static_cast<size_t>(scan)], macro_keys::BuiltInName(scan)) << "scan code " << scan;
}

TEST_F(MacrosTest, FilesReadAndWriteBackTheSame)
{
    const std::string names = buildKeyNames({{59, "F1"}, {30, "A"}, {2, "1"}});
    ReadKeyNames(&names);
    // The flags after the key name are ctrl, alt and shift, so "F1 1 0 1" means ctrl and shift.
    // Runs of blanks in "Say hello   there" shrink to one.
    const std::string file = buildMacroFile({{"F1 1 0 1", {"Say hello   there", "Walk SE", "Open Journal", "UseSkill Arms Lore",
                                                            "CastSpell Feeblemind", "Arm/Disarm lefthand", "Delay 12", "Bow"}},
                                              {"Pause 0 0 0", {"Say skipped"}},
                                              {"A 0 1 0", {"Command", "Unknown thing"}}},
                                             "\r\n");
    ReadMacros(file);
    ASSERT_EQ(Macros().macros.size(), 2u);
    ASSERT_EQ(MacroKeyList.size(), 2u);
    EXPECT_EQ(MacroKeyList[0].virtualKey, 0x70u);
    EXPECT_TRUE(MacroKeyList[0].ctrl);
    EXPECT_FALSE(MacroKeyList[0].alt);
    EXPECT_TRUE(MacroKeyList[0].shift);
    EXPECT_EQ(MacroKeyList[1].virtualKey, static_cast<uint32_t>('A'));
    EXPECT_EQ(MacroKeyList[1].macroIndex, 1);
    const Macro& m = Macros().macros[0];
    // The scan code, 59 for F1, is kept from bit 16 up.
    EXPECT_EQ(m.keyData, 59u << 16);
    ASSERT_EQ(m.actions.size(), 8u);
    EXPECT_EQ(m.actions[0].text, "hello there");
    EXPECT_EQ(m.actions[1].number, 4);
    EXPECT_EQ(m.actions[2].number, 3);
    EXPECT_EQ(m.actions[3].number, 1);
    EXPECT_EQ(m.actions[4].number, 2);
    EXPECT_EQ(m.actions[5].number, 1);
    // Actions with no argument are written with a trailing blank, as in "Bow ". "lefthand" is read
    // regardless of case and written as "LeftHand". The Pause macro, whose key the names table
    // lacks, is written last, as it was read.
    EXPECT_EQ(WriteMacros(), "F1 1 0 1\nSay hello there\nWalk SE\nOpen Journal\nUseSkill Arms Lore\nCastSpell Feeblemind\n"
                             "Arm/Disarm LeftHand\nDelay 12\nBow \n########\nA 0 1 0\nCommand \nUnknown thing\n########\n"
                             "Pause 0 0 0\nSay skipped\n########\n")
        << "the macro on a key the names do not hold is kept as it was";

    // A name table that holds its key places it again.
    const std::string more = buildKeyNames({{59, "F1"}, {30, "A"}, {69, "Pause"}});
    ReadKeyNames(&more);
    // After re-reading, the Pause macro is placed last, at index 2.
    ReadMacros(WriteMacros());
    ASSERT_EQ(Macros().macros.size(), 3u);
    EXPECT_TRUE(Macros().unplaced.empty());
    EXPECT_EQ(Macros().macros[2].keyData, 69u << 16);
    EXPECT_EQ(Macros().macros[2].actions.at(0).text, "skipped");
}

TEST_F(MacrosTest, AByteOrderMarkIsNoPartOfTheFirstKeyAndStaysAtTheHead)
{
    // As an editor saving UTF-8 may leave it.
    const std::string names = buildKeyNames({{59, "F1"}, {60, "F2"}});
    ReadKeyNames(&names);
    // The byte order mark is not read as part of "F1", and the written text puts it back at the
    // head.
    ReadMacros("\xEF\xBB\xBF" + buildMacroFile({{"F1 0 0 0", {"Bow"}}, {"F2 0 0 0", {"Salute"}}}));
    ASSERT_EQ(Macros().macros.size(), 2u);
    EXPECT_EQ(Macros().macros[0].keyData, 59u << 16);
    EXPECT_TRUE(Macros().unplaced.empty());
    EXPECT_EQ(WriteMacros(), "\xEF\xBB\xBF" "F1 0 0 0\nBow \n########\nF2 0 0 0\nSalute \n########\n");

    // A mark that is not at the file's head begins a line of its own: whatever line it begins
    // stays where it was when written back, and the text written reads back as itself.
    const std::string bom = "\xEF\xBB\xBF";
    const std::string marked[] = {"\n" + bom, "\n" + bom + "F1 0 0 0\nBow\n########\n", "F9 0 0 0\n" + bom + "\n",
                                  bom + "\n" + bom + "x\n"};
    // Each text is read, written, then read and written again. The macro count, the unplaced lines
    // and the text must stay the same.
    for (const std::string& text : marked) {
        SCOPED_TRACE(::testing::PrintToString(text));
        ReadMacros(text);
        const size_t macros = Macros().macros.size();
        const auto unplaced = Macros().unplaced;
        const std::string written = WriteMacros();
        ReadMacros(written);
        EXPECT_EQ(Macros().macros.size(), macros);
        EXPECT_EQ(Macros().unplaced, unplaced);
        EXPECT_EQ(WriteMacros(), written);
    }
}

TEST_F(MacrosTest, ActionsPastTheTenthDoNotRunAndAreWrittenBackAsRead)
{
    std::vector<std::string> actions(10, "Bow");
    actions.push_back("Salute");
    actions.push_back("Say  kept as  typed");
    run(actions, 0);
    ASSERT_EQ(Macros().macros.size(), 1u);
    // Only ten actions are loaded. The two past them are kept as text, with their double blanks,
    // and written after the ten.
    EXPECT_EQ(Macros().macros[0].actions.size(), 10u);
    std::string expected = "F1 0 0 0\n";
    for (int i = 0; i < 10; ++i)
        expected += "Bow \n";
    expected += "Salute\nSay  kept as  typed\n########\n";
    EXPECT_EQ(WriteMacros(), expected);
}

TEST_F(MacrosTest, ASpeechCutAtItsSlotReadsBackAsItself)
{
    // The text is cut at 127 characters; here the cut falls just after a blank.
    const std::string text = std::string(126, 'a') + " bcd";
    ReadMacros(buildMacroFile({{"F12 0 0 0", {"Say " + text}}}));
    ASSERT_EQ(Macros().macros.size(), 1u);
    EXPECT_EQ(Macros().macros[0].actions.at(0).text, std::string(126, 'a'));
    const std::string written = WriteMacros();
    ReadMacros(written);
    EXPECT_EQ(WriteMacros(), written);
}

TEST_F(MacrosTest, BuiltInKeyNamesRoundTrip)
{
    // No keynames.txt: the built-in names are written and read back.
    ReadMacros(buildMacroFile({{"Num 7 0 0 1", {"Bow"}}, {"F12 1 1 1", {"Salute"}}, {"Space 0 0 0", {"Paste"}}}));
    ASSERT_EQ(Macros().macros.size(), 3u);
    EXPECT_EQ(MacroKeyList[0].virtualKey, 0x24u); // Home
    EXPECT_EQ(MacroKeyList[1].virtualKey, 0x7Bu);
    const std::string written = WriteMacros();
    ReadMacros(written);
    EXPECT_EQ(WriteMacros(), written);
    EXPECT_EQ(Macros().macros.size(), 3u);
}

TEST_F(MacrosTest, EveryActionRunsAgainstTheHost)
{
    struct Case {
        std::string line;
        std::vector<std::string> calls;
    };
    host.lastSkill = 7;
    host.lastSpell = 3;
    // Begging is skill 2 of the test table, giving '2 0'. Create Food is spell 1, sent as '2'.
    host.cursorUp = true;
    const Case cases[] = {
        {"Say hi", {"speak 0 hi"}},
        {"Emote waves", {"speak 2 waves"}},
        {"Whisper psst", {"speak 8 psst"}},
        {"Yell HEY", {"speak 9 HEY"}},
        {"Walk W", {"walk 7"}},
        {"War/Peace", {"war"}},
        {"Paste", {"paste"}},
        {"Open Backpack", {"open 7"}},
        {"Close Chat", {"find 6"}},
        {"Minimize Status", {"find 2"}},
        {"Maximize Mail", {"find 9"}},
        {"OpenDoor", {"command 88 ''"}},
        {"UseSkill Begging", {"command 36 '2 0'"}},
        {"LastSkill", {"command 36 '7 0'"}},
        {"CastSpell Create Food", {"command 86 '2'"}},
        {"LastSpell", {"command 86 '4'"}},
        {"LastObject", {"last object"}},
        {"Bow", {"command 199 'bow'"}},
        {"Salute", {"command 199 'salute'"}},
        {"QuitGame", {"quit"}},
        {"AllNames", {"all names"}},
        {"LastTarget", {"target last"}},
        {"TargetSelf", {"target self"}},
        {"Arm/Disarm LeftHand", {"arm layer 2"}},
        {"WaitForTarg", {}},
        {"TargetNext", {"target next"}},
        {"AttackLast", {"attack last"}},
        {"Delay 1", {}},
        {"CircleTrans", {"circle"}},
        {"Command", {}},
        {"CloseGumps", {"close gumps"}},
        {"AlwaysRun", {"always run"}},
        {"SaveDesktop", {"save desktop", "say 'Done saving desktop.'"}},
        {"KillGumpOpen", {"clear queue", "say 'Cancelled opening containers.'"}},
        {"WresDisarm", {"extended 9"}},
        {"WresStun", {"extended 10"}},
    };
    for (const Case& c : cases) {
        host.calls.clear();
        // The wait state carries over between runs, so each case starts from an empty one.
        MacroWait() = {};
        // Four ticks are enough for each single action to finish and for the macro to end.
        run({c.line}, 4);
        EXPECT_EQ(host.calls, c.calls) << c.line;
        EXPECT_FALSE(running()) << c.line;
    }
}

TEST_F(MacrosTest, ALineTheTablesCannotPlaceRunsNothingAndIsWrittenBackAsRead)
{
    // An unknown action, skill, spell, direction or window: read as the nearest one it would run
    // that one and be saved as it.
    for (const std::string line : {"Sya hello", "UseSkill Nosuchskill", "CastSpell Fireball", "Walk Up",
                                   "Open Backpacks"}) {
        host.calls.clear();
        MacroWait() = {};
        run({line, "Bow"}, 4);
        // The line that cannot be placed is skipped, and the Bow after it still runs.
        EXPECT_EQ(host.calls, (std::vector<std::string>{"command 199 'bow'"})) << line;
        EXPECT_EQ(WriteMacros(), "F1 0 0 0\n" + line + "\nBow \n########\n");
    }
}

TEST_F(MacrosTest, OutsideTheGameOnlySomeActionsRun)
{
    host.inGame = false;
    run({"Say hi", "Paste", "Bow", "CloseGumps", "CircleTrans", "Delay 0", "War/Peace"}, 12);
    // "Delay 0" holds nothing back, so the actions after it are still reached in the same 12
    // ticks.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"paste", "close gumps", "circle"}));
}

TEST_F(MacrosTest, DelayHoldsTheNextActionForOneTickMoreThanItsCount)
{
    // The one tick starts the delay. The next 6 ticks (5 + 1) run nothing, and Bow runs on the
    // seventh.
    run({"Delay 5", "Bow"}, 1);
    for (int tick = 0; tick < 6; ++tick) {
        CApp::UpdateMacro();
        EXPECT_TRUE(host.calls.empty()) << tick;
    }
    CApp::UpdateMacro();
    EXPECT_EQ(host.calls.size(), 1u);
}

TEST_F(MacrosTest, LastTargetIsRetriedAndStopsOnTheEleventhFailure)
{
    // With no cursor up, LastTarget is retried on each tick. After 10 ticks the macro is still
    // running, and the 11th ends it with no host call.
    run({"LastTarget", "Bow"}, 10);
    EXPECT_TRUE(running());
    CApp::UpdateMacro();
    EXPECT_FALSE(running());
    EXPECT_TRUE(host.calls.empty());
    // A new run counts its own failures; a cursor that comes up lets it go on.
    run({"LastTarget", "Bow"}, 10);
    host.cursorUp = true;
    // The cursor is up on the retry, so "target last" runs, then Bow on the next tick.
    CApp::UpdateMacro();
    CApp::UpdateMacro();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"target last", "command 199 'bow'"}));
}

TEST_F(MacrosTest, AKeyDuringARunOnlyEndsItsWait)
{
    ReadMacros(buildMacroFile({{"F1 0 0 0", {"Delay 50", "Bow"}}, {"F2 0 0 0", {"Salute"}}}));
    CApp::StartMacro(0);
    CApp::UpdateMacro();
    // Starting F2 during F1's delay ends only the wait: Salute never runs, and Bow runs on the
    // next tick.
    CApp::StartMacro(1);
    CApp::UpdateMacro();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"command 199 'bow'"}));
    // The wait for a target ends after 100 ticks or when a cursor is up.
    run({"WaitForTarg", "Bow"}, 101);
    EXPECT_EQ(host.calls.size(), 1u);
    CApp::UpdateMacro();
    EXPECT_EQ(host.calls.size(), 2u);
    host.calls.clear();
    run({"WaitForTarg", "Bow"}, 2);
    host.cursorUp = true;
    CApp::UpdateMacro();
    CApp::UpdateMacro();
    EXPECT_EQ(host.calls.size(), 1u);
}

TEST_F(MacrosTest, ArmingSharesAPauseAndNamesItsFailures)
{
    host.armResult = 2;
    // RightHand is layer 1. The second arming falls inside the pause the first one began, so the
    // host is not called and the "must wait" notice is shown.
    run({"Arm/Disarm RightHand", "Arm/Disarm LeftHand"}, 2);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"arm layer 1", "say 'You must first disarm a weapon in order to arm one.'",
                                                    "say 'You must wait to perform another action.'"}));
    // The shared pause left running after these two arming actions is 22 ticks.
    EXPECT_EQ(MacroWait().ticks, 22);
    host.calls.clear();
    MacroWait() = {};
    ReadMacros(buildMacroFile({{"F1 0 0 0", {}}}));
    // An arm value of 3 names neither hand. It is pushed directly because the file's text only
    // gives 1 or 2.
    Macros().macros[0].actions.push_back({MA_ArmDisarm, 3, ""});
    CApp::StartMacro(0);
    CApp::UpdateMacro();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"say 'You must select the right or left arm in the macro options.'"}));
}

TEST_F(MacrosTest, TheDefaultHostSpeaksAndSendsCommands)
{
    GumpHarness harness;
    harness.start();
    // With no host set the real one runs, so speech goes into the queue and commands leave as
    // packets.
    SetMacroHost(nullptr);
    ResetGameTickState();
    run({"Yell hey", "Salute", "WresStun", "AlwaysRun"}, 5);
    EXPECT_EQ(QueuedSpeechLines(), 1u);
    const auto& sent = harness.packets().packets;
    ASSERT_EQ(sent.size(), 2u);
    // Id, a 2-byte length of 11 (1 + 2 + 1 + 6 + 1), the number 199, then "salute" and a zero.
    EXPECT_EQ(sent[0], (std::vector<uint8_t>{0x12, 0, 11, 199, 's', 'a', 'l', 'u', 't', 'e', 0}));
    EXPECT_EQ(sent[1], (std::vector<uint8_t>{0xBF, 0, 5, 0, 10}));
    // AlwaysRun is process-wide, so it is turned off again below.
    EXPECT_EQ(AlwaysRun, 1);
    EXPECT_EQ(harness.logCount("Always Run is now on."), 1u);
    AlwaysRun = 0;
    ResetGameTickState();
}

TEST_F(MacrosTest, LoadAndSaveGoThroughTheCharactersFolder)
{
    GumpHarness harness;
    harness.start();
    testsupport::TempDir dir;
    SetConfigFolder(dir.path().string());
    ASSERT_TRUE(ReplaceConfigFileBytes("keynames.txt", buildKeyNames({{59, "F1"}})));
    const std::string plain = buildMacroFile({{"F1 0 0 0", {"Bow"}}});
    ASSERT_TRUE(ReplaceConfigFileBytes("macros.txt", plain));
    CApp::LoadMacros();
    ASSERT_EQ(Macros().macros.size(), 1u);
    // With a shard and a character the copy goes to the character's folder.
    CopyConfigText(AcctID, "acct");
    CopyConfigText(ShardName, "Shard");
    CopyConfigText(PlayerName, "Hero");
    Macros().macros[0].actions[0].type = MA_Salute;
    CApp::SaveMacros();
    EXPECT_EQ(ReadConfigFile("Desktop/acct/Shard/Hero/macros.txt", "r").value_or(""), "F1 0 0 0\nSalute \n########\n");
    EXPECT_EQ(ReadConfigFile("macros.txt", "r").value_or(""), plain);
    CApp::LoadMacros();
    EXPECT_EQ(Macros().macros.at(0).actions.at(0).type, MA_Salute);

    // Her file there but unreadable: the client folder's macros stand in, and hers stays as it was.
    const std::string hers = ReadConfigFile("Desktop/acct/Shard/Hero/macros.txt", "r").value_or("");
    {
        // Giving up superuser rights in the child makes the file's permissions count. The file is
        // readable again once this block ends, so it can be compared after. In the child, loading
        // falls back to the root Bow macro, and saving leaves her file untouched.
        testsupport::UnreadableFile unreadable(dir.path(), dir.file("Desktop/acct/Shard/Hero/macros.txt"));
        EXPECT_EXIT(
            {
                testsupport::giveUpSuperuser();
                CApp::LoadMacros();
                CApp::SaveMacros();
                std::_Exit(Macros().macros.size() == 1 && Macros().macros[0].actions.at(0).type == MA_Bow ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
    EXPECT_EQ(ReadConfigFile("Desktop/acct/Shard/Hero/macros.txt", "r").value_or(""), hers);
    EXPECT_EQ(ReadConfigFile("macros.txt", "r").value_or(""), plain);
    // These names are process-wide, so they are emptied for the tests that follow.
    ShardName[0] = PlayerName[0] = AcctID[0] = '\0';
    SetConfigFolder("");
}

TEST_F(MacrosTest, ALogOutLeavesTheMacrosAStartGives)
{
    GumpHarness harness;
    harness.start();
    testsupport::TempDir dir;
    SetConfigFolder(dir.path().string());
    // The app's macro services let DropCharacterSettings load the macros again from the client
    // folder, out of the game.
    SetMacroServices(&CApp::macroServices());
    ASSERT_TRUE(ReplaceConfigFileBytes("keynames.txt", buildKeyNames({{59, "F1"}})));
    ASSERT_TRUE(ReplaceConfigFileBytes("macros.txt", buildMacroFile({{"F1 0 0 0", {"Bow"}}})));
    ASSERT_TRUE(MakeConfigFolders("Desktop/acct/Shard/Hero"));
    ASSERT_TRUE(ReplaceConfigFileBytes("Desktop/acct/Shard/Hero/macros.txt", buildMacroFile({{"F1 0 0 0", {"Paste"}}})));
    CopyConfigText(AcctID, "acct");
    CopyConfigText(ShardName, "Shard");
    CopyConfigText(PlayerName, "Hero");
    g_bInGame = true;
    CApp::LoadMacros(); // the desktop restore after the login
    ASSERT_EQ(Macros().macros.at(0).actions.at(0).type, MA_Paste);
    // The log-out: at the main menu her keys run nothing of hers (Paste would run there).
    g_bInGame = false;
    DropCharacterSettings();
    ShardName[0] = '\0';
    ASSERT_EQ(Macros().macros.size(), 1u);
    // After the log-out, F1 is back to the root Bow and no longer the character's Paste.
    EXPECT_EQ(Macros().macros[0].actions.at(0).type, MA_Bow);
    SetMacroServices(nullptr);
    PlayerName[0] = AcctID[0] = '\0';
    SetConfigFolder("");
}

} // namespace
