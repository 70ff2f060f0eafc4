/** @file Tests of the kz.cfg and login.cfg reader, applier and single-directive writers. */
#include "tests/core/config_test_fixture.h"
#include "tests/core/report_sandbox.h"

#include "client/core/config_color.h"
#include "client/core/display_mode.h"
#include "platform/exit/exit.h"
#include "platform/fs/path.h"
#include "tests/support/config_fixtures.h"
#include "tests/support/unreadable_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using testsupport::ConfigTest;
using testsupport::configText;

// The cases pin down how SplitConfigLine cuts a line. Blanks and tabs before the key are skipped,
// and the key ends at a blank, a tab or the first equals sign. That equals sign, and any blanks or
// tabs after it, are dropped. The value runs up to a tab, CR or LF; it keeps inner blanks and
// bytes above 127 but loses trailing blanks. A line whose value comes out empty returns false, so
// "Sound=" and "Sound =  " are refused like a bare key.
TEST(ConfigLineTokenizer, BlanksAndOneEqualsAroundTheKeyAreLayout)
{
    // One row per line to split; key and value are compared only when ok is true.
    struct Case {
        const char* label;
        std::string line;
        bool ok;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"plain", "Sound=on", true, "Sound", "on"},
        {"blanks after the value", "Sound=on  ", true, "Sound", "on"},
        {"blanks around equals", "Sound = on", true, "Sound", "on"},
        {"tab before equals", "Sound\t=on", true, "Sound", "on"},
        {"blank alone", "Sound on", true, "Sound", "on"},
        {"blank after equals", "Sound= on\r\n", true, "Sound", "on"},
        {"only one equals is layout", "Sound==on", true, "Sound", "=on"},
        {"value keeps blanks", "AcctLastName=Van Dyke", true, "AcctLastName", "Van Dyke"},
        {"tab ends the value", "AcctLastName=Van\tDyke", true, "AcctLastName", "Van"},
        {"tabs before the value are skipped", "Sound=\t\ton", true, "Sound", "on"},
        {"leading blanks before the key", "  \tSound=on\r\n", true, "Sound", "on"},
        {"CR ends the value", "PlayerName=Bob\r\n", true, "PlayerName", "Bob"},
        {"bytes above 127 are value", "AcctLastName=M\xFCller\n", true, "AcctLastName", "M\xFCller"},
        {"key alone", "Sound", false, "", ""},
        {"empty value", "Sound=\r\n", false, "", ""},
        {"blanks only", "Sound =  \r\n", false, "", ""},
        {"blank line", "\r\n", false, "", ""},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the row's label to any failure inside this iteration, so a failing row
        // is named in the output.
        SCOPED_TRACE(c.label);
        std::string key, value;
        // ASSERT rather than EXPECT: a wrong return ends the test at the first bad row instead of
        // going on to compare outputs that mean nothing.
        ASSERT_EQ(SplitConfigLine(c.line, key, value), c.ok);
        // For refused lines the test says nothing about what key and value hold afterwards.
        if (!c.ok) continue;
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(value, c.value);
    }
    // ConfigLineKey skips the leading blank but keeps the semicolon inside the key, so ";comment"
    // comes back as an ordinary key string.
    EXPECT_EQ(ConfigLineKey(" ;comment=x"), ";comment");
    // A line holding only its line end yields an empty key.
    EXPECT_EQ(ConfigLineKey("\r\n"), "");
}

TEST(ConfigLineTokenizer, ALongLineIsReadWhole)
{
    // The value is 5000 bytes plus CR LF; the split must return all 5000, not a prefix cut at some
    // buffer length.
    const std::string line = "JournalSaveFile=" + std::string(5000, 'x') + "\r\n";
    std::string key, value;
    ASSERT_TRUE(SplitConfigLine(line, key, value));
    EXPECT_EQ(value.size(), 5000u);
}

TEST(ConfigDirectiveTable, NamesAndIdsAreConsistent)
{
    // Lookup ignores case: "sound" and "MOUSE" find their directives.
    EXPECT_EQ(FindConfigDirective("sound"), CFG_Sound);
    EXPECT_EQ(FindConfigDirective("MOUSE"), CFG_Mouse);
    // "MouseThread" must find its own id, not Mouse's, and "Soun" shows that a prefix of a name
    // does not match.
    EXPECT_EQ(FindConfigDirective("MouseThread"), CFG_MouseThread);
    EXPECT_EQ(FindConfigDirective("Soun"), -1);
    EXPECT_EQ(FindConfigDirective(""), -1);
    EXPECT_EQ(ConfigDirectiveName(CFG_OrderCacheOnStartup), std::string("OrderCacheOnStartup"));
    // ConfigDirectiveName returns null for an id that no entry carries, 22 here.
    EXPECT_EQ(ConfigDirectiveName(22), nullptr);
    // Every entry must be found again by its own name. If two entries with different ids had names
    // differing only in case, the lookup would give both the same id and one of them would fail
    // here; the streamed name identifies it.
    for (const ConfigDirective& d : ConfigDirectives) EXPECT_EQ(FindConfigDirective(d.name), d.id) << d.name;
}

TEST(ConfigAddresses, NumericAddressNeedsFourOrFiveDigitPort)
{
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1,2593", true}, {"10.0.0.1,80", false}, {"1.2.3.4,12345", true},
        {"1.2.3.4,123456", false}, {"1.2.3,2593", false}, {"1234.2.3.4,2593", false},
        {"login.example.net,7775", false}, {"1.2.3.4,2593x", true}, {"", false},
    };
    for (const auto& [text, numeric] : cases) EXPECT_EQ(IsNumericAddress(text), numeric) << text;
}

TEST_F(ConfigTest, HostResolutionRotatesThroughTheAddresses)
{
    // The fixture's resolveHost hook is replaced by one that knows a single host with two
    // addresses and fills at most the capacity it is given.
    config_.resolveHost = [](const char* host, uint32_t* out, int capacity) {
        // Returning zero addresses is how the hook reports failure, both for other hosts and for a
        // buffer too small for both addresses.
        if (std::string(host) != "login.example.net" || capacity < 2) return 0;
        out[0] = 0x0A000001;
        out[1] = 0x0A000002;
        return 2;
    };
    // Sentinels 7 and 9: a failed resolve must leave both outputs as they were.
    uint32_t address = 7;
    uint16_t port = 9;
    EXPECT_FALSE(ResolveConfigAddress("unknown.example.net,7775", address, port));
    EXPECT_EQ(address, 7u);
    EXPECT_EQ(port, 9u);

    std::vector<uint32_t> seen;
    // Repeated resolves of the same name hand out its addresses in turn and wrap around, giving
    // the first, the second, then the first again.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ResolveConfigAddress("login.example.net,7775", address, port));
        seen.push_back(address);
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x0A000001, 0x0A000002, 0x0A000001}));
    // The port comes from the text after the comma.
    EXPECT_EQ(port, 7775);
    ASSERT_TRUE(ResolveConfigAddress("10.0.0.1,80", address, port));
    EXPECT_EQ(address, 0x0A000001u);
    EXPECT_EQ(port, 80);
}

TEST(ConfigColors, ParsesHashDecimalAndHue)
{
    // "#ffffff" gives 0x7FFF and "#F80000" gives 0x7C00, so each byte keeps its top five bits:
    // 0xF8 >> 3 = 31, and 31 << 10 = 0x7C00 in the red field.
    EXPECT_EQ(ParseColorValue("#ffffff"), 0x7FFF);
    EXPECT_EQ(ParseColorValue("#F80000"), 0x7C00);
    // Non-hex digits count as zero. Green "zz" adds nothing, and blue 0x08 >> 3 = 1 gives 0x0001.
    EXPECT_EQ(ParseColorValue("#00zz08"), 0x0001);
    // A short "#ff" packs like "#ff0000", to 0x7C00.
    EXPECT_EQ(ParseColorValue("#ff"), 0x7C00);
    // A negative number is returned as it stands, as a hue.
    EXPECT_EQ(ParseColorValue("-34"), -34);
    // A hue past the 32-bit range stays a hue (it wrapped to 0, black, and to the colour 1).
    EXPECT_EQ(ParseColorValue("-4294967296"), INT32_MIN);
    // Any value at or below -4294967295, however many digits it has, saturates to INT32_MIN.
    EXPECT_EQ(ParseColorValue("-4294967295"), INT32_MIN);
    EXPECT_EQ(ParseColorValue("-99999999999999999999999"), INT32_MIN);
    // A positive decimal is read as 0xRRGGBB and packs to the same 0x7C00 as "#F80000".
    EXPECT_EQ(ParseColorValue("16711680"), 0x7C00);  // 0xFF0000
}

TEST_F(ConfigTest, AppliesEachValueKind)
{
    // The play size the window takes, or 0 when the view was given another.
    int viewWidth = 640, viewHeight = 480;
    // The view receives its size through this hook; the captured pair starts at 640x480, as if the
    // view had already been given that size.
    config_.setPlaySize = [&](int w, int h) {
        viewWidth = w;
        viewHeight = h;
    };
    // The size the setting now names (the window takes it at the next start) against the one the
    // view was handed.
    const auto playSize = [&] {
        int w = 0, h = 0;
        if (std::sscanf(GamePlayWindowSize, "%dx%d", &w, &h) != 2) return -1;
        return w == viewWidth && h == viewHeight ? w * 1000 + h : 0;
    };
    struct Case {
        const char* line;
        // A std::function lets the rows hold the capture-free lambdas and the capturing playSize
        // alike.
        std::function<int()> read;
        int expected;
    };
    // The rows show that boolean words differ by directive. Sound takes "on" in any case but not
    // "true". EnableMessenger takes "true" but not "1". PopupHelpPersistant turns on for "maybe"
    // and off for "FALSE". Numbers take their leading digits ("12abc" gives 12, "abc" gives 0).
    // Out-of-range handling also differs: ToolTipFont=7 gives 2, ToolTipPreDelay=20 gives 100, and
    // NextLoginKey=258 gives 2. Mouse is another spelling that sets MouseThread, and OrderCache
    // needs its word right after the comma.
    const Case cases[] = {
        {"Sound=ON", [] { return Sound; }, 1},
        {"Sound=true", [] { return Sound; }, 0},
        {"Sound = on", [] { return Sound; }, 1},
        {"EnableMessenger=true", [] { return EnableMessenger; }, 1},
        {"EnableMessenger=1", [] { return EnableMessenger; }, 0},
        {"PopupHelpSticky=1", [] { return PopupHelpSticky; }, 1},
        {"PopupHelpPersistant=maybe", [] { return PopupHelpPersistant; }, 1},
        {"PopupHelpPersistant=FALSE", [] { return PopupHelpPersistant; }, 0},
        {"HdUsage=max", [] { return HdUsage; }, 1},
        {"SoundVol=12abc", [] { return SoundVol; }, 12},
        {"SoundVol=abc", [] { return SoundVol; }, 0},
        {"DefaultChar=5", [] { return DefaultChar; }, 3},
        {"DefaultChar=4", [] { return DefaultChar; }, 4},
        {"ToolTipFont=7", [] { return ToolTipFont; }, 2},
        {"PopupHelpTextFont=-3", [] { return PopupHelpTextFont; }, 0},
        {"ToolTipPreDelay=20", [] { return ToolTipPreDelay; }, 100},
        {"SkillReportDiff=250", [] { return SkillReportDiff; }, 100},
        {"LastServerID=-4", [] { return LastServerID; }, 0},
        {"NextLoginKey=258", [] { return NextLoginKey; }, 2},
        {"MouseThread=fast", [] { return MouseThread; }, 1},
        {"MouseThread=slow", [] { return MouseThread; }, 0},
        {"Mouse=slow", [] { return MouseThread; }, 0},
        {"Mouse=medium", [] { return MouseThread; }, 1},
        {"OrderCache=foo,STARTUP", [] { return OrderCacheOnStartup; }, 1},
        {"OrderCache=foo, startup", [] { return OrderCacheOnStartup; }, 0},
        {"ChatColorText=#f8f8f8", [] { return ChatColorText; }, 0x7FFF},
        {"ChatColorText=-1153", [] { return ChatColorText; }, -1153},
        {"AllowWindowResize=1", [] { return AllowWindowResize; }, 1},
        {"TranslationServerAutomatic=off", [] { return TranslationServerAutomatic * 10 + TranslationServerManual; }, 1},
        {"TranslationServerAutomatic=on", [] { return TranslationServerAutomatic * 10 + TranslationServerManual; }, 10},
        {"JournalSaveFile=journal.txt", [] { return SaveJournal; }, 1},
        {"ObsceneWord=anything", [] { return ObscenityFilter; }, 1},
        // Numbers past a directive's range saturate instead of wrapping.
        {"CacheSize=99999999999", [] { return CacheSize; }, 2147},
        {"CacheSize=-5", [] { return CacheSize; }, 0},
        {"SoundVol=99999999999999999999999", [] { return SoundVol; }, INT32_MAX},
        {"SoundVol=-4294967296", [] { return SoundVol; }, INT32_MIN},
        {"ToolTipPreDelay=4294967296", [] { return ToolTipPreDelay; }, INT32_MAX},
        {"DefaultChar=4294967298", [] { return DefaultChar; }, 3},
        {"CircleTransRadius=-99999999999", [] { return CircleTransRadius; }, INT32_MIN},
        // The window's play size: one of the two the view is laid out for, else the first.
        {"GamePlayWindowSize=800x600", playSize, 800600},
        {"GamePlayWindowSize=1024x768", playSize, 640480},
        {"GamePlayWindowSize=800x480", playSize, 640480},
        {"GamePlayWindowSize=wide", playSize, 640480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Every row starts from the store's defaults, so one row's value cannot satisfy the next.
        ResetConfigStore();
        // A value DefaultChar refuses leaves this 3. "4294967298" also yields 3: taken modulo 2^32
        // it would be 4294967298 - 4294967296 = 2, which is in range, so the row shows the number
        // is not wrapped.
        DefaultChar = 3;
        dir_.write("kz.cfg", configText({c.line}));
        // ASSERT: a refused read would leave the defaults and make the check below meaningless.
        ASSERT_TRUE(ReadConfig("kz.cfg", true));
        EXPECT_EQ(c.read(), c.expected);
    }
}

// The SaveJournal that a JournalSaveFile line implies is only a default. An explicit SaveJournal
// line decides the value whether it comes before or after the file line.
TEST_F(ConfigTest, ASaveJournalLineWinsOverTheSavingAJournalFileImpliesInEitherOrder)
{
    const struct {
        std::vector<std::string> lines;
        int expected;
    } cases[] = {
        {{"SaveJournal=on"}, 1},
        {{"JournalSaveFile=j.txt"}, 1},
        {{"JournalSaveFile=j.txt", "SaveJournal=off"}, 0},
        {{"SaveJournal=off", "JournalSaveFile=j.txt"}, 0},
        {{"SaveJournal=on", "JournalSaveFile=j.txt"}, 1},
    };
    for (const auto& c : cases) {
        // Rows are named by their first line.
        SCOPED_TRACE(c.lines.front());
        ResetConfigStore();
        dir_.write("kz.cfg", configText(c.lines));
        ASSERT_TRUE(ReadConfig("kz.cfg", true));
        EXPECT_EQ(SaveJournal, c.expected);
    }
}

TEST_F(ConfigTest, ANumberOutOfRangeIsLoggedAsWritten)
{
    // The sandbox gives the test the report log KZReport0.log and the message boxes raised during
    // it.
    testsupport::ReportSandbox sandbox;
    dir_.write("kz.cfg", configText({"CacheSize=99999999999", "SoundVol=7"}));
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    EXPECT_EQ(CacheSize, 2147);
    const std::string log = sandbox.read("KZReport0.log");
    // An out-of-range number is logged with the line exactly as written and the value used
    // instead, 2147 for CacheSize=99999999999.
    EXPECT_NE(log.find("'CacheSize=99999999999' is out of range; using 2147."), std::string::npos) << log;
    // The in-range SoundVol=7 leaves no trace in the log.
    EXPECT_EQ(log.find("SoundVol"), std::string::npos) << log;
}

TEST_F(ConfigTest, APortOutOfRangeIsLoggedAsWrittenAndAnAddressNumberPastAByteIsNoNumericAddress)
{
    testsupport::ReportSandbox sandbox;
    for (const char* value : {"127.0.0.1,70000", "1.999.0.1,2593", "10.0.0.2,65535"})
        ApplyConfigDirective(CFG_LoginServer, value, false);
    // Each of the three values adds an entry, including the one refused as a numeric address.
    ASSERT_EQ(LoginServers.count, 3);
    // Saturated, not wrapped to port 4464.
    EXPECT_EQ(LoginServers.entries[0].address, 0x7F000001u);
    EXPECT_EQ(LoginServers.entries[0].port, 65535);
    // 999 would spill into the first byte: the text is kept as a host name to resolve.
    EXPECT_EQ(LoginServers.entries[1].address, 0u);
    // The whole text, port included, is stored as the host.
    EXPECT_STREQ(LoginServers.entries[1].host, "1.999.0.1,2593");
    EXPECT_EQ(LoginServers.entries[2].port, 65535);
    uint32_t address = 0;
    uint16_t port = 0;
    // ResolveConfigAddress saturates an over-long port the same way and logs it with the text as
    // written.
    ASSERT_TRUE(ResolveConfigAddress("10.0.0.1,99999999999", address, port));
    EXPECT_EQ(port, 65535);
    // The text is not numeric, and here it does not resolve as a host either, so the call fails.
    EXPECT_FALSE(ResolveConfigAddress("1.999.0.1,2593", address, port));
    const std::string log = sandbox.read("KZReport0.log");
    EXPECT_NE(log.find("the port of '127.0.0.1,70000' is out of range; using 65535."), std::string::npos) << log;
    EXPECT_NE(log.find("the port of '10.0.0.1,99999999999' is out of range; using 65535."), std::string::npos)
        << log;
    // 65535 is in range, so the third entry is not logged.
    EXPECT_EQ(log.find("10.0.0.2"), std::string::npos) << log;
}

TEST_F(ConfigTest, AllowWindowResizeIsThreeWay)
{
    AllowWindowResize = 1;
    // An unknown word such as "perhaps" leaves AllowWindowResize as it was, whether that is 1 or
    // 0.
    ApplyConfigDirective(CFG_AllowWindowResize, "perhaps", false);
    EXPECT_EQ(AllowWindowResize, 1);
    ApplyConfigDirective(CFG_AllowWindowResize, "off", false);
    EXPECT_EQ(AllowWindowResize, 0);
    ApplyConfigDirective(CFG_AllowWindowResize, "perhaps", false);
    EXPECT_EQ(AllowWindowResize, 0);
}

TEST_F(ConfigTest, TextsArePasswordsDecodedAndNeverCutIntoAnotherText)
{
    // A path longer than 260 bytes is kept whole; a name too long for its buffer is refused
    // (with a logged reason) rather than cut into another name.
    const std::string longPath = "/tmp/" + std::string(265, 'd') + "/Journal.txt";
    const std::string password(31, '\xE9'); // its stored form is three times as long
    // The password goes into the file in its stored form. The 100-byte PlayerName line follows
    // "Bob", and the CdRomDataPath value is 400 bytes long.
    dir_.write("kz.cfg", configText({"AcctPassword=" + EncodeStoredPassword(password), "AcctLastName=Van Dyke",
                                     "PlayerName=Bob", "PlayerName=" + std::string(100, 'n'),
                                     "CdRomDataPath=" + std::string(400, 'p'), "JournalSaveFile=" + longPath,
                                     "LoginServerFile=" + longPath + ".cfg"}));
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    // The reader decodes the stored form back to the 31 raw bytes.
    EXPECT_EQ(std::string(AcctPassword), password);
    EXPECT_STREQ(AcctLastName, "Van Dyke");
    // The 100-byte name is refused, so the earlier "Bob" stays instead of a cut name.
    EXPECT_STREQ(PlayerName, "Bob");
    // 400 bytes, and the paths below, are kept whole.
    EXPECT_EQ(std::string(CdRomDataPath), std::string(400, 'p'));
    EXPECT_EQ(std::string(JournalSaveFile), longPath);
    EXPECT_EQ(std::string(LoginServerFile), longPath + ".cfg");

    ResetConfigStore();
    // With PasswordNoStore set, the same file is read but its AcctPassword line is not taken.
    PasswordNoStore = 1;
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    EXPECT_STREQ(AcctPassword, "");

    ResetConfigStore();
    // The value is one byte more than kConfigPathLength once the leading slash is counted, so it
    // is refused. SaveJournal then stays 0, which shows the implied save-journal follows only an
    // accepted path.
    dir_.write("kz.cfg", configText({"JournalSaveFile=/" + std::string(kConfigPathLength, 'd')}));
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    EXPECT_STREQ(JournalSaveFile, "");
    EXPECT_EQ(SaveJournal, 0);
}

TEST_F(ConfigTest, PageFlipAndGdiFullScreenDependOnOrder)
{
    struct Case {
        std::vector<std::string> lines;
        int pageFlip, gdi;
    };
    // "gdi" turns page flipping off and GDI full screen on, and "on" turns GDI full screen off.
    // "off" leaves GDIFullScreen as it was. After an explicit GDIFullScreen=off, a later
    // PageFlip=gdi does not set it again.
    const Case cases[] = {
        {{"PageFlip=gdi"}, 0, 1},
        {{"PageFlip=on"}, 1, 0},
        {{"GDIFullScreen=on", "PageFlip=off"}, 0, 1},
        {{"GDIFullScreen=off", "PageFlip=gdi"}, 0, 0},
        {{"PageFlip=gdi", "PageFlip=on"}, 1, 0},
    };
    for (const Case& c : cases) {
        // Rows are named by their last line, the one whose effect is checked.
        SCOPED_TRACE(c.lines.back());
        ResetConfigStore();
        dir_.write("kz.cfg", configText(c.lines));
        ASSERT_TRUE(ReadConfig("kz.cfg", true));
        EXPECT_EQ(PageFlip, c.pageFlip);
        EXPECT_EQ(GDIFullScreen, c.gdi);
    }
}

TEST_F(ConfigTest, HighlightColorsFillBothTables)
{
    // "#f80000" sets the criminal colour entry to 0x7C00 with its lowest flag bit and leaves that
    // entry's hue at 0. "33" goes into the hue table for enemies. The innocent entry, which no
    // line names, keeps flags 0.
    dir_.write("kz.cfg", configText({"HighlightColorCriminal=#f80000", "HighlightColorEnemy=33"}));
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    EXPECT_EQ(HighlightColorTable[kNotorietyCriminal].color, 0x7C00);
    EXPECT_EQ(HighlightColorTable[kNotorietyCriminal].flags & 1, 1u);
    EXPECT_EQ(HighlightHueTable[kNotorietyCriminal], 0);
    EXPECT_EQ(HighlightHueTable[kNotorietyEnemy], 33);
    EXPECT_EQ(HighlightColorTable[kNotorietyInnocent].flags, 0u);
}

TEST_F(ConfigTest, LoginServersComeOnlyFromLoginCfg)
{
    // The same three lines go into both files. Read as kz.cfg with true, they add no servers and
    // current stays -1. Read as login.cfg with false, the two LoginServer lines fill the list with
    // current 0, and BackupLoginServer fills its own list.
    const std::string lines = configText({"LoginServer=127.0.0.1,2593", "LoginServer=login.example.net,7775",
                                          "BackupLoginServer=10.0.0.2,7776"});
    dir_.write("kz.cfg", lines);
    dir_.write("login.cfg", lines);
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    EXPECT_EQ(LoginServers.count, 0);
    EXPECT_EQ(LoginServers.current, -1);

    ASSERT_TRUE(ReadConfig("login.cfg", false));
    ASSERT_EQ(LoginServers.count, 2);
    EXPECT_EQ(LoginServers.current, 0);
    // The numeric entry keeps its address and port and has an empty host. The named entry keeps
    // address 0 and its whole text as the host.
    EXPECT_EQ(LoginServers.entries[0].address, 0x7F000001u);
    EXPECT_EQ(LoginServers.entries[0].port, 2593);
    EXPECT_STREQ(LoginServers.entries[0].host, "");
    EXPECT_EQ(LoginServers.entries[1].address, 0u);
    EXPECT_STREQ(LoginServers.entries[1].host, "login.example.net,7775");
    ASSERT_EQ(BackupLoginServers.count, 1);
    EXPECT_EQ(BackupLoginServers.entries[0].port, 7776);
}

TEST_F(ConfigTest, LongLoginServerListStopsAtItsCapacity)
{
    // The file has kMaxLoginServers + 5 identical lines; the surplus is dropped and the read still
    // succeeds.
    std::vector<std::string> lines(kMaxLoginServers + 5, "LoginServer=127.0.0.1,2593");
    dir_.write("login.cfg", configText(lines));
    ASSERT_TRUE(ReadConfig("login.cfg", false));
    EXPECT_EQ(LoginServers.count, kMaxLoginServers);
}

TEST_F(ConfigTest, RepeatedKeysApplyInOrder)
{
    // "soundvol=20" overrides "SoundVol=10" because keys ignore case and later lines win. "Comment
    // line" and "; SoundVol=30" set nothing.
    dir_.write("kz.cfg", configText({"SoundVol=10", "soundvol=20", "Comment line", "; SoundVol=30"}));
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    EXPECT_EQ(SoundVol, 20);
}

TEST_F(ConfigTest, HooksReceiveImmediateEffects)
{
    // Each hook records a string, so the vector shows both which hooks ran and in what order,
    // which follows the file.
    std::vector<std::string> calls;
    config_.setPlaySize = [&](int w, int h) { calls.push_back("size " + std::to_string(w) + "x" + std::to_string(h)); };
    config_.setCircleCenter = [&](int x, int y) { calls.push_back("center " + std::to_string(x) + "," + std::to_string(y)); };
    // The hook captures use565 at the moment it is called. "555 flag=0", though the flag was 1
    // before the read and is 1 after it, shows the flag is cleared before the hook runs and set
    // from "on" afterwards.
    config_.resetPixelFormat555 = [&] { calls.push_back(std::string("555 flag=") + std::to_string(use565)); };
    config_.addSearchPath = [&](const char* p) { calls.push_back(std::string("path ") + p); };
    // An unusable address still reaches the port hook, here with 28888.
    config_.translationServerSetPort = [&](uint16_t p) { calls.push_back("port " + std::to_string(p)); };
    use565 = 1;
    dir_.write("kz.cfg", configText({"GamePlayWindowSize=800x600", "CircleTransPos=320,235", "use565=on",
                                     "FileManagerAddSearchPath=extra/", "TranslationServerIPAddress=bad"}));
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    EXPECT_EQ(calls, (std::vector<std::string>{"size 800x600", "center 320,235", "555 flag=0", "path extra/", "port 28888"}));
    EXPECT_EQ(use565, 1);
}

TEST_F(ConfigTest, MissingFileAppliesNothing)
{
    // Without the file, ReadConfig returns false and the defaults stay, such as Sound 1 and
    // LoginServerFile "login.cfg".
    EXPECT_FALSE(ReadConfig("kz.cfg", true));
    EXPECT_EQ(Sound, 1);
    EXPECT_STREQ(LoginServerFile, "login.cfg");
    EXPECT_EQ(ProfileColor1, 0x0860);
    EXPECT_EQ(ProfileColor2, 0x0860);
}

TEST_F(ConfigTest, CharacterCopyIsReadOverKzCfgButKeepsInstallationDirectives)
{
    // The character's folder for "A.B" is "A_B_".
    chooseCharacter("acct", "Shard One", "A.B");
    dir_.write("kz.cfg", configText({"SoundVol=1", "FullScreen=on"}));
    const std::string pw = EncodeStoredPassword("fromcopy");
    dir_.write("Desktop/acct/Shard One/A_B_/kz.cfg",
               configText({"SoundVol=2", "FullScreen=on", std::string("AcctPassword=") + pw, "ClientLogin=9"}));
    // With true, kz.cfg is read and then the copy over it. The copy's SoundVol=2 wins, but its
    // AcctPassword and ClientLogin lines are not taken.
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    EXPECT_EQ(SoundVol, 2);
    EXPECT_EQ(FullScreen, 1); // kz.cfg's, under the copy's
    EXPECT_STREQ(AcctPassword, "");
    EXPECT_EQ(ClientLogin, 0);

    ResetConfigStore();
    chooseCharacter("acct", "Shard One", "A.B");
    // With false the copy is skipped, so kz.cfg's SoundVol=1 stays.
    ASSERT_TRUE(ReadConfig("kz.cfg", false));
    EXPECT_EQ(SoundVol, 1);
}

TEST_F(ConfigTest, NamesFromTheServerCannotLeaveTheDesktopTree)
{
    struct Case {
        const char* account;
        const char* shard;
        const char* player;
        const char* path;
    };
    // Server-given names must not lead BuildCharacterFilePath out of Desktop/. "/", "\" and ":"
    // become "_", ".." becomes "_", "../../etc" comes out as "etc_", and the trailing blank of
    // "Mary Ann " becomes "_". Dots inside "john.doe" and "Shard 1.5" stay.
    const Case cases[] = {
        {"acct", "Shard 1.5", "Bob", "Desktop/acct/Shard 1.5/Bob/kz.cfg"},
        {"john.doe", "Lake", "Mary Ann ", "Desktop/john.doe/Lake/Mary Ann_/kz.cfg"},
        {"acct", "../../etc", "Bob", "Desktop/acct/etc_/Bob/kz.cfg"},
        {"..", "..", "..", "Desktop/_/_/_/kz.cfg"},
        {"a/b", "c\\d", "e:f", "Desktop/a_b_/c_d_/e_f_/kz.cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shard);
        chooseCharacter(c.account, c.shard, c.player);
        std::string path;
        ASSERT_TRUE(BuildCharacterFilePath("kz.cfg", path));
        EXPECT_EQ(path, c.path);
    }
    // An empty shard name gives no path, and the call returns false.
    chooseCharacter("acct", "", "Bob");
    std::string path;
    EXPECT_FALSE(BuildCharacterFilePath("kz.cfg", path));
}

TEST_F(ConfigTest, FirstLoginsSwitchTheObscenityFilterOffOnce)
{
    // Resets the once-per-run state, so the next read counts as the first of a run.
    ResetConfigRunState(false);
    dir_.write("kz.cfg", configText({"ClientLogin=1"}));
    // ClientLogin=1 on that first read turns ObscenityFilter off and appends "ObscenityFilter=off"
    // to kz.cfg.
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    EXPECT_EQ(ObscenityFilter, 0);
    EXPECT_EQ(dir_.read("kz.cfg"), configText({"ClientLogin=1", "ObscenityFilter=off"}));

    // Later reads in the same run neither change the filter nor write the file.
    ASSERT_TRUE(ReadConfig("kz.cfg", true));  // once per run
    dir_.write("kz.cfg", configText({"ClientLogin=1"}));
    // The filter is set back to 1 by hand; the next read must leave it at 1, which shows the step
    // does not run again in this run.
    ObscenityFilter = 1;
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    EXPECT_EQ(ObscenityFilter, 1);
    EXPECT_EQ(dir_.read("kz.cfg"), configText({"ClientLogin=1"}));

    ResetConfigRunState(false);
    // A fresh run, but ClientLogin=2 does not trigger the step, so the filter stays 1.
    dir_.write("kz.cfg", configText({"ClientLogin=2"}));
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    EXPECT_EQ(ObscenityFilter, 1);
}

TEST_F(ConfigTest, RawDirectiveReadTakesTheLastLine)
{
    // The two lines differ only in the key's case and in their values; the second value carries a
    // trailing tab and "x".
    dir_.write("kz.cfg", configText({"UserLanguageCodeString=DEU", "userlanguagecodestring=FRA\tx"}));
    char buffer[4];
    // getKZCfgDirective reads the raw file, and the last matching line wins whatever its case. The
    // value ends at the tab, and "FRA" with its terminator exactly fills the 4-byte buffer.
    ASSERT_TRUE(getKZCfgDirective(CFG_UserLanguageCodeString, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "FRA");
    // A directive absent from the file returns false.
    EXPECT_FALSE(getKZCfgDirective(CFG_Season, buffer, sizeof buffer));
}

TEST_F(ConfigTest, SaveLeavesOneLineOfTheKeyAndKeepsTheRest)
{
    struct Case {
        const char* label;
        std::string before;
        int id;
        const char* value;
        std::string after;
    };
    // saveConfigDirective leaves exactly one line for the key. Matching ignores case; earlier
    // duplicates are removed and the last one is rewritten in place under the directive's own
    // spelling, while other lines keep their bytes and line ends. A new key is appended with CR
    // LF, after a CR LF is added to an unterminated last line. A replaced unterminated last line
    // stays unterminated. A value is cut at its first line break, so "Sound=off" inside it does
    // not become a line.
    const Case cases[] = {
        {"two lines of any case become the one the reader kept", "A=1\r\nsound=off\r\nSound=on\r\n", CFG_Sound, "on",
         "A=1\r\nSound=on\r\n"},
        {"the last of two lines takes the value", "sound=on\r\nA=1\r\nSound=on\r\n", CFG_Sound, "off",
         "A=1\r\nSound=off\r\n"},
        {"MouseThread, not Mouse", "Mouse=slow\nMouseThread=off\n", CFG_MouseThread, "on",
         "Mouse=slow\nMouseThread=on\n"},
        {"appended with CR LF", "Sound=on\r\n", CFG_SoundVol, "20", "Sound=on\r\nSoundVol=20\r\n"},
        {"last line without its end", "Sound=on", CFG_SoundVol, "20", "Sound=on\r\nSoundVol=20\r\n"},
        {"replaced last line without its end", "A=1\r\nSound=off", CFG_Sound, "on", "A=1\r\nSound=on"},
        {"line break in the value is cut", "", CFG_PlayerName, "Bob\r\nSound=off", "PlayerName=Bob\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        dir_.write("kz.cfg", c.before);
        saveConfigDirective(c.id, c.value);
        EXPECT_EQ(dir_.read("kz.cfg"), c.after);
    }
    std::filesystem::remove(dir_.file("kz.cfg"));
    // Without a file, the save creates one holding just the new line.
    saveConfigDirective(CFG_Sound, "off");
    EXPECT_EQ(dir_.read("kz.cfg"), "Sound=off\r\n");
}

TEST_F(ConfigTest, PasswordDirectivesAreOnlyRemovedWhereTheyMustNotBeStored)
{
    const std::string withPassword = "AcctPassword=xyz\r\nSound=on\r\n";
    dir_.write("kz.cfg", withPassword);
    // With PasswordNoStore unset, AcctPassword is rewritten in place like any directive.
    saveConfigDirective(CFG_AcctPassword, "abc");
    EXPECT_EQ(dir_.read("kz.cfg"), "AcctPassword=abc\r\nSound=on\r\n");

    PasswordNoStore = 1;
    // With it set, saving AcctPassword or NumPassTries to the main file removes their lines and
    // writes nothing for either.
    saveConfigDirectiveMainFile(CFG_AcctPassword, "abc");
    saveConfigDirectiveMainFile(CFG_NumPassTries, "-1");
    EXPECT_EQ(dir_.read("kz.cfg"), "Sound=on\r\n");
    // Cleared so that the saves below store the password again.
    PasswordNoStore = 0;

    chooseCharacter("acct", "Shard", "Bob");
    const std::string copy = "Desktop/acct/Shard/Bob/kz.cfg";
    dir_.write(copy, withPassword);
    // With a character chosen, these saves remove the password lines from the copy, while SoundVol
    // is appended to it.
    saveConfigDirective(CFG_AcctPassword, "abc");
    saveConfigDirective(CFG_RememberAcctPW, "yes");
    saveConfigDirective(CFG_SoundVol, "7");
    // The password directives belong to kz.cfg: there they are saved, from the copy they go.
    EXPECT_EQ(dir_.read(copy), "Sound=on\r\nSoundVol=7\r\n");
    saveConfigDirectiveMainFile(CFG_SoundVol, "8");
    // The appended lines follow the order of the saves: the two password lines from the saves made
    // while the copy was chosen, then SoundVol=8.
    EXPECT_EQ(dir_.read("kz.cfg"), "Sound=on\r\nAcctPassword=abc\r\nRememberAcctPW=yes\r\nSoundVol=8\r\n");
}

TEST_F(ConfigTest, FilesAreFoundOnTheSearchPathsAndRewrittenWhereTheyLie)
{
    // Returns the folder prefix used in the paths below; kz.cfg exists only there.
    const std::string cd = useCDFolder("cd");
    const std::string extra = "FileManagerAddSearchPath=" + dir_.file("extra") + "/";
    dir_.write(cd + "kz.cfg", configText({"SoundVol=7", extra}));
    dir_.write("extra/login.cfg", configText({"LoginServer=127.0.0.1,2593"}));
    // The FileManagerAddSearchPath line read here adds the folder where login.cfg is then found.
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    EXPECT_EQ(SoundVol, 7);
    ASSERT_TRUE(ReadConfig("login.cfg", false));  // on the search path kz.cfg added
    EXPECT_EQ(LoginServers.count, 1);

    // The save rewrites kz.cfg in the folder where it was found and creates no kz.cfg in the main
    // folder.
    saveConfigDirective(CFG_SoundVol, "8");
    EXPECT_EQ(dir_.read(cd + "kz.cfg"), configText({"SoundVol=8", extra}));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("kz.cfg")));

    // Removed while the client runs: it reads as missing, and a save puts it back where it was.
    std::filesystem::remove(dir_.file(cd + "kz.cfg"));
    // Once the file is removed the read fails, but the next save still writes to the CD folder.
    EXPECT_FALSE(ReadConfig("kz.cfg", true));
    saveConfigDirective(CFG_Sound, "off");
    EXPECT_EQ(dir_.read(cd + "kz.cfg"), "Sound=off\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir_.file("kz.cfg")));
}

TEST_F(ConfigTest, AnInstalledStoreTakesTheReadsAndRewritesInsteadOfTheFiles)
{
    dir_.write("kz.cfg", "Sound=on\r\n");
    MemoryConfigFileStore store;
    SetConfigFileStore(&store);
    // With a MemoryConfigFileStore installed, reads go to it. ReadConfig fails, although kz.cfg
    // exists on disk, because the store is empty.
    EXPECT_FALSE(ReadConfig("kz.cfg", true));
    saveConfigDirective(CFG_SoundVol, "7");
    saveConfigDirective(CFG_Sound, "off");
    chooseCharacter("acct", "Shard", "Bob");
    // Folder creation and the byte replacement also go to the store; nothing appears on disk, as
    // the checks below show.
    EXPECT_TRUE(MakeConfigFolders("Desktop/acct/Shard/Bob"));
    // A path with backslashes names the same entry that the store later holds under forward
    // slashes.
    EXPECT_TRUE(ReplaceConfigFileBytes("Desktop\\acct\\Shard\\Bob\\kz.cfg", "SoundVol=9\r\n"));
    // With the character chosen, this save appends to the copy just put into the store.
    saveConfigDirective(CFG_Sound, "on");
    SetConfigFileStore(nullptr);

    EXPECT_EQ(store.read("kz.cfg"), "SoundVol=7\r\nSound=off\r\n");
    EXPECT_EQ(store.read("Desktop/acct/Shard/Bob/kz.cfg"), "SoundVol=9\r\nSound=on\r\n");
    EXPECT_EQ(dir_.read("kz.cfg"), "Sound=on\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir_.file("Desktop")));
}

TEST_F(ConfigTest, FailedRewriteIsToldOnceKeepsTheValueAndLeavesTheFileWhole)
{
    // Two saves run under an injected write failure. kz.cfg keeps its bytes, no file is left
    // beside it but the lock, the player sees one message box for both failures, and the log names
    // each directive that was not written.
    const std::string original = configText({"Sound=on", "SoundVol=5", "PlayerName=Bob"});
    dir_.write("kz.cfg", original);
    testsupport::ReportSandbox sandbox;
    {
        // Leaving the block ends the injected failure.
        platform::ScopedWriteFailureForTests failure(4);
        saveConfigDirective(CFG_Sound, "off");  // a replaced line
        saveConfigDirective(CFG_Music, "off");  // an appended one
    }
    EXPECT_EQ(dir_.read("kz.cfg"), original);
    std::vector<std::string> names;
    // The folder is listed to show that no temporary file survived the failed rewrites.
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kz.cfg", "kzfiles.lock"})); // the file and the install's lock
    const auto boxes = sandbox.boxes().boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("cannot be saved to kz.cfg"), std::string::npos);
    const std::string log = sandbox.read("KZReport0.log");
    // Each failed directive is logged under its own quoted name.
    for (const char* name : {"'Sound'", "'Music'"})
        EXPECT_NE(log.find(std::string("saveConfigDirective: cannot write ") + name), std::string::npos) << log;
}

TEST_F(ConfigTest, AnOptionsSaveThatFailedIsToldOnceAndWrittenByTheNextSave)
{
    // At the main menu SaveConfigOptions writes kz.cfg; in the world it writes the character's
    // copy. The loop covers both. The first save fails and leaves SoundVol=200 in the file. The
    // next save, made after only Music changed, writes SoundVol=80 as well, and one box is shown.
    for (const bool inWorld : {false, true}) {
        SCOPED_TRACE(inWorld ? "in the world, to her copy" : "at the main menu, to kz.cfg");
        ResetConfigStore();
        ResetConfigRunState(true);
        g_bInGame = false;
        // Removes the copy left by the previous pass.
        std::filesystem::remove_all(dir_.file("Desktop"));
        dir_.write("kz.cfg", configText({"SoundVol=200", "Music=on"}));
        std::string file = "kz.cfg";
        if (inWorld) {
            chooseCharacter("acct", "Shard", "Bob");
            file = "Desktop/acct/Shard/Bob/kz.cfg";
            dir_.write(file, configText({"SoundVol=200", "Music=on"}));
        }
        ASSERT_TRUE(ReadConfig("kz.cfg", true));
        testsupport::ReportSandbox sandbox;
        SoundVol = 80;
        {
            platform::ScopedWriteFailureForTests failure(0);
            SaveConfigOptions();
        }
        // The failed save left the old value in the file.
        EXPECT_NE(dir_.read(file).find("SoundVol=200"), std::string::npos);
        Music = 0;
        SaveConfigOptions();
        // Memory is set to other values before the reread, so the checks below pass only on the
        // values taken from the file.
        SoundVol = 0;
        Music = 1;
        ASSERT_TRUE(ReadConfig("kz.cfg", true));
        EXPECT_EQ(SoundVol, 80) << dir_.read(file);
        EXPECT_EQ(Music, 0);
        ASSERT_EQ(sandbox.boxes().boxes().size(), 1u);
        EXPECT_NE(sandbox.boxes().boxes()[0].text.find("cannot be saved"), std::string::npos);
    }
}

TEST_F(ConfigTest, WithKzCfgRefusedALoginKeepsWhatThePlayerChangedAtTheMenu)
{
    dir_.write("kz.cfg", configText({"SoundVol=200", "MusicVol=100"}));
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    // A kz.cfg past kMaxConfigFileBytes makes the following SaveConfigOptions refuse to write. The
    // changed SoundVol=80 is then held in memory.
    dir_.write("kz.cfg", configText({"SoundVol=200", "; " + std::string(platform::kMaxConfigFileBytes, 'x')}));
    SoundVol = 80;
    SaveConfigOptions(); // refused: held in memory
    for (const bool withCopy : {false, true}) {
        SCOPED_TRACE(withCopy ? "a character with a copy" : "a character without one");
        if (withCopy) dir_.write("Desktop/acct/Shard/Bob/kz.cfg", configText({"MusicVol=7"}));
        chooseCharacter("acct", "Shard", "Bob");
        ReadConfig("kz.cfg", true);
        // Reading at login keeps the held 80 rather than the file's 200.
        EXPECT_EQ(SoundVol, 80);
        // MusicVol shows what the read still took: 7 from a character copy, or the 100 from the
        // first read when there is no copy.
        EXPECT_EQ(MusicVol, withCopy ? 7 : 100);
        if (withCopy) break;
        g_bInGame = false;
    }
}

TEST_F(ConfigTest, AnEndlessOrHugeConfigurationIsRefusedWithALogLine)
{
    testsupport::ReportSandbox sandbox;
    // /dev/zero never ends. Both it and a login.cfg one byte over kMaxConfigFileBytes are refused,
    // and the log says "is not a regular file" for each.
    std::filesystem::create_symlink("/dev/zero", dir_.file("kz.cfg"));
    EXPECT_FALSE(ReadConfig("kz.cfg", true));
    dir_.write("login.cfg", std::string(platform::kMaxConfigFileBytes + 1, '\n'));
    EXPECT_FALSE(ReadConfig("login.cfg", false));
    const std::string log = sandbox.read("KZReport0.log");
    for (const char* name : {"kz.cfg' is not a regular file", "login.cfg' is not a regular file"})
        EXPECT_NE(log.find(name), std::string::npos) << name << "\n" << log;
}

TEST_F(ConfigTest, ALinkedKzCfgKeepsItsLinkAndItsTargetIsRewritten)
{
    const std::string target = dir_.write("shared/settings.cfg", configText({"Sound=on"}));
    std::filesystem::create_symlink(target, dir_.file("kz.cfg"));
    // The save writes through the link to its target and leaves kz.cfg a link.
    saveConfigDirective(CFG_Sound, "off");
    EXPECT_TRUE(std::filesystem::is_symlink(dir_.file("kz.cfg")));
    EXPECT_EQ(dir_.read("shared/settings.cfg"), configText({"Sound=off"}));
}

TEST_F(ConfigTest, AReadOnlyInstallStartsWhenItsLinesAlreadyHoldTheValues)
{
    ResetConfigRunState(false);
    // On a first login under a write failure, kz.cfg already says "ObscenityFilter=off", so no
    // write is needed and there is no box and no log line.
    dir_.write("kz.cfg", configText({"ClientLogin=1", "ObscenityFilter=off"}));
    testsupport::ReportSandbox sandbox;
    // Stays in force until the end of the test, covering both reads.
    platform::ScopedWriteFailureForTests readOnly(0);
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    EXPECT_EQ(ObscenityFilter, 0);
    EXPECT_EQ(sandbox.boxes().count(), 0u);
    EXPECT_EQ(sandbox.read("KZReport0.log").find("saveConfigDirective"), std::string::npos);

    // A line that differs must be written; failing that, the value still holds for the run.
    ResetConfigRunState(false);
    dir_.write("kz.cfg", configText({"ClientLogin=1", "Sound=on"}));
    ASSERT_TRUE(ReadConfig("kz.cfg", true));
    EXPECT_EQ(ObscenityFilter, 0);
    // When the line differs, the write fails with one box and the file keeps its bytes.
    EXPECT_EQ(sandbox.boxes().count(), 1u);
    EXPECT_EQ(dir_.read("kz.cfg"), configText({"ClientLogin=1", "Sound=on"}));
}

TEST_F(ConfigTest, MissingAndDamagedFilesAreLogged)
{
    testsupport::ReportSandbox sandbox;
    auto remove = [&](const char* name) { std::filesystem::remove(dir_.file(name)); };
    struct Case {
        const char* label;
        std::function<void()> run;
        const char* logged;
    };
    const Case cases[] = {
        {"kz.cfg missing", [&] { ReadConfig("kz.cfg", true); },
         "Function:CApp::readConfig: cannot open file ''.\n"},
        {"a directive without its value", [&] {
             dir_.write("kz.cfg", configText({"Sound=", "; a note", "Sound=on"}));
             ReadConfig("kz.cfg", true);
         }, "CApp::readConfig: line 1 of 'kz.cfg': 'Sound' has no value; the line is skipped.\n"},
        {"a value too long for its setting", [&] {
             dir_.write("kz.cfg", configText({"AcctLastName=" + std::string(2000, 'x')}));
             ReadConfig("kz.cfg", true);
         }, "CApp::readConfig: the value of 'AcctLastName' is 2000 bytes long, longer than the 31 it may have; it is not "
            "used.\n"},
        {"chardata.mul missing", [&] { remove("chardata.mul"); LoadCharData(); },
         "CApp::LoadCharData: cannot open file 'chardata.mul'.\n"},
        {"chardata.mul short", [&] {
             // These arguments yield the 6 bytes reported below.
             dir_.write("chardata.mul", testsupport::charDataBytes({1, 2, 3}, {}));
             LoadCharData();
         }, "CApp::LoadCharData: 'chardata.mul' holds 6 of 20 bytes; the rest keep their defaults.\n"},
        {"ignore.lst missing", [&] { remove("ignore.lst"); LoadFilterLists(); },
         "LoadFilterLists: no 'ignore.lst'; the ignore list stays empty.\n"},
        {"ignore.lst cut", [&] {
             auto bytes = testsupport::ignoreListBytes({{"Alice", 5}});
             // Three spare bytes after the one record form the cut record that the log reports.
             bytes.resize(bytes.size() + 3);
             dir_.write("ignore.lst", bytes);
             LoadFilterLists();
         }, "LoadFilterLists: 'ignore.lst' ends in a cut record of 3 bytes; it is ignored.\n"},
        {"kzbscene.lst missing", [&] { remove("kzbscene.lst"); LoadFilterLists(); },
         "LoadFilterLists: no 'kzbscene.lst'; the word list stays empty.\n"},
        {"speech.mul missing", [&] { remove("speech.mul"); LoadSpeechKeywords(); },
         "LoadSpeechKeywords: no 'speech.mul'; there are no speech keywords.\n"},
        {"speech.mul cut", [&] {
             auto bytes = testsupport::speechMulBytes({{1, "hail"}, {2, "bank"}});
             // Dropping the last byte cuts the second entry, which the log numbers 1.
             bytes.pop_back();
             dir_.write("speech.mul", bytes);
             LoadSpeechKeywords();
         }, "LoadSpeechKeywords: entry 1 of 'speech.mul' is cut short; the list ends there.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Remembering the log's size lets each case look only at what it added.
        const size_t before = sandbox.read("KZReport0.log").size();
        c.run();
        const std::string logged = sandbox.read("KZReport0.log").substr(before);
        EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        EXPECT_EQ(logged.find("line 2"), std::string::npos) << "a comment line is no damage";
    }
}

/** Every folder of the tree read-only (0555), or writable by its owner again (0755). */
void setFoldersWritable(const std::filesystem::path& root, bool writable)
{
    namespace fs = std::filesystem;
    // The mode is 0555, or 0755 when writable. Read and execute stay, so the recursive walk below
    // can still list and enter each folder after its parent has been made read-only.
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec |
                           (writable ? fs::perms::owner_write : fs::perms::none);
    fs::permissions(root, mode);
    // Only folders change; files keep their modes.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_directory()) fs::permissions(entry.path(), mode);
}

using testsupport::giveUpSuperuser;

// Every rewrite is made to fail in two ways: by read-only folders, in a child process that gives
// up superuser rights, or by an injected write failure in this process. Afterwards the target file
// must hold its original bytes, and no ".tmp" file may remain anywhere in the tree.
TEST_F(ConfigTest, EveryRewriteThatFailsLeavesTheOriginalWhole)
{
    platform::ScopedExitHook exitHook;
    const std::string copy = "Desktop/bob/Lake/Mary/kz.cfg";
    // Turns the helpers' byte vectors into strings so that all the originals compare alike.
    const auto bytesOf = [](const std::vector<unsigned char>& v) { return std::string(v.begin(), v.end()); };
    const std::map<std::string, std::string> originals = {
        {"kz.cfg", configText({"Sound=on", "SoundVol=5"})},
        {copy, configText({"SoundVol=3", "Season=2"})},
        {"ignore.lst", bytesOf(testsupport::ignoreListBytes({{"Alice", 5}}))},
        {"kzbscene.lst", bytesOf(testsupport::obsceneListBytes({u"alpha"}))},
        {"chardata.mul", bytesOf(testsupport::charDataBytes({1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}))},
    };
    struct Rewrite {
        const char* label;
        std::string file;
        bool character;
        std::function<bool()> failed;  // runs it; true when it told its caller it failed (or cannot tell)
    };
    const Rewrite rewrites[] = {
        {"a directive line replaced", "kz.cfg", false, [] { saveConfigDirective(CFG_Sound, "off"); return true; }},
        {"a directive appended", "kz.cfg", false, [] { saveConfigDirective(CFG_Music, "off"); return true; }},
        {"the option block", "kz.cfg", false, [] { return !SaveConfigOptionsOldWay(); }},
        {"the option block of the character's copy", copy, true, [] { SaveConfigOptions(); return true; }},
        {"the ignore list", "ignore.lst", false, [] { return SaveFilterList(1) == 0; }},
        {"the word list", "kzbscene.lst", false, [] { return SaveFilterList(0) == 0; }},
        {"the character data", "chardata.mul", false, [] { SaveCharData(); return true; }},
    };
    for (const bool readOnlyFolder : {false, true}) {
        for (const Rewrite& r : rewrites) {
            SCOPED_TRACE(std::string(r.label) + (readOnlyFolder ? " into a read-only folder" : " with a failing write"));
            // All originals are written again before each case, so an earlier case cannot leave a
            // changed file behind.
            for (const auto& [name, bytes] : originals) dir_.write(name, bytes);
            ResetConfigStore();
            ResetPlayerFiles();
            if (r.character) chooseCharacter("bob", "Lake", "Mary");
            // Memory is made to differ from the files, so each save has new content to write:
            // Sound 0, an ignore list holding "Zed" and a word list holding "other".
            Sound = 0;
            IgnoreList.assign(1, IgnoreEntry{});
            CopyConfigText(IgnoreList[0].name, "Zed");
            ObsceneWords.assign(1, u"other");

            if (readOnlyFolder) {
                setFoldersWritable(dir_.path(), false);
                // EXPECT_EXIT runs the block in a child process. Superuser rights would override
                // the read-only modes, so they are given up there first, and std::_Exit reports 0
                // when the rewrite said it failed.
                EXPECT_EXIT({ giveUpSuperuser(); std::_Exit(r.failed() ? 0 : 1); }, ::testing::ExitedWithCode(0), "");
                // Made writable again before the checks and before the next case writes the
                // originals.
                setFoldersWritable(dir_.path(), true);
            } else {
                platform::ScopedWriteFailureForTests failure(3);
                // With the injected failure, the rewrite must report failing in this process.
                EXPECT_TRUE(r.failed());
            }
            // The target keeps its original bytes in both ways of failing.
            EXPECT_EQ(dir_.read(r.file), originals.at(r.file));
            // The whole tree, Desktop included, is searched for leftover ".tmp" files.
            for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path()))
                EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
        }
    }
}

} // namespace
