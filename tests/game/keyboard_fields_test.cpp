/** @file Where typing goes: the field a window gives a caret takes the keys at once, and a field off the screen (its window hidden, its page turned away) takes none until it shows again. */
#include "client/core/app.h"
#include "client/gumps/framework/chat_widgets.h"
#include "client/gumps/framework/generic_gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/game/chat_gump.h"
#include "client/gumps/game/unicode_controls.h"
#include "client/gumps/login/login_screens.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/gump_harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::GumpHarness;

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

// One table for both sides of one rule: the field that shows a caret has the keyboard, and a field
// that does not show takes no key. Each row opens a window as the client does, with the step that
// puts a caret in its field (and nothing else: no click on the field); then the field is hidden
// the way its window hides it, and typing (Enter too) changes nothing and sends nothing; shown
// again, it takes keys once more. Every window kind is either a row or named below as one whose
// typing goes through a field of a row's class, or that takes none.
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
        const std::u16string typed = t.text();
        EXPECT_NE(typed, opened) << "the field with the caret takes the keys without a click";
        t.show(false);
        h.packets().packets.clear();
        type(u"xyz\r");
        ASSERT_NE(alive.get(), nullptr) << "hidden, its Enter acted and closed it";
        EXPECT_EQ(t.text(), typed) << "hidden, it takes no key";
        EXPECT_TRUE(h.packets().packets.empty()) << "and nothing is sent";
        t.show(true);
        type(u"q");
        EXPECT_NE(t.text(), typed) << "shown again, it takes keys";
        CGumpManager::KillFocus();
        delete t.window;
    }

    // The kinds whose windows type through a field of a class the rows use (text fields, UTF-16
    // fields, chat lines, server entries) or are their own field, each hidden by the same rule (the
    // focused gump or a gump above it is hidden, closing or on a page not shown), and the kinds
    // that take no typing.
    const std::set<GumpKind> throughTheRule = {
        GumpKind::Plain,         GumpKind::Input,          GumpKind::Paperdoll, GumpKind::Party,
        GumpKind::Bark,          GumpKind::Drag,           GumpKind::GMChat,    GumpKind::GMChatPart,
        GumpKind::Messenger,     GumpKind::HTMLInputBox,   GumpKind::Container, GumpKind::Text,
        GumpKind::Thumb,         GumpKind::Stack,          GumpKind::Shop,      GumpKind::Bill,
        GumpKind::Button,        GumpKind::Status,         GumpKind::Target,    GumpKind::Skill,
        GumpKind::Course,        GumpKind::CharCreation,   GumpKind::Options,   GumpKind::Toggle,
        GumpKind::Spellbook,     GumpKind::MacroCmd,       GumpKind::BB,        GumpKind::BBLine,
        GumpKind::BBMsg,         GumpKind::Fighting,       GumpKind::Missile,   GumpKind::Sign,
        GumpKind::Hue,           GumpKind::EditList,       GumpKind::UnicodeEditList,
        GumpKind::SpellIcon,     GumpKind::Waiting,        GumpKind::Radar,     GumpKind::Trade,
        GumpKind::ToolTip,       GumpKind::Profile,        GumpKind::Escalate,  GumpKind::Pointer,
        GumpKind::SkillStateButton, GumpKind::ItemProp,    GumpKind::AcctLogin, GumpKind::Map,
        GumpKind::GameAreaEdge,  GumpKind::Book,           GumpKind::UnicodeInputControl,
    };
    std::vector<int> missing;
    for (int k = 0; k <= static_cast<int>(GumpKind::AcctLogin); ++k)
        if (covered.count(static_cast<GumpKind>(k)) == 0 && throughTheRule.count(static_cast<GumpKind>(k)) == 0)
            missing.push_back(k);
    EXPECT_EQ(missing, std::vector<int>{}) << "window kinds neither in a row nor named as kept by the rule";
}

} // namespace
