/** @file Target requests, placement previews, pickers, prompts, text queries, name answers and walk-to requests applied to the game state and the windows. */
#include "client/session/targets.h"
#include "client/session/apply_common.h"

#include "client/core/app.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/game/game_windows.h"
#include "client/gumps/game/picker_gumps.h"
#include "client/net/packet_table.h"
#include "client/world/game_state.h"
#include "client/world/multi.h"
#include "client/world/walk.h"

namespace {

// Every request counts as a new round, also one that arrives while a target cursor is already up.
void enterTargetMode(uint8_t cursorType, uint32_t targetId)
{
    TargetState& t = Game().target;
    EnterTargetMode();
    t.targetId = targetId;
    t.cursorType = cursorType;
    t.answersClicks = true;
    ++t.round;
}

} // namespace

void ApplyTargetRequest(const TargetRequestPacket& p)
{
    enterTargetMode(p.cursorType, p.targetId);
    // Only the plain request sets the cursor flag; the two preview requests leave it as it was.
    Game().target.cursorFlag = p.cursorFlag;
}

void ApplyMultiPlacement(const MultiPlacementPacket& p)
{
    enterTargetMode(p.cursorType, p.targetId);
    // The offsets place the previewed multi relative to the targeted spot.
    PlacementPreview().LoadMulti(p.multi, p.dx, p.dy, p.dz);
}

void ApplyTargetWithPreview(const TargetWithPreviewPacket& p)
{
    enterTargetMode(p.cursorType, p.targetId);
    PlacementPreview().LoadObjectList(p.count, p.records.data(), p.dx, p.dy, p.dz);
}

void ApplyPickerMenu(const PickerMenuPacket& p)
{
    // The server waits for the choice: a picker with no room for its window is answered as cancelled.
    if (!gamepackets::roomForWindow("a picker")) {
        // The choice is sent with zero index, graphic and hue, which the server takes as a cancel.
        SendMenuChoice(p.serial, p.menuId, 0, 0, 0);
        return;
    }
    // The packet's entries are copied into the picker's own entry type in the same order.
    std::vector<PickerEntry> entries;
    entries.reserve(p.entries.size());
    for (const PickerMenuPacket::Entry& e : p.entries)
        entries.push_back({e.graphic, e.hue, e.text});
    OpenPickerMenu(p.serial, p.menuId, p.question, entries);
}

void ApplyHuePicker(const HuePickerPacket& p)
{
    // No answer for a picker with no room: the player closes one only by choosing a hue, so any
    // answer would choose for him.
    if (!gamepackets::roomForWindow("a hue picker"))
        return;
    OpenHuePickerGump(p.serial, p.value, p.graphic);
}

void ApplyPrompt(const PromptPacket& p)
{
    // No window opens: the prompt only marks the state, and both prompt packets reach it with
    // their unicode flag.
    PromptState& prompt = Game().prompt;
    prompt.active = true;
    prompt.unicode = p.unicode;
    prompt.serial = p.serial;
    prompt.promptId = p.promptId;
}

void ApplyStringQuery(const StringQueryPacket& p)
{
    // As with pickers, a query with no room is cancelled so the server stops waiting.
    if (!gamepackets::roomForWindow("a text query")) {
        SendStringQueryCancel(p.serial, p.queryId);
        return;
    }
    OpenStringQuery(p.serial, p.queryId, p.question, p.buttons, p.entryKind, p.editLimit, p.description);
}

void ApplyMobileName(const MobileNamePacket& p)
{
    GameState& g = Game();
    // With no name request outstanding the answer is dropped; clearing the request after taking a
    // name drops any second answer too.
    if (g.nameRequest == 0)
        return;
    CInputControlGump::TakePickedName(p.name);
    g.nameRequest = 0;
}

void ApplyWalkToLocation(const WalkToLocationPacket& p)
{
    // The location's z is narrowed to 16 bits for the path search.
    StartPathfindTo(p.x, p.y, static_cast<int16_t>(p.z));
}

void InstallTargetHandlers()
{
    SetPacketHandler<DecodeTargetRequest, ApplyTargetRequest>(PKT_Target);
    SetPacketHandler<DecodeMultiPlacement, ApplyMultiPlacement>(PKT_MultiPlacement);
    SetPacketHandler<DecodeTargetWithPreview, ApplyTargetWithPreview>(PKT_TargetWithPreview);
    SetPacketHandler<DecodePickerMenu, ApplyPickerMenu>(PKT_PickerMenu);
    SetPacketHandler<DecodeHuePicker, ApplyHuePicker>(PKT_HuePicker);
    SetPacketHandler<DecodePrompt, ApplyPrompt>(PKT_Prompt);
    // The 8-bit and the Unicode prompt share one apply function; only the decoder differs.
    SetPacketHandler<DecodeUnicodePrompt, ApplyPrompt>(PKT_UnicodePrompt);
    SetPacketHandler<DecodeStringQuery, ApplyStringQuery>(PKT_StringQuery);
    SetPacketHandler<DecodeMobileName, ApplyMobileName>(PKT_MobileName);
    SetPacketHandler<DecodeWalkToLocation, ApplyWalkToLocation>(PKT_WalkToLocation);
}
