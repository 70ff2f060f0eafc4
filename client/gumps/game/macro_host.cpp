/** @file What macros do in the world: the macro host of the running client. */
#include "client/gumps/game/macro_host.h"

#include "client/core/config_store.h"
#include "client/core/main_window.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/list_box.h"
#include "client/gumps/game/chat_gump.h"
#include "client/gumps/game/speech_display.h"
#include "client/gumps/game/spell_tables.h"
#include "client/gumps/game/target_answers.h"
#include "client/gumps/game/target_marker_gump.h"
#include "client/gumps/game/world_view.h"
#include "client/gumps/game/world_view_services.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/render/draw_grid.h"
#include "client/render/draw_manager.h"
#include "client/render/graphic_manager.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "platform/window/window.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr int kPaperdoll = 1, kStatus = 2, kSkills = 4, kChat = 6, kBackpack = 7, kMail = 9;
constexpr int kUseSkillCommand = 36, kCastSpellCommand = 86;

/** Whether the object's picture lies inside the game area. */
bool onScreen(const CObj& object)
{
    const int left = object.rect.left - DrawGrid::scrollX, top = object.rect.top - DrawGrid::scrollY;
    const int right = object.rect.right - DrawGrid::scrollX, bottom = object.rect.bottom - DrawGrid::scrollY;
    return left >= 0 && top >= 0 && right <= GraphicManager::GetPlayWidth() && bottom <= GraphicManager::GetPlayHeight();
}

} // namespace

MacroHostState& MacroHostSession()
{
    static MacroHostState state;
    return state;
}

void ResetMacroHostSession()
{
    MacroHostSession() = MacroHostState{};
}

void ForgetPutAwayWeapons()
{
    MacroHostSession().rightHand = MacroHostSession().leftHand = 0;
}

void MacroHostOfTheWorld::Walk(int direction)
{
    // The macro's directions (NW, N, NE ... W) are the walk's screen direction codes; running
    // follows the always-run setting.
    if (direction >= 0 && direction < 8)
        RequestMouseWalkStep(direction, 0);
}

void MacroHostOfTheWorld::OpenWindow(int window)
{
    CPlayerMobile* player = World().player;
    if (player == nullptr)
        return MacroHost::OpenWindow(window);
    const uint32_t serial = player->GetSerial();
    switch (window) {
    case kPaperdoll:
        // As the player's own double click: the paperdoll flag unless mounted.
        desktopHost().SendUse(player->layers[25] == nullptr ? serial | 0x80000000u : serial);
        return;
    case kStatus:
        CGumpManager::OpenGump(player, 8, nullptr, 0, 1);
        desktopHost().SendStatusRequest(4, serial);
        return;
    case kSkills:
        // The skill window opens when the list arrives.
        desktopHost().OpenSkillWindowWhenListArrives();
        desktopHost().SendStatusRequest(5, serial);
        return;
    case kChat:
        // Raises an open chat window, or asks the server to open one.
        RequestChat();
        return;
    case kBackpack:
        if (const CObj* pack = player->layers[21])
            desktopHost().SendUse(pack->GetSerial());
        return;
    case kMail: desktopHost().OpenMailboxWindow(); return;
    default: MacroHost::OpenWindow(window); return;
    }
}

void MacroHostOfTheWorld::TextCommand(int type, const std::string& text)
{
    // Skills and spells used remember themselves for the "last" actions.
    if (type == kUseSkillCommand)
        MacroHostSession().lastSkill = std::atoi(text.c_str());
    else if (type == kCastSpellCommand)
        LastCastSpell() = std::atoi(text.c_str()) - 1;
    MacroHost::TextCommand(type, text);
}

int MacroHostOfTheWorld::LastSkill()
{
    return MacroHostSession().lastSkill;
}

int MacroHostOfTheWorld::LastSpell()
{
    return LastCastSpell();
}

void MacroHostOfTheWorld::UseLastObject()
{
    if (CDynamicObj* object = CObjectManager::FindObject(World().lastUsedSerial); object != nullptr && World().lastUsedSerial != 0)
        CObjectManager::DoubleClick(object);
}

void MacroHostOfTheWorld::QuitGame()
{
    AskYesNoInGump(kQuitQuestion, [] {
        if (platform::Window* window = MainWindow())
            window->postMessage(platform::WindowMessage::of(platform::WindowMessage::Kind::Close));
    }, nullptr);
}

void MacroHostOfTheWorld::AllNames()
{
    // A name request for every mobile shown whole in the game area (not hidden, not the
    // player) and every corpse there.
    std::vector<uint32_t> serials;
    for (CMobile* m = World().mobiles.head; m != nullptr; m = m->mobileLinks.next)
        if (m->IsPlayer() == 0 && m->IsHidden() == 0 && m->graphic != 0 && onScreen(*m))
            serials.push_back(m->GetSerial());
    for (CDynamicObj* o = World().objects.head; o != nullptr; o = o->objectLinks.next)
        if (o->IsCorpse() != 0 && onScreen(*o))
            serials.push_back(o->GetSerial());
    for (uint32_t serial : serials) {
        uint8_t packet[kMaxPacketSize];
        BuildSingleClickPacket(packet, serial);
        gamepackets::sendBuilt(packet);
    }
}

bool MacroHostOfTheWorld::TargetCursorUp()
{
    return ::TargetCursorUp();
}

void MacroHostOfTheWorld::TargetLast()
{
    const TargetState& t = Game().target;
    if (t.lastKind == LastTargetKind::Object)
        if (CDynamicObj* object = CObjectManager::FindObject(t.lastSerial)) {
            CallTargetCallback(object);
            return;
        }
    SendStoredTargetResponse();
}

void MacroHostOfTheWorld::TargetSelf()
{
    if (CPlayerMobile* player = World().player)
        CallTargetCallback(player);
}

int MacroHostOfTheWorld::ArmDisarm(int layer)
{
    CPlayerMobile* player = World().player;
    if (player == nullptr || (layer != 1 && layer != 2))
        return 2;
    uint32_t& remembered = layer == 1 ? MacroHostSession().rightHand : MacroHostSession().leftHand;
    CObj* held = player->layers[static_cast<size_t>(layer)];
    CDynamicObj* stored = remembered != 0 ? CObjectManager::FindObject(remembered) : nullptr;
    uint8_t packet[kMaxPacketSize];
    if (held == nullptr && stored != nullptr) {
        // The remembered weapon is taken up and put on the hand, the pick-up record describing it.
        PickUpRecord& record = World().pickUp;
        record = PickUpRecord{};
        record.serial = stored->serial;
        record.graphic = stored->graphic;
        record.displayGraphic = stored->displayGraphic;
        record.hue = stored->hue;
        record.displayHue = stored->displayHue;
        record.amount = stored->amount;
        if (stored->parent != nullptr)
            record.container = stored->parent->GetSerial();
        BuildPickUpItemPacket(packet, stored->serial, 0);
        gamepackets::sendBuilt(packet);
        BuildEquipItemPacket(packet, stored->serial, static_cast<uint8_t>(layer), player->GetSerial());
        gamepackets::sendBuilt(packet);
        return 0;
    }
    const CObj* pack = player->layers[21];
    if (held != nullptr && pack != nullptr) {
        // The held item goes into the backpack and is remembered for this hand.
        remembered = held->GetSerial();
        BuildPickUpItemPacket(packet, remembered, 0);
        gamepackets::sendBuilt(packet);
        BuildDropItemPacket(packet, remembered, 0xFFFF, 0xFFFF, 0, pack->GetSerial());
        gamepackets::sendBuilt(packet);
        return 1;
    }
    // A held item without a backpack to put it in stays where it is.
    return held != nullptr ? 1 : 2;
}

void MacroHostOfTheWorld::TargetNext()
{
    // The mobile after the last one chosen, in the mobile list, round to its start.
    std::vector<CMobile*> mobiles;
    for (CMobile* m = World().mobiles.head; m != nullptr; m = m->mobileLinks.next)
        if (m->IsPlayer() == 0)
            mobiles.push_back(m);
    if (mobiles.empty()) {
        SystemMessage("There are no mobiles on screen to select.");
        return;
    }
    TargetState& t = Game().target;
    size_t next = 0;
    for (size_t i = 0; i < mobiles.size(); ++i)
        if (t.lastKind == LastTargetKind::Object && mobiles[i]->GetSerial() == t.lastSerial)
            next = (i + 1) % mobiles.size();
    CMobile* chosen = mobiles[next];
    t.lastKind = LastTargetKind::Object;
    t.lastSerial = chosen->GetSerial();
    t.lastX = chosen->locX, t.lastY = chosen->locY, t.lastZ = chosen->z;
    t.lastGraphic = chosen->graphic;
    ShowLastTargetGump(chosen->GetSerial());
}

void MacroHostOfTheWorld::AttackLast()
{
    const TargetState& t = Game().target;
    if (t.lastKind != LastTargetKind::Object || t.lastSerial == 0) {
        SystemMessage("You have no last target set.");
        return;
    }
    uint8_t packet[kMaxPacketSize];
    BuildAttackRequestPacket(packet, t.lastSerial);
    gamepackets::sendBuilt(packet);
}

void MacroHostOfTheWorld::ToggleSeeThroughCircle()
{
    UseCircleTrans = UseCircleTrans != 0 ? 0 : 1;
    DrawManager::RedrawAll();
}

void MacroHostOfTheWorld::SystemMessage(const std::string& text)
{
    ShowSystemNotice(text);
}
