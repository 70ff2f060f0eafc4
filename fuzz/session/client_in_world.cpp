/** @file Fuzz support for the session targets: the client in a world, fed packets and client actions, checked and reset after each input. */
#include "fuzz/session/client_in_world.h"

#include "client/wiring.h"
#include "client/core/app.h"
#include "client/core/config_io.h"
#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/core/hw_profile.h"
#include "client/core/file_manager.h"
#include "client/core/kz_report.h"
#include "client/core/main_window.h"
#include "client/core/memory_manager.h"
#include "client/core/player_files.h"
#include "client/core/session_state.h"
#include "client/data/anim_data.h"
#include "client/data/cdhd_cache.h"
#include "client/data/data_files.h"
#include "client/data/def_tables.h"
#include "client/data/font_manager.h"
#include "client/data/hue_manager.h"
#include "client/data/language_manager.h"
#include "client/data/map_manager.h"
#include "client/gumps/framework/column_window.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/game/spell_tables.h"
#include "client/media/music_manager.h"
#include "client/media/sound_manager.h"
#include "client/net/client_sock.h"
#include "client/net/packet_buffer.h"
#include "client/net/packet_dispatch.h"
#include "client/net/packet_table.h"
#include "client/net/server_sessions.h"
#include "client/render/draw_manager.h"
#include "client/render/graphic_manager.h"
#include "client/render/lights.h"
#include "client/render/seated_figure.h"
#include "client/render/see_through_circle.h"
#include "client/render/startup_tables.h"
#include "client/render/text_manager.h"
#include "client/render/world_drawing.h"
#include "client/session/chat.h"
#include "client/session/edit.h"
#include "client/session/effects.h"
#include "client/session/extended.h"
#include "client/session/login.h"
#include "client/session/page_queue.h"
#include "client/session/session.h"
#include "client/session/speech.h"
#include "client/session/status.h"
#include "client/session/targets.h"
#include "client/session/trade.h"
#include "client/session/windows.h"
#include "client/session/world.h"
#include "client/world/body_kind.h"
#include "client/world/draw_item.h"
#include "client/world/game_state.h"
#include "client/world/map_view.h"
#include "client/world/multi.h"
#include "client/world/object_manager.h"
#include "client/world/path_manager.h"
#include "client/world/region_manager.h"
#include "client/world/weather_manager.h"
#include "client/world/world_entry.h"
#include "fuzz/net/net_fuzz_setup.h"
#include "platform/clock/clock.h"
#include "platform/exit/exit.h"
#include "platform/platform.h"
#include "platform/window/null_window.h"
#include "tests/support/packet_writer.h"
#include "tools/sample_install/sample_install.h"
#include "tools/sample_install/write_chat.h"
#include "tools/sample_install/write_config_files.h"
#include "tools/sample_install/write_data_files.h"
#include "tools/sample_install/write_fonts.h"
#include "tools/sample_install/write_game_windows.h"
#include "tools/sample_install/write_item_texts.h"
#include "tools/sample_install/write_language.h"
#include "tools/sample_install/write_options_art.h"
#include "tools/sample_install/write_player_files.h"
#include "tools/sample_install/write_skill_files.h"
#include "tools/sample_install/write_spell_names.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

// The leak checker's entry and the allocator's count, present when the build has them (the sanitizer builds).
extern "C" __attribute__((weak)) void __lsan_do_leak_check();
extern "C" __attribute__((weak)) size_t __sanitizer_get_current_allocated_bytes();

namespace worldfuzz {

namespace {

using Kind = platform::WindowMessage::Kind;

constexpr uint32_t kPlayer = 0x101;
constexpr uint32_t kBackpack = 0x40000001;
constexpr uint32_t kNeighbour = 0x202;
constexpr uint32_t kChest = 0x40000010;
constexpr uint16_t kStartX = 30, kStartY = 24;

using testsupport::Pkt;

/** What the server sends as the player enters the world (see enterWorld). */
const std::vector<std::vector<uint8_t>>& entryPackets()
{
    static const std::vector<std::vector<uint8_t>> packets = [] {
        std::vector<std::vector<uint8_t>> out;
        out.push_back(Pkt(0x1B).u32(kPlayer).u32(0).u16(400).u16(kStartX).u16(kStartY).u16(0).u8(0).u8(0)
                          .u32(0xFFFFFFFF).u16(0).u16(0).u16(6144).u16(4096).zeros(6).done());
        out.push_back(Pkt(0x20).u32(kPlayer).u16(400).u8(0).u16(0x83EA).u8(0).u16(kStartX).u16(kStartY).u16(0)
                          .u8(0).u8(0).done());
        // The player wears hair, a shirt and the backpack.
        out.push_back(Pkt(0x78).u32(kPlayer).u16(400).u16(kStartX).u16(kStartY).u8(0).u8(0).u16(0x83EA).u8(0).u8(1)
                          .u32(0x40000101).u16(0x203B).u8(11).u32(0x40000102).u16(0x1517).u8(5)
                          .u32(kBackpack).u16(0x0E75).u8(21).u32(0).done());
        for (uint32_t i = 0; i < 3; ++i)
            out.push_back(Pkt(0x25).u32(kBackpack + 1 + i).u16(i == 0 ? 0x0EED : 0x0EC4).u8(0)
                              .u16(i == 0 ? 100 : 1).u16(50 + 10 * i).u16(60).u32(kBackpack).u16(0).done());
        out.push_back(Pkt(0x24).u32(kBackpack).u16(0x3C).done());
        out.push_back(Pkt(0x78).u32(kNeighbour).u16(400).u16(kStartX + 1).u16(kStartY).u8(0).u8(2).u16(0x83EA)
                          .u8(0).u8(1).u32(0x40000201).u16(0x1517).u8(5).u32(0).done());
        // A chest on the ground beside the player, with a coin pile in it.
        out.push_back(Pkt(0x1A).u32(kChest).u16(0x0E75).u16(kStartX).u16(kStartY + 1).u8(0).done());
        out.push_back(Pkt(0x25).u32(kChest + 1).u16(0x0EED).u8(0).u16(250).u16(40).u16(40).u32(kChest).u16(0)
                          .done());
        out.push_back(Pkt(0x55).done());
        return out;
    }();
    return packets;
}

/** The install of this process, removed at the process's end. */
std::filesystem::path& installRoot()
{
    static std::filesystem::path root;
    return root;
}

platform::NullWindow& mainWindow()
{
    static platform::NullWindow window;
    return window;
}

platform::ManualClock* manualClock()
{
    return dynamic_cast<platform::ManualClock*>(platform::current().clock);
}

/**
 * The wiring's services: installed at start-up and again after the client ended itself (a
 * deliberate exit runs the exit list, which takes back every install, the windows' among them),
 * so that the next input finds the whole client again.
 */
void wire()
{
    wiring::FilesStarted();
    wiring::MouseStarted();
    wiring::RendererStarted();
    wiring::TextsStarted();
    wiring::GumpsStarted();
    wiring::EffectsStarted();
    wiring::SpeechDisplayStarted();
    wiring::NetStarted();
    wiring::ConfigurationRead();
    wiring::MusicStarted();
    wiring::SoundStarted();
    wiring::PathsStarting();
    wiring::WindowsStarted(*g_pInputWindow);
}

/**
 * The managers in the order of the client's start-up (client/main.cpp), without the guards, the
 * sound device, the intro and the login screens. Their shutdowns are not put on the exit list:
 * an input that makes the client end itself runs the list, and the managers must outlive it.
 */
void startManagers()
{
    MemoryManager::start();
    DefTables::Load();
    FileManager::startup();
    wiring::FilesStarted();
    MouseManager::startup();
    wiring::MouseStarted();
    GraphicManager::startup();
    DrawMapThingie::Clear();
    DrawManager::startup();
    WorldView::startup();
    SeeThroughCircle::startup();
    wiring::RendererStarted();
    TextManager::startup();
    wiring::TextsStarted();
    MapManager::startup();
    MapManager::LoadDigestTable();
    SkipDrawHandler::startup();
    CVersionManager::startup();
    HueManager::startup();
    FontManager::startup();
    CObjectManager::startup();
    CGumpManager::startup();
    wiring::GumpsStarted();
    wiring::EffectsStarted();
    wiring::SpeechDisplayStarted();
    PacketManager::startup();
    wiring::NetStarted();
    CDHDCache::startup();
    CApp::startup();
    wiring::ConfigurationRead();
    BuildStartupTables();
    MusicManager::CMusicManager();
    wiring::MusicStarted();
    SoundManager::CSoundManager();
    wiring::SoundStarted();
    wiring::PathsStarting();
    PathManager::startup();
    MarkedMobileList::Reset();
    MdavaVenager::startup();
    RegionManager::startup();
    WeatherManager::startup();
    animCrap::LoadAnimData();
    thelightthingie::startup();
    InitBodyKindTable();
    LoadFilterLists();
    CDHDCache::Init();
    LoadVersionFile();
    MouseManager::LoadCursors();
    mainWindow().setDesktop({1024, 768, 32});
    if (!CreateMainWindow(mainWindow())) {
        std::fprintf(stderr, "fuzz: the main window could not be made\n");
        std::abort();
    }
    MouseManager::EnableSoftwareCursor(1);
    SoundManager::InitDirectSound(nullptr);
    LanguageManager::startup();
    LoadSpellNames();
    CApp::LoadMacros();
    g_pInputWindow = new CInputWindow();
    wiring::WindowsStarted(*g_pInputWindow);
}

/**
 * The ids a family's handlers take, with the world objects' (every family acts on objects): those
 * whose handler its install changed. The start-up table already has a stand-in on every handled
 * id and a handler that does nothing on the ignored ones.
 */
std::array<bool, 256> idsOf(void (*install)())
{
    std::array<bool, 256> ids{};
    std::array<PacketHandler, 256> before{};
    ResetPacketHandlers();
    for (int id = 0; id < 256; ++id)
        before[static_cast<size_t>(id)] = GetPacketHandler(static_cast<uint8_t>(id));
    install();
    InstallWorldObjectHandlers();
    for (int id = 0; id < 256; ++id) {
        const PacketHandler handler = GetPacketHandler(static_cast<uint8_t>(id));
        ids[static_cast<size_t>(id)] = handler != nullptr && handler != before[static_cast<size_t>(id)];
    }
    ResetPacketHandlers();
    InstallSessionHandlers();
    return ids;
}

struct Family {
    const char* name;
    void (*install)();
};

const Family kFamilies[] = {
    {"login", InstallLoginHandlers},     {"windows", InstallWindowHandlers}, {"targets", InstallTargetHandlers},
    {"trade", InstallTradeHandlers},     {"extended", InstallExtendedHandlers},
    {"effects", InstallEffectHandlers},  {"edit", InstallEditHandlers},     {"status", InstallStatusHandlers},
    {"speech", InstallSpeechHandlers},   {"world", InstallWorldObjectHandlers}, {"chat", InstallChatHandlers},
    {"page_queue", InstallPageQueueHandlers},
};

/** Whether an exit the client asked for during this input was a deliberate one. */
int g_exitCode = -1;

} // namespace

void guarded(const std::function<void()>& step)
{
    if (g_exitCode >= 0)
        return; // the client has ended itself: nothing more of the input reaches it
    try {
        step();
    } catch (const platform::ExitRequested& exit) {
        if (exit.code != 0) {
            std::fprintf(stderr, "fuzz: the client ended itself with code %d\n", exit.code);
            std::abort();
        }
        g_exitCode = exit.code;
        // The exit list took the wiring's services back: the next input finds them again.
        wire();
    }
}

namespace {

void send(Kind kind, int x, int y)
{
    platform::WindowMessage m = platform::WindowMessage::of(kind);
    m.x = x;
    m.y = y;
    mainWindow().setPointer(x, y);
    MainWndProc(m);
}

/** One pass of the game tick, the clock moved by `ms` first; drawn when asked. */
void tick(uint32_t ms, bool draw)
{
    if (platform::ManualClock* clock = manualClock())
        clock->advance(ms);
    wiring::MainLoop().GameTick(draw ? 0 : 1);
}

int screenX(uint8_t b)
{
    return b * std::max(ScreenWidth, 1) / 256;
}
int screenY(uint8_t b)
{
    return b * std::max(ScreenHeight, 1) / 256;
}

// What the consistency check walks.

void walkGumps(CGump* first, const std::unordered_set<const CObj*>& known, std::string& out)
{
    for (CGump* g = first; g != nullptr && out.empty(); g = g->NextSibling()) {
        if (g->object != nullptr && known.count(g->object) == 0)
            out = std::string("the window \"") + g->name + "\" shows an object that is gone";
        if (CGump* owner = g->TiedOwner(); owner != nullptr && !IsLiveGump(owner))
            out = std::string("the window \"") + g->name + "\" follows a window that is gone";
        if (const auto* column = dynamic_cast<const CResizeGump*>(g))
            if (column->Owner() != nullptr && !IsLiveGump(column->Owner()))
                out = std::string("the window \"") + g->name + "\" belongs to a window that is gone";
        walkGumps(g->FirstChild(), known, out);
    }
}

std::string describe(const CObj* o)
{
    char line[64];
    std::snprintf(line, sizeof line, "object %08x", o->GetSerial());
    return line;
}

/**
 * Writes the sample install without its songs and intro movie (no packet plays them here, and
 * they cost more than the rest) into a new folder beside `folder`, then renames it to `folder`,
 * so that a process running at the same time finds it whole or not at all.
 */
void writeSampleInstallInto(const std::filesystem::path& folder)
{
    const std::filesystem::path building = folder.string() + ".part-" + std::to_string(::getpid());
    std::filesystem::remove_all(building);
    const sampleinstall::Layout layout(building);
    std::string error;
    const bool written = sampleinstall::writeInstallFolders(layout, error) && sampleinstall::writeDataFiles(layout, error) &&
                         sampleinstall::writeItemPropertyTexts(layout, error) &&
                         sampleinstall::writeSpellNames(layout, error) && sampleinstall::writeFonts(layout, error) &&
                         sampleinstall::writeLanguage(layout, error) && sampleinstall::writeChatTexts(layout, error) &&
                         sampleinstall::writeConfigFiles(layout, error) && sampleinstall::writePlayerFiles(layout, error) &&
                         sampleinstall::writeGameWindowFiles(layout, error) &&
                         sampleinstall::writeOptionsTexts(layout, error) && sampleinstall::writeSkillFiles(layout, error) &&
                         sampleinstall::writeWholeFile(building / "complete", std::string_view("yes"), error);
    if (!written) {
        std::fprintf(stderr, "fuzz: the sample install: %s\n", error.c_str());
        std::abort();
    }
    std::error_code ec;
    std::filesystem::rename(building, folder, ec);
    if (ec) // another process was first
        std::filesystem::remove_all(building, ec);
}

/** The install as the client stood after its start, copied aside (see restoreInstall). */
std::filesystem::path& pristineRoot()
{
    static std::filesystem::path root;
    return root;
}

/** A file of the install as the client stood after its start: its size and time. */
struct FileMark {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time;
    bool operator==(const FileMark&) const = default;
};
using InstallMarks = std::map<std::filesystem::path, FileMark>;

InstallMarks& installMarks()
{
    static InstallMarks marks;
    return marks;
}

/**
 * The time every file of the install is given at the start and when it is put back: an hour
 * before the start, so that any write of an input, however soon after, gives the file another.
 */
std::filesystem::file_time_type settledTime()
{
    static const std::filesystem::file_time_type time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    return time;
}

/** Every regular file under the root, by its path below the root; the disk cache is the client's own scratch. */
InstallMarks markInstall(const std::filesystem::path& root)
{
    InstallMarks marks;
    std::error_code ec;
    const std::filesystem::path cache = CDHDCache::CachePath();
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code fileError;
        if (!it->is_regular_file(fileError) || (!cache.empty() && std::filesystem::equivalent(it->path(), cache, fileError)))
            continue;
        FileMark mark{it->file_size(fileError), it->last_write_time(fileError)};
        if (!fileError)
            marks[std::filesystem::relative(it->path(), root, fileError)] = mark;
    }
    return marks;
}

/** Writes the pristine bytes over a file in place (a mapping of it stays valid) and cuts what it grew. */
void rewriteInPlace(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::FILE* out = in != nullptr ? std::fopen(to.c_str(), "r+b") : nullptr;
    if (out == nullptr) {
        std::fprintf(stderr, "fuzz: %s cannot be put back\n", to.c_str());
        std::abort();
    }
    char block[1 << 14];
    for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;)
        std::fwrite(block, 1, n, out);
    std::fclose(in);
    std::fclose(out);
    std::error_code ec;
    std::filesystem::resize_file(to, std::filesystem::file_size(from, ec), ec);
    std::filesystem::last_write_time(to, settledTime(), ec);
}

/** Puts one file back as it was after the start; a data file the cache maps is mapped again. */
void putBack(const std::filesystem::path& name)
{
    const std::filesystem::path target = installRoot() / name;
    const std::filesystem::path original = pristineRoot() / name;
    std::error_code ec;
    if (!std::filesystem::exists(target, ec)) {
        std::filesystem::create_directories(target.parent_path(), ec);
        std::filesystem::copy_file(original, target, ec);
        std::filesystem::last_write_time(target, settledTime(), ec);
        return;
    }
    for (int32_t f = 0; f < kDataFileCount; ++f) {
        const std::string& mapped = CDHDCache::MappedPath(f);
        if (!mapped.empty() && std::filesystem::equivalent(mapped, target, ec)) {
            CDHDCache::ReplaceMappedFile(f, [&] { rewriteInPlace(original, target); });
            return;
        }
    }
    rewriteInPlace(original, target);
}

/**
 * After each input: every file of the install the input wrote (an edit server's replacements
 * among them), made or removed is as it was after the start again, so that an input's failure
 * reproduces from its own bytes and the files do not grow from input to input.
 */
void restoreInstall()
{
    const InstallMarks now = markInstall(installRoot());
    if (now == installMarks())
        return;
    std::error_code ec;
    for (const auto& [name, mark] : now) {
        const auto was = installMarks().find(name);
        if (was == installMarks().end())
            std::filesystem::remove(installRoot() / name, ec);
        else if (was->second != mark)
            putBack(name);
    }
    for (const auto& [name, mark] : installMarks())
        if (now.count(name) == 0)
            putBack(name);
    installMarks() = markInstall(installRoot());
}

} // namespace

void startClientOnce()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    netfuzz::installQuietWorld();
    // A deliberate exit ends the input, not the process (see guarded).
    platform::setExitHook([](int code) { throw platform::ExitRequested{code}; });
    // The sample install is written once for each build of its writer (its making costs
    // seconds), shared by the targets, and copied into a folder of the process's own, which the
    // client may write into.
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    std::error_code noWriter;
    const auto writerBuilt = std::filesystem::last_write_time(KZ_SAMPLE_INSTALL_WRITER, noWriter).time_since_epoch().count();
    const std::filesystem::path made =
        temp / ("kz-fuzz-sample-install-" + std::to_string(static_cast<uint64_t>(writerBuilt)));
    if (!std::filesystem::exists(made / "complete"))
        writeSampleInstallInto(made);
    installRoot() = temp / ("kz-fuzz-world-" + std::to_string(::getpid()));
    std::filesystem::remove_all(installRoot());
    std::filesystem::copy(made, installRoot(), std::filesystem::copy_options::recursive);
    const sampleinstall::Layout layout(installRoot());
    platform::KeyStore& keys = *platform::current().keyStore;
    keys.setString(FileManager::INSTALL_KEY, "ExePath", (layout.install / "client").string());
    keys.setString(FileManager::INSTALL_KEY, "InstCDPath", (layout.root / "cd").string() + "/");
    keys.setString("intl", "sLanguage", "enu");
    // The client starts in its install folder; the fuzzer's corpus and crash files are named
    // from the folder it was started in, so that one is the working folder again afterwards.
    const std::filesystem::path launchFolder = std::filesystem::current_path();
    std::filesystem::current_path(layout.install);
    startManagers();
    std::filesystem::current_path(launchFolder);
    // What an input writes into the install is put back from this copy after the input.
    pristineRoot() = installRoot().string() + "-as-started";
    std::filesystem::remove_all(pristineRoot());
    std::filesystem::copy(installRoot(), pristineRoot(), std::filesystem::copy_options::recursive);
    for (const auto& [name, mark] : markInstall(installRoot())) {
        std::error_code ec;
        std::filesystem::last_write_time(installRoot() / name, settledTime(), ec);
    }
    installMarks() = markInstall(installRoot());
    // As the client does, the process ends without the destructors of the managers' statics,
    // which reach each other in no fixed order: registered last, this runs first at the exit.
    // What the client still holds is reachable from them then, so the leak check runs first and
    // finds only what no one holds any more (it ends the process with its own code on a leak).
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(installRoot(), ec);
        std::filesystem::remove_all(pristineRoot(), ec);
        std::fflush(nullptr);
        if (__lsan_do_leak_check != nullptr)
            __lsan_do_leak_check();
        std::_Exit(0);
    });
    // The handlers save numbers into kz.cfg: kept in memory from here on, emptied after each input.
    SetConfigFileStore(&netfuzz::configFiles());
    // A view builds the land of 5 x 5 cells, not 37 x 37: the same steps at a fiftieth of the cost.
    MapView::SetLandRadius(2);
    TickInterval = 0;
}

size_t framedLength(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    size_t length = PacketTableLength(data[0]);
    if (length == 0)
        return 0;
    if (length == kVariableLength)
        length = size >= 3 ? static_cast<size_t>(data[1] << 8 | data[2]) : size;
    return std::clamp<size_t>(length, 1, size);
}

void applyPacket(const uint8_t* packet, size_t length)
{
    static gamefuzz::PacketBuffer buffer;
    if (length == 0 || length > gamefuzz::PacketBuffer::kSize)
        return;
    const PacketHandler handler = GetPacketHandler(packet[0]);
    if (handler == nullptr)
        return;
    guarded([&] {
        handler(buffer.hold(packet, length), length);
        buffer.release(length);
    });
}

size_t runAction(const uint8_t* data, size_t size)
{
    const auto at = [&](size_t i) -> uint8_t { return i < size ? data[i] : 0; };
    const int kind = (data[0] - kPacketIdCount) % 8;
    size_t used = 1;
    guarded([&] {
        switch (kind) {
        case 0: // a left click
        case 1: // a double click
            for (int i = 0; i <= kind; ++i) {
                send(Kind::MouseMove, screenX(at(1)), screenY(at(2)));
                send(Kind::LButtonDown, screenX(at(1)), screenY(at(2)));
                send(Kind::LButtonUp, screenX(at(1)), screenY(at(2)));
            }
            used = 3;
            break;
        case 2: { // a drag in eight steps, with a pass of the tick after each
            const int fromX = screenX(at(1)), fromY = screenY(at(2)), toX = screenX(at(3)), toY = screenY(at(4));
            send(Kind::MouseMove, fromX, fromY);
            send(Kind::LButtonDown, fromX, fromY);
            for (int step = 1; step <= 8; ++step) {
                send(Kind::MouseMove, fromX + (toX - fromX) * step / 8, fromY + (toY - fromY) * step / 8);
                tick(5, false);
            }
            send(Kind::LButtonUp, toX, toY);
            used = 5;
            break;
        }
        case 3: // a right click
            send(Kind::MouseMove, screenX(at(1)), screenY(at(2)));
            send(Kind::RButtonDown, screenX(at(1)), screenY(at(2)));
            send(Kind::RButtonUp, screenX(at(1)), screenY(at(2)));
            used = 3;
            break;
        case 4: { // a key with its modifiers
            platform::WindowMessage m = platform::WindowMessage::of((at(2) & 4) != 0 ? Kind::SysKeyDown : Kind::KeyDown);
            m.key = at(1);
            m.ctrl = (at(2) & 1) != 0;
            m.shift = (at(2) & 2) != 0;
            m.alt = (at(2) & 4) != 0;
            MainWndProc(m);
            m.kind = Kind::KeyUp;
            MainWndProc(m);
            used = 3;
            break;
        }
        case 5: { // typed text: a count, then that many characters
            const size_t count = std::min<size_t>(at(1) % 16, size > 2 ? size - 2 : 0);
            for (size_t i = 0; i < count; ++i) {
                platform::WindowMessage m = platform::WindowMessage::of(Kind::Char);
                m.character = data[2 + i];
                MainWndProc(m);
            }
            used = 2 + count;
            break;
        }
        case 6: // a pass of the game tick, drawn or not
            tick(at(1) * 4u, (at(1) & 1) != 0);
            used = 2;
            break;
        default: // the pointer rests: a second passes
            tick(1000, false);
            break;
        }
    });
    return std::min(used, size);
}

CClientSock* enterWorld(uint8_t setUp)
{
    g_exitCode = -1;
    CClientSock* connection = netfuzz::keptConnection(true);
    SetCurrentServerSession(FindServerSession(connection));
    for (const std::vector<uint8_t>& packet : entryPackets())
        applyPacket(packet.data(), packet.size());
    // The windows the input asks for, as the player opens them.
    const struct {
        uint8_t bit;
        uint32_t serial;
        int gumpId;
    } windows[] = {{0x10, kPlayer, 10}, {0x20, kPlayer, 8}, {0x40, kNeighbour, 10}, {0x80, kNeighbour, 8}};
    for (const auto& w : windows)
        if ((setUp & w.bit) != 0)
            guarded([&w] {
                if (CDynamicObj* object = CObjectManager::FindObject(w.serial))
                    CGumpManager::OpenGump(object, w.gumpId, nullptr, 0, 0);
            });
    return connection;
}

std::string inconsistency()
{
    WorldState& w = World();
    std::unordered_set<const CObj*> store, known;
    for (CDynamicObj* o = w.objects.head; o != nullptr; o = o->objectLinks.next)
        store.insert(o);
    if (w.player != nullptr)
        store.insert(w.player);
    known = store;
    for (CObj* o = w.world.head; o != nullptr; o = o->worldLinks.next)
        known.insert(o);
    for (const auto& [serial, object] : w.bySerial)
        if (store.count(object) == 0)
            return "the look-up by serial finds an object that is not in the store";

    // Every holder's list, counted: an object is held once at most, by the holder it names.
    std::unordered_map<const CObj*, int> held;
    for (const CObj* o : store) {
        const auto* container = dynamic_cast<const CContainerObj*>(o);
        if (container == nullptr)
            continue;
        size_t count = 0;
        for (const CObj* item = container->contents.head; item != nullptr; item = item->worldLinks.next) {
            if (store.count(item) == 0)
                return describe(container) + " holds an object that is not in the store";
            if (item->parent != container)
                return describe(item) + " is in the contents of " + describe(container) + " but names another holder";
            if (++held[item] > 1)
                return describe(item) + " is held twice";
            if (++count > container->contents.count)
                return describe(container) + " has more contents than it counts";
        }
        if (container->openGump != nullptr && !IsLiveGump(container->openGump))
            return describe(container) + " names an open window that is gone";
        if (const auto* mobile = dynamic_cast<const CMobile*>(o))
            for (const CObj* item : mobile->layers) {
                if (item == nullptr)
                    continue;
                if (store.count(item) == 0)
                    return describe(mobile) + " wears an object that is not in the store";
                if (item->parent != mobile)
                    return describe(item) + " is worn by " + describe(mobile) + " but names another holder";
                if (++held[item] > 1)
                    return describe(item) + " is held twice";
            }
    }
    std::unordered_set<const CObj*> placed;
    for (CObj* o = w.world.head; o != nullptr; o = o->worldLinks.next)
        placed.insert(o);
    for (const CObj* o : store) {
        if (o->parent != nullptr) {
            if (held.count(o) == 0)
                return describe(o) + " names a holder whose lists do not have it";
            if (store.count(o->parent) == 0)
                return describe(o) + " names a holder that is not in the store";
        } else if (o->offMap == 0 && placed.count(o) == 0 && o != w.player) {
            return describe(o) + " is on the map but in no list";
        }
    }
    std::string out;
    walkGumps(CGumpManager::First(), known, out);
    return out;
}

void leaveWorld()
{
    const std::string wrong = inconsistency();
    if (!wrong.empty()) {
        std::fprintf(stderr, "fuzz: inconsistent state: %s\n", wrong.c_str());
        std::abort();
    }
    g_bTargetMode = false;
    // Every window but the world view, then every object but the player, as a logout lets go of them.
    std::vector<CGump*> windows;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (g != GraphicManager::pMapGump)
            windows.push_back(g);
    for (CGump* g : windows)
        CGumpManager::DestroyGump(g);
    WeatherManager::Stop();
    ResetSession();
    ResetConnectionState();
    DropMessageLine();
    ClearServerSessions();
    SetCurrentServerSession(nullptr);
    ResetUnknownPacketReport();
    g_bInGame = false;
    netfuzz::configFiles().clear();
    restoreInstall();
    // The session ends as a log-out ends it: whatever of it is left would reach the next input.
    if (const std::vector<std::string> stale = StaleSessionState(); !stale.empty()) {
        std::string names;
        for (const std::string& name : stale)
            names += (names.empty() ? "" : ", ") + name;
        std::fprintf(stderr, "fuzz: the session left state behind: %s\n", names.c_str());
        std::abort();
    }
}

int64_t heldBytes()
{
    if (__sanitizer_get_current_allocated_bytes != nullptr)
        return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
    const struct mallinfo2 m = ::mallinfo2();
    return static_cast<int64_t>(m.uordblks + m.hblkhd);
}

int64_t installBytes()
{
    std::error_code ec;
    int64_t bytes = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(installRoot(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec))
            bytes += static_cast<int64_t>(it->file_size(ec));
    return bytes;
}

std::vector<std::string> familyNames()
{
    std::vector<std::string> names;
    for (const Family& f : kFamilies)
        names.emplace_back(f.name);
    return names;
}

std::array<bool, 256> familyIds(const char* family)
{
    for (const Family& f : kFamilies)
        if (std::string_view(f.name) == family)
            return idsOf(f.install);
    std::fprintf(stderr, "fuzz: no family %s\n", family);
    std::abort();
}

int runFamily(const char* family, const uint8_t* data, size_t size)
{
    static const std::array<bool, 256> ids = [family] {
        startClientOnce();
        return familyIds(family);
    }();
    if (size == 0)
        return 0;
    enterWorld(data[0]);
    // As in the stream target, every other input (an odd length) comes as from an edit server,
    // without which the edit family's data packets are passed over by their appliers.
    EditServerAddress = (size & 1) != 0 ? 0x7F000001 : 0;
    forEachRun(data + 1, size - 1, [](const uint8_t* run, size_t length) {
        for (size_t at = 0; at < length;) {
            const size_t n = framedLength(run + at, length - at);
            if (ids[run[at]])
                applyPacket(run + at, n);
            at += n;
        }
    });
    leaveWorld();
    EditServerAddress = 0;
    return 0;
}

} // namespace worldfuzz

