/** @file The handler table of the session. */
#include "client/session/session.h"

#include "client/session/windows.h"
#include "client/session/targets.h"
#include "client/session/trade.h"
#include "client/session/extended.h"
#include "client/session/edit.h"
#include "client/session/effects.h"
#include "client/session/status.h"
#include "client/session/speech.h"
#include "client/session/world.h"
#include "client/session/login.h"
#include "client/session/chat.h"
#include "client/session/page_queue.h"

// Twelve installers run in turn, one for each group of session packets. Each one registers the
// handlers of its own group, just as the page queue's installer registers its two packets.
void InstallSessionHandlers()
{
    InstallLoginHandlers();
    InstallWindowHandlers();
    InstallTargetHandlers();
    InstallTradeHandlers();
    InstallExtendedHandlers();
    InstallEffectHandlers();
    InstallEditHandlers();
    InstallStatusHandlers();
    InstallSpeechHandlers();
    InstallWorldObjectHandlers();
    InstallChatHandlers();
    InstallPageQueueHandlers();
}
