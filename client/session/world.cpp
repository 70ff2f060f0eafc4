/** @file Entering the world and the world's objects from the server, applied to the world, the view and the windows. */
#include "client/session/world.h"
#include "client/session/apply_common.h"

#include "client/gumps/game/object_text_gump.h"
#include "client/gumps/game/course_gump.h"
#include "client/gumps/game/radar_gump.h"
#include "client/gumps/game/item_prop_gump.h"
#include "client/gumps/game/speech_display.h"
#include "client/gumps/game/status_gump.h"
#include "client/gumps/game/target_marker_gump.h"
#include "client/core/kz_report.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/world_view.h"
#include "client/gumps/game/world_view_services.h"

#include "client/core/app.h"
#include "client/core/config_files.h"
#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/core/gump_services.h"
#include "client/core/hw_profile.h"
#include "client/core/main_window.h"
#include "client/core/options.h"
#include "client/data/anim_data.h"
#include "client/data/language_manager.h"
#include "client/data/map_manager.h"
#include "client/render/graphic_manager.h"
#include "client/data/seasonal_art.h"
#include "client/gumps/login/login_flow.h"
#include "client/gumps/login/login_list_screens.h"
#include "client/net/client_sock.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/net/packet_table.h"
#include "client/net/server_sessions.h"
#include "client/render/draw_manager.h"
#include "client/render/scene_state.h"
#include "client/session/walk_services.h"
#include "client/world/game_state.h"
#include "client/world/map_view.h"
#include "client/world/object_manager.h"
#include "client/world/walk.h"
#include "client/world/weather_manager.h"
#include "client/world/world_entry.h"
#include "client/world/world_objects.h"
#include "client/world/world_services.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

using gamepackets::findObject;
using gamepackets::askedByPlayer;
using gamepackets::isPlayerSerial;
using gamepackets::roomForWindow;

namespace {

constexpr uint32_t kNoSerial = 0xFFFFFFFF;

CPlayerMobile* player()
{
    return World().player;
}

/** The connection whose packet is being handled (else the active one). */
CClientSock* dispatchingConnection()
{
    if (CServerSession* session = CurrentServerSession())
        if (session->connection != nullptr)
            return session->connection;
    return ActiveConnection();
}

void sendOn(CClientSock* connection, uint8_t* packet)
{
    if (connection != nullptr)
        connection->SendPacket(packet);
}

void sendVersion(CClientSock* connection, const uint32_t* echo)
{
    uint8_t packet[256];
    BuildVersionPacket(packet, CVersionManager::GetVersionString(), echo);
    sendOn(connection, packet);
}

/** Play-window size "WxH" as the start read it (640 x 480 when it does not parse). */
void playSize(uint32_t& width, uint32_t& height)
{
    int w = 640, h = 480;
    GetWorldPlaySize(w, h);
    width = static_cast<uint32_t>(w);
    height = static_cast<uint32_t>(h);
}

ObjectRecord mobileRecord(const MobileFields& m)
{
    ObjectRecord record;
    record.serial = m.serial;
    record.graphic = m.graphic;
    record.x = m.x;
    record.y = m.y;
    record.z = m.z;
    record.direction = m.direction;
    record.hue = m.hue;
    record.statusFlags = m.statusFlags;
    record.amount = 1;
    return record;
}

ContainerItemRecord containerRecord(const ContainerItemFields& item)
{
    ContainerItemRecord record;
    record.serial = item.serial;
    record.graphic = item.graphic;
    record.graphicOffset = item.graphicOffset;
    record.amount = item.amount;
    record.x = item.x;
    record.y = item.y;
    record.container = item.container;
    record.hue = item.hue;
    return record;
}

/** A mobile's record from 0x77 or 0x78: the player takes only its flags; the notoriety is set. */
CMobile* applyMobile(const MobileFields& m)
{
    if (isPlayerSerial(m.serial)) {
        CPlayerMobile* p = player();
        SetStatusFlags(p, m.statusFlags);
        p->SetHighlightClass(m.notoriety);
        return p;
    }
    CDynamicObj* object = CObjectManager::HandleMove(mobileRecord(m));
    if (object == nullptr || object->IsMobile() == 0)
        return nullptr;
    auto* mobile = static_cast<CMobile*>(object);
    mobile->SetHighlightClass(m.notoriety);
    return mobile;
}

} // namespace

// ---- Entering the world and the player ---------------------------------------------------------

void ApplyLoginConfirm(const LoginConfirmPacket& p)
{
    // 1. The connection the relay left behind goes now.
    if (LastDroppedConnection() != nullptr)
        SetLastDroppedConnection(nullptr);
    CServerSession* session = CurrentServerSession();
    if (session == nullptr)
        session = FindServerSession(ActiveConnection());
    const std::string shard = session != nullptr ? session->shardName : std::string();
    // The title names the shard played: a connection opened beside it takes the title at the switch.
    if (session == nullptr || session->connection == ActiveConnection())
        SetMainWindowTitle((shard + " (" + AcctID + ")").c_str());

    // 2. The connection's record.
    char line[128];
    std::snprintf(line, sizeof line, "Login confirm on %s", shard.c_str());
    ShowSystemLine(line, 55, 3);
    if (session != nullptr) {
        session->playerSerial = static_cast<int32_t>(p.serial);
        session->x = p.x;
        session->y = p.y;
        session->z = static_cast<uint16_t>(p.z);
        session->direction = p.direction;
        session->savedData["map"] = p.map;
        session->savedData["confirmed"] = 1;
        if (session->connection != ActiveConnection())
            return;
    }

    // 3. The player and the map around it.
    WorldEntry().playerSerial = p.serial;
    std::copy(std::begin(p.extents), std::end(p.extents), WorldEntry().mapExtents.begin());
    CObjectManager::DeleteAllButPlayer();
    // The world's size (the login screens left 640 x 480), before the view is centred on it.
    int playWidth = 640, playHeight = 480;
    GetWorldPlaySize(playWidth, playHeight);
    GraphicManager::SetPlaySize(playWidth, playHeight);
    ApplyWindowSizeRules();
    MapView::ResetBlockWindow();
    ResetWalkState();
    const auto body = static_cast<uint16_t>(p.body & 0x3FFF);
    CPlayerMobile* mobile = player();
    if (mobile == nullptr)
        mobile = CObjectManager::CreatePlayer(p.serial, body);
    else
        mobile->SetSerial(p.serial);
    mobile->SetGraphic(body);
    mobile->direction = p.direction & 7;
    MapManager::SetMap(p.map);
    MapView::SetCenter(p.x, p.y, p.z);
    mobile->MoveTo(p.x, p.y, p.z);

    // 4. In the world. Its ticks and the tiles' animation cycles start here, as in a new run.
    RestartGameTickPeriods();
    animCrap::RestartCycles();
    LoginScreensEnteredWorld();
    EnterWorldView();
    ShowSystemLine("Welcome to Tavorn Vevovo!", 0, 3);
    WorldEntry().entered = true;
    g_bInGame = true;
    CharacterCopyAwaitsReading();

    // 5. The enter-world requests, in this order.
    CClientSock* connection = ActiveConnection();
    uint8_t out[kMaxPacketSize];
    if (ShowTips != 0) {
        BuildTipRequestPacket(out, static_cast<uint16_t>(LastTip), 1);
        sendOn(connection, out);
    }
    BuildStatusRequestPacket(out, 5, p.serial);
    sendOn(connection, out);
    sendVersion(connection, nullptr);
    uint32_t width = 0, height = 0;
    playSize(width, height);
    BuildScreenSizePacket(out, width, height);
    sendOn(connection, out);
    char language[4];
    copyLanguageCode(language, LanguageManager::getUserLanguageCode());
    BuildLanguagePacket(out, language);
    sendOn(connection, out);

    // 6. The character's desktop, after the login confirmation: what it asks the server for
    // (the paperdoll, the status, the containers) follows the enter-world requests.
    if (MapGump() != nullptr)
        CGumpManager::RestoreDesktop();
}

void ApplyPlayerUpdate(const PlayerUpdatePacket& p)
{
    CPlayerMobile* mobile = player();
    if (mobile == nullptr || mobile->serial != p.serial)
        return;
    MapView::SetCenter(p.x, p.y, p.z);
    mobile->MoveTo(p.x, p.y, p.z);
    mobile->SetGraphic(static_cast<uint16_t>(p.graphic & 0x3FFF));
    mobile->direction = p.direction & 7;
    mobile->hue = p.hue;
    mobile->UpdateDisplayHue();
    ResetWalkToPosition(-1, -1, -1, -1);
    SetStatusFlags(mobile, p.statusFlags);
    // The player was put somewhere: the weather there comes with its own packet.
    WeatherManager::Stop();
}

void ApplyMoveReject(const MoveRejectPacket& p)
{
    ResetWalkToPosition(p.sequence, p.x, p.y, p.z);
    if (CPlayerMobile* mobile = player())
        mobile->direction = p.direction & 7;
}

void ApplyMoveAck(const MoveAckPacket& p)
{
    if (CPlayerMobile* mobile = player())
        mobile->SetHighlightClass(p.notoriety);
    HandleWalkAck(p.sequence);
}

void ApplyMovePlayer(const MovePlayerPacket& p)
{
    HandleServerWalk(p.direction);
}

void ApplyGlobalLight(const GlobalLightPacket& p)
{
    WorldEntryState& entry = WorldEntry();
    if (p.level == entry.globalLightLevel)
        return;
    entry.globalLightLevel = entry.globalLightOverride ? 0 : p.level;
    Scene().lights.globalLevel = entry.globalLightLevel;
    DrawManager::RedrawAll();
}

void ApplyId76(const Id76Packet& p)
{
    std::copy(std::begin(p.extents), std::end(p.extents), WorldEntry().mapExtents.begin());
    MapView::SetMap(p.map);
    if (CPlayerMobile* mobile = player())
        MapView::SetCenter(mobile->locX, mobile->locY, mobile->z);
}

void ApplySeason(const SeasonPacket& p)
{
    const uint8_t season = p.season >= 5 ? 0 : p.season;
    CServerSession* session = CurrentServerSession();
    if (session != nullptr && session->connection != ActiveConnection()) {
        // Another connection's season waits in its record.
        const auto kept = session->savedData.find("season");
        const int32_t current = kept != session->savedData.end() ? kept->second : 0;
        if (current == 4 && p.sound == 0)
            return;
        if (season != 4 || AllowSeasonFour)
            session->savedData["season"] = season;
        return;
    }
    if (SeasonValue == 4 && p.sound == 0)
        return;
    if (season == 4 && !AllowSeasonFour)
        return;
    if (season != SeasonValue) {
        SeasonValue = season;
        // Land and statics are drawn again with the season's graphics around the player.
        MapView::ResetBlockWindow();
        if (CPlayerMobile* mobile = player())
            MapView::SetCenter(mobile->locX, mobile->locY, mobile->z);
    }
    if (season == 4)
        if (CPlayerMobile* mobile = player(); mobile != nullptr && WorldEntry().entered)
            worldSound().PlaySoundAt(581, mobile->locX, mobile->locY);
}

void ApplyFeatureFlags(const FeatureFlagsPacket& p)
{
    SetFeatureFlag(p.flags & 1);
}

void ApplyPointerArrow(const PointerArrowPacket& p)
{
    ShowPointerGump(p.x, p.y, p.show);
}

void ApplyClientVersionRequest(const ClientVersionRequestPacket&)
{
    sendVersion(dispatchingConnection(), nullptr);
}

void ApplyVersionQuery(const VersionQueryPacket& p)
{
    sendVersion(dispatchingConnection(), &p.value);
}

void ApplySharedReferenceClear(const SharedReferenceClearPacket&)
{
    // Taken and let go: nothing of this client follows the shared reference.
}

// ---- Objects ----------------------------------------------------------------------------------

void ApplyObjectInfo(const ObjectInfoPacket& p)
{
    if (isPlayerSerial(p.serial))
        return;
    ObjectRecord record;
    record.serial = p.serial;
    record.graphic = p.graphic;
    record.amount = p.amount;
    record.graphicOffset = p.graphicOffset;
    record.x = p.x;
    record.y = p.y;
    record.direction = p.direction;
    record.z = p.z;
    record.hue = p.hue;
    record.statusFlags = p.statusFlags;
    CObjectManager::HandleMove(record);
}

void ApplyDeleteObject(const DeleteObjectPacket& p)
{
    if (isPlayerSerial(p.serial))
        return;
    CDynamicObj* object = findObject(p.serial);
    if (object == nullptr)
        return;
    // The property windows that name the object go with it (a party member stays, they do not).
    CloseItemPropGumps(p.serial);
    if (object->IsMobile() != 0 && worldGumps().IsPartyMember(p.serial)) {
        // A party member stays known: its drawing and its worn items go.
        object->RemoveFromDrawList();
        auto* member = static_cast<CMobile*>(object);
        for (size_t layer = 0; layer <= 25; ++layer) {
            CObj* item = member->layers[layer];
            if (item == nullptr)
                continue;
            member->layers[layer] = nullptr;
            ReleaseHeldObject(item);
        }
        return;
    }
    SaveOverheadMessages(*object);
    CObjectManager::DeleteObject(p.serial);
}

void ApplyOpenContainer(const OpenContainerPacket& p)
{
    if (p.gumpId == 5010 || p.gumpId == 5011) {
        // The radar: serial 1 opens it, serial 0 closes it.
        if (p.serial == 1)
            gumpManager().OpenGump(nullptr, p.gumpId, nullptr, 0);
        else if (p.serial == 0)
            CloseRadarGump();
        return;
    }
    if (p.serial == kNoSerial) {
        if (gamepackets::roomForWindow("a window by number"))
            gumpManager().OpenGump(nullptr, p.gumpId, nullptr, 0);
        return;
    }
    CDynamicObj* object = findObject(p.serial);
    // The player's own containers (his backpack, his bank box, one he used) open however many
    // windows the server has opened.
    if (object == nullptr ||
        !gamepackets::roomForWindow("a container", gamepackets::askedByPlayer(p.serial)))
        return;
    const uint16_t id = p.gumpId;
    const bool byId = id == 10 || id == 48 || id == 0xFFFF || id == 500 || id == 501;
    if (!byId && object->IsContainer() == 0)
        return;
    CGump* gump = gumpManager().OpenGump(object, id, nullptr, id == 500 || id == 501 ? 0 : 1);
    // A container the restored desktop asked for goes back where it was.
    const bool book = object->IsSpellbook() != 0;
    gumpManager().ApplyDesktopPosition(p.serial, book ? nullptr : gump, book ? gump : nullptr);
}

void ApplyContainerItem(const ContainerItemPacket& p)
{
    CObjectManager::HandleContainerItem(containerRecord(p.item));
}

void ApplyContainerContents(const ContainerContentsPacket& p)
{
    for (const ContainerItemFields& item : p.items)
        CObjectManager::HandleContainerItem(containerRecord(item));
}

void ApplyPickUpRejected(const PickUpRejectedPacket&)
{
    WorldState& w = World();
    if (!w.pickUpPending)
        return;
    w.pickUpPending = false;
    const PickUpRecord r = w.pickUp;
    if (r.serial == kNoSerial || isPlayerSerial(r.serial))
        return;
    // The item comes back as the kind its graphic makes (corpse, map, container or plain item).
    // The item the player held comes back, however full the world is.
    CDynamicObj* item = CObjectManager::FindOrMakeObject(r.serial, r.graphic, r.hue, true);
    if (item == nullptr || item->IsMobile() != 0)
        return;
    item->graphicOffset = r.graphicOffset;
    item->displayGraphic = r.displayGraphic;
    item->displayHue = r.displayHue;
    item->amount = r.amount;
    item->statusFlags = r.statusFlags;
    CDynamicObj* wearer = r.wornOn != 0 ? findObject(r.wornOn) : nullptr;
    CDynamicObj* container = r.container != 0 ? findObject(r.container) : nullptr;
    if (wearer != nullptr && wearer->IsMobile() != 0 && r.layer > 0 && r.layer < kMobileLayers)
        item->EquipOn(static_cast<CMobile*>(wearer), r.layer);
    else if (container != nullptr && container->IsContainer() != 0 && container != item)
        item->AddToContainer(static_cast<CContainerObj*>(container), r.x, r.y, r.z);
    else
        item->MoveTo(r.x, r.y, r.z);
}

void ApplyGroup(const GroupPacket& p)
{
    CPlayerMobile* mobile = player();
    if (mobile == nullptr)
        return;
    if (p.first == 0 && (p.second == 0 || p.second == 1)) {
        SpeakOverObject(*mobile, p.second == 0 ? u"Illegal group." : u"Removed from group.", 0, 3, SpeechKind::Say);
        return;
    }
    if (p.first == mobile->serial)
        if (CDynamicObj* other = findObject(p.second))
            SpeakOverObject(*other, u"Now grouped.", 0, 3, SpeechKind::Say);
}

void ApplyMobileMoving(const MobileMovingPacket& p)
{
    if (applyMobile(p.mobile) != nullptr)
        RefreshStatusBars(p.mobile.serial);
}

void ApplyMobileIncoming(const MobileIncomingPacket& p)
{
    const bool isNew = !isPlayerSerial(p.mobile.serial) && findObject(p.mobile.serial) == nullptr;
    CMobile* mobile = applyMobile(p.mobile);
    if (mobile == nullptr)
        return;
    for (const WornItemFields& worn : p.worn) {
        // A layer from the server outside the mobile's slots is ignored; so is the mobile itself.
        if (worn.layer >= kMobileLayers || worn.serial == mobile->serial)
            continue;
        CDynamicObj* item = CObjectManager::FindOrMakeObject(worn.serial, worn.graphic, worn.hue,
                                                             mobile->IsPlayer() != 0);
        if (item == nullptr || item->IsMobile() != 0)
            continue;
        item->EquipOn(mobile, worn.layer);
    }
    // An open status bar asks for the newcomer's status again.
    if (RefreshStatusBars(mobile->serial)) {
        uint8_t request[16];
        BuildStatusRequestPacket(request, 4, mobile->serial);
        gamepackets::sendBuilt(request);
    }
    // A newcomer in sight is asked for its name when the player wants incoming names shown.
    if (ShowIncomingNames != 0 && isNew && (p.mobile.statusFlags & 0x80) == 0 && p.mobile.graphic != 0) {
        uint8_t out[8];
        BuildSingleClickPacket(out, mobile->serial);
        sendOn(ActiveConnection(), out);
    }
}

void ApplyCorpseEquipment(const CorpseEquipmentPacket& p)
{
    CDynamicObj* object = findObject(p.serial);
    if (object == nullptr || object->IsCorpse() == 0)
        return;
    auto* corpse = static_cast<CCorpse*>(object);
    // Kept by serial: the item may come later, leave the corpse or go, and is looked up when drawn.
    for (const CorpseLayerFields& entry : p.layers)
        if (entry.layer < kCorpseLayers)
            corpse->layerSerials[entry.layer] = entry.item;
}

void ApplyMapDetails(const MapDetailsPacket& p)
{
    // The gump art, the world rectangle and the map area's size.
    const uint16_t* v = p.values;
    if (v[0] < CCourseGump::kOverviewArt)
        return;
    // A course open already is raised; a new one needs room as every window the server opens.
    const auto* map = dynamic_cast<const CMapObj*>(findObject(p.serial));
    if (map != nullptr && map->courseGump == nullptr && !roomForWindow("a course map", askedByPlayer(p.serial)))
        return;
    OpenCourseGump(p.serial, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
}

void ApplyHelpText(const HelpTextPacket& p)
{
    // Only for an object the client knows.
    if (findObject(p.serial) != nullptr)
        ShowHelpText(p.text);
}

void ApplyIdC4(const IdC4Packet& p)
{
    CServerSession* session = CurrentServerSession();
    if (session == nullptr)
        return;
    auto& saved = session->savedData;
    const std::string prefix = "c4:";
    if (p.serial == kNoSerial) {
        for (auto it = saved.begin(); it != saved.end();) {
            if (it->first.rfind(prefix, 0) != 0) {
                ++it;
                continue;
            }
            if (CDynamicObj* object = findObject(static_cast<uint32_t>(std::stoul(it->first.substr(3)))))
                object->Invalidate();
            it = saved.erase(it);
        }
        return;
    }
    CDynamicObj* object = findObject(p.serial);
    if (object == nullptr)
        return;
    if (p.on != 0) {
        // A mark stays after its object is deleted: no more are kept than objects there may be.
        static bool refusalSaid = false;
        const std::string key = prefix + std::to_string(p.serial);
        // Counted by the few other keys around the marks: a walk over every mark for each new one
        // took seconds once a server had made thousands.
        const auto marks = saved.size() - static_cast<size_t>(std::distance(saved.begin(), saved.lower_bound(prefix))) -
                           static_cast<size_t>(std::distance(saved.lower_bound("c4;"), saved.end()));
        if (saved.count(key) == 0 && marks >= CObjectManager::kMaxObjects) {
            if (!refusalSaid)
                KZReport::message("ApplyIdC4: %zu objects are marked, the most there may be: new marks are passed "
                                  "over.\n",
                                  marks);
            refusalSaid = true;
            return;
        }
        refusalSaid = false;
        saved[key] = 1;
    } else
        saved.erase(prefix + std::to_string(p.serial));
    object->Invalidate();
}

// ---- Installation ---------------------------------------------------------------------------

void InstallWorldObjectHandlers()
{
    SetPacketHandler<DecodeObjectInfo, ApplyObjectInfo>(PKT_ObjectInfo);
    SetPacketHandler<DecodeLoginConfirm, ApplyLoginConfirm>(PKT_LoginConfirm);
    SetPacketHandler<DecodeDeleteObject, ApplyDeleteObject>(PKT_DeleteObject);
    SetPacketHandler<DecodePlayerUpdate, ApplyPlayerUpdate>(PKT_PlayerUpdate);
    SetPacketHandler<DecodeMoveReject, ApplyMoveReject>(PKT_MoveReject);
    SetPacketHandler<DecodeMoveAck, ApplyMoveAck>(PKT_MoveAck);
    SetPacketHandler<DecodeOpenContainer, ApplyOpenContainer>(PKT_OpenContainer);
    SetPacketHandler<DecodePickUpRejected, ApplyPickUpRejected>(PKT_PickUpRejected);
    SetPacketHandler<DecodeGroup, ApplyGroup>(PKT_Group);
    SetPacketHandler<DecodeMapDetails, ApplyMapDetails>(PKT_MapDetails);
    SetPacketHandler<DecodeSeason, ApplySeason>(PKT_Season);
    SetPacketHandler<DecodeContainerItem, ApplyContainerItem>(PKT_AddItemToContainer);
    SetPacketHandler<DecodeSharedReferenceClear, ApplySharedReferenceClear>(PKT_Id28);
    SetPacketHandler<DecodeSharedReferenceClear, ApplySharedReferenceClear>(PKT_Id29);
    SetPacketHandler<DecodeContainerContents, ApplyContainerContents>(PKT_ContainerContents);
    SetPacketHandler<DecodeGlobalLight, ApplyGlobalLight>(PKT_GlobalLight);
    SetPacketHandler<DecodeId76, ApplyId76>(PKT_Id76);
    SetPacketHandler<DecodeMobileMoving, ApplyMobileMoving>(PKT_MobileMoving);
    SetPacketHandler<DecodeMobileIncoming, ApplyMobileIncoming>(PKT_MobileIncoming);
    SetPacketHandler<DecodeCorpseEquipment, ApplyCorpseEquipment>(PKT_CorpseEquipment);
    SetPacketHandler<DecodeMovePlayer, ApplyMovePlayer>(PKT_MovePlayer);
    SetPacketHandler<DecodeHelpText, ApplyHelpText>(PKT_HelpText);
    SetPacketHandler<DecodeFeatureFlags, ApplyFeatureFlags>(PKT_FeatureFlags);
    SetPacketHandler<DecodePointerArrow, ApplyPointerArrow>(PKT_PointerArrow);
    SetPacketHandler<DecodeClientVersionRequest, ApplyClientVersionRequest>(PKT_ClientVersion);
    SetPacketHandler<DecodeVersionQuery, ApplyVersionQuery>(PKT_VersionQuery);
    SetPacketHandler<DecodeIdC4, ApplyIdC4>(PKT_IdC4);
}
