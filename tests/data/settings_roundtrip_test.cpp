/** @file Every kz.cfg fixture read and written again: the store it gives and the bytes the writers make stay as they were. */
#include "client/core/config_files.h"
#include "client/core/config_io.h"
#include "client/core/config_store.h"
#include "client/core/options.h"
#include "client/core/unicode_string.h"
#include "platform/platform.h"
#include "tests/core/report_sandbox.h"
#include "tests/support/config_fixtures.h"
#include "tests/support/core_service_fakes.h"
#include "tools/sample_install/write_config_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using testsupport::configText;

// Binary mode keeps every byte, CR included, so the sample's kz.cfg enters the fixtures exactly as
// the writer made it.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 64-bit FNV-1a: the hash starts from the offset basis, and each byte is XORed in and then
// multiplied by the FNV prime. It lets a long text be checked against one stored number.
uint64_t fnv1a(const std::string& bytes)
{
    uint64_t h = 1469598103934665603ull;
    // The bytes are read as unsigned char, so a byte above 0x7F is XORed in as 128..255 instead of
    // a sign-extended negative value that would set all the high bits.
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

/** Every value of the configuration store as text, one per line, named as the globals are. */
std::string dumpStore()
{
    std::string out;
    // Each entry becomes "name=value\n", so one changed value changes exactly one line of the dump
    // and so the digest.
    auto add = [&](const char* name, const std::string& value) { out += std::string(name) + "=" + value + "\n"; };
// KZ_DUMP stringizes the global's own name and formats the value with std::to_string. KZ_DUMP_TEXT
// passes the text global straight to the std::string parameter.
#define KZ_DUMP(v) add(#v, std::to_string(v))
#define KZ_DUMP_TEXT(v) add(#v, v)
    KZ_DUMP_TEXT(CdRomDataPath); KZ_DUMP_TEXT(PlayerName); KZ_DUMP_TEXT(Password); KZ_DUMP_TEXT(FilterPassword);
    KZ_DUMP_TEXT(AcctID); KZ_DUMP_TEXT(AcctLastName); KZ_DUMP_TEXT(AcctPassword); KZ_DUMP_TEXT(FullScreenRes);
    KZ_DUMP_TEXT(GamePlayWindowSize); KZ_DUMP_TEXT(LoginServerFile); KZ_DUMP_TEXT(JournalSaveFile);
    KZ_DUMP_TEXT(Language); KZ_DUMP_TEXT(TranslationServerTranslatorName);
    KZ_DUMP_TEXT(TranslationServerLexaraNFWMarker); KZ_DUMP_TEXT(TranslationServerLexaraTopicalGlossaries);
    KZ_DUMP_TEXT(TranslationServerLexaraDocumentType); KZ_DUMP_TEXT(ShardName);

    KZ_DUMP(HdUsage); KZ_DUMP(Sound); KZ_DUMP(Music); KZ_DUMP(ObscenityFilter); KZ_DUMP(FrameCounter);
    KZ_DUMP(FullScreen); KZ_DUMP(ShowIntroAnim); KZ_DUMP(autoLogIn); KZ_DUMP(OrderCacheOnStartup);
    KZ_DUMP(RememberAcctPW); KZ_DUMP(GlobalQueue); KZ_DUMP(UseVerData); KZ_DUMP(SaveJournal);
    KZ_DUMP(JournalSaveUnicode); KZ_DUMP(NotorietyQuery); KZ_DUMP(UseCircleTrans); KZ_DUMP(FilterPWOn);
    KZ_DUMP(Footsteps); KZ_DUMP(ShowTips); KZ_DUMP(ScaleBarkTimes); KZ_DUMP(FrameSkipping); KZ_DUMP(AllowPathfind);
    KZ_DUMP(HoldTabForCombat); KZ_DUMP(OffsetGumps); KZ_DUMP(AutoArrangeMinimized); KZ_DUMP(UnicodeSpeech);
    KZ_DUMP(Sound8Bit); KZ_DUMP(ReverseSpeakers); KZ_DUMP(ChatAntiAlias); KZ_DUMP(AssumePlayAsGhost);
    KZ_DUMP(UseToolTips); KZ_DUMP(CensorFlesh); KZ_DUMP(CensorBlood); KZ_DUMP(ColoredLighting); KZ_DUMP(ShadedFonts);
    KZ_DUMP(ClientFirstLaunch); KZ_DUMP(ShowIncomingNames); KZ_DUMP(StatReport); KZ_DUMP(DarkNights);
    KZ_DUMP(AlwaysRun); KZ_DUMP(NewbieDesktop); KZ_DUMP(FilterWeather); KZ_DUMP(TreeCanopies); KZ_DUMP(Desolation);
    KZ_DUMP(CombatMusic); KZ_DUMP(PageFlip); KZ_DUMP(GDIFullScreen); KZ_DUMP(use565); KZ_DUMP(EnableMessenger);
    KZ_DUMP(KZMessengerPing); KZ_DUMP(MouseThread); KZ_DUMP(PopupHelpEnabled); KZ_DUMP(PopupHelpSticky);
    KZ_DUMP(PopupHelpPersistant); KZ_DUMP(TranslationServer); KZ_DUMP(TranslationServerAutomatic);
    KZ_DUMP(AllowWindowResize); KZ_DUMP(TranslationServerManual); KZ_DUMP(GDIFullScreenGiven);
    KZ_DUMP(PopupHelpEnabledGiven); KZ_DUMP(PasswordNoStore);

    KZ_DUMP(CacheSize); KZ_DUMP(SoundVol); KZ_DUMP(MusicVol); KZ_DUMP(LastTip); KZ_DUMP(CurrentVer);
    KZ_DUMP(BarkTimeModifier); KZ_DUMP(AltKeyModNum); KZ_DUMP(ChatFontNumber); KZ_DUMP(ChatSpaceWidth);
    KZ_DUMP(BarkFontNumber); KZ_DUMP(PartyMessageColor); KZ_DUMP(SpamLimit); KZ_DUMP(ClientLogin);
    KZ_DUMP(DefaultChar); KZ_DUMP(CircleTransRadius); KZ_DUMP(ToolTipFont); KZ_DUMP(ToolTipPreDelay);
    KZ_DUMP(PopupHelpPreDelay); KZ_DUMP(PopupHelpTextFont); KZ_DUMP(SkillReportDiff); KZ_DUMP(LastServerID);
    KZ_DUMP(NextLoginKey); KZ_DUMP(CircleTransPosX); KZ_DUMP(CircleTransPosY);

    KZ_DUMP(CombatHueColor); KZ_DUMP(ProfileColor1); KZ_DUMP(ProfileColor2); KZ_DUMP(ToolTipTextColor);
    KZ_DUMP(PopupHelpTextColor); KZ_DUMP(CensoredBloodColor); KZ_DUMP(ChatColorSelfText); KZ_DUMP(ChatColorSelfName);
    KZ_DUMP(ChatColorOpsText); KZ_DUMP(ChatColorOpsName); KZ_DUMP(ChatColorMutedText); KZ_DUMP(ChatColorMutedName);
    KZ_DUMP(ChatColorText); KZ_DUMP(ChatColorName); KZ_DUMP(ChatColorMenuOption); KZ_DUMP(ChatColorInput);
    KZ_DUMP(ChatColorSystemMessage); KZ_DUMP(ChatColorConferenceMenuBackground);
    KZ_DUMP(ChatColorCommandMenuBackground); KZ_DUMP(ChatColorUserListBackground); KZ_DUMP(ChatColorTextBackground);
    KZ_DUMP(ChatColorInputBackground); KZ_DUMP(ChatColorDialogBackground);

    // Each of the eight highlight rows puts the colour table's colour and flags next to the hue
    // table's entry of the same index, so a value landing in the wrong table shows up.
    for (int i = 0; i < 8; ++i) {
        out += "Highlight" + std::to_string(i) + "=" + std::to_string(HighlightColorTable[i].color) + "," +
               std::to_string(HighlightColorTable[i].flags) + "," + std::to_string(HighlightHueTable[i]) + "\n";
    }
    // Both login lists print their count and current index, then one address:port:host line per
    // entry below count. Entries past count are never dumped.
    for (const LoginServerList* list : {&LoginServers, &BackupLoginServers}) {
        out += "servers=" + std::to_string(list->count) + "," + std::to_string(list->current) + "\n";
        for (int i = 0; i < list->count; ++i)
            out += std::to_string(list->entries[i].address) + ":" + std::to_string(list->entries[i].port) + ":" +
                   list->entries[i].host + "\n";
    }
    // These address and port globals are dumped last, after the server lists.
    KZ_DUMP(EditServerAddress); KZ_DUMP(EditServerPort); KZ_DUMP(UserCentralAddress); KZ_DUMP(UserCentralPort);
    KZ_DUMP(TranslationServerAddress); KZ_DUMP(TranslationServerPort);
#undef KZ_DUMP
#undef KZ_DUMP_TEXT
    return out;
}

/** Every directive with a value other than its default, some in the odd forms stored files hold. */
std::vector<std::string> everyDirective()
{
    // The values mix word forms (on, OFF, yes, no, true, 0, 1, gdi, max), '#' colours, negative
    // numbers and numbers too large for 32 bits, so each kind of value parser meets its uncommon
    // inputs.
    return {
        "CdRomDataPath=D:\\kz", "CacheSize=99999999999", "HdUsage=max", "PlayerName=Bob", "Password=Dnhld",
        "Sound=off", "SoundVol=12", "Music=OFF", "MusicVol=-3", "ObscenityFilter=no", "ObsceneWord=darn",
        "FilterPassword=Vhbqds", "PageFlip=gdi", "GDIFullScreen=on", "FrameCounter=yes", "SavePassword=on",
        "FullScreen=on", "FullScreenRes=1024x768", "GamePlayWindowSize=800x600", "UserLanguageCodeString=DEU",
        "EditServer=127.0.0.9,2594", "UserCentral=10.1.2.3,5000", "ShowIntroAnim=on", "use565=on",
        "EnableMessenger=false", "KZMessengerPing=no", "autoLogIn=on", "OrderCache=none,STARTUP",
        "OrderCacheOnStartup=on", "RememberAcctPW=on", "GlobalQueue=on", "LoginServerFile=other.cfg",
        "LoginServer=127.0.0.1,2593", "BackupLoginServer=backup.example.net,7776", "AcctID=acct",
        "AcctLastName=Van Dyke", "AcctPassword=Tdbsfu", "NextLoginKey=300", "DefaultChar=3", "Mouse=fast",
        "MouseThread=off", "UseVerData=off", "SaveJournal=on", "JournalSaveFile=journal.txt",
        "JournalSaveUnicode=on", "NotorietyQuery=off", "UseCircleTrans=on", "CircleTransRadius=80",
        "CircleTransPos=320,-5", "FilterPWOn=on", "Footsteps=off", "ShowTips=on", "LastTip=7", "CurrentVer=3",
        "BarkTimeModifier=150", "ScaleBarkTimes=off", "CombatHueColor=#ff0000", "FrameSkipping=on",
        "AllowPathfind=off", "HoldTabForCombat=off", "OffsetGumps=off", "AutoArrangeMinimized=off",
        "UnicodeSpeech=on", "AltKeyModNum=2", "Sound8Bit=on", "ReverseSpeakers=on", "ChatColorSelfText=#102030",
        "ChatColorSelfName=-12", "ChatColorOpsText=1234", "ChatColorOpsName=#ffffff", "ChatColorMutedText=#000000",
        "ChatColorMutedName=#808080", "ChatColorText=#f8f8f8", "ChatColorName=#0000ff", "ChatColorMenuOption=99",
        "ChatColorInput=#00ff00", "ChatColorSystemMessage=#ff00ff", "ChatColorConferenceMenuBackground=#111111",
        "ChatColorCommandMenuBackground=#222222", "ChatColorUserListBackground=#333333",
        "ChatColorTextBackground=#444444", "ChatColorInputBackground=#555555", "ChatColorDialogBackground=#666666",
        "ChatFontNumber=4", "ChatSpaceWidth=3", "ChatAntiAlias=on", "BarkFontNumber=5", "ProfileColor1=#abcdef",
        "ProfileColor2=-300", "HighlightColorInnocent=#00ff00", "HighlightColorFriend=70",
        "HighlightColorCanAttack=-33", "HighlightColorCriminal=#f80000", "HighlightColorEnemy=33",
        "HighlightColorMurderer=40", "AssumePlayAsGhost=on", "UseToolTips=off", "ToolTipPreDelay=5",
        "ToolTipFont=7", "ToolTipTextColor=#fefefe", "PopupHelpEnabled=1", "PopupHelpPreDelay=2500",
        "PopupHelpTextColor=#123456", "PopupHelpTextFont=-1", "PopupHelpSticky=true", "PopupHelpPersistant=0",
        "PartyMessageColor=55", "CensorFlesh=on", "CensorBlood=on", "CensoredBloodColor=#00f800",
        "TranslationServer=on", "TranslationServerIPAddress=10.0.0.5,28889", "TranslationServerTranslatorName=T",
        "TranslationServerLexaraNFWMarker=M", "TranslationServerLexaraTopicalGlossaries=G",
        "TranslationServerLexaraDocumentType=D", "TranslationServerAutomatic=off", "AllowWindowResize=yes",
        "SpamLimit=4", "FileManagerAddSearchPath=extra/", "GMHelpQueueLinesPerRequest=3",
        "GMHelpQueueMaxCharactersPerLine=40", "ColoredLighting=off", "ShadedFonts=on", "ClientFirstLaunch=on",
        "SkillReportDiff=500", "ShowIncomingNames=off", "StatReport=off", "LastServerID=-4", "DarkNights=on",
        "AlwaysRun=on", "NewbieDesktop=on", "SaveDesktop=on", "CancelGumpOpen=on", "FilterWeather=on",
        "Season=2", "NumPassTries=3", "TreeCanopies=on", "Desolation=off", "CombatMusic=off", "ClientLogin=9",
    };
}

// A label for SCOPED_TRACE and the digest rows, and the raw kz.cfg text that every step reads.
struct Fixture {
    const char* label;
    std::string text;
};

/**
 * The kz.cfg texts the tests and the sample install write, and a few that stored files hold:
 * each one is read into a fresh store, saved by the option writer and by the single-directive
 * writer, and the results compared with what they were when the settings lived in separate tables.
 */
std::vector<Fixture> fixtures(const std::string& sample)
{
    // Built once and reused by two fixtures, the second of which appends lower-case repeats of
    // some keys.
    const std::string every = configText(everyDirective());
    // The order here must match the rows of expected[] in the test, since they are paired by index
    // and only the counts are asserted. The length argument 15 in the damaged fixture keeps the
    // embedded NUL: ten letters of "Desolation", the NUL, then the four bytes "=off".
    return {
        {"empty", ""},
        {"sample install", sample},
        {"sample install as the end-to-end tests extend it",
         sample + "AllowWindowResize=on\r\nCircleTransPos=10,10\r\nPopupHelpEnabled=on\n"},
        {"an option block with notes and pseudo options",
         configText({"AcctID=bob", "Mouse=fast", "use565=on", "; my notes", ";------------------------------",
                     "Sound=on", "ChatColorText=#ffffff", "%SpeechHue=5", "", ""})},
        {"password lines", configText({"AcctPassword=abc", "NumPassTries=3", "RememberAcctPW=on", "AcctID=bob"})},
        {"password lines, remembering off", "RememberAcctPW=no\r\nAcctPassword=abc\r\nNumPassTries=3\r\n"},
        {"character copy", configText({"AcctPassword=abc", "SoundVol=3", "Season=2"})},
        {"LF lines, the last one open", configText({"ObscenityFilter=off", "SoundVol=7"}, "\n", false)},
        {"every directive", every},
        {"every directive, twice, in lower case",
         every + configText({"sound=on", "SOUNDVOL=30", "mousethread=on", "tooltipfont=1"})},
        {"damaged and odd lines",
         configText({"Sound = on", "Music==on", "SoundVol=\t\t40", "Footsteps", "PlayerName=", "  \tMusicVol=9",
                     "AcctLastName=Van\tDyke", std::string("Desolation\0=off", 15), "; Footsteps=off",
                     "Unknown=1", "PlayerName=" + std::string(2000, 'n'), "DefaultChar=5", "ChatFontNumber=x",
                     "ToolTipPreDelay=99999999999999", "", "", ""})},
        {"options saved by an earlier run",
         configText({"AcctID=bob", ";------------------------------", "Sound=on", "Music=off", "Footsteps=off",
                     "UnicodeSpeech=on", "Use565=on", "ChatColorInput=#f8f8f8", "HighlightColorEnemy=12",
                     "PartyMessageColor=7", "SoundVol=3", "ToolTipFont=2", "GamePlayWindowSize=800x600"})},
    };
}

// One digest for each step the test runs on a fixture: plain read, read as a copy, option block
// saved, saved without passwords, and the single-directive rewrites.
struct Expected {
    uint64_t read, readAsCopy, saved, savedWithoutPasswords, directives;
};

/** The single-directive writer on a text: a replaced or appended switch, the Mouse/MouseThread pair, a dropped password. */
std::string rewrites(const std::string& text)
{
    // Each case's result is appended with a "\n--\n" separator, so outputs of neighbouring cases
    // cannot run together into the same digest.
    std::string out;
    // The AcctPassword case passes an empty value with dropOnly set. All the other cases set a
    // value.
    const struct {
        int id;
        const char* value;
        bool dropOnly;
    } cases[] = {
        {CFG_Footsteps, "off", false}, {CFG_MouseThread, "on", false}, {CFG_SoundVol, "12", false},
        {CFG_AcctPassword, "", true}, {CFG_ClientLogin, "2", false}, {CFG_ObscenityFilter, "off", false},
    };
    // When RewriteConfigText returns no value, "(unchanged)" is written in its place, so a case
    // that leaves the text alone still adds a fixed mark to the digest.
    for (const auto& c : cases) {
        const std::optional<std::string> bytes = RewriteConfigText(text, c.id, c.value, c.dropOnly);
        out += bytes ? *bytes : std::string("(unchanged)");
        out += "\n--\n";
    }
    return out;
}

// SetUp routes every fake subsystem call into calls_, so the side effects a read triggers are
// digested along with the store.
class SettingsRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        // note captures this, and each lambda below copies note. Every fake call therefore appends
        // one line to this fixture's calls_, in the order the calls happen.
        auto note = [this](const std::string& what) { calls_ += what + "\n"; };
        effects_.setPlaySize = [=](int w, int h) { note("size " + std::to_string(w) + "x" + std::to_string(h)); };
        effects_.resetPixelFormat555 = [=] { note("555"); };
        effects_.setCensoredBloodColor = [=](uint16_t c) { note("blood " + std::to_string(c)); };
        effects_.resolveColorSettings = [=] { note("resolve"); };
        effects_.setCircleRadius = [=](int r) { note("radius " + std::to_string(r)); };
        effects_.setCircleCenter = [=](int x, int y) { note("center " + std::to_string(x) + "," + std::to_string(y)); };
        effects_.addSearchPath = [=](const char* p) { note(std::string("path ") + p); };
        effects_.translationServerEnable = [=] { note("translation on"); };
        effects_.translationServerSetAddress = [=](uint32_t a) { note("translation address " + std::to_string(a)); };
        effects_.translationServerSetPort = [=](uint16_t p) { note("translation port " + std::to_string(p)); };
        effects_.translationServerSetText = [=](int w, const char* t) { note("text " + std::to_string(w) + " " + t); };
        effects_.translationServerSetAutomatic = [=](bool a) { note(std::string("automatic ") + (a ? "1" : "0")); };
        effects_.soundSetVolume = [=](int v) { note("sound volume " + std::to_string(v)); };
        effects_.musicSetVolume = [=](int v) { note("music volume " + std::to_string(v)); };
        effects_.liveSettingsChanged = [=] { note("live"); };
        // The sample install is written into the sandbox, and its kz.cfg becomes the base text of
        // three fixtures.
        const sampleinstall::Layout layout(sandbox_.dir().file("sample"));
        std::string error;
        ASSERT_TRUE(sampleinstall::writeInstallFolders(layout, error)) << error;
        ASSERT_TRUE(sampleinstall::writeConfigFiles(layout, error)) << error;
        sample_ = readFile(layout.install / "kz.cfg");
        // The run state is reset once per test. readResult resets only the store, the options and
        // the address rotation.
        ResetConfigRunState(true);
    }
    void TearDown() override
    {
        // The store and the options are cleared, so the next test does not begin with the last
        // fixture's values.
        ResetConfigStore();
        ResetOptionsState();
    }

    /** What reading a text gives: the store and every call it made to the other subsystems. */
    std::string readResult(const std::string& text, bool isCopy)
    {
        // Each read starts from defaults with no recorded calls. Without these resets, a value set
        // by an earlier fixture, or by the previous read of the same text, would still show in the
        // dump.
        calls_.clear();
        ResetConfigStore();
        ResetOptionsState();
        ResetAddressRotation();
        ApplyConfigText(text, "kz.cfg", isCopy, true);
        // The store dump comes first and the recorded calls after it, so the digest covers both
        // what was stored and what was set in motion.
        return dumpStore() + calls_;
    }

    testsupport::ReportSandbox sandbox_;
    platform::ScopedPlatform platform_;
    testsupport::FakeConfigEffects effects_;
    std::string sample_;
    std::string calls_;
};

// Each fixture is read plainly and as a copy, saved by both option-writer forms and rewritten one
// directive at a time. Every output is digested, and the saved block must then reproduce itself.
TEST_F(SettingsRoundTrip, EveryFixtureReadsAndWritesTheSameBytes)
{
    // Digests of what each step gave before the settings were gathered into one table, since
    // changed where the reading and writing of kz.cfg were mended (blanks around "=" are layout,
    // a too long text is refused, option keys match in any case, lines keep their own line end,
    // a key keeps one line) and where the sample's kz.cfg gained lines (RememberAcctPW); a
    // mismatch prints the text it now gives.
    const Expected expected[] = {
        // empty
        {0x70a3a15148f182b7ull, 0x70a3a15148f182b7ull, 0xfbb46e26efdc56fbull, 0x898d1f67f9011fc5ull, 0xb90e4fc127c0ccc5ull},
        // sample install
        {0xc8858209795d0d9dull, 0xa5df376c79bc4de1ull, 0x2f26f4b313e84df6ull, 0x6d5733ba2192dca0ull, 0x6cc0fb7c37077768ull},
        // sample install as the end-to-end tests extend it
        {0xd8032883d467f684ull, 0x23a8e8560b1d67b8ull, 0x064c435cf1aac13cull, 0xd16c8a0a12e137b6ull, 0x2bd43359a5461538ull},
        // an option block with notes and pseudo options
        {0x467d6d5d2b62d994ull, 0x11092ca3888c2f03ull, 0x78e4cfd38bc7d938ull, 0xc0dd93c8046715f6ull, 0x43aedeb359e88a05ull},
        // password lines
        {0xcf916a8d61efdd10ull, 0x70a3a15148f182b7ull, 0xcf1aa248c4d45bcdull, 0xd03e79dc4d7a0262ull, 0x1f054386836d073full},
        // password lines, remembering off
        {0xc7e1a11639fb2d58ull, 0x70a3a15148f182b7ull, 0xe34b34b518932d66ull, 0x898d1f67f9011fc5ull, 0x1abe2f84fe68f83bull},
        // character copy
        {0x3c789be57c71bf71ull, 0x1786f82e93c0cd9eull, 0x683cbbc828dc8239ull, 0xdcb51546dcada347ull, 0x63ffb93cb315ed5eull},
        // LF lines, the last one open
        {0xa036c6f7b00a0971ull, 0xa036c6f7b00a0971ull, 0x1066b0f387f0fcd1ull, 0x7b573a7d6ec80702ull, 0xe4b47d01afc26306ull},
        // every directive (saved: the block ends in the filter password, and ChatColorSelfName keeps its -hue
        // form, since both read back as they were only so; "ObscenityFilter=no" already reads off: unchanged)
        {0x0d0bd94a1e9e8122ull, 0x2dc0213adfc60293ull, 0x2cde0b8f97375ac3ull, 0xccdce14654f04622ull, 0x7178eb70143b3858ull},
        // every directive, twice, in lower case
        {0x9ff79f815d443769ull, 0x8cd326a25a2108f8ull, 0x4e9eb88208fabb55ull, 0x3ba1656272a1f89eull, 0x4fc286639694095full},
        // damaged and odd lines
        {0xd49ddc525ac53169ull, 0xd49ddc525ac53169ull, 0xe3025d8b26ebc49full, 0xea81a7c4970d6845ull, 0x4d1749799a003d40ull},
        // options saved by an earlier run
        {0x69681a9498265df4ull, 0xc40fdf3a523815d7ull, 0xd9b2e495ad3d00edull, 0x6dd86d9d001ef6dbull, 0x670dd6b37050dc08ull},
    };
    const std::vector<Fixture> all = fixtures(sample_);
    // The count check guards the index pairing. Without it, a fixture added without a row would
    // read past the end of expected.
    ASSERT_EQ(all.size(), std::size(expected));
    // One row per fixture, in the same form as the expected[] initializer, printed only on failure
    // so the table can be replaced wholesale.
    std::string digests;
    for (size_t i = 0; i < all.size(); ++i) {
        const Fixture& f = all[i];
        SCOPED_TRACE(f.label);
        const std::string read = readResult(f.text, false);
        const std::string readAsCopy = readResult(f.text, true);
        // The result is discarded. This read only puts the store back as a plain read sets it,
        // since the read just before was the copy read.
        readResult(f.text, false);
        // The run with true is the one kept as savedWithoutPasswords.
        const std::string saved = BuildConfigOptionsText(f.text, false);
        const std::string savedWithoutPasswords = BuildConfigOptionsText(f.text, true);
        const std::string directives = rewrites(f.text);
        // 300 bytes is ample: each field takes 23 characters ("0x", sixteen digits, "ull, "),
        // about 115 for all five, plus the braces and the longest label. snprintf truncates rather
        // than overflows if a label grows.
        char line[300];
        // %016llx pads every digest to sixteen digits, matching the table. The casts make each
        // argument unsigned long long, as %llx requires, whatever type uint64_t is.
        std::snprintf(line, sizeof line, "{0x%016llxull, 0x%016llxull, 0x%016llxull, 0x%016llxull, 0x%016llxull}, // %s\n",
                      static_cast<unsigned long long>(fnv1a(read)), static_cast<unsigned long long>(fnv1a(readAsCopy)),
                      static_cast<unsigned long long>(fnv1a(saved)),
                      static_cast<unsigned long long>(fnv1a(savedWithoutPasswords)),
                      static_cast<unsigned long long>(fnv1a(directives)), f.label);
        digests += line;
        // A mismatch prints the whole text the step produced, not its digest, so the change can be
        // read directly.
        EXPECT_EQ(fnv1a(read), expected[i].read) << read;
        EXPECT_EQ(fnv1a(readAsCopy), expected[i].readAsCopy) << readAsCopy;
        EXPECT_EQ(fnv1a(saved), expected[i].saved) << saved;
        EXPECT_EQ(fnv1a(savedWithoutPasswords), expected[i].savedWithoutPasswords) << savedWithoutPasswords;
        EXPECT_EQ(fnv1a(directives), expected[i].directives) << directives;

        // What the option writer saved reads back into the same option block, byte for byte.
        readResult(saved, false);
        EXPECT_EQ(BuildConfigOptionsText(saved, false), saved);
    }
    // HasFailure is true after any failed check in this test, so a mismatch in any fixture prints
    // all the rows together.
    if (HasFailure()) std::printf("%s", digests.c_str());
}

TEST_F(SettingsRoundTrip, TheDirectiveTableAndTheOptionDefaultsStay)
{
    std::string table;
    // Each directive's name and id are listed in table order, so a rename, a new id, a reorder or
    // an added entry changes the digest.
    for (const ConfigDirective& d : ConfigDirectives) table += std::string(d.name) + " " + std::to_string(d.id) + "\n";
    // Every option name the writer can put in a block, with its kind and default.
    std::string options;
    ResetConfigStore();
    // The store is loaded with every directive, so the block built next from empty text comes from
    // the store alone.
    ApplyConfigText(configText(everyDirective()), "kz.cfg", false, true);
    // The keys of this block drive the loop below: every option name the writer emits is checked
    // against each classifier.
    const std::string block = BuildConfigOptionsText("", false);
    std::string names = block;
    // Lines are split at "\r\n", and the key is the text before the first '='. Empty keys and ';'
    // note lines are skipped.
    for (size_t start = 0; start < names.size();) {
        const size_t end = names.find("\r\n", start);
        const std::string key = names.substr(start, names.find('=', start) - start);
        start = end + 2;
        if (key.find('=') != std::string::npos || key.empty() || key[0] == ';') continue;
        // The key with '$' appended is queried too, recording whether that form counts as a bool
        // option and what its default is.
        const std::string restart = key + "$";
        // Each line records every classifier's answer for the key, so any change in an option's
        // kind or default changes the digest.
        options += key + " bool " + std::to_string(IsBoolOption(key.c_str())) + "/" +
                   std::to_string(GetBoolOptionDefault(key.c_str())) + " restart " +
                   std::to_string(IsBoolOption(restart.c_str())) + "/" +
                   std::to_string(GetBoolOptionDefault(restart.c_str())) + " colour " +
                   std::to_string(IsColorOption(key.c_str())) + "/" + std::to_string(GetColorOptionDefault(key.c_str())) +
                   " number " + std::to_string(GetNumberOptionDefault(key.c_str())) + " font " +
                   std::to_string(GetFontOptionDefault(key.c_str())) + " text " + GetTextOptionDefault(key.c_str()) + "\n";
    }
    // These probes cover names beyond the block: a truncated name ("Soun"), bare prefixes, a
    // '%'-prefixed name, both cases of a '$' name, and the empty name. The digest pins how lookups
    // answer each one.
    for (const char* name : {"FullScreenRes", "GamePlayWindowSize", "Language", "%PartyMessageColor", "Sound", "Soun",
                             "PopupHelp", "ChatColor", "Highlight", "Use565$", "use565$", "Mouse$", ""})
        options += std::string(name) + " " + std::to_string(IsBoolOption(name)) + std::to_string(IsColorOption(name)) +
                   " " + std::to_string(GetNumberOptionDefault(name)) + " " + std::to_string(GetFontOptionDefault(name)) +
                   " " + GetTextOptionDefault(name) + "\n";
    // Both texts are printed on a mismatch, so the changed entry can be found without decoding the
    // digest.
    EXPECT_EQ(fnv1a(table), 8951427632750014586ull) << table;
    EXPECT_EQ(fnv1a(options), 7101882485795372549ull) << options;
}

} // namespace
