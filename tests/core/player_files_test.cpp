/** @file Tests of chardata.mul, ignore.lst, kzbscene.lst, speech.mul, stored-password shifting and the character-name check. */
#include "tests/core/config_test_fixture.h"

#include "client/core/app.h"

#include "platform/fs/path.h"
#include "tests/support/config_fixtures.h"
#include "tests/support/unreadable_file.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testsupport::ConfigTest;

// With no file to read, LoadCharData keeps the hues it had (995, 690 and 549).
TEST_F(ConfigTest, CharDataComesFromTheCharacterCopyFirst)
{
    LoadCharData();  // nothing to read: the current hues keep their values
    EXPECT_EQ(CurrentSpeechHue, 995);
    EXPECT_EQ(CharDataSpeechHues[4], 690);
    EXPECT_EQ(CharDataEmoteHues[4], 549);

    // With DefaultChar 1, the second value of each list (2 and 7) becomes the current hue.
    dir_.write("chardata.mul", testsupport::charDataBytes({1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}));
    DefaultChar = 1;
    LoadCharData();
    EXPECT_EQ(CurrentSpeechHue, 2);
    EXPECT_EQ(CurrentEmoteHue, 7);

    chooseCharacter("bob", "Lake", "Mary");
    const auto marysCopy = testsupport::charDataBytes({11, 12, 13, 14, 15}, {16, 17});
    dir_.write("Desktop/bob/Lake/Mary/chardata.mul", marysCopy);
    // Named, but not in the world (the login screens after Mary was played): her copy is
    // neither read nor written; the shared file serves.
    g_bInGame = false;
    LoadCharData();
    EXPECT_EQ(CurrentSpeechHue, 2);
    SaveCharData();
    EXPECT_EQ(dir_.read("Desktop/bob/Lake/Mary/chardata.mul"), std::string(marysCopy.begin(), marysCopy.end()));

    // In the world her copy wins: slot 1 gives 12 and 17. Her emote list holds only two values, so
    // later slots keep 549.
    g_bInGame = true;
    LoadCharData();
    EXPECT_EQ(CurrentSpeechHue, 12);
    EXPECT_EQ(CurrentEmoteHue, 17);
    EXPECT_EQ(CharDataEmoteHues[2], 549);  // past the end of the short file

    // The save writes the full 20 bytes, five speech and five emote hues of two bytes each, even
    // though the copy it read held only seven values.
    CharDataSpeechHues[3] = 0xBEEF;
    SaveCharData();
    EXPECT_EQ(dir_.read("Desktop/bob/Lake/Mary/chardata.mul").size(), 20u);
    // Resetting and loading again proves that 0xBEEF and the default 549 in slot 2 both come back
    // from the saved file.
    ResetPlayerFiles();
    LoadCharData();
    g_bInGame = false;
    EXPECT_EQ(CharDataSpeechHues[3], 0xBEEF);
    EXPECT_EQ(CharDataEmoteHues[2], 549);
}

// Ignore records have a fixed size. A 30-character name fills its field and still reads back as a
// terminated string, and three trailing bytes too short for a record are dropped.
TEST_F(ConfigTest, IgnoreListKeepsFullNamesTerminated)
{
    const std::string full(30, 'Z');
    auto bytes = testsupport::ignoreListBytes({{"Alice", 0x40000001u}, {full, 0xDEADBEEFu}});
    bytes.insert(bytes.end(), {'x', 'y', 'z'});  // a cut-off record at the end is dropped
    dir_.write("ignore.lst", bytes);
    LoadFilterLists();
    ASSERT_EQ(IgnoreList.size(), 2u);
    EXPECT_STREQ(IgnoreList[0].name, "Alice");
    EXPECT_EQ(std::string(IgnoreList[1].name), full);
    EXPECT_TRUE(IsSerialIgnored(0xDEADBEEFu));
    EXPECT_FALSE(IsSerialIgnored(0x40000002u));

    // Unchanged, the list is not written; changed, it is written whole from its records.
    ASSERT_EQ(SaveFilterList(1), 1);
    EXPECT_EQ(dir_.read("ignore.lst"), std::string(bytes.begin(), bytes.end()));
    IgnoreEntry bob;
    std::strcpy(bob.name, "Bob");
    bob.serial = 9;
    IgnoreList.push_back(bob);
    ASSERT_EQ(SaveFilterList(1), 1);
    const auto expected = testsupport::ignoreListBytes({{"Alice", 0x40000001u}, {full, 0xDEADBEEFu}, {"Bob", 9}});
    EXPECT_EQ(dir_.read("ignore.lst"), std::string(expected.begin(), expected.end()));
    EXPECT_EQ(SaveFilterList(7), 0);
}

// An empty word is skipped and a 40-unit word is cut to 30. The saved file holds the loaded words
// plus the added one, and reloading finds all four.
TEST_F(ConfigTest, ObsceneWordListRoundTripsAndCutsLongWords)
{
    dir_.write("kzbscene.lst", testsupport::obsceneListBytes({u"alpha", u"", u"beta", std::u16string(40, u'q')}));
    LoadFilterLists();
    ASSERT_EQ(ObsceneWords.size(), 3u);
    EXPECT_EQ(ObsceneWords[0], u"alpha");
    EXPECT_EQ(ObsceneWords[1], u"beta");
    EXPECT_EQ(ObsceneWords[2], std::u16string(30, u'q'));

    ObsceneWords.push_back(u"gamma");
    ASSERT_EQ(SaveFilterList(0), 1);
    const std::string written = dir_.read("kzbscene.lst");
    const auto expected = testsupport::obsceneListBytes({u"alpha", u"beta", std::u16string(30, u'q'), u"gamma"});
    EXPECT_EQ(written, std::string(expected.begin(), expected.end()));
    ObsceneWords.clear();
    LoadFilterLists();
    EXPECT_EQ(ObsceneWords.size(), 4u);
}

TEST_F(ConfigTest, FilterListsOfAnyLengthWriteBackWholeAndARefusedListIsNotWrittenOver)
{
    // 300 of each: every entry is loaded and written back as it was read.
    std::vector<std::pair<std::string, uint32_t>> names;
    std::vector<std::u16string> words;
    for (int i = 0; i < 300; ++i) {
        names.emplace_back(i == 299 ? std::string(30, 'N') : "Name" + std::to_string(i), 0x1000u + static_cast<uint32_t>(i));
        words.push_back(i == 299 ? std::u16string(30, u'w') : u"word" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
    }
    const auto ignoreBytes = testsupport::ignoreListBytes(names);
    const auto wordBytes = testsupport::obsceneListBytes(words);
    // 10200 bytes hold 300 records of 34 bytes each, the same record size the single-entry file at
    // the end shows.
    ASSERT_EQ(ignoreBytes.size(), 10200u);
    dir_.write("ignore.lst", ignoreBytes);
    dir_.write("kzbscene.lst", wordBytes);
    LoadFilterLists();
    EXPECT_EQ(IgnoreList.size(), 300u);
    EXPECT_EQ(ObsceneWords.size(), 300u);
    EXPECT_TRUE(IsSerialIgnored(0x1000u + 299));
    ASSERT_EQ(SaveFilterList(1), 1);
    ASSERT_EQ(SaveFilterList(0), 1);
    EXPECT_EQ(dir_.read("ignore.lst"), std::string(ignoreBytes.begin(), ignoreBytes.end()));
    EXPECT_EQ(dir_.read("kzbscene.lst"), std::string(wordBytes.begin(), wordBytes.end()));

    // Over the read limit: the lists stay empty, and saving them leaves the files as they are.
    const std::string big(2 * 1024 * 1024, 'Z');
    // A 2 MiB file is over the read limit. Both lists load empty, and since they were refused,
    // SaveFilterList returns 0 rather than replacing the file with an empty list.
    dir_.write("ignore.lst", big);
    dir_.write("kzbscene.lst", big);
    LoadFilterLists();
    EXPECT_TRUE(IgnoreList.empty());
    EXPECT_TRUE(ObsceneWords.empty());
    EXPECT_EQ(SaveFilterList(1), 0);
    EXPECT_EQ(SaveFilterList(0), 0);
    EXPECT_EQ(dir_.read("ignore.lst"), big);
    EXPECT_EQ(dir_.read("kzbscene.lst"), big);

    // No permission to read them: the same.
    for (const char* name : {"ignore.lst", "kzbscene.lst"}) {
        SCOPED_TRACE(name);
        dir_.write("ignore.lst", ignoreBytes);
        dir_.write("kzbscene.lst", wordBytes);
        const std::string before = dir_.read(name);
        {
            // The load and save run in a death-test child that first drops superuser, because
            // superuser could read the file anyway. The lists are then filled so a save would have
            // data; exit code 0 means SaveFilterList refused.
            testsupport::UnreadableFile unreadable(dir_.path(), dir_.file(name));
            EXPECT_EXIT(
                {
                    testsupport::giveUpSuperuser();
                    LoadFilterLists();
                    IgnoreList.assign(1, IgnoreEntry{});
                    ObsceneWords.assign(1, u"other");
                    std::_Exit(SaveFilterList(name[0] == 'i' ? 1 : 0) == 0 ? 0 : 1);
                },
                ::testing::ExitedWithCode(0), "");
        }
        EXPECT_EQ(dir_.read(name), before);
    }

    // A missing list is still created.
    std::remove(dir_.file("ignore.lst").c_str());
    // A missing file is not a refused one, so saving creates it: one record gives 34 bytes.
    LoadFilterLists();
    IgnoreList.assign(1, IgnoreEntry{});
    CopyConfigText(IgnoreList[0].name, "Zed");
    EXPECT_EQ(SaveFilterList(1), 1);
    EXPECT_EQ(dir_.read("ignore.lst").size(), 34u);
}

// ReadShiftedWideLine takes LF, CR LF, LF CR and CR as line ends. A pair counts as one end, so no
// empty line appears between "one" and "two", and at the end of the file an empty line is
// returned.
TEST_F(ConfigTest, ShiftedLinesPairLineEnds)
{
    struct Case {
        const char* label;
        std::u16string eol;
    };
    const Case cases[] = {{"LF", u"\n"}, {"CR LF", u"\r\n"}, {"LF CR", u"\n\r"}, {"CR", u"\r"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto bytes = testsupport::obsceneListBytes({u"one", u"two"}, c.eol);
        const std::string path = dir_.write("lines.bin", bytes);
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(std::u16string(ReadShiftedWideLine(f)), u"one");
        EXPECT_EQ(std::u16string(ReadShiftedWideLine(f)), u"two");
        EXPECT_EQ(std::u16string(ReadShiftedWideLine(f)), u"");
        EXPECT_TRUE(std::feof(f));
        std::fclose(f);
    }
    // A line longer than the shared buffer is cut and the next line still starts in the right place.
    const auto bytes = testsupport::obsceneListBytes({std::u16string(1000, u'x'), u"next"});
    const std::string path = dir_.write("long.bin", bytes);
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The 1000-unit line is cut to kShiftedLineCapacity - 1 units, leaving one for the terminator.
    // The rest of it is skipped so that "next" is the following line.
    EXPECT_EQ(std::u16string(ReadShiftedWideLine(f)), std::u16string(kShiftedLineCapacity - 1, u'x'));
    EXPECT_EQ(std::u16string(ReadShiftedWideLine(f)), u"next");
    std::fclose(f);
}

// Reading the same bytes from memory with ReadObsceneWords must give the list LoadFilterLists
// reads from the file. The cases cover an empty line, a long line, a half unit at the end and an
// empty file.
TEST_F(ConfigTest, TheWordListReadsTheSameFromTheFileAndFromMemory)
{
    struct Case {
        const char* label;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases = {
        {"CR LF", testsupport::obsceneListBytes({u"one", u"two"}, u"\r\n")},
        {"LF CR", testsupport::obsceneListBytes({u"one", u"", u"two"}, u"\n\r")},
        {"long", testsupport::obsceneListBytes({std::u16string(1000, u'x'), u"next"})},
        {"cut unit", testsupport::obsceneListBytes({u"one"})},
        {"empty", {}},
    };
    // cases[3] is "cut unit"; one extra byte leaves half a unit after the last word.
    cases[3].bytes.push_back('a' + 13); // half a unit at the end
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        dir_.write("kzbscene.lst", c.bytes);
        LoadFilterLists();
        std::vector<std::u16string> fromFile;
        fromFile = ObsceneWords;
        ReadObsceneWords(std::string(c.bytes.begin(), c.bytes.end()));
        const std::vector<std::u16string> fromMemory = ObsceneWords;
        EXPECT_EQ(fromMemory, fromFile);
        // Only fewer than two bytes, which cannot hold one full unit, give an empty list.
        EXPECT_EQ(fromMemory.empty(), c.bytes.size() < 2);
    }
}

TEST_F(ConfigTest, SpeechKeywordsStopAtACutEntry)
{
    // Trimming 4 bytes cuts the fourth entry, so loading stops there with three entries. The
    // container keeps duplicates in key order ("*bank*" twice, and '*' sorts before 'h'). A
    // missing file leaves it empty.
    auto bytes = testsupport::speechMulBytes({{3, "*bank*"}, {1, "hail"}, {7, "*bank*"}, {2, "cut short"}});
    bytes.resize(bytes.size() - 4);
    dir_.write("speech.mul", bytes);
    LoadSpeechKeywords();
    ASSERT_EQ(SpeechKeywords.size(), 3u);
    EXPECT_EQ(SpeechKeywords.begin()->first, "*bank*");
    EXPECT_EQ(SpeechKeywords.count("*bank*"), 2u);
    EXPECT_EQ(SpeechKeywords.find("hail")->second, 1);

    std::remove(dir_.file("speech.mul").c_str());
    LoadSpeechKeywords();
    EXPECT_TRUE(SpeechKeywords.empty());
}

TEST_F(ConfigTest, PlayerFilesOnTheCDFolderAreReadAndSavedThere)
{
    // With a CD folder in use, all four files are read from and saved into it. The listing proves
    // nothing else was created beside "cd" and the lock file.
    const std::string cd = useCDFolder("cd");
    dir_.write(cd + "chardata.mul", testsupport::charDataBytes({1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}));
    dir_.write(cd + "ignore.lst", testsupport::ignoreListBytes({{"Alice", 5}}));
    dir_.write(cd + "kzbscene.lst", testsupport::obsceneListBytes({u"alpha"}));
    dir_.write(cd + "speech.mul", testsupport::speechMulBytes({{1, "hail"}}));
    LoadCharData();
    LoadFilterLists();
    LoadSpeechKeywords();
    EXPECT_EQ(CurrentSpeechHue, 1);
    EXPECT_EQ(IgnoreList.size(), 1u);
    EXPECT_EQ(ObsceneWords.size(), 1u);
    EXPECT_EQ(SpeechKeywords.size(), 1u);

    CharDataSpeechHues[0] = 42;
    SaveCharData();
    IgnoreList.clear();
    ASSERT_EQ(SaveFilterList(1), 1);
    // 42 is 0x2A, stored low byte first. The cleared ignore list is saved as an empty file.
    EXPECT_EQ(dir_.read(cd + "chardata.mul").substr(0, 2), std::string("\x2A\0", 2));
    EXPECT_EQ(dir_.read(cd + "ignore.lst"), "");
    EXPECT_EQ(platform::listDirectory(dir_.path().string()), (std::vector<std::string>{"cd", "kzfiles.lock"}));
}

TEST(StoredPasswords, ShiftMapsPrintableTextOneToOne)
{
    // Printable codes move up by 13 within 33..127, wrapping. 114 becomes 127, 115 becomes 128 -
    // 95 = 33, 126 becomes 44, and a space (32) becomes 45, so the stored form holds no space.
    const std::pair<int, int> cases[] = {{114, 127}, {115, 33}, {32, 45}, {126, 44}, {65, 78}};
    for (const auto& [plain, stored] : cases) {
        const std::string text = EncodeStoredPassword(std::string(1, static_cast<char>(plain)));
        ASSERT_EQ(text.size(), 1u) << plain;
        EXPECT_EQ(static_cast<unsigned char>(text[0]), stored) << plain;
        EXPECT_EQ(DecodeStoredPassword(text), std::string(1, static_cast<char>(plain))) << plain;
    }
    // All 95 printable characters stay one byte and land in 33..127, which the decoder maps back
    // one to one.
    for (int c = 32; c <= 126; ++c) {
        const std::string text = EncodeStoredPassword(std::string(1, static_cast<char>(c)));
        ASSERT_EQ(text.size(), 1u) << c;
        const int stored = static_cast<unsigned char>(text[0]);
        EXPECT_TRUE(stored >= 33 && stored <= 127) << c;
    }
}

// The same passwords as the launcher's test of the form it writes: every character the login
// field takes reads back as typed, and the stored form holds nothing that ends or trims a value.
TEST(StoredPasswords, EveryCharacterTheLoginFieldTakesReadsBackAsTyped)
{
    std::string high;
    // high holds every byte from 0x80 to 0xFF.
    for (int c = 0x80; c <= 0xFF; ++c) high += static_cast<char>(c);
    const std::string passwords[] = {"caf\xE9", "se\xF3r", "gr\xFCn", "\xA0lead and trail\xA0", "\x80\xFF\x9F",
                                     "r r", high, "\xFF" "41"};
    for (const std::string& password : passwords) {
        SCOPED_TRACE(password);
        const std::string stored = EncodeStoredPassword(password);
        // The stored form must hold no space, tab, CR, LF or NUL, any of which could end or trim a
        // config value.
        EXPECT_EQ(stored.find_first_of(std::string(" \t\r\n\0", 5)), std::string::npos);
        EXPECT_EQ(DecodeStoredPassword(stored), password);
        // The in-place decode on a char buffer is checked against the string form.
        char inPlace[1024];
        CopyConfigText(inPlace, stored.c_str());
        DecodeStoredPassword(inPlace);
        EXPECT_EQ(std::string(inPlace), password);
    }
    // c, a and f shift by 13 to p, n and s. The byte 0xE9 is written as \xFF followed by its two
    // hex digits.
    EXPECT_EQ(EncodeStoredPassword("caf\xE9"), "pns\xFF" "E9");
    // A stored form written before the escape (printable text only) reads as it always did.
    EXPECT_EQ(DecodeStoredPassword(std::string_view("`r\x7f")), "Se" "r");
}

// The cases pin exact results, including that a trailing space is accepted. '\'' counts as name
// punctuation, while '_' is an invalid character.
TEST(CharacterNames, FollowTheNamingRules)
{
    const std::pair<const char*, int> cases[] = {
        {"Mary-Ann O'Neil", 0}, {"Mary--Ann", 1}, {"Mary -Ann", 1}, {"Lordan", 1}, {"Mary Lady", 0},
        {"lady Jane", 1},       {"gmBob", 1},     {"Bob", 0},        {"4Bob", 1},   {"Bob3", 1},
        {"", 1},                {"Bob ", 0},      {"Sir Bob", 1},    {"Siren", 0},  {"Bob the King", 1},
        {"Kingsley", 0},        {"Joe.Fuck", 1},  {"Joe-admin", 1},  {"Seerah", 1}, {"Bob_", 1},
        {"Cassandra", 0},       {"Tom Crap", 1},  {"Scrappy", 0},
    };
    for (const auto& [name, rejected] : cases) EXPECT_EQ(IsUnacceptableCharacterName(name), rejected) << name;
    EXPECT_TRUE(IsNamePunctuation('\''));
    EXPECT_FALSE(IsNamePunctuation('_'));
    EXPECT_TRUE(IsInvalidNameChar('_'));
    EXPECT_FALSE(IsInvalidNameChar('z'));
}

} // namespace
