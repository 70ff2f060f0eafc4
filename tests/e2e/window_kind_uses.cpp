/** @file The window kinds a session in the world uses, shared by the checks of what one session leaves to the next. */
#include "tests/e2e/window_kind_uses.h"

#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/hue_gumps.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/game/fighting_gump.h"
#include "client/gumps/game/party_gump.h"
#include "client/gumps/game/spellbook_gump.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/world/object_manager.h"
#include "tests/support/scripted_shard.h"

#include <optional>

namespace e2e {
namespace {

constexpr uint32_t kBackpack = 0x40000001;

} // namespace

std::vector<KindUse> kindUses(uint32_t player, uint32_t vendor)
{
    const auto byId = [](uint32_t serial, int id) {
        return [serial, id] { CGumpManager::OpenGump(serial != 0 ? CObjectManager::FindObject(serial) : nullptr, id, nullptr, 0, 0); };
    };
    // An object used; one not known yet is in the backpack, which is opened for it.
    const auto use = [](uint32_t serial) {
        return [serial] {
            CObj* object = CObjectManager::FindObject(serial);
            if (object == nullptr)
                object = CObjectManager::FindObject(kBackpack);
            if (object != nullptr)
                CObjectManager::DoubleClick(object);
        };
    };
    return {
        {GumpKind::Container, use(kBackpack)},
        {GumpKind::Book, use(testsupport::kShardWritableBook)},
        {GumpKind::Spellbook, use(testsupport::kShardSpellbook)},
        {GumpKind::Course, use(testsupport::kShardMap)},
        {GumpKind::BB, use(testsupport::kShardBoard)},
        {GumpKind::Text, byId(0, 7)},
        {GumpKind::Status, byId(player, 8)},
        {GumpKind::Paperdoll, byId(player, 10)},
        {GumpKind::Options, byId(0, 5000)},
        {GumpKind::Radar, byId(0, 5010)},
        {GumpKind::Party, [] { OpenPartyGump(); }},
        {GumpKind::Fighting, [] { OpenFightingStyleGump(100, 100, false); }},
        {GumpKind::Profile,
         [player] {
             uint8_t packet[16];
             BuildProfileRequestPacket(packet, player);
             gamepackets::sendBuilt(packet);
         }},
        {GumpKind::Hue, [] { (new CHueGump(1, 0, 0x0EED))->AttachToParent(nullptr); }},
        {GumpKind::Sign, [] { (new CSignGump(200, 120, 900, 0, "Inn", nullptr))->AttachToParent(nullptr); }},
        {GumpKind::SpellIcon, [] { (new CSpellIconGump(260, 140, 0))->AttachToParent(nullptr); }},
        {GumpKind::Skill, nullptr},
        {GumpKind::Chat, nullptr},
        // The bill of the shop open, which takes the shop along; then the vendor asked again.
        {GumpKind::Bill, nullptr},
        {GumpKind::Shop, use(vendor)},
        {GumpKind::Trade, nullptr},
    };
}

/** The kinds the first session does not open, each with the reason. */
const std::map<GumpKind, std::string>& kindsNotUsed()
{
    static const std::map<GumpKind, std::string> kinds = {
        {GumpKind::Plain, "many windows of their own kind's names; the log-out's notice is one"},
        {GumpKind::Map, "the world view stays for the whole run"},
        {GumpKind::GameAreaEdge, "the game area's frame stays for the whole run"},
        {GumpKind::Input, "the typed line stays; the session fills it"},
        {GumpKind::Pointer, "the session is pointed at and leaves the arrow to the log-out"},
        {GumpKind::Bark, "text over the world: the session's speech"},
        {GumpKind::ItemProp, "text over the world"},
        {GumpKind::Drag, "an item on the pointer, not a window"},
        {GumpKind::Missile, "an effect, not a window"},
        {GumpKind::Target, "a marker over the world, not a window"},
        {GumpKind::ToolTip, "a tip under the pointer"},
        {GumpKind::Thumb, "a control inside a window"},
        {GumpKind::Button, "a control inside a window"},
        {GumpKind::Toggle, "a control inside a window"},
        {GumpKind::UnicodeInputControl, "a control inside a window"},
        {GumpKind::EditList, "a control inside a window"},
        {GumpKind::UnicodeEditList, "a control inside a window"},
        {GumpKind::SkillStateButton, "a control inside the skills window"},
        {GumpKind::HTMLInputBox, "a list inside the messenger's windows"},
        {GumpKind::BBLine, "a row of the board"},
        {GumpKind::GMChatPart, "a part of the game master's chat"},
        {GumpKind::MacroCmd, "the options window's macro list"},
        {GumpKind::AcctLogin, "a login screen"},
        {GumpKind::CharCreation, "a login screen"},
        {GumpKind::Waiting, "a notice of the login screens"},
        {GumpKind::Stack, "asks an amount of an item lifted"},
        {GumpKind::Generic, "the scripted shard sends no server window here"},
        {GumpKind::GMChat, "needs the message service, which this shard has not"},
        {GumpKind::Messenger, "needs the message service, which this shard has not"},
        {GumpKind::BBMsg, "not opened here: a message opens from a row of the board, which is used"},
        {GumpKind::Escalate, "this shard answers no help request"},
    };
    return kinds;
}

/** The open top windows of a kind. */
std::set<CGump*> windowsOfKind(GumpKind kind)
{
    std::set<CGump*> found;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (!g->closing && g->Kind() == kind)
            found.insert(g);
    return found;
}

/**
 * A step's wait for a new window of the kind (none of those open at the first look), opened
 * again every ten passes until it shows (what it names may arrive later); the window goes to
 * `shown` when the kind has no opener (an earlier step opened it).
 */
std::function<bool()> opened(const KindUse& use, std::shared_ptr<CGump*> shown)
{
    return [use, shown, before = std::optional<std::set<CGump*>>(), n = 0]() mutable {
        if (!before)
            before = use.open ? windowsOfKind(use.kind) : std::set<CGump*>{};
        for (CGump* g : windowsOfKind(use.kind))
            if (before->count(g) == 0) {
                *shown = g;
                return true;
            }
        if (use.open && n++ % 10 == 0)
            use.open();
        return false;
    };
}

/** The first session's use of every window kind of the table: opened, moved, minimized and closed, one after another. */
void useEveryKind(ClientRun& client, uint32_t player, uint32_t vendor)
{
    for (const KindUse& use : kindUses(player, vendor)) {
        const std::string name = "kind " + std::to_string(static_cast<int>(use.kind));
        auto shown = std::make_shared<CGump*>(nullptr);
        client.then(name + " open", opened(use, shown), [shown] {
            (*shown)->MoveBy(29, 17, true, nullptr, true);
            (*shown)->Minimize();
        });
        client.then(name + " used", [n = 0]() mutable { return ++n > 2; }, [use, shown] {
            // Closing one may take others along (the shop its bill): the window may be gone already.
            if (windowsOfKind(use.kind).count(*shown) != 0)
                CGumpManager::DestroyGump(*shown);
        });
    }
}

/** The second session opens each kind the first one opened by an opener, so that its place is seen. */
void openEveryKind(ClientRun& client, uint32_t player, uint32_t vendor)
{
    for (const KindUse& use : kindUses(player, vendor))
        if (use.open)
            client.then("kind " + std::to_string(static_cast<int>(use.kind)) + " open again",
                        opened(use, std::make_shared<CGump*>(nullptr)));
}

} // namespace e2e
