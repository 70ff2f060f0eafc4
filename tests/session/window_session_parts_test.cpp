/** @file The windows' parts of a session: what their windows and the packets leave, filled through the windows' own names, is gone after the part's reset. */
#include "client/core/session_state.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/game/chat_translation.h"
#include "client/gumps/game/gm_chat_gump.h"
#include "client/gumps/game/macro_host.h"
#include "client/gumps/game/messenger_windows.h"
#include "client/gumps/game/page_queue_gump.h"
#include "client/gumps/game/skill_gump.h"
#include "client/gumps/game/speech_display.h"
#include "client/gumps/game/spell_tables.h"
#include "client/gumps/game/view_session.h"
#include "client/gumps/game/web_page_gump.h"
#include "client/render/graphic_manager.h"
#include "client/render/text_manager.h"
#include "client/session/session_parts.h"
#include "client/world/game_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Linear search by name; gives null when no part has it. The pointer points into the caller's
// vector and stays valid only while that vector lives.
const SessionStatePart* partNamed(const std::vector<SessionStatePart>& parts, const std::string& name)
{
    for (const SessionStatePart& part : parts)
        if (name == part.name)
            return &part;
    return nullptr;
}

TEST(WindowSessionParts, WhatTheWindowsLeaveMakesTheirPartStaleAndItsResetMakesItFresh)
{
    // The parts are held in a local vector, so every pointer partNamed returns below stays valid
    // for the whole test.
    const std::vector<SessionStatePart> parts = ClientSessionParts();
    // The typed line of the game screen, for the time of the test.
    struct InstalledLine {
        CInputWindow line;
        InstalledLine() { g_pInputWindow = &line; }
        ~InstalledLine() { g_pInputWindow = nullptr; }
    } installed;
    // part picks the session part by name, what labels the failure messages, and fill writes the
    // state that part is meant to own.
    struct Case {
        const char* part;
        const char* what;
        std::function<void()> fill;
        /** It names an object of the world played (serials are each shard's own): a shard switch drops it. */
        bool ofTheWorld = false;
    };
    const std::vector<Case> cases = {
        {"window requests", "the skill window the desktop asked for", [] { SetSkillGumpPending(true); }},
        {"window requests", "a mail request", [] { PendingMail().mode = messenger_window::kModeReply; }},
        {"window requests", "the page queue's call", [] { CurrentPageCall().callId = 42; }},
        {"window requests", "the last spell", [] { LastCastSpell() = 3; }},
        {"window requests", "a game master's chat", [] { GmChat() = {12, u"Gina"}; }},
        {"window requests", "a web page visited", [] {
             WebHistory().ring[0] = u"news";
             WebHistory().count = 1;
         }},
        {"speech", "the last speaker", [] { SpeechDisplay().lastSpeaker = {"Tessa", 2}; }},
        {"speech", "speech waiting for its translation", [] { SpeechDisplay().pendingTranslations[1] = {0x101, 5, 3}; }},
        {"chat translation", "a chat window's text area", [] { AddChatTranslationTarget(nullptr, nullptr); }},
        {"macro wait", "an arm macro's pause", [] { MacroWait().ticks = 22; }},
        {"macro host", "the last skill", [] { MacroHostSession().lastSkill = 2; }},
        {"macro host", "a weapon the right hand put away", [] { MacroHostSession().rightHand = 0x40000010; }, true},
        {"macro host", "a weapon the left hand put away", [] { MacroHostSession().leftHand = 0x40000011; }, true},
        {"input line", "a typed line in whisper mode", [] { g_pInputWindow->SetLine(u"my secret", CInputWindow::Whisper); }},
        {"skill names", "the server's names", [] {
             SkillNameTable& names = SkillNames();
             std::strcpy(names.names[0].name, "Tracking");
             names.fromServer = true;
         }},
        {"view", "the attack warning's wording for the new rules", [] { ViewSession().oldNotorietyMode = false; }},
        {"desktop", "the mailbox's place", [] { Desktop().mailbox = {420, 440, 400, 400, 0, 1}; }},
        {"desktop", "the chat window's place", [] { Desktop().chat = {30, 40, 300, 200, 0, 0, 0, 1}; }},
        {"desktop", "the object text window's place", [] { Desktop().objectText = {12, 34}; }},
        {"desktop", "a restore under way", [] {
             Desktop().table.push_back({3, 0x40000001});
             Desktop().queue.push_back(0x40000001);
             Desktop().restoreDone = false;
         }},
        {"desktop", "the new-player desktop", [] { Desktop().newbie = true; }},
        {"desktop", "a restore's use requests", [] {
             Desktop().queue.push_back(0x40000001);
             Desktop().restoreDone = false;
         }, true},
        {"journal", "a line seen", [] { TextManager::AddJournalLine("The vault code is 4711", 0); }},
        {"journal", "the last speaker's name", [] { TextManager::SpeakerName() = "Tessa"; }},
    };
    // Each case runs: reset, fresh, fill, stale, reset, fresh. It then fills again and drops the
    // world. The part must be fresh after the drop exactly when ofTheWorld is set. The closing
    // reset hands the next case a fresh part.
    for (const Case& c : cases) {
        const SessionStatePart* part = partNamed(parts, c.part);
        ASSERT_NE(part, nullptr) << c.part;
        ASSERT_NE(part->reset, nullptr);
        ASSERT_NE(part->isFresh, nullptr);
        part->reset();
        ASSERT_TRUE(part->isFresh()) << c.part << " starts fresh";
        c.fill();
        EXPECT_FALSE(part->isFresh()) << c.what << " is in the " << c.part;
        part->reset();
        EXPECT_TRUE(part->isFresh()) << c.what << " is gone after the reset";
        c.fill();
        // A part without dropWorld keeps the filled state, so its isFresh stays false and its case
        // must leave ofTheWorld false.
        if (part->dropWorld != nullptr)
            part->dropWorld();
        EXPECT_EQ(part->isFresh(), c.ofTheWorld) << c.what << (c.ofTheWorld ? " outlived" : " went with") << " a shard switch";
        part->reset();
    }
    // After the skill names part's reset, name 0 is the built-in one again, not the "Tracking" a
    // case wrote.
    EXPECT_EQ(std::string(SkillNames().Name(0)), "Magic Defense") << "the names of an install without skill files";
    // The input line part's reset empties the typed line and puts the mode back to Say, undoing
    // the whisper case.
    EXPECT_TRUE(installed.line.Line().empty());
    EXPECT_EQ(installed.line.SpeechMode(), CInputWindow::Say);
}

TEST(WindowSessionParts, ADeathFadeUnderWayEndsWithTheSessionAndWithTheWorldLeft)
{
    const std::vector<SessionStatePart> parts = ClientSessionParts();
    const SessionStatePart* part = partNamed(parts, "death fade");
    ASSERT_NE(part, nullptr);
    // Both ending paths are checked the same way: each starts from fade step 9, which makes the
    // part stale, and must leave step 0 and a fresh part.
    for (void (*end)() : {part->reset, part->dropWorld}) {
        ASSERT_NE(end, nullptr);
        GraphicManager::SetDeathFadeStep(9);
        EXPECT_FALSE(part->isFresh());
        end();
        EXPECT_TRUE(part->isFresh());
        EXPECT_EQ(GraphicManager::DeathFadeStep(), 0);
    }
}

TEST(WindowSessionParts, ChatTranslationKeysAreNotReusedAfterAReset)
{
    // A window still closing removes its key when it goes: a new window must not have that key.
    const uint32_t before = AddChatTranslationTarget(nullptr, nullptr);
    // The reset forgets every key, but the next key handed out is still larger than any given
    // before.
    ResetChatTranslations();
    const uint32_t after = AddChatTranslationTarget(nullptr, nullptr);
    EXPECT_GT(after, before);
    // Removing the stale key leaves the new window's entry in place; only removing the new key
    // empties the table.
    RemoveChatTranslationTarget(before);
    EXPECT_FALSE(ChatTranslationsFresh()) << "the old key removes nothing of the new window";
    RemoveChatTranslationTarget(after);
    EXPECT_TRUE(ChatTranslationsFresh());
}

} // namespace
