/**
 * @file The session pair, run by the test command's seeds and by the benchmark's hundreds: a
 * first session drawn at random from the client's own inventories (the window kinds, the settings
 * table's rows for her copy of kz.cfg, a death, a second shard opened beside the first where the
 * ending leaves for it), then one way of ending it, then a fixed session of another account. What
 * that session sends, writes and shows equals what it does in a fresh process started on the
 * files the first one left, and nothing of the first character reaches a server of her copy's or
 * the second shard.
 */
#include "tests/e2e/session_pairs.h"
#include "tests/e2e/client_harness.h"
#include "tests/e2e/window_kind_uses.h"

#include "client/core/settings_table.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/framework/popup_menu.h"
#include "client/gumps/game/world_view.h"
#include "client/core/display_mode.h"
#include "client/net/client_sock.h"
#include "client/net/server_sessions.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/gumps/login/login_flow.h"
#include "client/gumps/login/login_state.h"
#include "client/core/app.h"
#include "client/net/packet_dispatch.h"
#include "client/net/packet_table.h"
#include "client/session/login.h"
#include "client/session/session.h"
#include "tests/support/handled_packet_sources.h"
#include "tests/support/loopback_server.h"
#include "tests/support/packet_writer.h"
#include "tests/support/session_transition.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace sessionpairs {

namespace {

using Role = testsupport::ScriptedShard::Role;
using testsupport::ServerPacket;

using testsupport::SessionTransition;

/**
 * Why this check cannot drive a transition in one process, or empty for one it drives. No default:
 * a new transition does not build until it has a row here.
 */
std::string notDriven(SessionTransition transition)
{
    switch (transition) {
    case SessionTransition::LogOut:
    case SessionTransition::LostConnection:
    case SessionTransition::ReturnToMainMenu:
    case SessionTransition::ShardSwitch:
    case SessionTransition::ShardLoss:
    case SessionTransition::DeathThenLogOut: return "";
    case SessionTransition::Exit:
    case SessionTransition::FatalReport:
    case SessionTransition::TerminationSignal:
    case SessionTransition::LostDisplay: return "the process ends: no second session follows in it";
    case SessionTransition::Count: break;
    }
    return "not a transition";
}

/** Whether the first session opens a second shard beside the one played. */
bool twoShards(SessionTransition transition)
{
    return transition == SessionTransition::ShardSwitch || transition == SessionTransition::ShardLoss;
}

/**
 * Why a handled id of the packet table is not drawn for the first session, or empty when it is.
 * The login's own packets (the ids whose handlers the login's install puts: the lists, the
 * refusals and notices of the login screens, the relay, the login's end, a web page, which would
 * start the user's browser) and the world's entry (the login confirm, which makes the player anew
 * of the serial and body it names, as a server's next login does) answer the steps of a login: in
 * the world they end or begin a session, which the endings do each as a transition of its own.
 */
std::string notDrawn(uint8_t id)
{
    static const std::array<bool, 256> login = [] {
        std::array<bool, 256> ids{};
        std::array<PacketHandler, 256> before{};
        ResetPacketHandlers();
        for (int i = 0; i < 256; ++i)
            before[static_cast<size_t>(i)] = GetPacketHandler(static_cast<uint8_t>(i));
        InstallLoginHandlers();
        for (int i = 0; i < 256; ++i)
            ids[static_cast<size_t>(i)] = GetPacketHandler(static_cast<uint8_t>(i)) != before[static_cast<size_t>(i)];
        ResetPacketHandlers();
        InstallSessionHandlers();
        return ids;
    }();
    if (login[id])
        return "the login's own packet";
    return id == PKT_LoginConfirm ? "the world's entry" : "";
}

/**
 * The server packets of the first session: a handful of the packet table's handled ids drawn
 * (a death among them when she dies), each sent as a run of its source's first packets (those
 * make what the later ones act on), or as its filled packet when no source makes it.
 */
std::vector<testsupport::Bytes> drawnServerPackets(std::mt19937& random, bool dying, std::string& drawn)
{
    std::vector<uint8_t> handled;
    for (int id = 0; id < kPacketIdCount; ++id)
        if (PacketRoleOf(static_cast<uint8_t>(id)) == PacketRole::Handled && notDrawn(static_cast<uint8_t>(id)).empty())
            handled.push_back(static_cast<uint8_t>(id));
    std::vector<uint8_t> ids;
    for (int n = 0; n < 4; ++n)
        ids.push_back(handled[random() % handled.size()]);
    if (dying && std::find(ids.begin(), ids.end(), PKT_DeathStatus) == ids.end())
        ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(random() % (ids.size() + 1)), PKT_DeathStatus);
    std::vector<testsupport::Bytes> packets;
    for (const uint8_t id : ids) {
        std::vector<const testsupport::PacketSource*> sources;
        for (const std::vector<testsupport::PacketSource>* list : {&testsupport::ServerPacketSources(), &testsupport::SubCommandPacketSources()})
            for (const testsupport::PacketSource& source : *list)
                if (source.id == id)
                    sources.push_back(&source);
        char name[8];
        std::snprintf(name, sizeof name, " %02X", id);
        drawn += name;
        if (sources.empty()) {
            packets.push_back(testsupport::FilledPacket(id, static_cast<uint32_t>(random() % 16)));
            continue;
        }
        const testsupport::PacketSource& source = *sources[random() % sources.size()];
        drawn += " (" + source.what + ")";
        for (uint32_t i = 0; i < std::min<uint32_t>(source.times, 4); ++i)
            packets.push_back(source.packet(i));
    }
    return packets;
}

/** The packets a server received from `from` on that hold the text (a password typed) in bytes or in big-endian units, as hex. */
std::vector<std::string> packetsHolding(const std::vector<std::pair<Role, testsupport::Bytes>>& received, size_t from,
                                        const std::string& text)
{
    std::string units;
    for (const char c : text)
        units += std::string(1, '\0') + c;
    const std::string* const forms[] = {&text, &units};
    std::vector<std::string> holding;
    for (size_t i = from; i < received.size(); ++i) {
        const testsupport::Bytes& packet = received[i].second;
        for (const std::string* form : forms)
            if (std::search(packet.begin(), packet.end(), form->begin(), form->end()) != packet.end()) {
                holding.push_back(testsupport::hex(packet));
                break;
            }
    }
    return holding;
}

/** The file a copy's journal goes to, beside the client (its working folder). */
constexpr const char* kFirstJournal = "first-journal.txt";

/**
 * A line of her copy for a row of the settings table, drawn at random; none for a row whose
 * values this check does not draw (texts, lists, what only the installation says). The rows
 * without a variable of their own name a server of hers (the trap) or a place.
 */
std::string copyLine(const SettingRow& row, std::mt19937& random, uint16_t trapPort)
{
    const std::string name = row.name;
    const std::string trap = "127.0.0.1," + std::to_string(trapPort);
    if (name == "EditServer" || name == "UserCentral")
        return name + "=" + trap;
    if (name == "JournalSaveFile")
        return "SaveJournal=on\r\nJournalSaveFile=" + std::string(kFirstJournal);
    if (name == "CircleTransPos")
        return name + "=" + std::to_string(random() % 300) + "," + std::to_string(random() % 200);
    if (name == "FileManagerAddSearchPath")
        return name + "=hers";
    switch (row.option) {
    case SettingOption::Bool:
    case SettingOption::Restart: return name + "=" + (random() % 2 != 0 ? "on" : "off");
    case SettingOption::Number: {
        const int64_t low = std::max<int64_t>(row.low, 0), high = std::min<int64_t>(row.high, 255);
        return high < low ? std::string() : name + "=" + std::to_string(low + static_cast<int64_t>(random() % (high - low + 1)));
    }
    case SettingOption::Hue: return name + "=" + std::to_string(2 + random() % 900);
    default: break;
    }
    if (row.read == SettingRead::Switch)
        return name + "=" + (random() % 2 != 0 ? "on" : "off");
    return std::string();
}

} // namespace

/** What the second session did: its packets to every server, its frames, the files of the install after it. */
struct Record {
    std::vector<std::string> sent;
    std::vector<std::string> frames;
    std::map<std::string, std::string> files;
    std::string stoppedAt, failures;

    void write(const fs::path& file) const
    {
        std::ofstream out(file, std::ios::binary);
        out << stoppedAt << '\n' << failures << '\n' << sent.size() << '\n';
        for (const std::string& s : sent)
            out << s << '\n';
        out << frames.size() << '\n';
        for (const std::string& f : frames)
            out << f << '\n';
        // The files' bytes as they are, each after its name and length.
        out << files.size() << '\n';
        for (const auto& [name, bytes] : files) {
            out << name << '\n' << bytes.size() << '\n';
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
    }
    static Record read(const fs::path& file)
    {
        Record r;
        std::ifstream in(file, std::ios::binary);
        std::string line;
        std::getline(in, r.stoppedAt);
        std::getline(in, r.failures);
        const auto list = [&](std::vector<std::string>& into) {
            size_t n = 0;
            in >> n;
            std::getline(in, line);
            for (size_t i = 0; i < n && std::getline(in, line); ++i)
                into.push_back(line);
        };
        list(r.sent);
        list(r.frames);
        size_t n = 0;
        in >> n;
        std::getline(in, line);
        for (size_t i = 0; i < n; ++i) {
            std::string name;
            size_t size = 0;
            std::getline(in, name);
            in >> size;
            std::getline(in, line);
            std::string bytes(size, '\0');
            in.read(bytes.data(), static_cast<std::streamsize>(size));
            r.files[name] = std::move(bytes);
        }
        return r;
    }
};

namespace {

std::string fileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

/**
 * The files of an install the comparison reads: every file but the login servers' list (each
 * run has its own shard's port) and the report logs (times and addresses of the run).
 */
std::map<std::string, std::string> installFiles(const fs::path& install)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(install)) {
        if (!entry.is_regular_file())
            continue;
        const std::string name = fs::relative(entry.path(), install).generic_string();
        if (name == "login.cfg" || name.ends_with(".log"))
            continue;
        files[name] = fileBytes(entry.path());
    }
    return files;
}

/** Copies the files of an install as a run left them over another install (its login servers' list kept). */
void copyInstall(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
        const fs::path target = to / fs::relative(entry.path(), from);
        if (entry.is_directory())
            fs::create_directories(target);
        else if (entry.is_regular_file() && entry.path().filename() != "login.cfg")
            fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
    }
}

/**
 * The machine's state a run left (its install folder and its key store) kept in `snapshot`; the
 * key store names the run's folders, which become `to`'s when it is put back.
 */
void keepRunState(const sampleinstall::Layout& from, const fs::path& snapshot)
{
    copyInstall(from.install, snapshot / "install");
    copyInstall(from.config, snapshot / "config");
    std::ofstream(snapshot / "root", std::ios::binary) << from.root.string();
}

void putBackRunState(const fs::path& snapshot, const sampleinstall::Layout& to)
{
    copyInstall(snapshot / "install", to.install);
    const std::string oldRoot = fileBytes(snapshot / "root"), newRoot = to.root.string();
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(snapshot / "config")) {
        if (!entry.is_regular_file())
            continue;
        std::string text = fileBytes(entry.path());
        for (size_t at = text.find(oldRoot); at != std::string::npos; at = text.find(oldRoot, at + newRoot.size()))
            text.replace(at, oldRoot.size(), newRoot);
        const fs::path target = to.config / fs::relative(entry.path(), snapshot / "config");
        fs::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary) << text;
    }
}

/**
 * The fixed second session's login, from the main menu: another account, who has no character
 * yet, makes Rowan through the creation screens and enters the world with her (the create request
 * carries what the login holds of a character password).
 */
void enterSecondSession(e2e::ClientRun& client, const std::string& round)
{
    client.createCharacterAgainAs(u"second", u"secret", u"Rowan", round);
}

/**
 * The fixed second session in the world: Rowan says a line, opens the journal and waits; the run
 * then ends (the exit's saves are in its files).
 */
void playSecondSession(e2e::ClientRun& client, size_t& sentFrom, std::vector<std::string>& frames)
{
    client.then("recording", [] { return g_bInGame; }, [&client, &sentFrom, &frames] {
        client.afterPresent() = [&client, &frames] { frames.push_back(e2e::FrameHash(client.window().lastFrame())); };
    });
    client.then("second settled", [n = 0]() mutable { return ++n > 20; }, [&client] {
        client.type(u"hello\r");
        CGumpManager::OpenGump(nullptr, 7, nullptr, 0, 0);
    });
    client.then("second done", [n = 0]() mutable { return ++n > 20; });
    (void)sentFrom;
}

Record recordOf(e2e::ClientRun& client, size_t sentFrom, size_t secondFrom, std::vector<std::string> frames)
{
    Record r;
    r.frames = std::move(frames);
    r.stoppedAt = client.stoppedAt();
    for (const std::string& failure : client.shard().failures())
        r.failures += failure + "; ";
    // From the account login of the session on (the farewell of one before it may come later).
    const auto& received = client.shard().received();
    size_t from = sentFrom;
    while (from < received.size() && (received[from].second.empty() || received[from].second[0] != 0x80))
        ++from;
    for (size_t i = from; i < received.size(); ++i)
        r.sent.push_back(std::to_string(static_cast<int>(received[i].first)) + " " + testsupport::hex(received[i].second));
    // The second shard, where one is served: the session never opens it, so nothing reaches it
    // but the farewell of the session before, which the shard may read later.
    if (testsupport::ScriptedShard* second = client.shard().secondShard())
        for (size_t i = secondFrom; i < second->received().size(); ++i)
            if (i > secondFrom || second->received()[i].second.empty() || second->received()[i].second[0] != 0x01)
                r.sent.push_back("second shard " + std::to_string(static_cast<int>(second->received()[i].first)) + " " +
                                 testsupport::hex(second->received()[i].second));
    r.files = installFiles(client.layout().install);
    return r;
}

} // namespace

FreshRunner::FreshRunner() : runsBefore_(e2e::ClientRun::RunsMade())
{
    e2e::WriteSampleInstallOnce();
    int ask[2], done[2];
    if (pipe(ask) != 0 || pipe(done) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        close(ask[1]);
        close(done[0]);
        serve(ask[0], done[1]);
        _exit(0);
    }
    close(ask[0]);
    close(done[1]);
    ask_ = ask[1];
    done_ = done[0];
}

FreshRunner::~FreshRunner()
{
    if (ask_ >= 0)
        close(ask_);
    if (done_ >= 0)
        close(done_);
    if (pid_ > 0)
        waitpid(pid_, nullptr, 0);
}

Record FreshRunner::run(const fs::path& install, const fs::path& recordFile, bool secondShard)
{
    if (runsBefore_ != 0)
        return Record{{}, {}, {}, "no fresh process: forked after " + std::to_string(runsBefore_) + " client runs in this one", ""};
    const std::string line = install.string() + "\n" + recordFile.string() + "\n" + (secondShard ? "1" : "0") + "\n";
    if (pid_ <= 0 || write(ask_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return Record{{}, {}, {}, "no fresh process", ""};
    char answer = 0;
    if (::read(done_, &answer, 1) != 1)
        return Record{{}, {}, {}, "the fresh process ended", ""};
    // A run that died (a sanitizer's report, a crash) left no record: that is no empty session.
    if (!fs::exists(recordFile))
        return Record{{}, {}, {}, "the fresh run wrote no record", ""};
    return Record::read(recordFile);
}

bool FreshRunner::readLine(int fd, std::string& line)
{
    line.clear();
    char c = 0;
    while (::read(fd, &c, 1) == 1) {
        if (c == '\n')
            return true;
        line += c;
    }
    return false;
}

void FreshRunner::serve(int ask, int done)
{
    std::string install, recordFile, secondShard;
    while (readLine(ask, install) && readLine(ask, recordFile) && readLine(ask, secondShard)) {
        const pid_t one = fork();
        if (one == 0) {
            {
                e2e::ClientRun client(testsupport::SessionShardSettings(secondShard == "1"));
                putBackRunState(install, client.layout());
                size_t sentFrom = 0;
                std::vector<std::string> frames;
                client.shard().setAccount("second");
                client.shard().setCharacters({});
                // The account field holds the last account kz.cfg names, as after a log-out.
                client.then("started", [n = 0]() mutable { return ++n > 5; });
                enterSecondSession(client, "alone");
                playSecondSession(client, sentFrom, frames);
                client.run(3000);
                recordOf(client, sentFrom, 0, frames).write(recordFile);
                // A run that stopped short tells why where the pair's own run would: its report log.
                if (!client.stoppedAt().empty())
                    std::fprintf(stderr, "the fresh run stopped at %s:\n%s\n", client.stoppedAt().c_str(), client.log().c_str());
            }
            _exit(0);
        }
        waitpid(one, nullptr, 0);
        const char answer = 1;
        if (write(done, &answer, 1) != 1)
            return;
    }
}

namespace {

/** The pop-up menu open, or null. */
CPopupMenuGump* popupMenuShown()
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (auto* menu = dynamic_cast<CPopupMenuGump*>(g); menu != nullptr && !g->closing)
            return menu;
    return nullptr;
}

/** The message gump showing a text, or null. */
CWaitingGump* messageShowing(const std::string& text)
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (auto* message = dynamic_cast<CWaitingGump*>(g); message != nullptr && !g->closing && message->Text() == text)
            return message;
    return nullptr;
}

/**
 * Whether a text field she sees holds the keys (a window's field that takes typing): a player
 * clicks on the world before typing a command then. A field hidden or minimized that holds them
 * is no reason: the check types on, and fails.
 */
bool aShownFieldHasTheKeys()
{
    CGump* focus = CGumpManager::Focus();
    return focus != nullptr && focus->AsFocusedControl() != nullptr && CGumpManager::FocusedControl() == focus->AsFocusedControl();
}

/** A point of the world view no window covers, (-1, -1) without one. */
std::pair<int, int> openWorldPoint()
{
    for (int y = ScreenHeight / 8; y < ScreenHeight; y += 16)
        for (int x = ScreenWidth / 8; x < ScreenWidth; x += 16)
            if (dynamic_cast<CMapGump*>(CGumpManager::GetGumpAt(x, y, nullptr, 0)) != nullptr)
                return {x, y};
    return {-1, -1};
}

/** One pair: the first session drawn from the seed, the ending, the second session; compared with the fresh run. */
void runPair(SessionTransition ending, uint32_t seed, FreshRunner& fresh, const fs::path& work)
{
    std::mt19937 random(seed);
    const testsupport::ShardSettings settings = testsupport::SessionShardSettings(twoShards(ending));
    e2e::ClientRun client(settings);
    testsupport::LoopbackServer trap;
    const fs::path install = client.layout().install;
    const uint32_t player = settings.playerSerial;

    // Her copy of kz.cfg: a third of the settings table's rows, each with a value drawn.
    std::string copy, drawn;
    for (const SettingRow& row : SettingRows()) {
        if (random() % 3 != 0)
            continue;
        const std::string line = copyLine(row, random, trap.port());
        if (line.empty())
            continue;
        copy += line + "\r\n";
        drawn += " " + std::string(row.name);
    }
    fs::create_directories(install / "hers");
    fs::create_directories(install / "Desktop" / "tester" / "Brindle" / "Tessa");
    std::ofstream(install / "Desktop" / "tester" / "Brindle" / "Tessa" / "kz.cfg", std::ios::binary) << copy;
    // The window kinds she uses, each opened, moved, perhaps minimized, and closed or left open.
    std::vector<e2e::KindUse> uses;
    for (const e2e::KindUse& use : e2e::kindUses(player, settings.vendor))
        if (use.open && random() % 3 == 0)
            uses.push_back(use);
    std::string kinds;
    for (const e2e::KindUse& use : uses) {
        kinds += ' ';
        kinds += std::to_string(static_cast<int>(use.kind));
    }
    const bool typed = random() % 2 != 0;
    const bool dying = ending == SessionTransition::DeathThenLogOut || random() % 4 == 0;
    std::string packetsDrawn;
    const std::vector<testsupport::Bytes> packets = drawnServerPackets(random, dying, packetsDrawn);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + testsupport::SessionTransitionName(ending) + ", copy:" + drawn + ", kinds:" + kinds +
                 (typed ? ", a line typed" : "") + ", packets:" + packetsDrawn);

    // Her character asks for a password of her own, typed at the question.
    const std::string characterPassword = "tessa-" + std::to_string(100000 + random() % 900000);
    client.shard().setCharacterPasswords({characterPassword});
    client.enterWorld(u"tester", u"secret", std::u16string(characterPassword.begin(), characterPassword.end()));
    client.then("first settled", [n = 0]() mutable { return ++n > 20; }, [&client, ending] {
        client.shard().send(Role::Game, {testsupport::ScriptedShard::UnicodeSpeechPacket(0x202, 0x190, 0, 0x3B2, 3, "ENU",
                                                                                        "Bram", u"For the first")});
        if (twoShards(ending))
            client.type(u".con Farwater\r");
    });
    if (twoShards(ending))
        client.then("the second shard beside it", [] {
            return ServerSessions().size() == 2 && ServerSessions()[1]->connection != nullptr &&
                   ServerSessions()[1]->connection->PastLoginPhase() && ServerSessions()[1]->playerSerial != -1;
        });
    for (size_t i = 0; i < uses.size(); ++i) {
        const e2e::KindUse use = uses[i];
        auto shown = std::make_shared<CGump*>(nullptr);
        const int dx = static_cast<int>(random() % 60), dy = static_cast<int>(random() % 40);
        const bool minimize = random() % 2 != 0, close = random() % 2 != 0;
        const std::string name = "kind " + std::to_string(static_cast<int>(use.kind)) + " #" + std::to_string(i);
        client.then(name + " open", e2e::opened(use, shown), [shown, dx, dy, minimize] {
            (*shown)->MoveBy(dx, dy, true, nullptr, true);
            if (minimize)
                (*shown)->Minimize();
        });
        client.then(name + " used", [n = 0]() mutable { return ++n > 2; }, [use, shown, close] {
            if (close && e2e::windowsOfKind(use.kind).count(*shown) != 0)
                CGumpManager::DestroyGump(*shown);
        });
    }
    client.then("first used", [n = 0]() mutable { return ++n > 5; }, [&client, typed, &packets] {
        if (typed)
            client.type(u"; my secret");
        client.shard().send(Role::Game, packets);
    });
    // What the server's packets left holding the keys is answered before she types the shard
    // switch, one a pass, as she reads them: a notice with its OK by Enter, a prompt (which takes
    // the next line she says) by Escape.
    if (ending == SessionTransition::ShardSwitch)
        client.then("her notices answered", [&client, n = 0]() mutable {
            if (++n <= 20)
                return false; // the packets' windows come first (the largest packets take passes to arrive)
            if (g_pInputWindow->PromptOpen()) {
                client.type(u"\x1b");
                return false;
            }
            auto* notice = dynamic_cast<CWaitingGump*>(CGumpManager::Focus());
            if (notice == nullptr || notice->closing)
                return true;
            client.type(u"\r");
            return false;
        });
    // The ending, once the death's fade is under way.
    client.then("ending", [n = 0]() mutable { return ++n > 3; }, [&client, ending] {
        if (ending == SessionTransition::LostConnection)
            client.shard().closeGame();
        else if (ending == SessionTransition::ReturnToMainMenu)
            client.shard().send(Role::Game, {ServerPacket(0x53).u8(0).done()});
        else if (ending == SessionTransition::ShardSwitch) {
            // Typed as she would: the keys taken back from a window's field she sees (a click on
            // the world), a line she left half typed emptied (it takes the keys, and a "." starts
            // a command only on an empty line), then ".sw" and Enter.
            if (aShownFieldHasTheKeys())
                if (const auto [x, y] = openWorldPoint(); x >= 0)
                    client.click(x, y);
            client.type(std::u16string(CInputWindow::kMaxLine, u'\b') + u".sw\r");
        } else if (ending == SessionTransition::ShardLoss)
            client.shard().closeGame();
        else
            LogoutToMainMenu();
    });
    if (ending == SessionTransition::ShardSwitch)
        client.then("the shard menu", [] { return popupMenuShown() != nullptr; }, [&client] {
            const GumpRect row = popupMenuShown()->RowRect(1);
            client.click((row.left + row.right) / 2, (row.top + row.bottom) / 2);
        });
    if (twoShards(ending)) {
        // The world goes on at the second shard's start; then she logs out there.
        client.then("on the second shard", [] {
            const CPlayerMobile* mobile = World().player;
            return mobile != nullptr && mobile->locX == 40 && mobile->locY == 22;
        });
        client.then("settled there", [n = 0]() mutable { return ++n > 10; }, [] { LogoutToMainMenu(); });
    }
    client.then("notice answered", [ending] {
        if (ending == SessionTransition::LostConnection)
            return messageShowing("Connection lost") != nullptr;
        if (ending == SessionTransition::ReturnToMainMenu)
            return messageShowing("You entered an incorrect password.  Closing...") != nullptr;
        return true;
    }, [&client, ending] {
        if (ending == SessionTransition::LostConnection || ending == SessionTransition::ReturnToMainMenu)
            client.type(u"\r");
    });
    const fs::path snapshot = work / ("install-" + std::to_string(seed) + "-" + testsupport::SessionTransitionName(ending));
    client.then("at the main menu", [] { return !g_bInGame && loginState().acctLogin != nullptr; }, [&] {
        // The files as the first session and its ending left them: the fresh process starts on them.
        keepRunState(client.layout(), snapshot);
        client.shard().setAccount("second");
        client.shard().setCharacters({});
        client.shard().setCharacterPasswords({});
    });
    size_t sentFrom = 0, secondFrom = 0;
    std::vector<std::string> frames;
    client.then("second login", [] { return true; }, [&] {
        sentFrom = client.shard().received().size();
        if (testsupport::ScriptedShard* second = client.shard().secondShard())
            secondFrom = second->received().size();
    });
    enterSecondSession(client, "second account");
    playSecondSession(client, sentFrom, frames);
    client.run(6000);
    const Record after = recordOf(client, sentFrom, secondFrom, frames);
    EXPECT_FALSE(trap.accept(0)) << "a server of her copy's was reached";
    // Her character's password, asked before her play (which carries none), reaches neither the
    // next account's session nor the shard opened beside hers.
    EXPECT_EQ(packetsHolding(client.shard().received(), sentFrom, characterPassword), std::vector<std::string>{})
        << "her character's password in the next session";
    if (testsupport::ScriptedShard* second = client.shard().secondShard()) {
        EXPECT_EQ(packetsHolding(second->received(), 0, characterPassword), std::vector<std::string>{})
            << "her character's password at the second shard";
    }
    ASSERT_EQ(after.stoppedAt, "") << client.log();

    const Record alone = fresh.run(snapshot, work / ("record-" + std::to_string(seed) + "-" + testsupport::SessionTransitionName(ending)),
                                 twoShards(ending));
    ASSERT_EQ(alone.stoppedAt, "");
    EXPECT_EQ(after.failures, alone.failures);
    EXPECT_EQ(after.sent, alone.sent);
    ASSERT_EQ(after.frames.size(), alone.frames.size());
    size_t differing = 0;
    for (size_t i = 0; i < after.frames.size(); ++i)
        if (after.frames[i] != alone.frames[i] && ++differing <= 3)
            ADD_FAILURE() << "frame " << i << " of " << after.frames.size() << " differs";
    std::vector<std::string> filesDiffering;
    for (const auto& [name, bytes] : after.files) {
        const auto other = alone.files.find(name);
        if (other == alone.files.end() || bytes != other->second)
            filesDiffering.push_back(name);
    }
    for (const auto& [name, bytes] : alone.files)
        if (after.files.count(name) == 0)
            filesDiffering.push_back(name);
    EXPECT_EQ(filesDiffering, std::vector<std::string>{}) << "files written otherwise than in a fresh process";
}

} // namespace

std::string NotDriven(SessionTransition transition)
{
    return notDriven(transition);
}

std::string RunSessionPair(SessionTransition ending, uint32_t seed, FreshRunner& fresh, const fs::path& work)
{
    // The pair's checks, each failure with the trace of what was drawn, gathered as text.
    ::testing::TestPartResultArray found;
    {
        ::testing::ScopedFakeTestPartResultReporter gather(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &found);
        runPair(ending, seed, fresh, work);
    }
    std::string differences;
    for (int i = 0; i < found.size(); ++i)
        if (const ::testing::TestPartResult& result = found.GetTestPartResult(i); result.failed())
            differences += std::string(result.file_name() != nullptr ? result.file_name() : "") + ":" + std::to_string(result.line_number()) +
                           ": " + result.message() + "\n";
    return differences;
}

} // namespace sessionpairs
