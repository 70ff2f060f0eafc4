/** @file Tests of the journal: the 100-line window, the journal windows, the log file's bytes and system messages. */
#include "client/render/text_manager.h"

#include "client/core/config_store.h"
#include "client/data/font_manager.h"
#include "client/data/unicode_font.h"
#include "tests/support/file_damage.h"
#include "tests/support/font_builder.h"
#include "tests/support/maker_fakes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unicode_font_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class FakeJournalView final : public JournalView {
public:
    // The view's first shown entry, which ScrollToEnd moves to the journal's newest line.
    const JournalEntry* first = nullptr;
    bool held = false;
    // These counters record how many times the journal called each method on this view.
    int scrolls = 0;
    int syncs = 0;
    int redraws = 0;

    const JournalEntry* FirstShown() const override { return first; }
    void SetFirstShown(const JournalEntry* entry) override { first = entry; }
    bool Held() const override { return held; }
    void ScrollToEnd() override
    {
        ++scrolls;
        // A view that is not held follows the end by showing the newest line.
        first = TextManager::Newest();
    }
    void SyncThumb() override { ++syncs; }
    void Redraw() override { ++redraws; }
};

class TextManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The config store is reset before the journal starts so that settings such as SaveJournal
        // and JournalSaveFile begin from their defaults in each test.
        ResetConfigStore();
        // 16-bit lines are measured with the Unicode fonts; an empty one is enough.
        unicodeFont_ = testsupport::buildUnicodeFont({});
        // Every Unicode font slot up to kUnicodeFontCount gets the same empty font bytes, so any
        // of them can measure 16-bit lines.
        for (int32_t font = 0; font < kUnicodeFontCount; ++font)
            setUnicodeFontData(font, unicodeFont_.data(), unicodeFont_.size());
        // The journal starts only after the fonts are installed, and TearDown shuts it down before
        // unloading them.
        TextManager::startup();
    }
    void TearDown() override
    {
        TextManager::shutdown();
        testsupport::InstallSystemBarkMaker(nullptr);
        FontManager::unloadFonts();
        unloadUnicodeFonts();
        ResetConfigStore();
    }

    /** Logging into the temporary folder, in 8-bit or 16-bit mode. */
    std::string logTo(const std::string& name, bool unicode)
    {
        // Logging needs SaveJournal on, JournalSaveUnicode chosen and the path copied into
        // JournalSaveFile; the returned path lies inside the test's temporary folder.
        SaveJournal = 1;
        JournalSaveUnicode = unicode ? 1 : 0;
        const std::string path = dir_.file(name);
        CopyConfigText(JournalSaveFile, path.c_str());
        return path;
    }

    static std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

    testsupport::TempDir dir_;
    std::vector<uint8_t> unicodeFont_;
};

TEST_F(TextManagerTest, TheHundredAndFirstLineDropsTheOldestAndMovesAWindowShowingIt)
{
    FakeJournalView pinned;
    FakeJournalView following;
    pinned.held = true;
    TextManager::RegisterJournalView(&pinned);
    TextManager::RegisterJournalView(&following);

    // AddJournalLine returns the line count after adding, so the i-th add returns i + 1 while
    // there is room.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(TextManager::AddJournalLine(("line " + std::to_string(i)).c_str(), i), i + 1);
    pinned.first = TextManager::Oldest();
    ASSERT_EQ(TextManager::Oldest()->text, "line 0");

    // At 100 lines the oldest is dropped first, so the count stays at 100.
    EXPECT_EQ(TextManager::AddJournalLine("line 100", 7), 100);
    EXPECT_EQ(TextManager::Count(), 100);
    EXPECT_EQ(TextManager::Oldest()->text, "line 1");
    EXPECT_EQ(TextManager::Oldest()->previous, nullptr);
    EXPECT_EQ(TextManager::Newest()->text, "line 100");
    EXPECT_EQ(TextManager::Newest()->hue, 7);
    // The held window kept its place on the (new) first line; the other follows the end.
    EXPECT_EQ(pinned.first, TextManager::Oldest());
    EXPECT_EQ(pinned.scrolls, 0);
    EXPECT_EQ(following.first, TextManager::Newest());
    // Each of the 101 adds scrolls the following view once. The held view is never scrolled, yet
    // its thumb is synced and it is redrawn on every add.
    EXPECT_EQ(following.scrolls, 101);
    EXPECT_EQ(pinned.syncs, 101);
    EXPECT_EQ(pinned.redraws, 101);

    // The list is whole in both directions.
    int forward = 0;
    // Walking next links from the oldest and previous links from the newest must each reach 100
    // entries, which shows the drop relinked both ends.
    for (const JournalEntry* e = TextManager::Oldest(); e != nullptr; e = e->next) ++forward;
    int backward = 0;
    for (const JournalEntry* e = TextManager::Newest(); e != nullptr; e = e->previous) ++backward;
    EXPECT_EQ(forward, 100);
    EXPECT_EQ(backward, 100);

    // Once unregistered, views get no more calls, so the scroll count stays at 101.
    TextManager::UnregisterJournalView(&pinned);
    TextManager::UnregisterJournalView(&following);
    TextManager::AddJournalLine("after", 0);
    EXPECT_EQ(following.scrolls, 101);
}

TEST_F(TextManagerTest, TheLogFileHoldsEachLineInTheChosenByteOrder)
{
    // These are four UTF-16 units: 'a', 0xE9, 'b' and 0x4E2D, the last written little-endian as 2D
    // 4E.
    const std::u16string wide = u"a\u00e9b\u4e2d";
    struct Case {
        const char* label;
        bool unicode;
        bool wideLine;
        std::vector<unsigned char> bytes;
    };
    // An 8-bit log ends each line with 0x0A. A 16-bit log writes little-endian units and ends with
    // 0x0A then 0x0D. An 8-bit line in a 16-bit log widens each byte, so 0xFF becomes FF 00. A
    // wide line in an 8-bit log keeps only 'a' and 'b'.
    const Case cases[] = {
        {"8-bit line, 8-bit log", false, false, {'a', 0xE9, 0x80, 0xFF, 0x0A}},
        {"8-bit line, 16-bit log widens each byte", true, false, {0x61, 0, 0xE9, 0, 0x80, 0, 0xFF, 0, 0x0A, 0, 0x0D, 0}},
        {"16-bit line, 16-bit log", true, true, {0x61, 0, 0xE9, 0, 0x62, 0, 0x2D, 0x4E, 0x0A, 0, 0x0D, 0}},
        {"16-bit line, 8-bit log drops units of 128 and up", false, true, {'a', 'b', 0x0A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Shutting down before each case makes the next line open the newly named log.
        TextManager::shutdown();
        // The first 14 characters of each label give four distinct names, for example "8-bit line,
        // 16.txt".
        const std::string name = std::string(c.label).substr(0, 14) + ".txt";
        logTo(name, c.unicode);
        if (c.wideLine) TextManager::AddUnicodeJournalLine(wide.c_str(), 0);
        else TextManager::AddJournalLine("a\xE9\x80\xFF", 0);
        EXPECT_EQ(bytesOf(dir_.read(name)), c.bytes);
    }
}

TEST_F(TextManagerTest, TheLogAppendsStaysOffWithoutTheSettingAndRetriesAnOpenThatFailed)
{
    const std::string name = "sub/journal.txt";
    dir_.write("sub/journal.txt", std::string("old\n"));
    logTo(name, false);
    // The path is set but saving is off, so the existing file keeps its "old\n" untouched.
    SaveJournal = 0;
    TextManager::AddJournalLine("not written", 0);
    EXPECT_EQ(dir_.read(name), "old\n");

    SaveJournal = 1;
    TextManager::AddJournalLine("one", 0);
    TextManager::AddJournalLine("two", 0);
    // Lines are appended after the existing contents, not written over them.
    EXPECT_EQ(dir_.read(name), "old\none\ntwo\n");

    // A folder that does not exist yet: nothing is written, and the next line tries again.
    TextManager::shutdown();
    const std::string later = "later/journal.txt";
    logTo(later, false);
    TextManager::AddJournalLine("lost", 0);
    std::filesystem::create_directories(dir_.path() / "later");
    TextManager::AddJournalLine("kept", 0);
    EXPECT_EQ(dir_.read(later), "kept\n");
    // Both lines are kept in memory even though the first never reached a file; the shutdown above
    // emptied the earlier ones.
    EXPECT_EQ(TextManager::Count(), 2);
}

TEST_F(TextManagerTest, EachCharactersLinesGoToTheFileHerSettingsName)
{
    // Tessa's copy names her file; the end of her login, then Ann's copy names another.
    logTo("tessa.txt", false);
    TextManager::AddJournalLine("Tessa's", 0);
    ASSERT_FALSE(TextManager::SessionIsFresh());
    // Resetting the session marks it fresh, so the next line opens whatever file the settings name
    // by then.
    TextManager::ResetSession();
    EXPECT_TRUE(TextManager::SessionIsFresh());
    logTo("ann.txt", false);
    TextManager::AddJournalLine("Ann's", 0);
    EXPECT_EQ(dir_.read("ann.txt"), "Ann's\n");
    EXPECT_EQ(dir_.read("tessa.txt"), "Tessa's\n");
    // A file named anew within a login takes the lines from then on.
    logTo("other.txt", false);
    TextManager::AddJournalLine("later", 0);
    EXPECT_EQ(dir_.read("other.txt"), "later\n");
    EXPECT_EQ(dir_.read("ann.txt"), "Ann's\n");
}

TEST_F(TextManagerTest, SystemMessagesNeedALoadedFontAndSuppressionStopsRecording)
{
    std::vector<std::string> barks;
    testsupport::InstallSystemBarkMaker([&barks](const char* text, int32_t hue, int32_t font) -> CGump* {
        barks.push_back(std::string(text) + "/" + std::to_string(hue) + "/" + std::to_string(font));
        TextManager::AddJournalLine(text, hue);
        return nullptr;
    });
    // Starting the prefix mode at 3 shows both that a message refused for lack of fonts leaves it
    // alone and that a shown one sets it to 1.
    TextManager::PrefixMode() = 3;

    // No fonts: nothing shown, nothing recorded, the prefix untouched.
    EXPECT_EQ(TextManager::AddSystemMessage(0, 3, "It begins to rain."), nullptr);
    EXPECT_TRUE(barks.empty());
    EXPECT_EQ(TextManager::Count(), 0);
    EXPECT_EQ(TextManager::PrefixMode(), 3);

    // Only slots 3 and 9 hold fonts, so loading reports 2.
    std::vector<std::optional<testsupport::AsciiFontSpec>> slots(10);
    slots[3] = testsupport::blockFont(6, 11, 0);
    slots[9] = testsupport::blockFont(5, 13, 0);
    const std::vector<uint8_t> fonts = testsupport::buildFontsMul(slots);
    ASSERT_EQ(FontManager::loadFontsFrom(fonts.data(), fonts.size()), 2);

    // The fake bark maker records text, hue and font and then adds the journal line itself, which
    // is how the count reaches 1.
    TextManager::services().AddSystemMessage(33, 3, "It begins to rain.");
    ASSERT_EQ(barks.size(), 1u);
    EXPECT_EQ(barks[0], "It begins to rain./33/3");
    EXPECT_EQ(TextManager::PrefixMode(), 1);
    ASSERT_EQ(TextManager::Count(), 1);
    EXPECT_EQ(TextManager::Newest()->height, 13); // measured in font 9
    EXPECT_EQ(TextManager::Newest()->huePassed, 33);
    EXPECT_EQ(TextManager::Newest()->wide, 0);

    // While suppressed, neither 8-bit nor 16-bit lines are recorded.
    TextManager::services().SetJournalSuppressed(true);
    TextManager::AddJournalLine("hidden", 0);
    TextManager::AddUnicodeJournalLine(u"hidden", 0);
    EXPECT_EQ(TextManager::Count(), 1);
    TextManager::services().SetJournalSuppressed(false);
    TextManager::AddUnicodeJournalLine(u"seen", 0);
    EXPECT_EQ(TextManager::Count(), 2);
    EXPECT_EQ(TextManager::Newest()->wideText, u"seen");
    // The 16-bit line is measured with the empty Unicode fonts installed in SetUp, and the test
    // expects a height of 18.
    EXPECT_EQ(TextManager::Newest()->height, 18);
}

} // namespace

namespace {

// The journal's log file, damaged in each way, takes the lines without waiting and without a
// sanitizer's report: a pipe or a folder in its place is no log (the journal goes on in memory and
// the pipe stays), and what is a file is appended to, however large or cut.
TEST_F(TextManagerTest, AJournalFileDamagedEveryWayTakesItsLinesWithoutHarm)
{
    const std::string lines = "Tessa: hail\nAnn: well met\n";
    const std::vector<uint8_t> pristine(lines.begin(), lines.end());
    // Every damage is tried against both an 8-bit and a 16-bit log.
    for (const bool unicode : {false, true})
        for (const testsupport::FileDamage& damage : testsupport::fileDamages(testsupport::lineCuts(pristine))) {
            SCOPED_TRACE(damage.what + (unicode ? ", 16-bit log" : ", 8-bit log"));
            TextManager::shutdown();
            const std::filesystem::path path = dir_.path() / "journal.txt";
            // The previous case may have left a pipe or a folder at this path, so it is removed
            // before the next damage is applied.
            std::filesystem::remove_all(path);
            damage.apply(path, pristine);
            const bool file = std::filesystem::is_regular_file(path);
            const uintmax_t before = file ? std::filesystem::file_size(path) : 0;
            logTo("journal.txt", unicode);
            // The time bound turns a log open that blocks, such as on a pipe, into a failure
            // instead of a hang.
            testsupport::withinSeconds(30, "a journal line over " + damage.what, [] {
                TextManager::AddJournalLine("one", 0);
                TextManager::AddJournalLine("two", 0);
            });
            EXPECT_EQ(TextManager::Count(), 2);
            EXPECT_EQ(std::filesystem::is_regular_file(path), file) << "a pipe or folder was replaced";
            if (file) {
                // In 8-bit mode "one\n" and "two\n" add 8 bytes. In 16-bit mode each line is four
                // characters plus 0x0D, which is 5 units or 10 bytes, so 20 bytes in all.
                EXPECT_EQ(std::filesystem::file_size(path), before + (unicode ? 20u : 8u)) << "not appended";
            }
        }
}

} // namespace
