/**
 * @file The whole client against the scripted shard: a first session drawn at random from the
 * client's own inventories (the window kinds, the settings table's rows for her copy of kz.cfg, a
 * death, a second shard opened beside the first where the ending leaves for it), then one way of
 * ending it, then a fixed session of another account. What that session sends, writes and shows
 * equals what it does in a fresh process started on the files the first one left, and nothing of
 * the first character reaches a server of her copy's or the second shard.
 */
#include "tests/e2e/client_harness.h"
#include "tests/e2e/window_kind_uses.h"

#include "client/core/settings_table.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/framework/popup_menu.h"
#include "client/net/client_sock.h"
#include "client/net/server_sessions.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/gumps/login/login_flow.h"
#include "client/gumps/login/login_state.h"
#include "client/core/app.h"
#include "tests/support/loopback_server.h"
#include "tests/support/packet_writer.h"
#include "tests/support/session_transition.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Role = testsupport::ScriptedShard::Role;
using testsupport::ServerPacket;

/**
 * The seeds a run takes: KZ_SESSION_PAIR_SEEDS of them from KZ_SESSION_PAIR_SEED_FIRST on (1000
 * when it is not given). The test command spreads its seeds over entries of their own, each a few
 * pairs long; without the count the check is skipped.
 */
int seedCount()
{
    const char* wanted = std::getenv("KZ_SESSION_PAIR_SEEDS");
    return wanted != nullptr && std::atoi(wanted) > 0 ? std::atoi(wanted) : 0;
}

uint32_t firstSeed()
{
    const char* first = std::getenv("KZ_SESSION_PAIR_SEED_FIRST");
    return first != nullptr && *first != 0 ? static_cast<uint32_t>(std::strtoul(first, nullptr, 10)) : 1000u;
}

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
 * The fixed second session, from the main menu: another account's Tessa enters the world, says
 * a line, opens the journal and waits; the run then ends (the exit's saves are in its files).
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

/**
 * The fresh processes: forked once before any client runs in this process, it runs the second
 * session for each install state asked for in a process of its own, forked from it, and writes
 * the record to the file named.
 */
class FreshRunner {
public:
    FreshRunner()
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
    ~FreshRunner()
    {
        if (ask_ >= 0)
            close(ask_);
        if (done_ >= 0)
            close(done_);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }
    FreshRunner(const FreshRunner&) = delete;
    FreshRunner& operator=(const FreshRunner&) = delete;

    /** The second session alone on a copy of `install`; its record, read from `recordFile`. */
    Record run(const fs::path& install, const fs::path& recordFile, bool secondShard)
    {
        const std::string line = install.string() + "\n" + recordFile.string() + "\n" + (secondShard ? "1" : "0") + "\n";
        if (pid_ <= 0 || write(ask_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return Record{{}, {}, {}, "no fresh process", ""};
        char answer = 0;
        if (::read(done_, &answer, 1) != 1)
            return Record{{}, {}, {}, "the fresh process ended", ""};
        return Record::read(recordFile);
    }

private:
    static bool readLine(int fd, std::string& line)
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
    static void serve(int ask, int done)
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
                    // The account field holds the last account kz.cfg names, as after a log-out.
                    client.then("started", [n = 0]() mutable { return ++n > 5; });
                    client.enterWorldAgainAs(u"second", u"secret", "alone");
                    playSecondSession(client, sentFrom, frames);
                    client.run(3000);
                    recordOf(client, sentFrom, 0, frames).write(recordFile);
                }
                _exit(0);
            }
            waitpid(one, nullptr, 0);
            const char answer = 1;
            if (write(done, &answer, 1) != 1)
                return;
        }
    }

    pid_t pid_ = -1;
    int ask_ = -1, done_ = -1;
};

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
    for (const e2e::KindUse& use : uses)
        kinds += " " + std::to_string(static_cast<int>(use.kind));
    const bool typed = random() % 2 != 0;
    const bool dying = ending == SessionTransition::DeathThenLogOut || random() % 4 == 0;
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + testsupport::SessionTransitionName(ending) + ", copy:" + drawn + ", kinds:" + kinds +
                 (typed ? ", a line typed" : "") + (dying ? ", a death" : ""));

    client.enterWorld(u"tester", u"secret");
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
    client.then("first used", [n = 0]() mutable { return ++n > 5; }, [&client, typed, dying] {
        if (typed)
            client.type(u"; my secret");
        if (dying)
            client.shard().send(Role::Game, {ServerPacket(0x2C).u8(0).done()});
    });
    // The ending, once the death's fade is under way.
    client.then("ending", [n = 0]() mutable { return ++n > 3; }, [&client, ending] {
        if (ending == SessionTransition::LostConnection)
            client.shard().closeGame();
        else if (ending == SessionTransition::ReturnToMainMenu)
            client.shard().send(Role::Game, {ServerPacket(0x53).u8(0).done()});
        else if (ending == SessionTransition::ShardSwitch)
            SwitchServerSession(-1); // what a typed ".sw" runs (a window she left open may hold the keys)
        else if (ending == SessionTransition::ShardLoss)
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
    });
    size_t sentFrom = 0, secondFrom = 0;
    std::vector<std::string> frames;
    client.then("second login", [] { return true; }, [&] {
        sentFrom = client.shard().received().size();
        if (testsupport::ScriptedShard* second = client.shard().secondShard())
            secondFrom = second->received().size();
    });
    client.enterWorldAgainAs(u"second", u"secret", "second account");
    playSecondSession(client, sentFrom, frames);
    client.run(6000);
    const Record after = recordOf(client, sentFrom, secondFrom, frames);
    EXPECT_FALSE(trap.accept(0)) << "a server of her copy's was reached";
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

class SessionPairs : public ::testing::TestWithParam<SessionTransition> {};

TEST_P(SessionPairs, TheNextAccountsSessionIsTheOneAFreshProcessHas)
{
    if (const std::string reason = notDriven(GetParam()); !reason.empty())
        GTEST_SKIP() << reason;
    if (seedCount() == 0)
        GTEST_SKIP() << "KZ_SESSION_PAIR_SEEDS names no seeds";
    // Forked before any client runs here.
    FreshRunner fresh;
    testsupport::TempDir work;
    for (int i = 0; i < seedCount() && !HasFailure(); ++i)
        runPair(GetParam(), firstSeed() + static_cast<uint32_t>(i), fresh, work.path());
}

INSTANTIATE_TEST_SUITE_P(EveryTransition, SessionPairs, ::testing::ValuesIn(testsupport::EverySessionTransition()),
                         [](const ::testing::TestParamInfo<SessionTransition>& param) {
                             return testsupport::SessionTransitionName(param.param);
                         });

} // namespace
