/** @file The page queue packets applied. */
#include "client/session/page_queue.h"
#include "client/session/apply_common.h"

#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/core/shared_functions.h"
#include "client/gumps/game/page_queue_gump.h"
#include "client/net/client_sock.h"
#include "client/net/packet_table.h"
#include "client/net/server_sessions.h"
#include "client/render/text_manager.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"

#include <cstdio>
#include <string>

namespace {

// This hue and font are used for every system line this file writes.
constexpr int32_t kQueueHue = 33;
constexpr int32_t kQueueFont = 3;

// Compares two names while ignoring the case of ASCII letters only: a to z are raised to A to Z
// before comparing. For example, "Shard" and "SHARD" match, but names of different lengths never
// do.
bool sameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        if (up(a[i]) != up(b[i]))
            return false;
    }
    return true;
}

// The object is invalidated so that its page-target mark is redrawn. The no-target serial, and any
// serial with no object in the world, are skipped.
void redraw(uint32_t serial)
{
    if (serial == kNoPageTarget)
        return;
    if (const CDynamicObj* object = CObjectManager::FindObject(serial))
        object->Invalidate();
}

} // namespace

// Counts of 0 and 1 get their own wording. Any other count is printed as a number: a count of 5
// gives "There are currently 5 calls in the global queue that you can answer."
void ApplyPageQueueCount(const PageQueueCountPacket& p)
{
    char text[128];
    if (p.count == 0)
        std::snprintf(text, sizeof text, "There are currently 0 calls in the global queue that you can answer.");
    else if (p.count == 1)
        std::snprintf(text, sizeof text, "There is currently 1 call in the global queue that you can answer.");
    else
        std::snprintf(text, sizeof text, "There are currently %u calls in the global queue that you can answer.", p.count);
    TextManager::AddSystemMessage(kQueueHue, kQueueFont, text);
}

void ApplyPageQueueCall(const PageQueueCallPacket& p)
{
    if (p.callId == kNoPageCall) {
        TextManager::AddSystemMessage(kQueueHue, kQueueFont, "There is nothing in the queue available to you at this time.");
        return;
    }
    // The call is taken whether its details have room for a window or not: the move to the caller
    // and the caller's mark do not wait on it (one details window serves every call).
    if (FindPageDetails() != nullptr || gamepackets::roomForWindow("a call's details"))
        ShowPageDetails(BuildPageDetailsText(p));
    CurrentPageCall() = p;
    // A flag of 0 with a shard name other than the played one (ignoring case) marks a call on
    // another shard. The active session's state is saved first, and the page target is left
    // unchanged because the caller is not in this world.
    if (p.flag == 0 && !sameName(p.shardName, PlayedShardName())) {
        SaveActiveSessionState();
        if (FindServerSessionByName(p.shardName.c_str()) != nullptr) {
            char speech[64];
            // The spot is 6000 plus a value below 15 for x, and 2000 plus a value below 15 for y,
            // sent to the server as speech.
            std::snprintf(speech, sizeof speech, "=tp (%u %u) f", 6000u + static_cast<uint32_t>(RandomBelow(15)),
                          2000u + static_cast<uint32_t>(RandomBelow(15)));
            SendAsciiSpeech(speech, static_cast<int32_t>(std::char_traits<char>::length(speech)), 0);
        } else {
            char text[320];
            std::snprintf(text, sizeof text, "You are not connected to %s!", p.shardName.c_str());
            TextManager::AddSystemMessage(kQueueHue, kQueueFont, text);
        }
        return;
    }
    // The old target is redrawn first so it loses its mark, then the serial changes, and the new
    // target is redrawn so it gains one.
    redraw(Game().pageTarget);
    Game().pageTarget = p.mobileSerial;
    redraw(Game().pageTarget);
}

void InstallPageQueueHandlers()
{
    SetPacketHandler<DecodePageQueueCount, ApplyPageQueueCount>(PKT_PageQueueCount);
    SetPacketHandler<DecodePageQueueCall, ApplyPageQueueCall>(PKT_PageQueueDetails);
}
