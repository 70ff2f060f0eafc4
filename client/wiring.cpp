/** @file Every install of the client: the service slots and hooks through which a lower layer reaches a higher one. Tests install fakes of their own; the program installs only here. */
#include "client/wiring.h"

#include "client/core/app.h"
#include "client/core/main_window.h"
#include "client/core/config_files.h"
#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/core/effect_services.h"
#include "client/core/gump_services.h"
#include "client/core/input_services.h"
#include "client/core/media_services.h"
#include "client/core/mouse_services.h"
#include "client/core/options.h"
#include "client/core/net_services.h"
#include "client/core/shared_functions.h"
#include "client/data/data_config.h"
#include "client/data/data_settings.h"
#include "client/data/map_manager.h"
#include "client/data/translation_link.h"
#include "client/world/game_state.h"
#include "client/net/net_facilities.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/net/packets_login.h"
#include "client/net/server_sessions.h"
#include "client/gumps/framework/speech_sender.h"
#include "client/session/server_switch.h"
#include "client/session/session.h"
#include "client/session/walk_services.h"
#include "client/world/multi.h"
#include "client/world/object_manager.h"
#include "client/world/walk.h"
#include "client/world/weather_manager.h"
#include "client/world/world_draw_services.h"
#include "client/world/world_services.h"
#include "client/render/draw_grid.h"
#include "client/render/draw_manager.h"
#include "client/render/effect_sequence.h"
#include "client/render/effects.h"
#include "client/render/graphic_manager.h"
#include "client/render/see_through_circle.h"
#include "client/render/text_manager.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/macros.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/framework/missile_gump.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/framework/popup_menu.h"
#include "client/gumps/game/bark_gump.h"
#include "client/gumps/game/chat_gump.h"
#include "client/gumps/game/board_gump.h"
#include "client/gumps/game/container_gump.h"
#include "client/gumps/game/journal_gump.h"
#include "client/gumps/game/course_gump.h"
#include "client/gumps/game/fighting_gump.h"
#include "client/gumps/game/game_windows.h"
#include "client/gumps/game/shop_gump.h"
#include "client/gumps/game/skill_gump.h"
#include "client/gumps/game/skill_groups.h"
#include "client/gumps/game/spell_tables.h"
#include "client/gumps/game/spellbook_gump.h"
#include "client/gumps/game/mobile_windows.h"
#include "client/gumps/game/messenger_mail.h"
#include "client/gumps/game/messenger_windows.h"
#include "client/gumps/game/paperdoll_gump.h"
#include "client/gumps/game/options_gump.h"
#include "client/gumps/game/radar_gump.h"
#include "client/gumps/game/status_gump.h"
#include "client/gumps/game/world_view.h"
#include "client/gumps/game/speech_display.h"
#include "client/gumps/game/target_answers.h"
#include "client/gumps/game/target_marker_gump.h"
#include "client/gumps/game/tooltip_gump.h"
#include "client/gumps/game/weather_display.h"
#include "client/gumps/game/world_view_services.h"
#include "client/gumps/framework/html_box.h"
#include "client/gumps/game/page_queue_gump.h"
#include "client/gumps/game/web_page_gump.h"
#include "client/net/message_line.h"
#include "client/session/message_line.h"
#include "client/gumps/login/login_flow.h"
#include "client/media/media_managers.h"
#include "client/media/movie_intro.h"
#include "client/media/music_manager.h"
#include "client/media/sound_manager.h"
#include "client/world/world_cell_source.h"
#include "client/core/kz_report.h"
#include "platform/audio/audio.h"
#include "platform/exit/exit.h"
#include "platform/fluidsynth/fluid_loader.h"
#include "platform/video/mpeg_movie.h"
#include "platform/window/window.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

/** The weather's thunder and rain through the sound manager. */
class WeatherSoundsOfTheSoundManager final : public WeatherSounds {
public:
    void Play(int32_t sound) override { SoundManager::PlaySound(sound, 0, 0, 0, 0, 0); }
    void PlayAt(int32_t sound, int32_t x, int32_t y, float volume) override
    {
        SoundManager::PlaySoundAt(sound, MapPoint{x, y}, volume, 0, 0, 0);
    }
};

/** The player's walk: running by the pointer's distance from the centre, and the fall sound. */
class WalkClientOfTheMouseAndSound final : public WalkClient {
public:
    bool PointerNearCenter() override { return MouseManager::IsNearCenter(); }
    void PlaySoundIfOn(int32_t sound) override { SoundManager::PlaySoundIfOn(sound, 0, 0); }
};

/** The player of the world as the war-mode request sees it. */
class PlayerOfTheWorld final : public PlayerServices {
public:
    bool IsDead() override
    {
        const CPlayerMobile* player = World().player;
        return player != nullptr && player->IsGhost() != 0;
    }
    bool InWarMode() override
    {
        const CPlayerMobile* player = World().player;
        return player != nullptr && player->warMode != 0;
    }
    void AfterWarModeRequest() override
    {
        MarkedMobileList::Clear();
        if (const CDynamicObj* target = CObjectManager::FindObject(Game().attackTarget))
            target->Invalidate();
    }
};

/** What the frame shows besides the world and the gumps: the death text and the typed line. */
class FrameOfTheGameScreen final : public FrameServices {
public:
    void ShowDeathText() override
    {
        auto* text = new CBarkGump(nullptr, "You are dead.", 0, 3, nullptr, 0);
        CGumpManager::AddDirty(text->ScreenRect());
        text->x = GraphicManager::GetPlayWidth() / 2 - text->width / 2;
        text->y = GraphicManager::GetPlayHeight() / 2 - text->height / 2;
        CGumpManager::AddDirty(text->ScreenRect());
    }
    void RedrawSpeechInputLine() override
    {
        // With the frame counter on, the line shows the frame rate and is redrawn every frame.
        if (FrameCounter != 0 && g_pInputWindow != nullptr)
            g_pInputWindow->Refresh();
    }
};

/**
 * What macros do in the world: walking, the player's windows, the last used object, skill and
 * spell, the names on screen, the target cursor's answers, the hands and the last target.
 */
class MacroHostOfTheWorld final : public MacroHost {
public:
    void Walk(int direction) override
    {
        // The macro's directions (NW, N, NE ... W) are the walk's screen direction codes; running
        // follows the always-run setting.
        if (direction >= 0 && direction < 8)
            RequestMouseWalkStep(direction, 0);
    }
    void OpenWindow(int window) override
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
    void TextCommand(int type, const std::string& text) override
    {
        // Skills and spells used remember themselves for the "last" actions.
        if (type == kUseSkillCommand)
            lastSkill_ = std::atoi(text.c_str());
        else if (type == kCastSpellCommand)
            LastCastSpell() = std::atoi(text.c_str()) - 1;
        MacroHost::TextCommand(type, text);
    }
    int LastSkill() override { return lastSkill_; }
    int LastSpell() override { return LastCastSpell(); }
    void UseLastObject() override
    {
        if (CDynamicObj* object = CObjectManager::FindObject(World().lastUsedSerial); object != nullptr && World().lastUsedSerial != 0)
            CObjectManager::DoubleClick(object);
    }
    void QuitGame() override
    {
        AskYesNoInGump("Quit         Tavorn Vevovo?", [] {
            if (platform::Window* window = MainWindow())
                window->postMessage(platform::WindowMessage::of(platform::WindowMessage::Kind::Close));
        }, nullptr);
    }
    void AllNames() override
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
    bool TargetCursorUp() override { return ::TargetCursorUp(); }
    void TargetLast() override
    {
        const TargetState& t = Game().target;
        if (t.lastKind == LastTargetKind::Object)
            if (CDynamicObj* object = CObjectManager::FindObject(t.lastSerial)) {
                CallTargetCallback(object);
                return;
            }
        SendStoredTargetResponse();
    }
    void TargetSelf() override
    {
        if (CPlayerMobile* player = World().player)
            CallTargetCallback(player);
    }
    int ArmDisarm(int layer) override
    {
        CPlayerMobile* player = World().player;
        if (player == nullptr || (layer != 1 && layer != 2))
            return 2;
        uint32_t& remembered = layer == 1 ? rightHand_ : leftHand_;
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
    void TargetNext() override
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
    void AttackLast() override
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
    void ToggleSeeThroughCircle() override
    {
        UseCircleTrans = UseCircleTrans != 0 ? 0 : 1;
        DrawManager::RedrawAll();
    }
    void SystemMessage(const std::string& text) override { ShowSystemNotice(text); }

private:
    static constexpr int kPaperdoll = 1, kStatus = 2, kSkills = 4, kChat = 6, kBackpack = 7, kMail = 9;
    static constexpr int kUseSkillCommand = 36, kCastSpellCommand = 86;

    /** Whether the object's picture lies inside the game area. */
    static bool onScreen(const CObj& object)
    {
        const int left = object.rect.left - DrawGrid::scrollX, top = object.rect.top - DrawGrid::scrollY;
        const int right = object.rect.right - DrawGrid::scrollX, bottom = object.rect.bottom - DrawGrid::scrollY;
        return left >= 0 && top >= 0 && right <= GraphicManager::GetPlayWidth() && bottom <= GraphicManager::GetPlayHeight();
    }

    int lastSkill_ = -1;
    /** The weapons put away by the hands (right: layer 1, left: layer 2). */
    uint32_t rightHand_ = 0;
    uint32_t leftHand_ = 0;
};

/** The desktop's player, as the world has it: the desktop is saved and restored for the player's own serial. */
class DesktopHostOfTheWorld final : public DesktopHost {
public:
    uint32_t PlayerSerial() override
    {
        const CPlayerMobile* player = World().player;
        return player != nullptr ? player->GetSerial() : 0;
    }
    bool PlayerIsGhost() override
    {
        const CPlayerMobile* player = World().player;
        return player != nullptr && player->IsGhost() != 0;
    }
    uint32_t BackpackSerial() override
    {
        const CPlayerMobile* player = World().player;
        const CObj* pack = player != nullptr ? player->layers[21] : nullptr;
        return pack != nullptr ? pack->GetSerial() : 0;
    }
    bool ObjectExists(uint32_t serial) override { return CObjectManager::FindObject(serial) != nullptr; }
    bool InPossessions(uint32_t serial) override { return NestingDepth(serial) > 0; }
    int NestingDepth(uint32_t serial) override
    {
        // The holders above the object up to the player: 1 for what the player wears.
        const CPlayerMobile* player = World().player;
        const CObj* object = CObjectManager::FindObject(serial);
        if (player == nullptr || object == nullptr || object == player)
            return 0;
        int depth = 0;
        for (const CObj* holder = object->parent; holder != nullptr; holder = holder->parent) {
            ++depth;
            if (holder == player)
                return depth;
            if (depth > kMostNesting)
                break;
        }
        return 0;
    }
    int CharacterSlot() override { return DefaultChar; }
    void OpenStatusBar(int x, int y, bool minimized) override { RestoreStatusBar(x, y, minimized); }
    void OpenSpellIcon(int x, int y, int spell) override { OpenSpellIconAt(x, y, spell); }
    void OpenFightingStyle(int x, int y, bool minimized) override { OpenFightingStyleGump(x, y, minimized); }
    bool Describe(CGump* gump, DesktopRecord& record) override
    {
        // A container window of the player's possessions: its place, its container and whether minimized.
        if (auto* container = dynamic_cast<CContainerGump*>(gump)) {
            const CObj* object = container->container();
            if (object == nullptr || !InPossessions(object->GetSerial()))
                return false;
            record.kind = 3;
            record.v[0] = gump->minimized != 0 ? gump->normalX : gump->x;
            record.v[1] = gump->minimized != 0 ? gump->normalY : gump->y;
            record.v[2] = object->GetSerial();
            record.v[3] = gump->minimized != 0 ? 1 : 0;
            return true;
        }
        // The chat window keeps its rectangle, its split and whether it is minimized or open.
        if (auto* chat = dynamic_cast<ChatGump*>(gump)) {
            record.kind = 10;
            record.v[0] = chat->minimized != 0 ? chat->normalX : chat->x;
            record.v[1] = chat->minimized != 0 ? chat->normalY : chat->y;
            record.v[2] = chat->width;
            record.v[3] = chat->height;
            record.v[4] = chat->WidthReserve();
            record.v[5] = chat->HeightReserve();
            record.v[6] = chat->minimized != 0 ? 1 : 0;
            record.v[7] = 1;
            return true;
        }
        // The game-master chat and the web page window keep their rectangles.
        if (DescribeMessageLineWindow(gump, record))
            return true;
        // The mailbox keeps its rectangle.
        if (DescribeMessengerWindow(gump, record))
            return true;
        // Spell icons, and the spellbooks of the player's possessions.
        if (DescribeSpellWindow(gump, record))
            return record.kind != 5 || InPossessions(static_cast<uint32_t>(record.v[4]));
        return DesktopHost::Describe(gump, record);
    }
    bool ChatWindowOpen() override { return FindChatGump() != nullptr; }
    void OpenWebPageWindow() override { OpenWebPageGump(); }
    // The desktop's mailbox record and the "Mail" macro.
    void OpenMailboxWindow() override { OpenMailboxGump(); }
    bool MessageConnected() override { return MessageSocketConnected(); }
    void OpenSkillWindowWhenListArrives() override { SetSkillGumpPending(true); }
    void RestoreRelated() override { LoadSkillGroups(); }
    void SaveRelated() override
    {
        // The options and the character data go with the desktop of a character in the world;
        // elsewhere (the main menu, the login screens) kz.cfg alone takes the options, since
        // the character's own files are not the ones in use.
        if (g_bInGame && World().player != nullptr)
            SaveConfigOptions();
        else
            SaveConfigOptionsOldWay();
    }

private:
    static constexpr int kMostNesting = 64;
};

/** The connections' needs of the world and the windows: the shard menu, and the world and the player's state across a shard switch. */
class NetHostOfTheClient final : public NetHost {
public:
    // The item on the pointer drops back before the "Connection lost" notice shows.
    void DeleteDragGump() override { EndDrag(); }
    void DropWorldForServerSwitch() override { DropWorldForSwitch(); }
    void RestorePlayerState(const CServerSession& session) override { RestorePlayerStateFrom(session); }
    void SavePlayerState(CServerSession& session) override { SavePlayerStateInto(session); }
    void ShowSessionMenu(const std::vector<SessionMenuItem>& items, std::function<void(int)> chosen) override
    {
        std::vector<PopupMenuItem> rows;
        for (const SessionMenuItem& item : items)
            rows.push_back({item.text, item.greyed});
        ShowPopupMenuAtPointer(std::move(rows), std::move(chosen));
    }
    void MessageServiceMessage(const char16_t* text, size_t units) override { HandleGMSMessage(text, units); }
};

/**
 * The window of a character whose restored desktop did not put it back (the new-player desktop,
 * or a saved window of a size the client does not restore) fills the desktop's work area, less
 * 30 rows for its title bar, from the work area's corner; up to two windows standing over the
 * game area then move beside it, into the room gained. A window the desktop put back stays where
 * the player left it.
 */
void FillWorkAreaForRestoredDesktop()
{
    constexpr int kTitleBarRows = 30;
    constexpr int kWindowsMoved = 2;
    const DesktopState& desktop = Desktop();
    platform::Window* window = MainWindow();
    if (!desktop.restored || desktop.windowPlaced || window == nullptr || FullScreenActive != 0)
        return;
    const platform::DesktopInfo info = window->desktop();
    platform::DesktopRect area = info.workArea;
    if (area.empty())
        area = {0, 0, info.width, info.height};
    const int width = area.right - area.left, height = area.bottom - area.top - kTitleBarRows;
    if (width < GraphicManager::GetPlayWidth() || height < GraphicManager::GetPlayHeight())
        return;
    SetMainWindowPos(area.left, area.top, width, height);
    // The screen takes the new size now, so the windows below find the room.
    platform::WindowMessage size = platform::WindowMessage::of(platform::WindowMessage::Kind::Size);
    window->clientSize(size.width, size.height);
    MainWndProc(size);
    const GumpRect game = CGumpManager::GameArea();
    std::vector<CGump*> over;
    for (CGump* g = CGumpManager::First(); g != nullptr && over.size() < kWindowsMoved; g = g->NextSibling())
        if (!g->closing && g->IsClosable() != 0 && g->IsBarkGump() == 0 && g->IsGameAreaRelative() == 0 &&
            !g->ScreenRect().intersect(game).empty())
            over.push_back(g);
    for (CGump* g : over) {
        CGumpManager::AddDirty(g->ScreenRect());
        g->PlaceBesideGameArea();
    }
}

/** What settings do beyond the data readers: the play area, the see-through circle, volumes, host names. */
class ClientConfigEffects final : public kzdata::DataConfigEffects {
public:
    void SetPlaySize(int width, int height) override { GraphicManager::SetPlaySize(width, height); }
    void SetCircleRadius(int radius) override { SeeThroughCircle::SetRadius(radius); }
    void SetCircleCenter(int x, int y) override { SeeThroughCircle::SetCenter(x, y); }
    void SoundSetVolume(int volume) override { SoundManager::SetVolume(volume); }
    void MusicSetVolume(int volume) override { MusicManager::SetVolume(volume); }
    int ResolveHost(const char* host, uint32_t* addresses, int capacity) override
    {
        platform::HostResolver* resolver = netFacilities().resolver;
        return resolver != nullptr ? resolver->resolve(host, addresses, capacity) : 0;
    }
    // The popup help, tool tip and party colour settings are read where they are used: no copy to renew.
    void LiveSettingsChanged() override {}
    /** The character's settings were read again after the login: the display follows them. */
    void RefreshDisplayAfterReload() override
    {
        if (g_pInputWindow != nullptr)
            g_pInputWindow->Refresh();
        // The world's windows are not closed and the desktop not restored again here: the world
        // entry has just restored it, and a second restore would send its windows' requests twice.
        const bool edges = GameAreaEdge(0) != nullptr;
        if (edges)
            RebuildGameAreaEdgeGumps();
        if (CPlayerMobile* player = World().player)
            player->Invalidate();
        SeeThroughCircle::SetCenter(GraphicManager::GetPlayWidth() / 2, GraphicManager::GetPlayHeight() / 2 - 5);
        if (FullScreenActive != 0 && FullScreen != 0) {
            // The full-screen mode is made again for the character's settings.
            EnterWindowedMode();
            ReadConfig("kz.cfg", true);
            EnterFullScreenMode();
            DrawManager::RedrawAll();
            RebuildGameAreaEdgeGumps();
            return;
        }
        // The window may now be sized between the play area and the desktop.
        ApplyWindowSizeRules();
        CGumpManager::ResetDC();
        // With the game area's frame the window goes to the corner at the play size, unless the
        // restored desktop has just put it where the player left it.
        if (edges && !Desktop().windowPlaced)
            SetMainWindowPos(0, 0, GraphicManager::GetPlayWidth(), GraphicManager::GetPlayHeight());
        FillWorkAreaForRestoredDesktop();
        DrawManager::RedrawAll();
    }
};

/** The game tick's steps in the world, the windows and the renderer. */
class GameTickOfTheClient final : public GameTickServices {
public:
    void StepAlongPath() override { ::StepAlongPath(); }
    void UpdatePlayerWalk() override { ::UpdatePlayerWalk(); }
    void UpdateMovement() override { CObjectManager::UpdateMovement(); }
    void WeatherUpdate() override { UpdateWeatherDisplay(); }
    void DrawFrame() override { GraphicManager::DrawFrame(); }
    void ExpireOverheadMessages() override { ExpireSavedOverheadMessages(); }
};

/** The placement preview of 0x99 and 0xB4: placed under the pointer over the world view for each flush, then taken away. */
class PlacementPreviewOfTheWorld final : public PlacementPreviewServices {
public:
    bool Active() override { return PlacementPreview().active; }
    void Place() override
    {
        int x = 0, y = 0;
        MouseManager::GetPosition(x, y);
        CMapGump* view = MapGump();
        int cellX = -1, cellY = -1;
        if (view != nullptr && CGumpManager::GetGumpAt(x, y, nullptr, 0) == view &&
            MouseManager::GetTileUnderPoint(x, y, cellX, cellY))
            PlacementPreview().PlaceAt(cellX, cellY);
    }
    void Clear() override { ClearPreviewObjects(); }
};

/** Escape while the cursor picks a target: the cancel answer goes to the shard. */
class TargetCursorOfTheWindows final : public TargetCursorServices {
public:
    void SendCancel() override { SendTargetCancel(); }
};

/** The core's full-screen switch redraws the view; its speech goes out as 0xAD; its notices show in the game screen. */
class SharedFunctionsOfTheClient final : public SharedFunctionServices {
public:
    void RedrawAll() override { DrawManager::RedrawAll(); }
    void SendUnicodeSpeech(const WideChar* text, int32_t length, int mode) override
    {
        SendUnicodeSpeechText(std::u16string(text, static_cast<size_t>(std::max(length, 0))), static_cast<uint8_t>(mode));
    }
    void ShowSystemText(const std::string& text) override { ShowSystemNotice(text); }
};

/** The main loop's passes: the translation link, the server connections and the message socket. */
class ClientMainLoop final : public MainLoopServices {
public:
    void AfterMessage() override { LanguageTranslationServer::Packet::update(); }
    void PollConnections() override { PollServerSessions(); }
    void PollMessageSocket() override { ::PollMessageSocket(); }
    uint32_t WaitSockets(platform::SocketWaitList& sockets) override
    {
        AddSessionSocketsToWait(sockets);
        LanguageTranslationServer::Packet::addToWait(sockets);
        // Their sockets wake the loop: the tick's pace alone bounds the wait.
        return UINT32_MAX;
    }
};

} // namespace

namespace wiring {

void FilesStarted()
{
    kzdata::BindDataConfiguration();
    static ClientConfigEffects configEffects;
    configEffectsSlot().install(&configEffects);
    static SharedFunctionsOfTheClient sharedFunctions;
    sharedFunctionSlot().install(&sharedFunctions);
    platform::atExit([] {
        sharedFunctionSlot().install(nullptr);
        configEffectsSlot().install(nullptr);
        // The folders go with the file manager: the next start reads its remap tables where it runs.
        kzdata::dataSettings() = {};
    });
}

void ConfigurationRead()
{
    kzdata::BindDataConfiguration();
}

void MouseStarted()
{
    SetMouseServices(&MouseManager::services());
    platform::atExit([] { SetMouseServices(nullptr); });
}

void RendererStarted()
{
    static GameTickOfTheClient tick;
    gameTickSlot().install(&tick);
    SetWorldDrawServices(&renderWorldServices());
    platform::atExit([] {
        SetWorldDrawServices(nullptr);
        gameTickSlot().install(nullptr);
    });
}

void TextsStarted()
{
    SetTextServices(&TextManager::services());
    platform::atExit([] { SetTextServices(nullptr); });
}

void GumpsStarted()
{
    SetGumpServices(&CGumpManager::services());
    SetMacroServices(&CApp::macroServices());
    // ShowMessageGump makes the framework's message gump.
    messageGumpMakerSlot().install(&WaitingMessageGumps());
    // No mail body is waiting for a window at start-up.
    ResetPendingMail();
    platform::atExit([] {
        messageGumpMakerSlot().reset();
        SetMacroServices(nullptr);
        SetGumpServices(nullptr);
    });
}

void EffectsStarted()
{
    effectMakerSlot().install(&MissileGumps());
    SetEffectServices(&effectServicesOfRenderer());
    // The effects' gumps and sequences go with the uninstall, before the gump list does.
    platform::atExit([] {
        SetEffectServices(nullptr);
        DestroyMissileGumps();
        Sequences::Reset();
        effectMakerSlot().reset();
    });
}

void SpeechDisplayStarted()
{
    // The text manager's system texts, the world's overhead texts and the typed line as gumps.
    systemBarkMakerSlot().install(&SystemBarkGumpMaker());
    SetOverheadMessageServices(&SpeechOverheadMessages());
    SetInputLineDisplay(&SpeechInputLineDisplay());
    platform::atExit([] {
        SetInputLineDisplay(nullptr);
        SpeechInputLineDisplay().Close();
        SetOverheadMessageServices(nullptr);
        systemBarkMakerSlot().reset();
    });
}

void NetStarted()
{
    SetNetServices(&ConnectionNetServices());
    InstallSessionHandlers();
    Walk::SetServices(&ConnectionWalkServices());
    SetWorldNetServices(&ConnectionWorldRequests());
}

void MusicStarted()
{
    SetMusicServices(&MusicManager::services());
    platform::atExit([] { SetMusicServices(nullptr); });
}

void SoundStarted()
{
    SetSoundServices(&SoundManager::services());
    SetWorldSoundServices(&SoundManager::worldSounds());
    SetMoviePlayer(&moviePlayerServices());
    // The decoder's libraries are loaded at the first MPEG movie, not at start-up.
    SetIntroMpegMovieLoader([]() -> platform::MpegMovie* {
        static std::unique_ptr<platform::MpegMovie> mpegMovies;
        std::string why;
        mpegMovies = platform::loadFfmpegMpegMovie(why);
        if (mpegMovies == nullptr)
            KZReport::message("The MPEG decoder could not be loaded (%s): intro.mpg is not played.\n", why.c_str());
        return mpegMovies.get();
    });
    platform::atExit([] {
        SetMoviePlayer(nullptr);
        SetSoundServices(nullptr);
        SetWorldSoundServices(nullptr);
    });
}

void PathsStarting()
{
    static WorldCellSource cells;
    Terrain::SetCellSource(&cells);
    platform::atExit([] { Terrain::SetCellSource(nullptr); });
}

void SoundDeviceOpened(platform::AudioDevice* device, platform::Window& window, std::unique_ptr<platform::MidiPlayer>& midi)
{
    if (device == nullptr)
        return;
    // The synthesiser's module (and FluidSynth's libraries) is loaded at the first song, so a
    // start that plays none never pays for it.
    MusicManager::SetSequencerLoader([device, &window, &midi]() -> platform::MidiPlayer* {
        std::string why;
        midi = platform::loadFluidMidiPlayer(device, device->sampleRate(), MusicManager::SoundFontPath(), why);
        if (midi == nullptr) {
            KZReport::message("No music synthesiser (%s): music is silent.\n", why.c_str());
            return nullptr;
        }
        midi->setEndHandler(
            [&window] { window.postMessage(platform::WindowMessage::of(platform::WindowMessage::Kind::MusicNotify)); });
        return midi.get();
    });
}

/** The scroll-column windows: the journal (gump id 7); the bulletin boards follow the world's objects. */
static void InstallColumnWindows()
{
    CGumpManager::RegisterGumpFactory(7, MakeJournalGump);
    ChainWorldGumpServices(BoardWorldGumps());
    platform::atExit([] {
        UnchainWorldGumpServices(BoardWorldGumps());
        CGumpManager::UnregisterGumpFactory(7);
    });
}

/** The skills: their names from the install (the table the macros read too) and the groups kept for the character. */
static void InstallSkillWindows()
{
    LoadSkillNames();
    LoadSkillGroups();
    platform::atExit([] { SetSkillGumpPending(false); });
}

void WindowsStarted(CInputWindow& inputWindow)
{
    SetInputLineServices(&inputWindow);
    // The world view lives at the back of the gump list for the whole run; the first screen, the
    // main menu with the account login, goes over it and the login lists open the later ones.
    ChainWorldGumpServices(WorldViewGumps());
    OpenWorldView();
    platform::atExit([] {
        UnchainWorldGumpServices(WorldViewGumps());
    });
    // Containers, the drag and the stack amount gump: over the world view's services.
    CGumpManager::RegisterGumpFactory(CGumpManager::kContainerFactory, MakeContainerGump);
    CGumpManager::RegisterGumpFactory(49, MakeStackGump);
    ChainWorldGumpServices(ContainerWorldGumps());
    platform::atExit([] {
        UnchainWorldGumpServices(ContainerWorldGumps());
        CGumpManager::UnregisterGumpFactory(49);
        CGumpManager::UnregisterGumpFactory(CGumpManager::kContainerFactory);
    });
    // The shop and its bill open for a vendor by gump id 48; the shops follow the world's items.
    CGumpManager::RegisterGumpFactory(48, MakeShopGump);
    ChainWorldGumpServices(ShopWorldGumps());
    platform::atExit([] {
        UnchainWorldGumpServices(ShopWorldGumps());
        CGumpManager::UnregisterGumpFactory(48);
    });
    // Rain and snow over the game area, moved on every world pass; their gumps go before the list does.
    static WeatherSoundsOfTheSoundManager weatherSounds;
    weatherSoundsSlot().install(&weatherSounds);
    WeatherManager::SetServices(&WeatherDisplayServices());
    platform::atExit([] {
        WeatherManager::Stop();
        WeatherManager::SetServices(nullptr);
        weatherSoundsSlot().reset();
    });
    // The player's walk (the network's walk services read the pace table, the player's idle state
    // and walk frames and the server's following flag themselves).
    static WalkClientOfTheMouseAndSound walkClient;
    walkClientSlot().install(&walkClient);
    platform::atExit([] { walkClientSlot().reset(); });
    // The death text of the frame's fade and the typed line redrawn each frame.
    static FrameOfTheGameScreen frame;
    frameServicesSlot().install(&frame);
    platform::atExit([] { frameServicesSlot().reset(); });
    // The player's war mode and death for the war-mode requests of the keys, macros and death.
    static PlayerOfTheWorld player;
    playerServicesSlot().install(&player);
    platform::atExit([] { playerServicesSlot().reset(); });
    // The desktop saved and restored for the player's serial.
    static DesktopHostOfTheWorld desktop;
    SetDesktopHost(&desktop);
    platform::atExit([] { SetDesktopHost(nullptr); });
    // The macros' windows of the player.
    static MacroHostOfTheWorld macroHost;
    SetMacroHost(&macroHost);
    platform::atExit([] { SetMacroHost(nullptr); });
    // The waiting gumps' OK is the login message's.
    messageGumpOkSlot().install(&LoginMessageGumpOk());
    platform::atExit([] { messageGumpOkSlot().reset(); });
    // The placement preview follows the pointer over the world view.
    static PlacementPreviewOfTheWorld placementPreview;
    placementPreviewSlot().install(&placementPreview);
    platform::atExit([] { placementPreviewSlot().reset(); });
    // Escape with the target cursor up sends the cancel.
    static TargetCursorOfTheWindows targetCursor;
    targetCursorSlot().install(&targetCursor);
    platform::atExit([] { targetCursorSlot().reset(); });
    // The shard menu and the shard switch of the typed commands.
    static NetHostOfTheClient netHost;
    netHostSlot().install(&netHost);
    platform::atExit([] { netHostSlot().reset(); });
    // The radar (gump ids 5010 and 5011, Ctrl+Shift+R), drawn again when the light changes.
    CGumpManager::RegisterGumpFactory(5010, MakeRadarGump);
    CGumpManager::RegisterGumpFactory(5011, MakeRadarGump);
    ChainWorldGumpServices(RadarWorldGumps());
    platform::atExit([] {
        UnchainWorldGumpServices(RadarWorldGumps());
        CGumpManager::UnregisterGumpFactory(5011);
        CGumpManager::UnregisterGumpFactory(5010);
    });
    // The course maps: a used map item raises its open course.
    ChainWorldGumpServices(CourseWorldGumps());
    platform::atExit([] { UnchainWorldGumpServices(CourseWorldGumps()); });
    // The mobile windows: the paperdoll (gump id 10) and its redraws when equipment changes.
    static MobileWindowWorldGumps mobileWindows;
    ChainWorldGumpServices(mobileWindows);
    CGumpManager::RegisterGumpFactory(10, MakePaperdollForRequest);
    // Status bars: gump id 8.
    CGumpManager::RegisterGumpFactory(8, MakeStatusBarForRequest);
    platform::atExit([] {
        CGumpManager::UnregisterGumpFactory(8);
        CGumpManager::UnregisterGumpFactory(10);
        UnchainWorldGumpServices(mobileWindows);
    });
    // The spellbook opens by gump id 0xFFFF and shows what its container holds.
    CGumpManager::RegisterGumpFactory(0xFFFF, MakeSpellbookGump);
    ChainWorldGumpServices(SpellbookWorldGumps());
    platform::atExit([] {
        UnchainWorldGumpServices(SpellbookWorldGumps());
        CGumpManager::UnregisterGumpFactory(0xFFFF);
    });
    InstallColumnWindows();
    // The messenger store's commands and the windows that show it.
    messengerHostSlot().install(&MessengerWindowsHost());
    platform::atExit([] { messengerHostSlot().reset(); });
    messengerSinkSlot().install(&MessengerStoreSink());
    platform::atExit([] { messengerSinkSlot().reset(); });
    // The paperdoll's mailbag: the unread count and the mailbox.
    mailbagSlot().install(&MessengerMailbag());
    platform::atExit([] { mailbagSlot().reset(); });
    // Tool tips while the pointer rests on a window (UseToolTips): the framed, outlined text box.
    toolTipMakerSlot().install(&WindowToolTipMaker());
    platform::atExit([] { toolTipMakerSlot().reset(); });
    // The options window: gump id 5000 (Ctrl+Shift+O, the paperdoll's button, a saved desktop).
    CGumpManager::RegisterGumpFactory(5000, MakeOptionsGump);
    platform::atExit([] { CGumpManager::UnregisterGumpFactory(5000); });
    // The message line's windows: the boxes' links and the page queue's menu.
    htmlBoxServicesSlot().install(&MessageLineHtmlBoxes());
    platform::atExit([] { htmlBoxServicesSlot().reset(); });
    InstallSkillWindows();
}

void InputWindowClosing()
{
    SetInputLineServices(nullptr);
}

MainLoopServices& MainLoop()
{
    static ClientMainLoop loop;
    return loop;
}

} // namespace wiring
