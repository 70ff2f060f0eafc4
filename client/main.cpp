/** @file The client's entry point: guards, start-up in its fixed order, the main loop and the exit sequence. */
#include "client/client_main.h"
#include "client/wiring.h"
#include "client/core/app.h"
#include "client/core/config_files.h"
#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/core/effect_services.h"
#include "client/core/file_manager.h"
#include "client/core/gump_services.h"
#include "client/core/hw_profile.h"
#include "client/core/input_services.h"
#include "client/core/kz_report.h"
#include "client/core/main_loop.h"
#include "client/core/main_window.h"
#include "client/core/media_services.h"
#include "client/core/memory_manager.h"
#include "client/core/monochrome_monitor.h"
#include "client/core/mouse_services.h"
#include "client/core/player_files.h"
#include "client/data/anim_data.h"
#include "client/data/cdhd_cache.h"
#include "client/data/data_config.h"
#include "client/data/def_tables.h"
#include "client/data/font_manager.h"
#include "client/data/hue_manager.h"
#include "client/data/language_manager.h"
#include "client/data/map_manager.h"
#include "client/data/translation_link.h"
#include "client/world/body_kind.h"
#include "client/world/multi.h"
#include "client/world/object_manager.h"
#include "client/world/game_state.h"
#include "client/world/page_target.h"
#include "client/world/world_entry.h"
#include "client/world/path_manager.h"
#include "client/world/walk.h"
#include "client/world/region_manager.h"
#include "client/world/weather_manager.h"
#include "client/net/client_sock.h"
#include "client/net/packet_buffer.h"
#include "client/net/server_sessions.h"
#include "client/world/world_services.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/container_gump.h"
#include "client/gumps/game/game_windows.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/framework/missile_gump.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/game/speech_display.h"
#include "client/gumps/game/spell_tables.h"
#include "client/gumps/game/weather_display.h"
#include "client/gumps/login/login_flow.h"
#include "client/gumps/login/login_lists.h"
#include "client/gumps/login/login_state.h"
#include "client/gumps/game/world_view_services.h"
#include "client/media/media_managers.h"
#include "client/media/music_manager.h"
#include "client/media/sound_manager.h"
#include "client/render/draw_grid.h"
#include "client/render/lights.h"
#include "client/render/world_drawing.h"
#include "client/render/draw_manager.h"
#include "client/render/effect_sequence.h"
#include "client/render/effects.h"
#include "client/render/graphic_manager.h"
#include "client/render/seated_figure.h"
#include "client/render/see_through_circle.h"
#include "client/render/startup_tables.h"
#include "client/render/text_manager.h"
#include "platform/exit/exit.h"
#include "platform/instance/install_lock.h"
#include "platform/instance/named_instance.h"
#include "platform/message_box/message_box.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_message_box.h"
#include "platform/sdl/sdl_window.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

/** The named instance that tells a second client this one runs; held for the life of the process. */
std::unique_ptr<platform::NamedInstance> g_instance;
// Held while the client runs, so the launcher never rewrites login.cfg and kz.cfg under it.
std::unique_ptr<platform::InstallLock> g_installLock;
/** The sound device; null when none opened (the client then runs silent). */
std::unique_ptr<platform::AudioDevice> g_audio;

/** Opens the sound device once the main window exists; without one, says so once and goes on silent. */
platform::AudioDevice* OpenAudioDevice()
{
    std::string why;
    g_audio = platform::openSdlAudio(why);
    if (g_audio == nullptr)
        KZReport::message("No sound device (%s): sound and music are silent.\n", why.c_str());
    return g_audio.get();
}

/** The synthesiser the songs play on, mixed into the sound device; null without one or before the first song. */
std::unique_ptr<platform::MidiPlayer> g_midi;

/**
 * What a run leaves behind in the process goes back to its state at the process's start, so that
 * a start after an earlier run in the same process begins as the first one did.
 */
void ForgetTheLastRun()
{
    ShuttingDown = 0;
    CDHDCache::SetShutdownSequenceStarted(false);
    ResetConfigStore();
    ResetConfigRunState();
    ResetAddressRotation();
    ResetConnectionState();
    DropMessageLine();
    ResetLoginLists();
    ResetLoginState();
    g_bInGame = false;
    // The session: no game state (its page target among it), target request, placement preview, walk or
    // world entry of the last run.
    ResetGameState();
    PlacementPreview() = CPlacementPreview{};
    ResetWorldEntryState();
    Walk::State() = WalkState{};
}

/** The typed line's end: its services come off and it goes; a second call does nothing. */
void EndInputWindow()
{
    if (g_pInputWindow == nullptr)
        return;
    wiring::InputWindowClosing();
    delete g_pInputWindow;
    g_pInputWindow = nullptr;
}

} // namespace

// Each manager is started and its shutdown registered at once, so the exit list stops them in
// exactly the reverse order. The wiring installs the slots of what has just started at fixed
// points of this order (client/wiring.h says why there and not all at once). The client reads
// no arguments.
void RunClient(platform::Window& window)
{
    ForgetTheLastRun();
    // The lock files that keep one client a user need a folder of the user's own: without one
    // nothing here can be trusted, and the client does not start.
    std::string runtimeFolderProblem;
    if (!platform::prepareRuntimeDirectory(&runtimeFolderProblem)) {
        platform::showMessageBox("KZ", runtimeFolderProblem, platform::BoxIcon::Error);
        platform::exitProcess(1);
    }
    KZReport::start();
    platform::atExit(KZReport::stop);
    KZReport::message("reached winmain!\n");

    // Another client's window: tell the user and leave quietly.
    if (platform::NamedInstance::exists(kMainWindowTitle)) {
        platform::showMessageBox("", "Another copy of KZ is already running!", platform::BoxIcon::Information);
        platform::exit(0);
    }

    // The client runs in its install folder. Taken before kz.cfg and login.cfg are read: while
    // the launcher changes the two for another account, this waits until they agree again.
    g_installLock = platform::InstallLock::holdWhileRunning(".");
    platform::atExit([] { g_installLock.reset(); });

    MemoryManager::start();
    platform::atExit(MemoryManager::shutdown);

    // The remap tables are read before the file manager knows the install folder: the client
    // runs in its install folder, so their names resolve there.
    DefTables::Load();
    platform::atExit(DefTables::Unload);

    MonochromeMonitor::startup();
    MonochromeMonitor::setMode(2);

    FileManager::startup();
    platform::atExit(FileManager::shutdown);
    // The data readers find their folders from here on; the configured data settings follow
    // once the configuration is read.
    wiring::FilesStarted();

    MouseManager::startup();
    platform::atExit(MouseManager::shutdown);
    wiring::MouseStarted();

    GraphicManager::startup();
    platform::atExit(GraphicManager::shutdown);
    DrawMapThingie::Clear();
    DrawManager::startup();
    WorldView::startup();
    SeeThroughCircle::startup();
    wiring::RendererStarted();

    TextManager::startup();
    platform::atExit(TextManager::shutdown);
    wiring::TextsStarted();

    MapManager::startup();
    MapManager::LoadDigestTable();
    SkipDrawHandler::startup();

    CVersionManager::startup();
    platform::atExit(CVersionManager::shutdown);

    HueManager::startup();

    FontManager::startup();
    platform::atExit(FontManager::shutdown);

    // The object lists and the tile data (item flags: containers, maps, lights, heights).
    CObjectManager::startup();
    platform::atExit(CObjectManager::shutdown);

    CGumpManager::startup();
    platform::atExit(CGumpManager::shutdown);
    wiring::GumpsStarted();
    // Effects live in the gump list; they go (dropping their sequences) before it does.
    wiring::EffectsStarted();

    // Speech, system texts and the typed line show as gumps from here on; they go before the gumps do.
    wiring::SpeechDisplayStarted();

    PacketManager::startup();
    wiring::NetStarted();

    KZReport::message("CWinApp::startup(): begin.\n");
    DisplaySwitchInProgress = 0;

    CDHDCache::startup();
    platform::atExit(CDHDCache::shutdown);

    CApp::startup();
    platform::atExit(CApp::shutdown);
    wiring::ConfigurationRead();
    // The light tables follow the pixel layout the configuration settled.
    BuildStartupTables();

    // The sound device, opened later, outlives both managers that play through it.
    platform::atExit([] {
        MusicManager::SetSequencer(nullptr);
        g_midi.reset();
        g_audio.reset();
    });
    MusicManager::CMusicManager();
    platform::atExit(MusicManager::shutdown);
    wiring::MusicStarted();
    SoundManager::CSoundManager();
    platform::atExit(SoundManager::shutdown);
    wiring::SoundStarted();

    wiring::PathsStarting();
    PathManager::startup();
    platform::atExit(PathManager::shutdown);
    MarkedMobileList::Reset();
    MdavaVenager::startup();
    RegionManager::startup();
    platform::atExit(RegionManager::shutdown);
    WeatherManager::startup();
    platform::atExit(WeatherManager::Stop);

    animCrap::LoadAnimData();
    thelightthingie::startup();
    platform::atExit(thelightthingie::shutdown);
    // Monsters, animals, birds and humans: the action layout, idle and death actions of each body.
    InitBodyKindTable();

    // The guards that come after start-up end the process at once, without the exit list.
    bool alreadyRunning = false;
    g_instance = platform::NamedInstance::create("KzClientApp", &alreadyRunning);
    if (alreadyRunning) {
        g_instance.reset();
        platform::showMessageBox("ERROR", "Another instance of KZ is already running.");
        platform::exitProcess(1);
    }
    if (platform::NamedInstance::exists("KzPatchApp")) {
        platform::showMessageBox("ERROR", "An instance of KZ Patch is already running.");
        platform::exitProcess(1);
    }
    const platform::DesktopInfo desktop = window.desktop();
    if (desktop.bitsPerPixel < 16) {
        platform::showMessageBox("Error: Color Mode",
                                 "ERROR: Tavorn Vevovo requires that Windows be in 16-bit color mode in order to "
                                 "run.\n\nPlease go to the Windows Display Settings in the Control Panel and change "
                                 "the color setting before attempting to run KZ.");
        platform::exitProcess(1);
    }

    window.setWaitCursor(true);
    platform::atExit([] { g_instance.reset(); });
    platform::atExit(KillMouseTimer);

    LoadFilterLists();
    ApplyWindowResizePermission(desktop);
    CDHDCache::Init();
    LoadVersionFile();
    MouseManager::LoadCursors();

    if (!CreateMainWindow(window))
        KZReport::fatal("WinMain: the main window could not be created.\n");
    if (SystemCursorShown != 0) {
        window.showSystemCursor(false);
        SystemCursorShown = 0;
    }
    MouseManager::EnableSoftwareCursor(1);
    SoundManager::InitDirectSound(OpenAudioDevice());
    wiring::SoundDeviceOpened(SoundManager::Device(), window, g_midi);

    static CNetInfo netInfo;
    MessageLine().socket = new CGMSSock();

    LanguageManager::startup();
    platform::atExit(LanguageManager::shutdown);
    // The spell names come from the language data: the macros read at start-up are read again,
    // so that their CastSpell lines find their spells.
    LoadSpellNames();
    CApp::LoadMacros();

    PlayStartupIntro();

    window.setWaitCursor(false);
    g_pInputWindow = new CInputWindow();
    // Also on the exit list, for an end through a fatal report.
    platform::atExit(EndInputWindow);
    // The data cache stops answering only after the end of the run has ended the session (an exit
    // step the windows install below, run before this one): that end reads the install's skill
    // names again, as a log-out does.
    platform::atExit([] { CDHDCache::SetShutdownSequenceStarted(true); });
    wiring::WindowsStarted(*g_pInputWindow);
    CreateStartupGumps();

    CheckMenuItem(IDM_OBSCENITY_FILTER, ObscenityFilter != 0);
    CheckMenuItem(IDM_MUSIC, Music != 0);
    CheckMenuItem(IDM_SOUND, Sound != 0);
    MusicManager::PlaySong(kTitleSong, 1, 0);
    platform::atExit([] { ShuttingDown = 1; });
    KZReport::print("WinMain: just before main program loop.\n");
    // The start-up screen is shown at once: the loop's first step that draws comes only when the
    // world step is due, a tick or two after the loop starts.
    gumpManager().DrawAllGumps(0, 0, ScreenWidth, ScreenHeight, 1);

    const int code = RunMainLoop(window, *platform::current().clock, wiring::MainLoop());

    // Also on the exit list, for an end through a fatal report; a second call does nothing.
    LanguageManager::shutdown();
    KillMouseTimer();
    EndInputWindow();
    Connections().quiet = 1;
    ReleaseMainWindow();
    KZReport::message("WinMain: main program loop ended with code %d.\n", code);
    platform::exit(code);
}

#ifndef KZ_CLIENT_NO_ENTRY
int main()
{
    // Before anything else: a SIGTERM during start-up still ends the client through its exit list.
    platform::catchTerminationSignals();
    static platform::SdlMessageBoxSink boxes;
    platform::setMessageBoxSink(&boxes);
    static platform::SdlWindow window;
    RunClient(window);
}
#endif
