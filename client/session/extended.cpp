/** @file The extended command packet (0xBF) applied: walk keys, gump closes, the party and the map. */
#include "client/session/extended.h"
#include "client/session/apply_common.h"

#include "client/core/gump_services.h"
#include "client/gumps/game/party_chat_gump.h"
#include "client/gumps/game/item_prop_gump.h"
#include "client/gumps/game/messenger_mail.h"
#include "client/gumps/game/party_gump.h"
#include "client/gumps/game/status_gump.h"
#include "client/net/client_sock.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/net/packet_table.h"
#include "client/net/packets_extended.h"
#include "client/net/server_sessions.h"
#include "client/world/game_state.h"
#include "client/world/map_view.h"
#include "client/world/object_manager.h"
#include "client/world/walk.h"

#include <algorithm>

using namespace gamepackets;

namespace {

constexpr const char* kAbsentMemberName = "<Not Vevovo>";

/** Whether the packet came on the main game connection (no session polled counts as the main one). */
bool onMainConnection()
{
    const CServerSession* session = CurrentServerSession();
    return session == nullptr || session->connection == ActiveConnection();
}

WalkKeySlots& sessionWalkKeys()
{
    static WalkKeySlots none{};
    CServerSession* session = CurrentServerSession();
    return session != nullptr ? session->walkKeys : none;
}

WalkKeySlots* playerWalkKeys()
{
    return World().player != nullptr ? &World().player->walkKeys : nullptr;
}

void sendStatusRequest(uint32_t serial)
{
    uint8_t buffer[16];
    BuildStatusRequestPacket(buffer, 4, serial);
    sendBuilt(buffer);
}

bool isPlayer(uint32_t serial)
{
    return World().player != nullptr && World().player->serial == serial;
}

/** The player leads when listed first. */
void updateLeader(PartyState& party)
{
    party.leader = party.members[0].serial != 0 && isPlayer(party.members[0].serial);
}

bool playerListed(const PartyState& party)
{
    return std::any_of(party.members.begin(), party.members.end(),
                       [](const PartyMember& m) { return m.serial != 0 && isPlayer(m.serial); });
}

/**
 * The party window's loot choice goes to a party the player has just joined (which starts from
 * "cannot loot"); leaving one forgets what it was told.
 */
void tellLootPermission(PartyState& party, bool wasIn)
{
    if (!playerListed(party)) {
        party.lootPermissionTold = 0;
        return;
    }
    if (!wasIn)
        party.lootPermissionTold = 0;
    if (party.lootPermission != party.lootPermissionTold) {
        SendPartyLootPermission(party.lootPermission);
        party.lootPermissionTold = party.lootPermission;
    }
}

/** The listed members (the first ten), each asked for its status. */
void listMembers(PartyState& party, const std::vector<uint32_t>& serials, bool nameAbsent)
{
    const size_t count = std::min(serials.size(), PartyState::kMembers);
    for (size_t i = 0; i < count; ++i) {
        party.members[i].serial = serials[i];
        if (nameAbsent && CObjectManager::FindObject(serials[i]) == nullptr)
            copyToSlot(party.members[i].name, sizeof party.members[i].name, kAbsentMemberName);
        sendStatusRequest(serials[i]);
    }
}

void applyParty(const PartyCommand& p)
{
    PartyState& party = Game().party;
    switch (p.operation) {
    case kPartyMemberList: {
        const bool wasIn = playerListed(party);
        party.clear();
        listMembers(party, p.members, true);
        updateLeader(party);
        tellLootPermission(party, wasIn);
        ShowPartyMemberBars();
        RefreshPartyGump();
        break;
    }
    case kPartyMemberLeft: {
        // The leader or the player leaving ends the party; anyone else leaves the rest listed.
        const bool ends = p.serial == party.members[0].serial || isPlayer(p.serial);
        // The bars close from a list taken before the table empties.
        std::vector<uint32_t> closing;
        if (ends) {
            for (const PartyMember& m : party.members)
                if (m.serial != 0 && !isPlayer(m.serial))
                    closing.push_back(m.serial);
        } else if (!isPlayer(p.serial)) {
            closing.push_back(p.serial);
        }
        party.clear();
        for (uint32_t serial : closing)
            CloseStatusBars(serial);
        if (!ends)
            listMembers(party, p.members, false);
        updateLeader(party);
        if (!playerListed(party))
            party.lootPermissionTold = 0;
        RefreshPartyGump();
        break;
    }
    case kPartyTell:
    case kPartyTellAll:
    case kPartyTellOther: ShowPartyMessage(p.serial, p.text); break;
    case kPartyInvitation:
        party.inviter = p.serial;
        party.invitationPending = true;
        break;
    default: break;
    }
}

/** One property window for the item, fed from the list and laid out; none for an item not known. */
void showItemProperties(const ItemProperties& p)
{
    CDynamicObj* object = CObjectManager::FindObject(p.serial);
    if (object == nullptr || !gamepackets::roomForWindow("an item's properties"))
        return;
    auto* gump = new CItemPropGump(object, p.title);
    for (const auto& [number, value] : p.properties)
        gump->AddProperty(number, value);
    if (p.hasCrafter)
        gump->SetCrafterName(p.crafter.data(), static_cast<int>(p.crafter.size()));
    gump->identified = p.identified;
    gump->Build();
}

/** The mail of sub-command 3, sent at once: its address is also the sender number. */
void sendServerMail(const std::array<std::string, 4>& fields)
{
    const auto widen = [](const std::string& text) {
        std::u16string out;
        for (const char c : text)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
        return out;
    };
    MessengerMailArguments mail;
    mail.toAddress = widen(fields[0]);
    mail.toName = widen(fields[1]);
    mail.subject = widen(fields[2]);
    mail.body = widen(fields[3]);
    mail.title = u"Help Email";
    mail.senderNumber = mail.toAddress;
    SendMessengerMail(mail);
}

} // namespace

void ApplyExtendedCommand(const ExtendedCommandPacket& p)
{
    // A shard in the background owns no window, party or object on the screen: its closing of
    // server windows, its party and its item properties would act on (and answer) the shard played.
    const bool background = !onMainConnection();
    switch (p.sub) {
    case kExtendedWalkKeys:
        ReceiveWalkKeys(p.walkKeys.data(), onMainConnection(), playerWalkKeys(), sessionWalkKeys());
        break;
    case kExtendedWalkKey:
        ReceiveWalkKey(p.walkKeys[0], onMainConnection(), playerWalkKeys(), sessionWalkKeys());
        break;
    case kExtendedMail: sendServerMail(p.mail); break;
    case kExtendedCloseGumps:
        if (!background)
            gumpManager().CloseGenericGumps(p.gumpId, p.button);
        break;
    case kExtendedParty:
        if (!background)
            applyParty(p.party);
        break;
    case kExtendedMap:
        if (onMainConnection())
            Game().mapIndex = p.map;
        else if (CServerSession* session = CurrentServerSession())
            session->mapIndex = p.map;
        if (MapView::SetMap(Game().mapIndex)) {
            if (CPlayerMobile* mobile = World().player)
                MapView::SetCenter(mobile->locX, mobile->locY, mobile->z);
        }
        break;
    case kExtendedItemProperties:
        if (!background)
            showItemProperties(p.item);
        break;
    default: break;
    }
}

void InstallExtendedHandlers()
{
    SetPacketHandler<DecodeExtendedCommand, ApplyExtendedCommand>(PKT_ExtendedCommand);
}
