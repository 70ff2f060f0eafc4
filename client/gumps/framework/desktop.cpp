/** @file The desktop file: which windows were open and where, written on the way out and read back after login. */
#include "client/gumps/framework/desktop.h"

#include "client/core/app.h"
#include "client/core/byte_reader.h"
#include "client/core/config_files.h"
#include "client/core/config_io.h"
#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/core/main_window.h"
#include "client/core/player_files.h"
#include "client/core/kz_report.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/window_places.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/macros.h"
#include "client/world/world_objects.h"
#include "platform/window/window.h"

#include <algorithm>
#include <array>
#include <limits>
#include <cctype>
#include <cstring>

namespace {

constexpr uint32_t kQueueTicks = 3;

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void send(std::initializer_list<uint8_t> bytes)
{
    CPacketSink* connection = MainConnection();
    if (connection == nullptr)
        return;
    const std::vector<uint8_t> packet(bytes);
    connection->SendPacket(packet.data(), packet.size());
}

uint8_t byteOf(uint32_t v, int shift)
{
    return static_cast<uint8_t>(v >> shift);
}

std::string slotFile(int slot)
{
    return "desktop.kz" + std::to_string(slot + 1);
}

DesktopEntry* entryOf(uint32_t serial)
{
    for (DesktopEntry& e : Desktop().table)
        if ((e.kind == 3 || e.kind == 5) && e.serial == serial)
            return &e;
    return nullptr;
}

/** Remembers the entry; false when the table is full. */
bool addEntry(const DesktopEntry& entry)
{
    // The table holds 50 entries: later records are read but not remembered.
    if (Desktop().table.size() >= DesktopState::kMaxEntries)
        return false;
    Desktop().table.push_back(entry);
    return true;
}

/** The screen range places and sizes read from a desktop file are held to. */
constexpr int64_t kPlaceLimit = 32767;

/** The record with its places and sizes held to the screen range (serials and flags as they are). */
DesktopRecord withinScreenRange(DesktopRecord r)
{
    size_t placeFields = 2;
    if (r.kind == 10 || r.kind == 12 || r.kind == 13 || r.kind == 14)
        placeFields = 4;
    else if (r.kind == 11 || r.kind == 16)
        placeFields = 6;
    for (size_t i = 0; i < placeFields; ++i)
        r.v[i] = std::clamp<int64_t>(r.v[i], -kPlaceLimit, kPlaceLimit);
    // A window's size is made into its bitmap: no window is larger than the screen.
    const auto holdSize = [&r](size_t w, size_t h) {
        r.v[w] = std::min<int64_t>(r.v[w], std::max(ScreenWidth, 1));
        r.v[h] = std::min<int64_t>(r.v[h], std::max(ScreenHeight, 1));
    };
    if (r.kind == 2 || r.kind == 4) // the text and skill windows
        holdSize(3, 4);
    else if (r.kind == 10 || r.kind == 12 || r.kind == 13 || r.kind == 14) // the chat and message line windows
        holdSize(2, 3);
    return r;
}

/**
 * How many records of a kind may act (send a packet or open a window): a written desktop holds
 * one record for each window there is one of, and a spell icon per spell at most; what a
 * damaged file repeats beyond that is skipped.
 */
int mostActingRecords(uint8_t kind)
{
    switch (kind) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 6:
    case 7:
    case 10:
    case 11:
    case 13:
    case 14:
    case 15:
    case 16: return 1;
    case 8: return 64;
    case 3:
    case 5: return static_cast<int>(DesktopState::kMaxEntries);
    default: return std::numeric_limits<int>::max(); // records that only remember a place, or none
    }
}

void queue(uint32_t serial)
{
    DesktopState& s = Desktop();
    if (std::find(s.queue.begin(), s.queue.end(), serial) == s.queue.end())
        s.queue.push_back(serial);
    s.restoreDone = false;
}

void place(CGump* gump, int64_t px, int64_t py, bool minimize)
{
    if (gump == nullptr)
        return;
    gump->MoveBy(static_cast<int>(px) - gump->x, static_cast<int>(py) - gump->y, true, nullptr, true);
    if (minimize)
        gump->Minimize();
}

} // namespace

std::vector<int> DesktopFieldWidths(uint8_t kind)
{
    switch (kind) {
    case 0:
    case 1:
    case 6:
    case 7:
    case 8:
    case 15: return {4, 4, 1};
    case 2:
    case 4: return {4, 4, 1, 2, 2};
    case 3: return {4, 4, 4, 1};
    case 5: return {4, 4, 1, 1, 4};
    case 9: return {4, 4};
    case 10: return {4, 4, 4, 4, 4, 4, 4, 4};
    case 11:
    case 12:
    case 13:
    case 14: return {4, 4, 4, 4, 4, 4};
    case 16: return {4, 4, 4, 4, 4, 4, 1};
    default: return {};
    }
}

std::optional<DesktopFile> ReadDesktopFile(const std::vector<uint8_t>& bytes, std::string* why)
{
    ByteReader reader(bytes.data(), bytes.size());
    DesktopFile file;
    file.serial = reader.u32le();
    if (!reader.ok()) {
        if (why != nullptr)
            *why = "shorter than its serial";
        return std::nullopt;
    }
    while (reader.remaining() > 0) {
        DesktopRecord record;
        record.kind = reader.u8();
        const std::vector<int> widths = DesktopFieldWidths(record.kind);
        for (size_t i = 0; i < widths.size(); ++i)
            record.v[i] = widths[i] == 4 ? reader.s32le() : widths[i] == 2 ? reader.u16le() : reader.u8();
        if (!reader.ok()) {
            if (why != nullptr)
                *why = "record of kind " + std::to_string(record.kind) + " cut short";
            break;
        }
        file.records.push_back(record);
    }
    return file;
}

std::vector<uint8_t> WriteDesktopFile(const DesktopFile& file)
{
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v, int width) {
        for (int i = 0; i < width; ++i)
            out.push_back(byteOf(v, 8 * i));
    };
    put(file.serial, 4);
    for (const DesktopRecord& r : file.records) {
        put(r.kind, 1);
        const std::vector<int> widths = DesktopFieldWidths(r.kind);
        for (size_t i = 0; i < widths.size(); ++i)
            put(static_cast<uint32_t>(r.v[i]), widths[i]);
    }
    return out;
}

// The default host.

void DesktopHost::SendUse(uint32_t serial)
{
    send({0x06, byteOf(serial, 24), byteOf(serial, 16), byteOf(serial, 8), byteOf(serial, 0)});
}

void DesktopHost::SendStatusRequest(int type, uint32_t serial)
{
    send({0x34, 0xED, 0xED, 0xED, 0xED, static_cast<uint8_t>(type), byteOf(serial, 24), byteOf(serial, 16),
          byteOf(serial, 8), byteOf(serial, 0)});
}

void DesktopHost::SendOpenChat()
{
    send({0xB5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

bool DesktopHost::PlaceGameWindow(int, int, int left, int top, int w, int h, bool)
{
    // The sizes come from a file: only the client's own screen sizes are taken.
    if (!((w == 640 && h == 480) || (w == 800 && h == 600))) {
        KZReport::warning("CGumpManager::LoadDesktop: a game window of %d x %d is not a size the client shows; the "
                          "window stays as it is.\n",
                          w, h);
        return false;
    }
    if (FullScreen != 0)
        return false;
    // The place is held to the desktop the window is on (its work area when known): a place
    // past it would leave the window where the player cannot reach it.
    platform::DesktopRect area{0, 0, 0, 0};
    if (platform::Window* window = MainWindow()) {
        const platform::DesktopInfo info = window->desktop();
        area = info.workArea.empty() ? platform::DesktopRect{0, 0, info.width, info.height} : info.workArea;
    }
    if (area.empty()) {
        left = std::max(left, 0);
        top = std::max(top, 0);
    } else {
        left = std::clamp(left, area.left, std::max(area.left, area.right - w));
        top = std::clamp(top, area.top, std::max(area.top, area.bottom - h));
    }
    SetMainWindowPos(left, top, w, h);
    return true;
}

bool DesktopHost::GameConnected()
{
    return MainConnection() != nullptr;
}

bool DesktopHost::InGame()
{
    return g_bInGame;
}

void DesktopHost::GameWindowPlacement(int& areaX, int& areaY, int& left, int& top, int& w, int& h, bool& maximized)
{
    const GumpRect area = CGumpManager::GameArea();
    areaX = area.left;
    areaY = area.top;
    GetMainWindowPos(left, top);
    w = ScreenWidth;
    h = ScreenHeight;
    maximized = false;
}

bool DesktopHost::Describe(CGump* gump, DesktopRecord& r)
{
    int px = 0, py = 0;
    SavedWindowPlace(*gump, px, py);
    r.v[0] = px;
    r.v[1] = py;
    const int64_t minimized = gump->minimized != 0 ? 1 : 0;
    if (gump->IsPaperdollGump() != 0) {
        // Only the player's own paperdoll comes back: the restore asks for the player's.
        if (gump->object == nullptr || gump->object->GetSerial() != PlayerSerial() || PlayerSerial() == 0)
            return false;
        r.kind = 0;
        r.v[2] = minimized;
    } else if (gump->IsStatusGump() != 0) {
        // The restore opens the player's bar: another mobile's bar is not written.
        if (gump->object == nullptr || gump->object->GetSerial() != PlayerSerial() || PlayerSerial() == 0)
            return false;
        r.kind = 1;
        r.v[2] = minimized;
    } else if (gump->IsOptionsGump() != 0) {
        r.kind = 6;
        r.v[2] = minimized;
    } else if (gump->IsFightingGump() != 0) {
        r.kind = 7;
        r.v[2] = minimized;
    } else if (gump->IsRadarGump() != 0) {
        r.kind = 15;
        r.v[2] = gump->artId == 5010 ? 1 : 0;
    } else if (gump->IsSkillGump() != 0 || gump->IsTextGump() != 0) {
        r.kind = gump->IsSkillGump() != 0 ? 4 : 2;
        r.v[2] = minimized;
        r.v[3] = gump->width;
        r.v[4] = gump->height;
    } else {
        return false;
    }
    return true;
}

KZ_SERVICE_SLOT(DesktopHost, desktopHostSlot, "desktop host")

void SetDesktopHost(DesktopHost* host)
{
    desktopHostSlot().install(host);
}

DesktopHost& desktopHost()
{
    return desktopHostSlot().get();
}

DesktopState& Desktop()
{
    static DesktopState state;
    return state;
}

// The manager's operations.

int CGumpManager::LoadDesktop(const std::vector<uint8_t>& bytes, bool newbie)
{
    DesktopHost& host = desktopHost();
    DesktopState& s = Desktop();
    std::string why;
    const std::optional<DesktopFile> file = ReadDesktopFile(bytes, &why);
    if (!file) {
        KZReport::warning("CGumpManager::LoadDesktop: the desktop file is damaged (%s); nothing restored.\n", why.c_str());
        return 0;
    }
    if (!why.empty())
        KZReport::warning("CGumpManager::LoadDesktop: the desktop file is damaged (%s); the rest is not read.\n",
                          why.c_str());
    const uint32_t player = host.PlayerSerial();
    if (file->serial != player && !newbie)
        return 0;
    s.newbie = newbie;
    s.restored = true;
    s.restorePending = true;
    s.table.clear();
    const bool ghost = host.PlayerIsGhost();
    std::array<int, 256> seen{};
    int skipped = 0;
    for (const DesktopRecord& read : file->records) {
        if (++seen[read.kind] > mostActingRecords(read.kind)) {
            ++skipped;
            continue;
        }
        const DesktopRecord r = withinScreenRange(read);
        const auto& v = r.v;
        switch (r.kind) {
        case 0:
            if (ghost)
                break;
            addEntry({0, player, static_cast<uint8_t>(v[2]), 0, 0, 0, static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1])});
            host.SendUse(player | 0x80000000u);
            break;
        case 1:
            host.OpenStatusBar(static_cast<int>(v[0]), static_cast<int>(v[1]), v[2] == 1);
            host.SendStatusRequest(4, player);
            break;
        case 2: {
            CGump* journal = OpenGump(nullptr, 7, nullptr, 0, 0);
            if (journal == nullptr) {
                KZReport::message("CGumpManager::LoadDesktop, case 'DSK_TEXT': Prevented client crash by testing for "
                                  "return value from 'CGumpManager::OpenGump(NULL,7,NULL,FALSE);'. It is NULL!\n");
                break;
            }
            // As its resize handle allows: its own width, and from 220 rows to 20 above the
            // screen's bottom below the top the record gives.
            const int top = static_cast<int>(std::clamp<int64_t>(v[1], 0, ScreenHeight));
            journal->Resize(journal->width, std::clamp(static_cast<int>(v[4]), 220, std::max(220, ScreenHeight - top - 20)), 0);
            place(journal, v[0], v[1], v[2] == 1);
            break;
        }
        case 3: {
            uint32_t serial = static_cast<uint32_t>(v[2]);
            if (newbie) {
                serial = host.BackpackSerial();
                if (serial == 0)
                    break;
            }
            if (!addEntry({3, serial, static_cast<uint8_t>(v[3]), 0, 0, 0, static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1])}))
                break;
            if (!ghost) {
                queue(serial);
                s.backpackSeen = false;
            }
            break;
        }
        case 4:
            addEntry({4, 0, static_cast<uint8_t>(v[2]), 0, static_cast<uint16_t>(v[3]), static_cast<uint16_t>(v[4]),
                      static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1])});
            host.SendStatusRequest(5, player);
            host.OpenSkillWindowWhenListArrives();
            break;
        case 5:
            if (!addEntry({5, static_cast<uint32_t>(v[4]), static_cast<uint8_t>(v[2]), static_cast<uint8_t>(v[3]), 0, 0,
                           static_cast<int16_t>(v[0]), static_cast<int16_t>(v[1])}))
                break;
            if (!ghost)
                queue(static_cast<uint32_t>(v[4]));
            break;
        case 6: {
            CGump* options = OpenGump(nullptr, 5000, nullptr, 0, 0);
            if (options == nullptr) {
                KZReport::message("CGumpManager::LoadDesktop, case 'DSK_CLIENTCFG': Prevented client crash by testing "
                                  "for return value from 'CGumpManager::OpenGump(NULL,5000,NULL,FALSE);'. It is NULL!\n");
                break;
            }
            place(options, v[0], v[1], v[2] == 1);
            break;
        }
        case 7: host.OpenFightingStyle(static_cast<int>(v[0]), static_cast<int>(v[1]), v[2] == 1); break;
        case 8: host.OpenSpellIcon(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2])); break;
        case 9: s.objectText = {static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1])}; break;
        case 10:
            for (size_t i = 0; i < 8; ++i)
                s.chat[i] = static_cast<int32_t>(v[i]);
            if (v[7] == 1 && !host.ChatWindowOpen() && host.GameConnected())
                host.SendOpenChat();
            break;
        case 12:
        case 13:
        case 14: {
            auto& remembered = r.kind == 12 ? s.gmChat : r.kind == 13 ? s.webPage : s.mailbox;
            for (size_t i = 0; i < 6; ++i)
                remembered[i] = static_cast<int32_t>(v[i]);
            if (r.kind != 12 && v[5] == 1 && host.MessageConnected())
                r.kind == 13 ? host.OpenWebPageWindow() : host.OpenMailboxWindow();
            break;
        }
        case 15: place(OpenGump(nullptr, v[2] == 1 ? 5010 : 5011, nullptr, 0, 0), v[0], v[1], false); break;
        case 11:
        case 16:
            if (host.PlaceGameWindow(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                                     static_cast<int>(v[3]), static_cast<int>(v[4]), static_cast<int>(v[5]),
                                     r.kind == 16 && v[6] == 1))
                s.windowPlaced = true;
            break;
        default: break;
        }
    }
    if (skipped > 0)
        KZReport::warning("CGumpManager::LoadDesktop: %d records repeat windows past what a desktop holds; they are "
                          "skipped.\n",
                          skipped);
    if (s.table.empty())
        s.restorePending = false;
    return static_cast<int>(s.table.size());
}

namespace {

/** The desktop file of the character in the world: her own, else her slot's. */
std::optional<std::string> readCharacterDesktop()
{
    std::string path;
    const int slot = desktopHost().CharacterSlot();
    std::optional<std::string> bytes;
    if (BuildCharacterFilePath("desktop.kzs", path))
        bytes = ReadConfigFile(path, "rb");
    if (!bytes && slot >= 0 && slot <= 4)
        bytes = ReadConfigFile(slotFile(slot), "rb");
    return bytes;
}

} // namespace

void CGumpManager::RestoreDesktop()
{
    Desktop().restored = Desktop().windowPlaced = false;
    CApp::LoadMacros();
    // The character is known now: its own character data, when it has a copy.
    LoadCharData();
    desktopHost().RestoreRelated();
    std::optional<std::string> bytes = readCharacterDesktop();
    bool newbie = false;
    if (!bytes) {
        bytes = ReadConfigFile("desktop.nwb", "rb");
        newbie = bytes.has_value();
        if (newbie)
            NewbieDesktop = 1;
    }
    if (bytes)
        LoadDesktop(std::vector<uint8_t>(bytes->begin(), bytes->end()), newbie);
}

std::vector<uint8_t> CGumpManager::BuildDesktop()
{
    DesktopHost& host = desktopHost();
    DesktopState& s = Desktop();
    DesktopFile file;
    file.serial = host.PlayerSerial();
    struct Held {
        CGump* gump;
        DesktopRecord record;
    };
    std::vector<Held> containers;
    for (CGump* g = First(); g != nullptr; g = g->NextSibling()) {
        if (g->closing)
            continue;
        DesktopRecord r;
        if (!host.Describe(g, r))
            continue;
        if (r.kind == 3 || r.kind == 5)
            containers.push_back({g, r});
        else if (r.kind != 10)
            file.records.push_back(r);
        if (r.kind == 12 || r.kind == 13 || r.kind == 14) {
            auto& remembered = r.kind == 12 ? s.gmChat : r.kind == 13 ? s.webPage : s.mailbox;
            for (size_t i = 0; i < 6; ++i)
                remembered[i] = static_cast<int32_t>(r.v[i]);
        } else if (r.kind == 10) {
            for (size_t i = 0; i < 8; ++i)
                s.chat[i] = static_cast<int32_t>(r.v[i]);
        }
    }
    DesktopRecord chat;
    chat.kind = 10;
    for (size_t i = 0; i < 8; ++i)
        chat.v[i] = s.chat[i];
    file.records.push_back(chat);
    DesktopRecord game;
    game.kind = 16;
    int ax = 0, ay = 0, left = 0, top = 0, w = 0, h = 0;
    bool maximized = false;
    host.GameWindowPlacement(ax, ay, left, top, w, h, maximized);
    game.v = {ax, ay, left, top, w, h, maximized ? 1 : 0, 0};
    file.records.push_back(game);
    // Containers and spellbooks by depth, outer ones first; a depth without a container ends it.
    for (int depth = 1; !containers.empty(); ++depth) {
        bool container = false;
        for (const Held& held : containers) {
            const uint32_t serial = static_cast<uint32_t>(held.record.kind == 3 ? held.record.v[2] : held.record.v[4]);
            if (host.NestingDepth(serial) != depth)
                continue;
            file.records.push_back(held.record);
            container = container || held.record.kind == 3;
        }
        if (!container)
            break;
    }
    // A place read from the desktop whose window has not opened yet (still queued, or the player
    // is a ghost) goes back as it was read: a save now must not lose it for good.
    for (const DesktopEntry& e : s.table) {
        if ((e.kind != 3 && e.kind != 5) || e.applied)
            continue;
        const bool open = std::any_of(containers.begin(), containers.end(), [&e](const Held& held) {
            return held.record.kind == e.kind &&
                   static_cast<uint32_t>(e.kind == 3 ? held.record.v[2] : held.record.v[4]) == e.serial;
        });
        if (open)
            continue;
        DesktopRecord pending;
        pending.kind = e.kind;
        if (e.kind == 3)
            pending.v = {e.x, e.y, e.serial, e.minimized, 0, 0, 0, 0};
        else
            pending.v = {e.x, e.y, e.minimized, e.spellbook, e.serial, 0, 0, 0};
        file.records.push_back(pending);
    }
    DesktopRecord objectText;
    objectText.kind = 9;
    objectText.v[0] = s.objectText[0];
    objectText.v[1] = s.objectText[1];
    file.records.push_back(objectText);
    return WriteDesktopFile(file);
}

namespace {

/** The desktop file for the windows open now, unless desktop saving is off or the world shown is another character's. */
void writeDesktopFile(DesktopHost& host)
{
    char option[16] = {};
    if (getKZCfgDirective(CFG_SaveDesktop, option, sizeof option) &&
        (equalsNoCase(option, "off") || equalsNoCase(option, "no") || std::strcmp(option, "0") == 0))
        return;
    // Her files are named for her: the world of a shard switched to is another character's.
    if (!host.WorldOfTheNamedCharacter())
        return;
    const std::vector<uint8_t> bytes = CGumpManager::BuildDesktop();
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string path;
    switch (ReplaceCharacterFile("desktop.kzs", data, path)) {
    case CharacterFileWrite::Written: return;
    case CharacterFileWrite::NoFolder:
        KZReport::message("Could not create directory: %s\n:", path.substr(0, path.rfind('/')).c_str());
        break;
    case CharacterFileWrite::Failed:
        // Her own file keeps hers: the slot file stands in only for a character without one.
        if (ReadConfigFileState(path, "rb").state != ConfigFileState::Missing) {
            ReportFileSaveFailure("CGumpManager::SaveDesktop", path);
            return;
        }
        KZReport::message("Could not open file for writing: %s\n:", path.c_str());
        break;
    case CharacterFileWrite::NoCharacter: break;
    case CharacterFileWrite::Refused: return; // her own file, unread, stays; the slot file is no stand-in
    }
    const int slot = host.CharacterSlot();
    if (slot < 0 || slot > 4)
        return;
    if (!ReplaceConfigFileBytes(slotFile(slot), data))
        ReportFileSaveFailure("CGumpManager::SaveDesktop", slotFile(slot));
}

} // namespace

void CGumpManager::SaveDesktop()
{
    const ConfigChangeLock lock;
    DesktopHost& host = desktopHost();
    // The desktop and the macros are the files of the character in the world: outside it (the
    // main menu, the login screens) the names at hand may be those of the last character
    // played, whose files are not the ones in use, so only the options are saved.
    if (!host.InGame()) {
        host.SaveRelated();
        return;
    }
    // What the player set is saved whether or not the desktop is: SaveDesktop=off keeps only
    // the windows' places from being written.
    CApp::SaveMacros();
    host.SaveRelated();
    writeDesktopFile(host);
}

void CGumpManager::ReopenDesktopWindows()
{
    DesktopHost& host = desktopHost();
    if (!host.InGame() || !host.WorldOfTheNamedCharacter())
        return;
    // The windows she left her world with, as the switch away built them: the file may be older
    // (desktop saving off, a write that failed).
    std::vector<uint8_t> bytes = std::move(Desktop().leftAtSwitch);
    Desktop().leftAtSwitch.clear();
    if (bytes.empty()) {
        const std::optional<std::string> read = readCharacterDesktop();
        if (!read)
            return;
        bytes.assign(read->begin(), read->end());
    }
    LoadDesktop(bytes, false);
}

void CGumpManager::SaveDesktopOfTheWorldLeft()
{
    const ConfigChangeLock lock;
    DesktopHost& host = desktopHost();
    if (!host.InGame() || !host.WorldOfTheNamedCharacter())
        return;
    // Kept for her return whatever becomes of the file.
    Desktop().leftAtSwitch = BuildDesktop();
    writeDesktopFile(host);
}

void ResetDesktopState()
{
    Desktop() = DesktopState{};
}

void CGumpManager::ClearDesktopQueue()
{
    Desktop().queue.clear();
    Desktop().frontRequests = 0;
    Desktop().restoreDone = true;
}

void CGumpManager::ProcessDesktopQueue()
{
    DesktopState& s = Desktop();
    DesktopHost& host = desktopHost();
    if (GameTickCount - s.lastRequestTick < kQueueTicks)
        return;
    s.lastRequestTick = GameTickCount;
    if (!host.InGame()) {
        ClearDesktopQueue();
        return;
    }
    if (s.queue.empty())
        return;
    const uint32_t serial = s.queue.front();
    const auto next = [&s] {
        s.queue.pop_front();
        s.frontRequests = 0;
    };
    if (!host.ObjectExists(serial)) {
        next();
    } else if (s.backpackSeen && serial != host.BackpackSerial() && !host.InPossessions(serial)) {
        next();
    } else if (host.InPossessions(serial) && s.frontRequests < DesktopState::kMaxUseRequests) {
        host.SendUse(serial);
        ++s.frontRequests;
    } else {
        // Outside the possessions, or asked for often enough without its window opening.
        next();
    }
    if (s.queue.empty())
        s.restoreDone = true;
}

void CGumpManager::ApplyDesktopPosition(uint32_t serial, CGump* container, CGump* spellbook)
{
    DesktopState& s = Desktop();
    if (serial == desktopHost().BackpackSerial())
        s.backpackSeen = true;
    const auto at = std::find(s.queue.begin(), s.queue.end(), serial);
    if (at == s.queue.end())
        return;
    if (at == s.queue.begin())
        s.frontRequests = 0;
    s.queue.erase(at);
    if (s.queue.empty())
        s.restoreDone = true;
    DesktopEntry* entry = entryOf(serial);
    CGump* gump = spellbook != nullptr ? spellbook : container;
    if (gump == nullptr)
        return;
    if (entry != nullptr)
        entry->applied = true;
    if (s.newbie && spellbook == nullptr) {
        gump->PlaceBesideGameArea();
        gump->ClampToScreen();
        return;
    }
    if (entry != nullptr)
        place(gump, entry->x, entry->y, entry->minimized == 1);
}
