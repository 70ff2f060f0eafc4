/**
 * @file Every install of the client: the service slots and hooks through which a lower layer
 * reaches a higher one. Tests install fakes of their own; the program installs only here, and
 * this file only installs: what it installs lives in the layer that holds it. In start-up order:
 * - FilesStarted: the data readers' folders, the settings' effects, the shared functions.
 * - MouseStarted: the mouse manager.
 * - RendererStarted: the game tick's steps, the world's drawing.
 * - TextsStarted: the text manager.
 * - GumpsStarted: the gump manager, the macros' services, the message gumps.
 * - EffectsStarted: the missile gumps, the renderer's effects.
 * - SpeechDisplayStarted: system texts, overhead texts and the typed line as gumps.
 * - NetStarted: the net services, the packet handlers, the walk's and the world's requests.
 * - ConfigurationRead: the data settings the configuration gave.
 * - MusicStarted, SoundStarted: the music and sound managers, the world's sounds, the movie
 *   player and the intro's decoder.
 * - PathsStarting: the live world's cells for the walk rules and the path search.
 * - SoundDeviceOpened: the music synthesiser.
 * - WindowsStarted: the typed line; the world windows' chain (world view, containers, shops,
 *   radar, course maps, mobile windows, spellbooks, boards) and their gump factories; the
 *   weather's sounds and display; the walk client; the frame; the player; the desktop host; the
 *   macro host; the message gumps' OK; the placement preview; the target cursor; the net host;
 *   the messenger and the mailbag; tool tips; the options window; the message line's boxes; the
 *   skills; the session's parts.
 * - MainLoop: the main loop's passes.
 * - InputWindowClosing: the typed line's services come off.
 * The uninstalls go on the exit list as each install is made, and so run in reverse order.
 */
#include "client/wiring.h"

#include "client/backend_loaders.h"
#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/core/effect_services.h"
#include "client/core/gump_services.h"
#include "client/core/input_services.h"
#include "client/core/media_services.h"
#include "client/core/mouse_services.h"
#include "client/core/net_services.h"
#include "client/core/session_state.h"
#include "client/core/shared_functions.h"
#include "client/data/client_main_loop.h"
#include "client/data/data_config.h"
#include "client/data/data_settings.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/html_box.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/macros.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/framework/missile_gump.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/game/board_gump.h"
#include "client/gumps/game/container_gump.h"
#include "client/gumps/game/course_gump.h"
#include "client/gumps/game/desktop_host.h"
#include "client/gumps/game/game_screen_services.h"
#include "client/gumps/game/journal_gump.h"
#include "client/gumps/game/macro_host.h"
#include "client/gumps/game/messenger_mail.h"
#include "client/gumps/game/messenger_windows.h"
#include "client/gumps/game/mobile_windows.h"
#include "client/gumps/game/options_gump.h"
#include "client/gumps/game/page_queue_gump.h"
#include "client/gumps/game/paperdoll_gump.h"
#include "client/gumps/game/radar_gump.h"
#include "client/gumps/game/shop_gump.h"
#include "client/gumps/game/skill_groups.h"
#include "client/gumps/game/skill_gump.h"
#include "client/gumps/game/speech_display.h"
#include "client/gumps/game/spellbook_gump.h"
#include "client/gumps/game/tooltip_gump.h"
#include "client/gumps/game/weather_display.h"
#include "client/gumps/game/world_view_services.h"
#include "client/gumps/login/login_flow.h"
#include "client/media/media_managers.h"
#include "client/media/movie_intro.h"
#include "client/media/music_manager.h"
#include "client/media/sound_manager.h"
#include "client/media/weather_sounds.h"
#include "client/net/client_sock.h"
#include "client/net/message_line.h"
#include "client/net/net_facilities.h"
#include "client/net/server_sessions.h"
#include "client/render/draw_grid.h"
#include "client/render/draw_manager.h"
#include "client/render/effect_sequence.h"
#include "client/render/effects.h"
#include "client/render/graphic_manager.h"
#include "client/render/text_manager.h"
#include "client/session/config_effects.h"
#include "client/session/net_host.h"
#include "client/session/session.h"
#include "client/session/session_parts.h"
#include "client/session/walk_client.h"
#include "client/session/walk_services.h"
#include "client/world/game_state.h"
#include "client/world/messenger_store.h"
#include "client/world/player_of_the_world.h"
#include "client/world/terrain.h"
#include "client/world/walk.h"
#include "client/world/weather_manager.h"
#include "client/world/world_cell_source.h"
#include "client/world/world_draw_services.h"
#include "client/world/world_services.h"
#include "platform/exit/exit.h"

#include <memory>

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
    SetIntroMpegMovieLoader(LoadIntroMpegMovie);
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
    MusicManager::SetSequencerLoader(MusicSynthesiserLoader(device, window, midi));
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
    // The world windows' services stand in one chain; each link takes itself out wherever it
    // stands, so the order of their uninstalls does not matter.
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
    // The session's parts, reset as one by a log-out and dropped by a shard switch. The end of a
    // run ends its session as a log-out does, while every manager still runs, so that a later start
    // in the same process finds nothing of it. Its windows close first and what they send on
    // closing (a book's pages, the profile) goes out while the connections stand: at once, also
    // when the exit comes from inside an input event (a fatal report in a click), whose end the
    // windows would otherwise wait for, and never see.
    InstallSessionState(ClientSessionParts());
    platform::atExit([] {
        CGumpManager::CloseWorldGumps();
        CGumpManager::FinishClosingsForExit();
        FlushConnections();
        ResetSession();
        InstallSessionState({});
    });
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
