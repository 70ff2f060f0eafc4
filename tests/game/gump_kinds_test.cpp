/** @file What each window class is: its kind and flags, and the kind questions generic code reads from them. */
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/edit_list.h"
#include "client/gumps/framework/generic_gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/html_box.h"
#include "client/gumps/framework/hue_gumps.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/list_box.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/framework/missile_gump.h"
#include "client/gumps/framework/server_gump_packet.h"
#include "client/gumps/framework/thumb_gump.h"
#include "client/gumps/framework/toggle_control_gump.h"
#include "client/gumps/game/bark_gump.h"
#include "client/gumps/game/container_gump.h"
#include "client/gumps/game/drag_gump.h"
#include "client/gumps/game/input_gump.h"
#include "client/gumps/game/stack_amount_gump.h"
#include "client/gumps/game/weather_display.h"
#include "client/gumps/game/world_view.h"
#include "client/gumps/login/creation_screens.h"
#include "client/gumps/login/login_screens.h"
#include "client/render/text_manager.h"
#include "client/world/world_objects.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/gump_harness.h"
#include "tests/support/gump_kind_walk.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::GumpHarness;

// Windows play their sounds through the world's sound facility, which these tests do not install.
const testsupport::SuiteDefaults kGumpKindsDefaults("GumpKinds", {"world sounds"});
using F = GumpFlag;

/** A gump answering what it is told to: the questions are read from its kind and flags alone. */
class TraitsGump final : public CGump {
public:
    // Built as a bare 1x1 gump with no parent. Traits() hands back exactly the traits given, so
    // each kind question can be asked of any kind and flag set without building that kind's real
    // window.
    explicit TraitsGump(GumpTraits answer) : CGump(0, 0, 0, nullptr, 0, 1, 1), answer_(answer) {}
    GumpTraits Traits() const override { return answer_; }

private:
    GumpTraits answer_;
};

TEST(GumpKinds, EveryWindowClassAnswersItsKindAndFlags)
{
    testsupport::ScopedUnicodeFonts unicodeFonts{1, 1, 1};
    GumpHarness harness;
    harness.useFixedWidthFonts(6, 10, 4);
    harness.start();
    // Started after the harness and shut down at the end of the test, after the last window is
    // deleted.
    TextManager::startup();

    // A 400x300 top-level window that the rows' controls are given as parent. It is deleted only
    // after every row's gump has been deleted.
    CGump* window = new CGump(0, 0, 0, nullptr, 1, 400, 300);
    window->AttachToParent(nullptr);
    CObj ground(uint16_t{0x0A22});
    // The bark rows speak for this object, whose screen rectangle is set here.
    ground.rect = {300, 200, 340, 240};
    // Builds a server-described window from a layout string alone. The serial and gump id are
    // fixed at 1 and 2.
    const auto generic = [](const char* layout) {
        ServerGumpDescription d;
        d.serial = 1;
        d.gumpId = 2;
        d.layout = layout;
        return new GenericGump(d);
    };
    const GumpFlags none;
    // The flags shared by the screen-wide windows (waiting, input, barks, menus and login
    // screens): relative to the game area and not closable.
    const GumpFlags screen = F::GameAreaRelative | F::NotClosable;

    // One row per window class: how to build one, the kind it must report and its whole flag set.
    const struct {
        const char* name;
        // A factory rather than a ready gump, so each row's window is built only when its check
        // runs.
        std::function<CGump*()> make;
        GumpKind kind;
        GumpFlags flags;
    } rows[] = {
        {"CGump", [&] { return new CGump(0, 0, 0, nullptr, 1, 10, 10); }, GumpKind::Plain, none},
        {"CButtonGump", [&] { return new CButtonGump(1, 1, 5, 5, window, CButtonGump::Push, 0, nullptr, 0); },
         GumpKind::Button, none},
        {"CThumbGump", [&] { return new CThumbGump(5, 5, window, 1, 90, 200); }, GumpKind::Thumb, none},
        {"CToggleControlGump", [&] { return new CToggleControlGump(5, 5, window, 300, 301, 0, 0, "ab", 0, 302, 303); },
         GumpKind::Toggle, none},
        {"CEditListGump", [&] { return new CEditListGump(5, 5, 0, 0, 0, 4); }, GumpKind::EditList, none},
        {"CInputControlGump",
         [&] { return new CInputControlGump(5, 5, window, 100, 16, CInputControlGump::ModeText, 30, 1, 902, 1, 0, 0); },
         GumpKind::Plain, F::InputControl},
        {"CLoginInputControlGump",
         [&] {
             // The login input control reports what the plain input control does: kind Plain with
             // only the InputControl flag.
             return new CLoginInputControlGump(5, 5, window, 100, 20, CInputControlGump::ModeText, 16, 1, 902, 1, 0, 0);
         },
         GumpKind::Plain, F::InputControl},
        {"CHueControl", [&] { return new CHueControl(5, 5, 125, 280, 0, window, 0, 0); }, GumpKind::Hue,
         F::NotClosable},
        {"CHueGump", [&] { return new CHueGump(1, 0, 0x0EED); }, GumpKind::Hue, none},
        {"CMissileGump", [&] { return new CMissileGump(); }, GumpKind::Missile, none},
        {"CSignGump", [&] { return new CSignGump(5, 5, 900, 0, "Inn", nullptr); }, GumpKind::Sign, none},
        {"CDumbGump", [&] { return new CDumbGump(5, 5, 0, 6, 4, 0, nullptr, -1); }, GumpKind::Plain, F::NotClosable},
        {"CWaitingGump", [&] { return new CWaitingGump(0, 0, "x", nullptr, 1, 0, 0, 0); }, GumpKind::Waiting, screen},
        {"CYesNoGump", [&] { return new CYesNoGump("Sure?", nullptr, nullptr, 0); }, GumpKind::Plain, F::NotClosable},
        {"HTMLBox", [&] { return new HTMLBox(nullptr, 3, 0, false, false); }, GumpKind::Plain,
         F::ChatFramed | F::Opaque},
        {"GenericGump", [&] { return generic("{gumppic 0 0 100}"); }, GumpKind::Generic, none},
        {"GenericGump nodispose", [&] { return generic("{nodispose}{gumppic 0 0 100}"); }, GumpKind::Generic,
         F::NotClosable},
        {"CMapGump", [&] { return new CMapGump(); }, GumpKind::Map,
         F::AcceptsDrop | F::GameAreaRelative | F::NotClosable},
        {"GameAreaEdgeGump", [&] { return new GameAreaEdgeGump(0); }, GumpKind::GameAreaEdge,
         F::GameAreaRelative | F::Opaque | F::NotClosable},
        {"CInputGump", [&] { return new CInputGump("hi", 0, 3); }, GumpKind::Input, screen},
        {"CBarkGump", [&] { return new CBarkGump(&ground, "hi", 0, 3, nullptr, 0); }, GumpKind::Bark, screen},
        {"CUnicodeBarkGump", [&] { return new CUnicodeBarkGump(&ground, u"hi", 0, 0, nullptr, nullptr); },
         GumpKind::Bark, screen},
        {"CDragGump", [&] { return new CDragGump(); }, GumpKind::Drag, F::NotClosable},
        {"CContainerGump", [&] { return new CContainerGump(5, 5, 0, nullptr, 1, 100, 100, 60); }, GumpKind::Container,
         F::AcceptsDrop},
        {"CStackGump", [&] { return new CStackGump(5, 5, nullptr); }, GumpKind::Stack, none},
        {"CWeatherParticleGump", [&] { return new CWeatherParticleGump(1, true, 5, 5); }, GumpKind::Plain,
         screen | F::InTheWorld},
        {"CMainMenuGump", [&] { return new CMainMenuGump(); }, GumpKind::Plain, screen},
        {"CAcctLoginGump", [&] { return new CAcctLoginGump(); }, GumpKind::AcctLogin, screen},
        {"CCharCreationGump", [&] { return new CCharCreationGump(); }, GumpKind::CharCreation, screen},
    };
    // Each gump is deleted right after its check, so no row's window is still alive when the next
    // one is built.
    for (const auto& row : rows) {
        CGump* gump = row.make();
        ASSERT_NE(gump, nullptr) << row.name;
        EXPECT_EQ(gump->Kind(), row.kind) << row.name;
        // Whole bit sets are compared, so a missing flag or one extra flag both fail the row.
        EXPECT_EQ(gump->Traits().flags.bits(), row.flags.bits()) << row.name;
        delete gump;
    }

    // A bark answers by where its speaker is when asked: over an item put into a container, it
    // goes by the screen.
    CObj pack(uint16_t{0x0E75});
    // The bark's flags are read from where its speaker is each time they are asked, not fixed when
    // the bark is built.
    auto* bark = new CBarkGump(&ground, "hi", 0, 3, nullptr, 0);
    // With the speaker put into a container, the bark is only not closable. Once the parent is
    // cleared, it reads as a screen window again.
    ground.parent = &pack;
    EXPECT_EQ(bark->Traits().flags.bits(), GumpFlags(F::NotClosable).bits());
    ground.parent = nullptr;
    EXPECT_EQ(bark->Traits().flags.bits(), screen.bits());
    delete bark;

    // The parent window goes last, after every gump built with it as parent has been deleted.
    delete window;
    TextManager::shutdown();
}

TEST(GumpKinds, TheQuestionsReadTheKindAndTheFlags)
{
    GumpHarness harness;
    harness.start();
    using Question = int (CGump::*)() const;
    // Each question with the kinds that answer 1 to it (every other kind answers 0).
    const struct {
        const char* name;
        // A pointer to a const member of CGump answering 0 or 1, so each question can be called on
        // any gump through the table.
        Question question;
        std::vector<GumpKind> kinds;
    } kindQuestions[] = {
        {"IsGenericGump", &CGump::IsGenericGump, {GumpKind::Generic}},
        {"IsMapGump", &CGump::IsMapGump, {GumpKind::Map}},
        {"IsGameAreaEdge", &CGump::IsGameAreaEdge, {GumpKind::GameAreaEdge}},
        {"IsInputGump", &CGump::IsInputGump, {GumpKind::Input}},
        {"IsPaperdollGump", &CGump::IsPaperdollGump, {GumpKind::Paperdoll}},
        {"IsPartyGump", &CGump::IsPartyGump, {GumpKind::Party}},
        {"IsBarkGump", &CGump::IsBarkGump, {GumpKind::Bark, GumpKind::ItemProp}},
        {"IsDragGump", &CGump::IsDragGump, {GumpKind::Drag}},
        {"IsChatGump", &CGump::IsChatGump, {GumpKind::Chat}},
        {"IsGMChatGump", &CGump::IsGMChatGump, {GumpKind::GMChat}},
        {"IsGMChatPart", &CGump::IsGMChatPart, {GumpKind::GMChat, GumpKind::GMChatPart}},
        {"IsMessengerGump", &CGump::IsMessengerGump, {GumpKind::Messenger}},
        {"IsHTMLInputBox", &CGump::IsHTMLInputBox, {GumpKind::HTMLInputBox}},
        {"IsContainerGump", &CGump::IsContainerGump, {GumpKind::Container}},
        {"IsTextGump", &CGump::IsTextGump, {GumpKind::Text}},
        {"IsThumbGump", &CGump::IsThumbGump, {GumpKind::Thumb}},
        {"IsStackGump", &CGump::IsStackGump, {GumpKind::Stack}},
        {"IsShopGump", &CGump::IsShopGump, {GumpKind::Shop}},
        {"IsBillGump", &CGump::IsBillGump, {GumpKind::Bill}},
        {"IsButtonGump", &CGump::IsButtonGump, {GumpKind::Button}},
        {"IsStatusGump", &CGump::IsStatusGump, {GumpKind::Status}},
        {"IsTargetGump", &CGump::IsTargetGump, {GumpKind::Target}},
        {"IsSkillGump", &CGump::IsSkillGump, {GumpKind::Skill}},
        {"IsCourseGump", &CGump::IsCourseGump, {GumpKind::Course}},
        {"IsCharCreationGump", &CGump::IsCharCreationGump, {GumpKind::CharCreation}},
        {"IsOptionsGump", &CGump::IsOptionsGump, {GumpKind::Options}},
        {"IsToggleControl", &CGump::IsToggleControl, {GumpKind::Toggle}},
        {"IsUnicodeInputControl", &CGump::IsUnicodeInputControl, {GumpKind::UnicodeInputControl}},
        {"IsBookGump", &CGump::IsBookGump, {GumpKind::Book, GumpKind::Spellbook}},
        {"IsSpellbookGump", &CGump::IsSpellbookGump, {GumpKind::Spellbook}},
        {"IsMacroCmdGump", &CGump::IsMacroCmdGump, {GumpKind::MacroCmd}},
        {"IsBBGump", &CGump::IsBBGump, {GumpKind::BB}},
        {"IsBBLineGump", &CGump::IsBBLineGump, {GumpKind::BBLine}},
        {"IsBBMsgGump", &CGump::IsBBMsgGump, {GumpKind::BBMsg}},
        {"IsFightingGump", &CGump::IsFightingGump, {GumpKind::Fighting}},
        {"IsMissileGump", &CGump::IsMissileGump, {GumpKind::Missile}},
        {"IsSignGump", &CGump::IsSignGump, {GumpKind::Sign}},
        {"IsHueGump", &CGump::IsHueGump, {GumpKind::Hue}},
        {"IsEditListGump", &CGump::IsEditListGump, {GumpKind::EditList}},
        {"IsUnicodeEditListGump", &CGump::IsUnicodeEditListGump, {GumpKind::UnicodeEditList}},
        {"IsSpellIconGump", &CGump::IsSpellIconGump, {GumpKind::SpellIcon}},
        {"IsWaitingGump", &CGump::IsWaitingGump, {GumpKind::Waiting}},
        {"IsRadarGump", &CGump::IsRadarGump, {GumpKind::Radar}},
        {"IsTradeGump", &CGump::IsTradeGump, {GumpKind::Trade}},
        {"IsToolTipGump", &CGump::IsToolTipGump, {GumpKind::ToolTip}},
        {"IsProfileGump", &CGump::IsProfileGump, {GumpKind::Profile}},
        {"IsEscalateGump", &CGump::IsEscalateGump, {GumpKind::Escalate}},
        {"IsPointerGump", &CGump::IsPointerGump, {GumpKind::Pointer}},
        {"IsSkillStateButton", &CGump::IsSkillStateButton, {GumpKind::SkillStateButton}},
        {"IsItemPropGump", &CGump::IsItemPropGump, {GumpKind::ItemProp}},
        {"IsAcctLoginGump", &CGump::IsAcctLoginGump, {GumpKind::AcctLogin}},
    };
    // Every kind, and every kind is picked out by some question (Plain by none).
    std::vector<int> picked(static_cast<size_t>(GumpKind::Count), 0);
    // Every kind is tried carrying all six flags other than InTheWorld. So the kind questions must
    // answer from the kind alone, whatever flags are set.
    for (const GumpKind kind : testsupport::EveryGumpKind()) {
        const int k = static_cast<int>(kind);
        TraitsGump gump({kind, F::AcceptsDrop | F::GameAreaRelative | F::ChatFramed | F::InputControl | F::Opaque |
                                   F::NotClosable});
        for (const auto& q : kindQuestions) {
            // A kind can be named by more than one question. A Spellbook answers 1 to both
            // IsBookGump and IsSpellbookGump, and an ItemProp answers 1 to both IsBarkGump and
            // IsItemPropGump.
            const bool named = std::find(q.kinds.begin(), q.kinds.end(), kind) != q.kinds.end();
            EXPECT_EQ((gump.*q.question)(), named ? 1 : 0) << q.name << " of kind " << k;
            // Counts the questions naming this kind, for the coverage check below.
            picked[static_cast<size_t>(k)] += named ? 1 : 0;
        }
    }
    // Index 0 is left out of the check. Every other kind must be named by at least one question,
    // so a new kind without a question fails here.
    for (size_t k = 1; k < picked.size(); ++k)
        EXPECT_GT(picked[k], 0) << "kind " << k << " is asked by no question";

    // Each flag answers its question alone; no flags is transparent and closable.
    const struct {
        const char* name;
        Question question;
        GumpFlags flag;
        // What the question answers on a gump carrying this flag alone; without is its answer on a
        // gump carrying only some other flag, or none.
        int withFlag;
        int without;
    } flagQuestions[] = {
        {"AcceptsDrop", &CGump::AcceptsDrop, F::AcceptsDrop, 1, 0},
        {"IsGameAreaRelative", &CGump::IsGameAreaRelative, F::GameAreaRelative, 1, 0},
        {"IsChatFramed", &CGump::IsChatFramed, F::ChatFramed, 1, 0},
        {"IsInputControl", &CGump::IsInputControl, F::InputControl, 1, 0},
        {"IsTransparent", &CGump::IsTransparent, F::Opaque, 0, 1},
        {"IsClosable", &CGump::IsClosable, F::NotClosable, 0, 1},
        {"IsWorldPicture", &CGump::IsWorldPicture, F::InTheWorld, 1, 0},
    };
    // Every question is asked of a gump carrying one flag at a time. For example, IsTransparent
    // answers 0 with Opaque but 1 with AcceptsDrop, because only its own flag moves its answer.
    for (const auto& q : flagQuestions)
        for (const auto& other : flagQuestions) {
            TraitsGump gump({GumpKind::Plain, other.flag});
            EXPECT_EQ((gump.*q.question)(), other.flag == q.flag ? q.withFlag : q.without)
                << q.name << " with the flag of " << other.name;
        }
    // Empty traits: with no flags, every question gives its without answer, so a plain gump is
    // transparent and closable.
    TraitsGump plain({});
    for (const auto& q : flagQuestions)
        EXPECT_EQ((plain.*q.question)(), q.without) << q.name << " of a plain gump";
}

} // namespace

namespace {

// Questions and menus over server data: every window that asks a question or offers a choice about
// a row the server can replace while it is open (a character, a page call, a conference, a
// message or an address, a good, a trade half, a board message) names the test that replaces that
// data under the open window and then chooses, and finds it acting on what it named or on nothing.
// Every other kind is named as asking about no such row. A new kind must take a side, and a
// named test must exist (those of this program are looked up in its registry).
TEST(GumpKinds, EveryChoiceOverServerDataHasATestThatChangesTheDataUnderIt)
{
    // Pairs a window kind with a test that changes the server data under an open window of that
    // kind and then chooses.
    struct Proof {
        GumpKind kind;
        const char* program; // the test program holding the test
        // The full name, suite and test joined by a dot, as it is registered.
        const char* test;
    };
    // A kind may appear more than once, once for each test proving it.
    const Proof proofs[] = {
        // The character list's play and delete questions (plain windows over the login screen).
        {GumpKind::Plain, "login_tests", "CharacterScreen.AQuestionActsOnTheCharacterItNamesWhateverListCameSince"},
        // The page queue's command menu (a plain popup) and the escalation it opens.
        {GumpKind::Plain, "game_tests", "PageQueueTest.TheCommandMenuActsOnTheCallItWasOpenedOn"},
        {GumpKind::Escalate, "game_tests", "PageQueueTest.TheDetailsClosedUnderTheEscalationLeaveItsOkToSendAlone"},
        {GumpKind::Chat, "game_tests", "ChatTest.AConferenceRowJoinsTheConferenceItNames"},
        {GumpKind::Chat, "game_tests", "ChatTest.AMenuMadeWhereAClosedMenuWasIsNotTakenForIt"},
        {GumpKind::Messenger, "game_tests",
         "MailboxTest.AQuestionsYesActsOnWhatItAskedAboutThoughANewListAndSelectionCameBetween"},
        {GumpKind::Messenger, "game_tests",
         "MailboxTest.TheReadWindowActsOnItsOwnMessageWhateverTheListDoesAndClosesWhenItIsGone"},
        {GumpKind::Messenger, "game_tests",
         "AddressWindowsTest.TheBooksQuestionAndEditWindowActOnTheirEntryThoughANewBookCameBetween"},
        {GumpKind::HTMLInputBox, "game_tests",
         "AddressWindowsTest.TheWriteComposeAndPickerWindowsKeepTheirEntryByAddressThroughANewBook"},
        {GumpKind::Shop, "game_tests", "ShopWindows.ItemsThatGoOrShrinkLeaveOrFollowTheBill"},
        {GumpKind::Shop, "game_tests", "ShopWindows.ABuyRequestOpensTheBuyWindowInPlaceOfTheSellWindow"},
        {GumpKind::Bill, "game_tests", "ShopWindows.ANewBuyListIsShownInBothWindowsAtOnce"},
        {GumpKind::Trade, "game_tests", "TradeWindow.AWindowMadeWhereAGoneHalfWasIsNotTheHalf"},
        {GumpKind::Trade, "game_tests", "TradeWindow.IgnoredMissingAndVanishingPartners"},
        {GumpKind::BB, "game_tests", "BulletinBoardTest.TheBoardObjectGoingClosesItsWindowAndAMessageGoingRemovesItsLine"},
        {GumpKind::BBLine, "game_tests",
         "BulletinBoardTest.TheServerDeletingAMessageWhileItsHandleIsHeldLeavesTheReleaseHarmless"},
        {GumpKind::BBMsg, "game_tests", "BulletinBoardTest.ADoubleClickAsksForTheMessageOnceAndItOpensWithReplyAndRemove"},
    };
    // Kinds that ask about no row of a server list: they act on their own object's serial (which
    // the world's deletion closes them for), on the player's own settings, or take no choice.
    const std::set<GumpKind> noServerRow = {
        GumpKind::Generic,   GumpKind::Map,          GumpKind::GameAreaEdge, GumpKind::Input,
        GumpKind::Paperdoll, GumpKind::Party,        GumpKind::Bark,         GumpKind::Drag,
        GumpKind::GMChat,    GumpKind::GMChatPart,   GumpKind::Container,    GumpKind::Text,
        GumpKind::Thumb,     GumpKind::Stack,        GumpKind::Button,       GumpKind::Status,
        GumpKind::Target,    GumpKind::Skill,        GumpKind::Course,       GumpKind::CharCreation,
        GumpKind::Options,   GumpKind::Toggle,       GumpKind::UnicodeInputControl, GumpKind::Book,
        GumpKind::Spellbook, GumpKind::MacroCmd,     GumpKind::Fighting,     GumpKind::Missile,
        GumpKind::Sign,      GumpKind::Hue,          GumpKind::EditList,     GumpKind::UnicodeEditList,
        GumpKind::SpellIcon, GumpKind::Waiting,      GumpKind::Radar,        GumpKind::ToolTip,
        GumpKind::Profile,   GumpKind::Pointer,      GumpKind::SkillStateButton, GumpKind::ItemProp,
        GumpKind::AcctLogin,
    };
    // The full name of every test registered in this program, built as suite name, a dot and test
    // name, the same form the proofs use.
    std::set<std::string> here;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t)
            here.insert(std::string(suite.name()) + "." + suite.GetTestInfo(t)->name());
    }
    // Every kind that has at least one proof.
    std::set<GumpKind> proved;
    for (const Proof& p : proofs) {
        proved.insert(p.kind);
        // A kind listed both with a proof and as asking about no server row fails the check.
        EXPECT_EQ(noServerRow.count(p.kind), 0u) << p.test << ": a kind is on one side only";
        // Only proofs naming game_tests are looked up in this program's registry; the login_tests
        // entry is taken as written.
        if (std::string(p.program) == "game_tests") {
            EXPECT_EQ(here.count(p.test), 1u) << p.test << " is no test of this program";
        }
    }
    // Every kind in the no-row set is excused with the same reason.
    std::map<GumpKind, std::string> excused;
    for (const GumpKind kind : noServerRow)
        excused[kind] = "asks about no row of a server list";
    // The kinds neither proved nor excused come back as numbers and must be none, so a new kind
    // must be added to one side or the other before this test passes.
    EXPECT_EQ(testsupport::KindsUnaccounted(proved, excused), std::vector<int>{})
        << "window kinds neither proved over changed server data nor named as asking about none";
}

} // namespace
