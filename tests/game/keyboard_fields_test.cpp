/** @file Where typing goes: the field a window gives a caret takes the keys at once, and a field off the screen (its window hidden, its page turned away) takes none until it shows again. */
#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/core/input_services.h"
#include "client/gumps/framework/option_description.h"
#include "client/gumps/framework/chat_widgets.h"
#include "client/gumps/framework/generic_gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/game/book_gump.h"
#include "client/gumps/game/chat_gump.h"
#include "client/gumps/game/options_gump.h"
#include "client/gumps/game/profile_gump.h"
#include "client/gumps/game/unicode_controls.h"
#include "client/gumps/login/login_screens.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/gump_harness.h"
#include "tests/support/gump_kind_walk.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::GumpHarness;

// A book plays its page sound through the world's sound facility, which this test does not install.
const testsupport::SuiteDefaults kKeyboardFieldsDefaults("KeyboardFields", {"world sounds"});

/** A window with a typing field, as one of the windows that hold one makes it. */
struct Typing {
    /** The top-level window the field stands in. */
    CGump* window = nullptr;
    /** Takes the window (or the field's page) off the screen, or shows it again. */
    std::function<void(bool shown)> show;
    /** What the field holds, and what the window would send with it. */
    std::function<std::u16string()> text;
};

std::u16string widened(const std::string& text)
{
    return {text.begin(), text.end()};
}

CGump* plainWindow()
{
    auto* window = new CGump(0, 0, 0, nullptr, 1, 300, 200);
    window->AttachToParent(nullptr);
    return window;
}

void type(const std::u16string& keys)
{
    for (char16_t c : keys)
        DispatchTypedKey(c);
}

/** A press and release at a point of a window, in its own coordinates. */
void press(CGump& window, int x, int y)
{
    window.OnLButtonDown(x, y);
    window.OnLButtonUp(x, y);
}

constexpr uint32_t kBook = 0x40000200, kPlayer = 1;

// One table for both sides of one rule: the field that shows a caret has the keyboard, and a field
// that does not show takes no key. Each row opens a window as the client does, with the step that
// puts a caret in its field (and nothing else: no click on the field); then the field is hidden
// the way its window hides it, and typing (Enter too) changes nothing and sends nothing; shown
// again, it takes keys once more. Each row is hidden twice: the way its window hides it, and by
// the player minimizing the window (its fields are not drawn then). Every window kind is either a
// row or named below, with the reason, as one whose typing goes through a field of a row's class,
// or that takes none.
TEST(KeyboardFields, TheFieldWithTheCaretTakesTheKeysAndAHiddenOneNone)
{
    testsupport::ScopedUnicodeFonts fonts{6, 12, 6};
    GumpHarness h;
    h.useFixedWidthFonts(6, 12);
    h.addGumpTexts("chat", std::vector<std::u16string>(100, u"x"));
    for (int art : {250, 251, 252, 253, 254, 2703, 2708, 2709, 2710, 2711, 2714, 2715})
        h.addGumpArt(art, testsupport::TestImage::solid(12, 12, 0x0101));
    h.addGumpArt(2700, testsupport::TestImage::solid(8, 4, 0x0303));
    h.addGumpArt(2701, testsupport::TestImage::solid(4, 8, 0x0303));
    h.addGumpArt(CBookGump::kBookArt, testsupport::TestImage::solid(400, 230, 0x0210));
    h.addGumpArt(CBookGump::kPreviousArt, testsupport::TestImage::solid(20, 20, 0x7C00));
    h.addGumpArt(CBookGump::kNextArt, testsupport::TestImage::solid(20, 20, 0x7C00));
    h.addGumpArt(2080, testsupport::TestImage::solid(270, 40, 0x0101));
    for (int art : {2081, 2082})
        h.addGumpArt(art, testsupport::TestImage::solid(250, 30, 0x0202));
    h.addGumpArt(2083, testsupport::TestImage::solid(270, 40, 0x0404));
    h.addGumpArt(CProfileGump::kMinimizedArt, testsupport::TestImage::solid(40, 30, 0x0B0B));
    h.start();
    const struct {
        const char* name;
        std::function<Typing()> open;
    } rows[] = {
        {"the character's password question, hidden as a screen hides it",
         [] {
             auto* question = new CPlayCharGump("Bob");
             question->AttachToParent(nullptr);
             return Typing{question, [question](bool shown) { question->visible = shown ? 1 : 0; },
                           [question] { return widened(question->password->Text()); }};
         }},
        {"a text field on a page turned away",
         [] {
             CGump* window = plainWindow();
             window->page = 2;
             auto* field = new CInputControlGump(5, 5, window, 100, 16, CInputControlGump::ModeText, 30, 1, 902, 1, 0, 0);
             field->page = 2;
             CGumpManager::SetFocus(field);
             return Typing{window, [window](bool shown) { window->page = shown ? 2 : 1; },
                           [field] { return widened(field->Text()); }};
         }},
        {"a UTF-16 field in a hidden window",
         [] {
             CGump* window = plainWindow();
             auto* field = new CUnicodeInputControlGump(5, 5, window, 100, 16, CUnicodeInputControlGump::KindText, 30,
                                                        0, 902, 1, 0, 0);
             CGumpManager::SetFocus(field);
             return Typing{window, [window](bool shown) { window->visible = shown ? 1 : 0; },
                           [field] { return field->Text(); }};
         }},
        {"a server gump's entry, its page turned by the gump's own button",
         [] {
             ServerGumpDescription d;
             d.serial = 1;
             d.gumpId = 2;
             d.layout = "{page 1}{textentry 0 0 50 10 0 0 0}{page 2}{text 0 0 0 0}";
             d.lines = {u"abc"};
             auto* gump = new GenericGump(d);
             gump->AttachToParent(nullptr);
             gump->Layout();
             gump->OnLButtonDown(2, 2); // a press on the entry gives it the caret
             gump->OnLButtonUp(2, 2);
             return Typing{gump,
                           [gump](bool shown) {
                               gump->currentPage = shown ? 1 : 2;
                               gump->Layout();
                           },
                           [gump] {
                               const std::vector<uint8_t> reply = gump->BuildReply(0);
                               return std::u16string(reply.begin(), reply.end());
                           }};
         }},
        {"the chat window's input line after a conference that asks a password",
         [] {
             ChatGump* chat = OpenChatGump(u"Ann");
             chat->AddConference(u"Guild Hall", true);
             chat->ToggleMenu(true);
             chat->OpenMenu()->Box()->OnLButtonDown(4, ChatTextBox::kRowHeight + 4);
             return Typing{chat, [chat](bool shown) { chat->visible = shown ? 1 : 0; },
                           [chat] { return chat->InputLine()->GetText(); }};
         }},
        {"a writable book's page, the book put away",
         [] {
             OpenBookGump(kBook, "Notes", "Me", 4, true, true);
             FillBookPage(kBook, 1, {"first"});
             CBookGump* book = FindBookGump(kBook);
             press(*book, 224 + 6 * 5 + 2, 32 + 3); // the end of page 1's line
             return Typing{book, [book](bool shown) { book->visible = shown ? 1 : 0; },
                           [book] {
                               std::u16string text;
                               for (const std::string& line : book->page(1)->lines)
                                   text += widened(line) + u"|";
                               return text;
                           }};
         }},
        {"the player's own profile, put away",
         [] {
             auto* profile = new CProfileGump(kPlayer, true, "Title", u"Fixed", u"Mine");
             profile->AttachToParent(nullptr);
             press(*profile, 135, 150);
             return Typing{profile, [profile](bool shown) { profile->visible = shown ? 1 : 0; },
                           [profile] { return profile->Editor().Text(); }};
         }},
    };
    std::set<GumpKind> covered;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Typing t = row.open();
        ASSERT_NE(t.window, nullptr);
        const GumpRef<CGump> alive = t.window;
        covered.insert(t.window->Kind());
        const std::u16string opened = t.text();
        type(u"k");
        std::u16string typed = t.text();
        EXPECT_NE(typed, opened) << "the field with the caret takes the keys without a click";
        CGump* window = t.window;
        const struct {
            const char* how;
            std::function<void(bool shown)> show;
        } hidings[] = {
            {"hidden its own way", t.show},
            {"minimized", [window](bool shown) { shown ? window->Restore() : window->Minimize(); }},
        };
        for (const auto& hiding : hidings) {
            SCOPED_TRACE(hiding.how);
            hiding.show(false);
            h.packets().packets.clear();
            type(u"xyz\r");
            ASSERT_NE(alive.get(), nullptr) << "hidden, its Enter acted and closed it";
            EXPECT_EQ(t.text(), typed) << "hidden, it takes no key";
            EXPECT_TRUE(h.packets().packets.empty()) << "and nothing is sent";
            hiding.show(true);
            type(u"q");
            EXPECT_NE(t.text(), typed) << "shown again, it takes keys";
            typed = t.text();
        }
        CGumpManager::KillFocus();
        delete t.window;
    }

    // The kinds that take no row, each with the reason: their windows type through a field of a
    // class the rows use (text fields, UTF-16 fields, chat lines, server entries), hidden by the
    // same rule (the focused gump or a gump above it hidden, minimized, closing or on a page not
    // shown), or they take no typing at all.
    const std::string noTyping = "takes no typing";
    const std::string textField = "types through a text field, as the page row's";
    const std::string wideField = "types through a UTF-16 field or edit list, as the hidden window row's";
    const std::string control = "a control inside a window, kept by its window's rows";
    const std::map<GumpKind, std::string> excused = {
        {GumpKind::Input, "the typed line takes the keys no field has; it is never hidden in the world"},
        {GumpKind::Paperdoll, noTyping},
        {GumpKind::Party, textField},
        {GumpKind::Bark, noTyping},
        {GumpKind::Drag, noTyping},
        {GumpKind::GMChat, "its input line is a chat line, as the chat row's"},
        {GumpKind::GMChatPart, "its input line is a chat line, as the chat row's"},
        {GumpKind::Messenger, wideField},
        {GumpKind::HTMLInputBox, wideField},
        {GumpKind::Container, noTyping},
        {GumpKind::Text, noTyping},
        {GumpKind::Thumb, control},
        {GumpKind::Stack, textField},
        {GumpKind::Shop, noTyping},
        {GumpKind::Bill, noTyping},
        {GumpKind::Button, control},
        {GumpKind::Status, textField},
        {GumpKind::Target, noTyping},
        {GumpKind::Skill, textField},
        {GumpKind::Course, noTyping},
        {GumpKind::CharCreation, textField},
        {GumpKind::Options, textField},
        {GumpKind::Toggle, control},
        {GumpKind::UnicodeInputControl, control},
        {GumpKind::Spellbook, noTyping},
        {GumpKind::MacroCmd, textField},
        {GumpKind::BB, noTyping},
        {GumpKind::BBLine, control},
        {GumpKind::BBMsg, wideField},
        {GumpKind::Fighting, noTyping},
        {GumpKind::Missile, noTyping},
        {GumpKind::Sign, noTyping},
        {GumpKind::Hue, noTyping},
        {GumpKind::EditList, control},
        {GumpKind::UnicodeEditList, control},
        {GumpKind::SpellIcon, noTyping},
        {GumpKind::Waiting, noTyping},
        {GumpKind::Radar, noTyping},
        {GumpKind::Trade, noTyping},
        {GumpKind::ToolTip, noTyping},
        {GumpKind::Escalate, wideField},
        {GumpKind::Pointer, noTyping},
        {GumpKind::SkillStateButton, control},
        {GumpKind::ItemProp, noTyping},
        {GumpKind::AcctLogin, textField},
        {GumpKind::Map, noTyping},
        {GumpKind::GameAreaEdge, noTyping},
    };
    EXPECT_EQ(testsupport::KindsUnaccounted(covered, excused), std::vector<int>{})
        << "window kinds neither in a row nor named with a reason (or both)";
}

/** The speech line, as what it was typed. */
class HeardLine final : public InputLineServices {
public:
    void OnChar(uint16_t character) override { heard.push_back(static_cast<char16_t>(character)); }
    bool OnKeyDown(uint32_t, uint32_t) override { return false; }
    std::u16string heard;
};

/** The options window with its filter tab (9), as its description opens it. */
OptionsGump* optionsWithFilters()
{
    const std::vector<std::u16string> entries{u"", u"##", u"#TAB0", u"G", u"g", u"##", u"#TAB9", u"Filters", u"f"};
    auto* options = new OptionsGump(ParseOptionDescription([&](int n) -> const std::u16string* {
        return n >= 0 && static_cast<size_t>(n) < entries.size() ? &entries[static_cast<size_t>(n)] : nullptr;
    }));
    options->AttachToParent(nullptr);
    return options;
}

/** The shown masked fields' texts, in the tree's order. */
std::string maskedTexts(CGump* window)
{
    std::string out;
    const std::function<void(CGump*)> walk = [&](CGump* g) {
        if (auto* field = dynamic_cast<CInputControlGump*>(g); field != nullptr && field->password != 0 && field->IsShown())
            out += field->Text() + "|";
        for (CGump* c = g->FirstChild(); c != nullptr; c = c->NextSibling())
            walk(c);
    };
    walk(window);
    return out;
}

// Whatever window shows a masked field (a password), the keys typed the moment it opens go into
// that field: none reaches the speech line, which would say the password aloud at Enter.
// Each row opens a window the way the player does, with no click on its field. A window kind that
// can show a masked field has a row; every other kind is named as showing none.
TEST(KeyboardFields, AShownPasswordFieldTakesTheKeysAtOnceAndNoneReachesTheSpeechLine)
{
    testsupport::ScopedUnicodeFonts fonts{6, 12, 6};
    GumpHarness h;
    h.useFixedWidthFonts(6, 12, 6); // the login screen writes in font 5
    h.start();
    HeardLine line;
    SetInputLineServices(&line);
    const int keptLock = FilterPWOn;
    const struct {
        const char* name;
        std::function<CGump*()> open;
    } rows[] = {
        {"the options' lock question on the filter tab",
         [] {
             FilterPWOn = 1;
             OptionsGump* options = optionsWithFilters();
             options->SetTab(9);
             return options;
         }},
        {"the options' new filter password (SET)",
         [] {
             FilterPWOn = 0;
             OptionsGump* options = optionsWithFilters();
             options->SetTab(9);
             options->HandleButtonPress(OptionsGump::kChangePassword);
             return options;
         }},
        {"the account login screen",
         [] {
             auto* login = new CAcctLoginGump();
             login->AttachToParent(nullptr);
             return login;
         }},
        {"the character's password question",
         [] {
             auto* question = new CPlayCharGump("Bob");
             question->AttachToParent(nullptr);
             return question;
         }},
        {"any window's masked field no step gave the caret",
         [] {
             CGump* window = plainWindow();
             auto* field = new CInputControlGump(5, 5, window, 100, 16, CInputControlGump::ModeText, 30, 1, 902, 1, 0, 0);
             field->password = 1;
             return window;
         }},
    };
    std::set<GumpKind> covered;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CGumpManager::KillFocus();
        CGump* window = row.open();
        covered.insert(window->Kind());
        const std::string opened = maskedTexts(window);
        ASSERT_FALSE(opened.empty()) << "the window shows a masked field";
        line.heard.clear();
        type(u"secret1");
        EXPECT_EQ(line.heard, u"") << "a key reached the speech line";
        EXPECT_NE(maskedTexts(window), opened) << "the masked field took the keys";
        EXPECT_NE(maskedTexts(window).find("secret1"), std::string::npos) << maskedTexts(window);
        CGumpManager::KillFocus();
        delete window;
    }
    FilterPWOn = keptLock;
    SetInputLineServices(nullptr);

    const std::string none = "shows no masked field";
    std::map<GumpKind, std::string> excused;
    for (GumpKind kind : {GumpKind::Generic, GumpKind::Map, GumpKind::GameAreaEdge, GumpKind::Input, GumpKind::Paperdoll,
                          GumpKind::Party, GumpKind::Bark, GumpKind::Drag, GumpKind::Chat, GumpKind::GMChat,
                          GumpKind::GMChatPart, GumpKind::Messenger, GumpKind::HTMLInputBox, GumpKind::Container,
                          GumpKind::Text, GumpKind::Thumb, GumpKind::Stack, GumpKind::Shop, GumpKind::Bill,
                          GumpKind::Button, GumpKind::Status, GumpKind::Target, GumpKind::Skill, GumpKind::Course,
                          GumpKind::CharCreation, GumpKind::Toggle, GumpKind::UnicodeInputControl, GumpKind::Book,
                          GumpKind::Spellbook, GumpKind::MacroCmd, GumpKind::BB, GumpKind::BBLine, GumpKind::BBMsg,
                          GumpKind::Fighting, GumpKind::Missile, GumpKind::Sign, GumpKind::Hue, GumpKind::EditList,
                          GumpKind::UnicodeEditList, GumpKind::SpellIcon, GumpKind::Waiting, GumpKind::Radar,
                          GumpKind::Trade, GumpKind::ToolTip, GumpKind::Profile, GumpKind::Escalate, GumpKind::Pointer,
                          GumpKind::SkillStateButton, GumpKind::ItemProp})
        excused[kind] = none;
    EXPECT_EQ(testsupport::KindsUnaccounted(covered, excused), std::vector<int>{})
        << "window kinds neither in a row nor named as showing no masked field (or both)";
}

} // namespace
