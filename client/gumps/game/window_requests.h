/** @file What the game's windows wait for or remember between their openings, for one session. */
#pragma once

#include "client/gumps/game/gm_chat_gump.h"
#include "client/gumps/game/messenger_windows.h"
#include "client/gumps/game/web_page_gump.h"
#include "client/net/packets_page_queue.h"

#include <string>

/** The command that waits for a target (a macro's or a typed one); its type is -1 while none waits. */
struct TargetedCommand {
    std::string name;
    int type = -1;
    int value = 0;

    bool operator==(const TargetedCommand&) const = default;
};

/**
 * The requests the game's windows wait on and what they remember of the session: the skill window
 * the desktop asked for, the mail request waiting for a body, the page queue's current call, the
 * last spell cast, the command waiting for a target, the game master's chat session and the web
 * page history. A log-out makes it a fresh one. One instance, main thread only.
 */
struct GameWindowRequests {
    /** The restored desktop had the skill window open: it opens when the skills arrive. */
    bool skillGumpPending = false;
    PendingMailRequest mail;
    PageQueueCallPacket pageCall;
    /** The spell cast last (0-based), -1 for none. */
    int lastCastSpell = -1;
    TargetedCommand targetedCommand;
    /**
     * The quick cast whose claim on the next object cursor stands (the number its press took), 0
     * for none: one claim at a time, a newer press takes it over.
     */
    uint32_t quickCastClaim = 0;
    GmChatSession gmChat;
    WebPageHistory webHistory;

    bool operator==(const GameWindowRequests&) const = default;
    /** Nothing waits and nothing is remembered: as at start-up. */
    bool IsFresh() const { return *this == GameWindowRequests{}; }
};
GameWindowRequests& GameWindowRequestState();
/** Makes the requests a fresh set. */
void ResetGameWindowRequests();
