/** @file Tests of the typed-input line: speech modes chosen by the first characters, the length and width limits, recall, party lines, prompt answers and command mode. */
#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/core/player_files.h"
#include "client/core/shared_functions.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/speech_sender.h"
#include "client/world/game_state.h"
#include "client/render/text_manager.h"
#include "client/world/object_manager.h"
#include "tests/support/gump_harness.h"
#include "tests/support/core_service_fakes.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The defaults these tests mean: no macros run; the world's objects come and go without the game windows.
const testsupport::SuiteDefaults kInputLineDefaults("InputLine", {"macros", "world gumps", "system barks"});

using testsupport::GumpEventDriver;
using testsupport::GumpHarness;

// One call the line made to the speech sender: the mode it chose and the text left after any mode
// prefix was taken off.
struct Spoken {
    int mode;
    std::u16string text;
};

// Each test calls start() itself, before it types anything, because the glyph width it passes sets
// how many characters fit under the pixel limit. TearDown undoes start in reverse order.
class InputLine : public ::testing::Test {
protected:
    // With fixed-width fonts the width limit becomes simple arithmetic, for example 6-pixel glyphs
    // let 99 characters fit. The speech hook is installed before the window is made, so every line
    // the window speaks is recorded.
    void start(int glyphWidth)
    {
        harness.useFixedWidthFonts(glyphWidth, 10, 4);
        harness.start();
        TextManager::startup();
        // A fresh game state, so a prompt or a party left over from an earlier test cannot take
        // the typed line.
        Game() = GameState{};
        // Speech is recorded here instead of being sent. The length counts UTF-16 units, so the
        // stored text matches what the window handed over.
        shared.sendUnicodeSpeech = [this](const WideChar* text, int32_t length, int mode) {
            spoken.push_back({mode, std::u16string(text, static_cast<size_t>(length))});
        };
        line = std::make_unique<CInputWindow>();
        // The global pointer and the line services are cleared in TearDown, before the member
        // unique_ptr frees the window, so neither holds a freed window.
        g_pInputWindow = line.get();
        SetInputLineServices(line.get());
    }
    void TearDown() override
    {
        SetInputLineServices(nullptr);
        g_pInputWindow = nullptr;
        Game() = GameState{};
        TextManager::shutdown();
    }
    // Each byte goes in as one typed character, so control bytes in the string act as their keys;
    // in "x\b\bhi" the two '\b' are backspaces.
    void type(const std::string& text)
    {
        for (char c : text)
            driver.typeChar(static_cast<uint8_t>(c));
    }
    // The recorded packets build up over a whole test, so a later call also returns the packets
    // matched by an earlier one.
    std::vector<std::vector<uint8_t>> sentWithId(uint8_t id)
    {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& p : harness.packets().packets)
            if (!p.empty() && p[0] == id)
                out.push_back(p);
        return out;
    }
    // Gives an empty string when the journal has no line yet.
    std::string newestJournalLine() { return TextManager::Newest() != nullptr ? TextManager::Newest()->text : ""; }

    GumpHarness harness;
    testsupport::FakeSharedFunctions shared;
    GumpEventDriver driver{harness};
    std::unique_ptr<CInputWindow> line;
    std::vector<Spoken> spoken;
};

// A prefix counts only when a blank follows it. "! hello" yells "hello" with mode 9, while
// "!hello" is said with the mark kept. After Enter the mode goes back to 0 and the line is empty.
// In "x\b\bhi" the second backspace lands on an empty line and changes nothing.
TEST_F(InputLine, TheFirstCharactersChooseTheSpeechMode)
{
    start(6);
    const struct {
        const char* typed;
        int mode;
        std::u16string text;
    } cases[] = {
        {"! hello", 9, u"hello"},   {"!hello", 0, u"!hello"}, {": waves", 2, u"waves"},
        {"; psst", 8, u"psst"},     {"' plain", 0, u"plain"}, {"a b", 0, u"a b"},
        {"x\b\bhi", 0, u"hi"},
    };
    for (const auto& c : cases) {
        spoken.clear();
        type(c.typed);
        // Character 13 is Enter.
        driver.typeChar(13);
        ASSERT_EQ(spoken.size(), 1u) << c.typed;
        EXPECT_EQ(spoken[0].mode, c.mode) << c.typed;
        EXPECT_EQ(spoken[0].text, c.text) << c.typed;
        EXPECT_EQ(line->SpeechMode(), 0) << c.typed;
        EXPECT_TRUE(line->Line().empty()) << c.typed;
    }
    // An empty line sends nothing.
    spoken.clear();
    driver.typeChar(13);
    EXPECT_TRUE(spoken.empty());
}

// UnicodeSpeech, SpamLimit and the session are process-wide, so the test puts them back at its
// end. A rate counter of 40 against a limit of 10 puts the line in the queue.
TEST_F(InputLine, UnicodeSpeechHeldBackByTheRateLimitGoesOutWhole)
{
    // The game tick that releases the line also runs the music, the sound and the desktop queue.
    testsupport::ExpectDefaults({"music", "sound", "desktop host"});
    start(6);
    UnicodeSpeech = 1;
    SpamLimit = 10;
    AppSession().speechRateCounter = 40;
    SpeakUnicode(u"\u041F\u0440\u0438\u0432\u0435\u0442", 0); // over the limit: held back
    EXPECT_TRUE(spoken.empty());
    ASSERT_EQ(QueuedSpeechLines(), 1u);
    // The line goes out only after the harness clock has moved on and a game tick has run. It
    // leaves as one whole line, with its non-ASCII units intact.
    harness.clock().advance(5000);
    GameTick(1);
    ASSERT_EQ(spoken.size(), 1u);
    EXPECT_EQ(spoken[0].text, u"\u041F\u0440\u0438\u0432\u0435\u0442");
    EXPECT_EQ(spoken[0].mode, 0);
    UnicodeSpeech = 0;
    SpamLimit = 0;
    ResetAppSession();
}

// The shown text is the mode's label, the typed text and a '_' caret. The two backspaces remove
// 'b' and 'a'. The "; " prefix was already used up, so the emptied line falls back to say.
TEST_F(InputLine, TheShownLineCarriesTheModePrefixAndTheCaret)
{
    start(6);
    type("; ab");
    EXPECT_EQ(line->ShownText(), u"Whisper: ab_");
    driver.typeChar(8);
    driver.typeChar(8);
    EXPECT_EQ(line->SpeechMode(), 0) << "an emptied line returns to say";
    EXPECT_EQ(line->ShownText(), u"_");
    type(": x");
    EXPECT_EQ(line->ShownText(), u"Emote: x_");
    EXPECT_EQ(line->ShownHue(), CurrentEmoteHue);
}

TEST_F(InputLine, TheLineHoldsAtMost128Characters)
{
    // 128 × 4 = 512 pixels, which is under 600, so the character count is the limit met first: of
    // the 130 typed, 128 stay.
    start(4); // 128 glyphs of 4 pixels stay under the width limit
    type(std::string(130, 'a'));
    EXPECT_EQ(line->Line().size(), 128u);
}

TEST_F(InputLine, ACharacterThatWouldMakeTheLine600PixelsWideIsRefused)
{
    start(6); // the 100th glyph would reach 600 pixels
    type(std::string(120, 'a'));
    // 99 × 6 = 594 pixels fits. Each refused character is dropped, and the ones typed after it are
    // refused too.
    EXPECT_EQ(line->Line().size(), 99u);
}

TEST_F(InputLine, CtrlQRecallsTheLastLineInItsModeAndSwallowsTheQ)
{
    start(6);
    type("! run");
    driver.typeChar(13);
    // Ctrl is held while Q goes down, and the typed character arrives as 17, the Ctrl+Q control
    // code. Recall puts back the yell mode and "run", and no 'q' reaches the line. The modifiers
    // are cleared again so that Enter arrives plain.
    harness.window().setModifiers({true, false, false});
    driver.keyDown('Q', true);
    driver.typeChar(17);
    harness.window().setModifiers({});
    EXPECT_EQ(line->ShownText(), u"Yell: run_");
    driver.typeChar(13);
    ASSERT_EQ(spoken.size(), 2u);
    EXPECT_EQ(spoken[1].mode, 9);
    EXPECT_EQ(spoken[1].text, u"run");
}

TEST_F(InputLine, PartyLinesGoToTheMemberNumberedOrTheWholeParty)
{
    start(6);
    // Member numbers typed after '/' count from 1, so "/2" names slot 1, Bram with serial 0x202. A
    // '/' followed by a word goes to the whole party instead.
    PartyState& party = Game().party;
    party.members[0] = {0x101, "Tessa"};
    party.members[1] = {0x202, "Bram"};
    type("/2 hello");
    EXPECT_EQ(line->ShownText(), u"Tell [Bram]: hello_");
    EXPECT_EQ(line->ShownHue(), 1153);
    driver.typeChar(13);
    type("/all of you");
    EXPECT_EQ(line->ShownText(), u"Party: all of you_");
    driver.typeChar(13);
    // Neither party line reaches the speech sender; both leave as packets with id 0xBF.
    EXPECT_TRUE(spoken.empty());
    const auto party0 = sentWithId(0xBF);
    ASSERT_EQ(party0.size(), 2u);
    // Sub-command 6; the private message names member 2's serial and carries only the word.
    EXPECT_EQ(party0[0][4], 6);
    // Byte 5 is 3 for the private message and 4 for the whole party (checked below).
    EXPECT_EQ(party0[0][5], 3);
    // The member's serial sits big-endian in bytes 6 to 9.
    EXPECT_EQ((party0[0][6] << 24) | (party0[0][7] << 16) | (party0[0][8] << 8) | party0[0][9], 0x202);
    // 10 header bytes, plus "hello" as 6 UTF-16 units of 2 bytes each (5 letters and a terminating
    // zero).
    EXPECT_EQ(party0[0].size(), 10u + 2 * 6);
    EXPECT_EQ(party0[1][5], 4);
}

// FindTypedCommand gives -1 when no word matches, and the whole word must match. So "wh" and
// "whom" fail even though "who" gives 10. A single blank is itself one of the words.
TEST(TypedCommandWords, AreFoundWithoutRegardToCaseAndOnlyWhole)
{
    const struct {
        std::u16string word;
        int number;
    } cases[] = {
        {u"who", 10}, {u"WHO", 10}, {u"ExportTileDataAdvanced", 241}, {u"10", 236}, {u" ", 225},
        // A unit past 255 is not read by its low byte (0x4F is 'O', 0x57 'W').
        {u"wh", -1},  {u"whom", -1}, {u"", -1}, {u"who?", -1}, {u"wh\u014F", -1}, {u"\u0157ho", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindTypedCommand(c.word), c.number);
        // The byte form: units past 255 read as '?', as the line is narrowed for sending.
        std::string bytes;
        for (char16_t unit : c.word)
            bytes.push_back(unit < 256 ? static_cast<char>(unit) : '?');
        EXPECT_EQ(FindTypedCommand(bytes), c.number);
    }
}

// Outside a party, "/3" names no member, so the words after it become a note to self, the same as
// "/just me". No party packet is sent for any of these lines.
TEST_F(InputLine, PartyWordsOutsideAPartyAnswerWithTheirNotices)
{
    start(6);
    const struct {
        const char* typed;
        const char* notice;
    } cases[] = {
        {"/rem", "You are not in a party."},
        {"/accept", "No one has invited you to be in a party."},
        {"/decline", "No one has invited you to be in a party."},
        {"/3 remember this", "Note to self: remember this"},
        {"/just me", "Note to self: just me"},
    };
    for (const auto& c : cases) {
        type(c.typed);
        driver.typeChar(13);
        EXPECT_EQ(newestJournalLine(), c.notice) << c.typed;
    }
    EXPECT_TRUE(sentWithId(0xBF).empty());
}

TEST_F(InputLine, AnOpenPromptTakesTheLineAndEscapeCancelsIt)
{
    start(6);
    // The second field picks the reply packet: false answers with id 0x9A, and true (below) with
    // 0xC2.
    Game().prompt = {true, false, 0x40000010, 7};
    // "\xe9" is a character of 128 or above, so the reply leaves it out.
    type("yes\xe9");
    driver.typeChar(13);
    ASSERT_EQ(sentWithId(0x9A).size(), 1u);
    const auto reply = sentWithId(0x9A)[0];
    // The prompt serial sits big-endian in bytes 3 to 6 and the id in bytes 7 to 10, so bytes 6
    // and 10 hold their low bytes, 0x10 and 7.
    EXPECT_EQ(reply[6], 0x10);
    EXPECT_EQ(reply[10], 7);
    EXPECT_EQ(reply[14], 1) << "sent, not cancelled";
    EXPECT_EQ(std::string(reply.begin() + 15, reply.end()), std::string("yes\0", 4)) << "no character of 128 and above";
    EXPECT_FALSE(Game().prompt.active);
    EXPECT_TRUE(spoken.empty());

    Game().prompt = {true, true, 0x40000011, 8};
    type("abc");
    // Character 27 is Escape. It still sends a reply, with byte 14 set to 0, and it empties the
    // line.
    driver.typeChar(27);
    ASSERT_EQ(sentWithId(0xC2).size(), 1u);
    EXPECT_EQ(sentWithId(0xC2)[0][14], 0) << "cancelled";
    EXPECT_FALSE(Game().prompt.active);
    EXPECT_TRUE(line->Line().empty());
}

// A prompt or a party invitation waits when the server changes it: a newer one replaces it (the
// line answers the newer, once, and nothing of the older), or the world is dropped (a log-out or a
// shard switch), and the line answers nothing of the world left.
TEST_F(InputLine, APromptOrAnInvitationIsAnsweredAsTheServerLeftIt)
{
    start(6);
    // Reads 4 bytes big-endian. at() throws when a packet is too short, instead of reading past
    // its end.
    const auto serialAt = [](const std::vector<uint8_t>& p, size_t at) {
        return static_cast<uint32_t>(p.at(at) << 24 | p.at(at + 1) << 16 | p.at(at + 2) << 8 | p.at(at + 3));
    };
    struct Row {
        const char* what;
        bool prompt;
        bool dropped;
    };
    const Row rows[] = {
        {"a prompt, then a newer prompt", true, false},
        {"a prompt, then the world dropped", true, true},
        {"an invitation, then a newer invitation", false, false},
        {"an invitation, then the world dropped", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row clears the recorded packets and speech, so the checks below see only that row's
        // answer.
        harness.packets().packets.clear();
        spoken.clear();
        if (row.prompt) {
            Game().prompt = {true, false, 0x40000010, 7};
        } else {
            Game().party.inviter = 0x101;
            Game().party.invitationPending = true;
        }
        if (row.dropped)
            Game().DropWorld();
        else if (row.prompt)
            Game().prompt = {true, false, 0x40000020, 9};
        else
            Game().party.inviter = 0x202;
        type(row.prompt ? "yes" : "/accept");
        driver.typeChar(13);
        const auto prompts = sentWithId(0x9A);
        // Party operations (sub-command 6) that accept (8); the loot choice goes with an accept.
        std::vector<std::vector<uint8_t>> party;
        for (const auto& p : sentWithId(0xBF))
            if (p.size() >= 10 && p[4] == 6 && p[5] == 8)
                party.push_back(p);
        if (row.dropped) {
            EXPECT_TRUE(prompts.empty());
            EXPECT_TRUE(party.empty());
            continue;
        }
        if (row.prompt) {
            ASSERT_EQ(prompts.size(), 1u);
            // The answer carries the newer prompt's serial 0x40000020 and id 9, not the older
            // prompt's 0x40000010 and 7.
            EXPECT_EQ(serialAt(prompts[0], 3), 0x40000020u);
            EXPECT_EQ(serialAt(prompts[0], 7), 9u);
        } else {
            ASSERT_EQ(party.size(), 1u);
            // The accept names the newer inviter, 0x202.
            EXPECT_EQ(serialAt(party[0], 6), 0x202u);
        }
    }
}

TEST_F(InputLine, CommandModeNeedsTheCommandBody)
{
    start(6);
    // With no player object yet, ".x" stays plain speech and the dot is kept.
    type(".x");
    EXPECT_EQ(line->SpeechMode(), 0) << "without the body the dot is typed";
    driver.typeChar(13);
    ASSERT_EQ(spoken.size(), 1u);
    EXPECT_EQ(spoken[0].text, u".x");

    // Once a player object exists, a leading '.' switches to command mode, shown with the label
    // "C: ".
    CObjectManager::CreatePlayer(0x101, 987);
    type(".next page two");
    EXPECT_EQ(line->ShownText(), u"C: next page two_");
    driver.typeChar(13);
    const auto commands = sentWithId(0x12);
    ASSERT_EQ(commands.size(), 1u);
    // Byte 3 holds 218 and the bytes after it hold the words that follow the first one, ending
    // with a zero.
    EXPECT_EQ(commands[0][3], 218);
    EXPECT_EQ(std::string(commands[0].begin() + 4, commands[0].end()), std::string("page two\0", 9));
    // A leading '=' picks no mode; the line is said with the mark kept.
    type("=hello");
    driver.typeChar(13);
    ASSERT_EQ(spoken.size(), 2u);
    EXPECT_EQ(spoken[1].text, u"=hello");
    EXPECT_EQ(spoken[1].mode, 0);
    // Removes the player, so it does not last into later tests.
    CObjectManager::shutdown();
}

TEST_F(InputLine, OutsideTheGameNothingIsTyped)
{
    start(6);
    // g_bInGame is set back at the end of the test, because later tests in the process expect to
    // be in the game.
    g_bInGame = false;
    type("abc");
    EXPECT_TRUE(line->Line().empty());
    g_bInGame = true;
}

} // namespace
