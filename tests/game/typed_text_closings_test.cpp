/** @file Every window kind that holds text the player types names the ways something other than the player can close it, and what becomes of the text. */
#include "client/gumps/framework/gump_kind.h"
#include "tests/support/gump_kind_walk.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

/** A way a window can be closed by something other than the player, and what becomes of its text. */
struct Closing {
    // What closes the window, written as a phrase. The outcome check below prints it when a row's
    // outcome fails, so the failing row can be found.
    const char* by;
    /** The text is kept, or the window stays ("kept"); or why nothing is lost ("gone: ..."). */
    const char* outcome;
    /** The test that proves it, or "" where no closing of that kind is made. */
    const char* proof;
};

/** The kinds that hold typed text, each with its rows. A loss of the server is no row: the window closes with its world. */
const std::map<GumpKind, std::vector<Closing>>& closingRows()
{
    // The table is built once, on the first call, and lives for the rest of the program. std::map
    // keeps the kinds in GumpKind order, so the test walks them in that order. The test requires
    // at least one row per kind. Each outcome must begin with "kept" or "gone: ". A proof may be
    // shared: both Status rows name the same test.
    static const std::map<GumpKind, std::vector<Closing>> rows = {
        {GumpKind::BBMsg,
         {{"the message a reply answers deleted", "kept: the reply goes as a new post, and the player is told",
           "game_tests BulletinBoardTest.AReplyWhoseMessageIsDeletedKeepsItsTextAndPostsAsANewMessage"},
          {"its board deleted", "kept: the window stays and posts to no board",
           "game_tests BulletinBoardTest.ComposingWrapsTheBodyAndPostsIt"}}},
        {GumpKind::Messenger,
         {{"the body of an earlier reply or forward arriving", "kept: no reply window takes the writer's place",
           "game_tests MessengerWriteTest.ABodyArrivingWhileAMessageIsWrittenLeavesTheWriterOpen"},
          {"a send the message line cannot take", "kept: the window stays, and the player is told",
           "game_tests MessengerWriteTest.AMailTheMessageLineCannotTakeStaysOpen"}}},
        {GumpKind::Chat,
         {{"the server closing the conference named in the input line", "kept: the input line keeps its text",
           "e2e_world_tests ClientQuestions (chat conference menu)"}}},
        {GumpKind::GMChat,
         {{"the game master ending the session", "gone: no line can reach a session that ended; the player is told",
           "game_tests MessageLineWindows.AGameMasterChatFromRequestToEnd"}}},
        {GumpKind::Escalate,
         {{"the page details under it closed", "kept: the escalation stays and sends alone",
           "game_tests PageQueueTest.TheDetailsClosedUnderTheEscalationLeaveItsOkToSendAlone"}}},
        {GumpKind::Generic,
         {{"its server closing it", "kept: the reply its close asks for carries the text to the window's own server",
           "gumps_tests GenericGumpTest.AWindowItsServerClosesRepliesWithTheTextTypedInIt"},
          {"a shard in the background closing a window of the same id", "kept: the window stays",
           "e2e_world_tests ClientQuestions.AShardInTheBackgroundNeitherAnswersNorAsksTheQuestionsOfTheShardPlayed"}}},
        {GumpKind::Book,
         {{"its book deleted, sent again, or another book opened", "kept: the written page goes, once, to its own book",
           "session_tests WindowPackets.APageWrittenInABookGoesToThatBookWhateverTheServerDoesMeanwhile"}}},
        {GumpKind::Status,
         {{"a newer status of its mobile or another's", "kept: Enter asks for the typed name for the bar's own mobile",
           "game_tests StatusBarTest.ANameTypedInTheFieldOutlivesTheStatusChangingUnderIt"},
          {"its mobile deleted", "gone: the bar closes and no name is asked for a mobile out of sight",
           "game_tests StatusBarTest.ANameTypedInTheFieldOutlivesTheStatusChangingUnderIt"}}},
        {GumpKind::Stack,
         {{"its item deleted", "gone: the amount typed was for an item that is no more; nothing is picked up",
           "game_tests ContainerTest.TheStackGumpClosesWhenItsItemGoes"}}},
        {GumpKind::Profile,
         {{"a newer profile of its mobile", "kept: the open window is raised with its text",
           "game_tests WideEditWindowTest.TheOwnProfileIsTypedInPlaceAndSentBackWhenChanged"}}},
        {GumpKind::AcctLogin,
         {{"a login given up (Cancel on a progress notice, a lost connection)", "kept: the account login shows with its fields",
           "login_tests AccountLogin.CancelWhileTheAccountIsVerifiedGivesTheLoginUp"}}},
        {GumpKind::CharCreation,
         {{"the login given up", "gone: the character would be made on a connection that is closed",
           "login_tests Creation.CancelWhileTheCharacterIsCreatedGivesTheLoginUpAndSendsNoSecondCreate"}}},
    };
    // Returns a reference to the function-local static, so callers read the one table and never
    // rebuild it.
    return rows;
}

// Two things are checked. Every kind in the table has rows whose outcomes say "kept" or give a
// reason after "gone: ". Then the kinds with rows and the excused kinds are passed together to
// KindsUnaccounted, whose result must be empty.
TEST(TypedTextClosings, EveryKindHoldingTypedTextHasItsRowsOrIsNamedAsHoldingNone)
{
    // These three reasons are shared by many excused kinds. A kind with a reason of its own, like
    // Input, writes it out in place.
    const std::string noText = "holds no text the player types";
    const std::string control = "a control inside a window, kept by its window's rows";
    const std::string ownOnly = "the player's own window: only the player (and the log-out) closes it";
    // The kinds that are given no rows, each with why. A kind listed both here and in closingRows
    // fails, as the message at the end says.
    const std::map<GumpKind, std::string> excused = {
        {GumpKind::Plain, noText},
        {GumpKind::Map, noText},
        {GumpKind::GameAreaEdge, noText},
        {GumpKind::Input, "the speech line is never closed while in the world"},
        {GumpKind::Paperdoll, noText},
        {GumpKind::Party, ownOnly},
        {GumpKind::Bark, noText},
        {GumpKind::Drag, noText},
        {GumpKind::GMChatPart, control},
        {GumpKind::HTMLInputBox, control},
        {GumpKind::Container, noText},
        {GumpKind::Text, noText},
        {GumpKind::Thumb, control},
        {GumpKind::Shop, noText},
        {GumpKind::Bill, noText},
        {GumpKind::Button, control},
        {GumpKind::Target, noText},
        {GumpKind::Skill, ownOnly},
        {GumpKind::Course, noText},
        {GumpKind::Options, ownOnly},
        {GumpKind::Toggle, control},
        {GumpKind::UnicodeInputControl, control},
        {GumpKind::Spellbook, noText},
        {GumpKind::MacroCmd, ownOnly},
        {GumpKind::BB, noText},
        {GumpKind::BBLine, control},
        {GumpKind::Fighting, noText},
        {GumpKind::Missile, noText},
        {GumpKind::Sign, noText},
        {GumpKind::Hue, noText},
        {GumpKind::EditList, control},
        {GumpKind::UnicodeEditList, control},
        {GumpKind::SpellIcon, noText},
        {GumpKind::Waiting, noText},
        {GumpKind::Radar, noText},
        {GumpKind::Trade, noText},
        {GumpKind::ToolTip, noText},
        {GumpKind::Pointer, noText},
        {GumpKind::SkillStateButton, control},
        {GumpKind::ItemProp, noText},
    };
    // Each kind that has rows is recorded here, so the check at the end can compare it against the
    // excused map.
    std::set<GumpKind> taken;
    for (const auto& [kind, closings] : closingRows()) {
        taken.insert(kind);
        // An empty row list would claim a kind holds typed text while naming no way it closes. The
        // kind is printed as its number.
        EXPECT_FALSE(closings.empty()) << "kind " << static_cast<int>(kind);
        for (const Closing& c : closings) {
            // The outcome is copied into a std::string so it can be tested with rfind.
            const std::string outcome = c.outcome;
            // rfind(prefix, 0) can only match at position 0, so this is a starts-with test. "kept"
            // needs no colon, so both "kept" and "kept: ..." pass. "gone" must be followed by ":
            // ". For example, "gone: the bar closes ..." passes, while "lost: ..." fails both
            // tests.
            EXPECT_TRUE(outcome.rfind("kept", 0) == 0 || outcome.rfind("gone: ", 0) == 0)
                << c.by << ": the text is kept, or the row says why nothing is lost";
        }
    }
    // The result is compared with an empty int vector, so a failure prints the offending kinds as
    // numbers.
    EXPECT_EQ(testsupport::KindsUnaccounted(taken, excused), std::vector<int>{})
        << "kinds holding typed text without rows, or kinds neither in a row nor named as holding none (or both)";
}

} // namespace
