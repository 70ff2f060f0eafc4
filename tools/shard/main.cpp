/** @file kzshard: a local shard on 127.0.0.1 for the sample install, the scripted shard of the tests as a program. */
#include "tests/support/sample_world.h"
#include "tests/support/scripted_shard.h"
#include "tools/sample_install/write_art_files.h"
#include "tools/shard/hostile_stream.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>

namespace {

std::atomic<bool> g_stop{false};

/** The world's light level --night sends: dark enough that only lights show the ground well. */
constexpr uint8_t kNightLightLevel = 26;

void onSignal(int)
{
    g_stop = true;
}

/** The flags; asked for (--help) on standard output with success, after a wrong flag on standard error. */
int usage(bool asked = false)
{
    std::fprintf(asked ? stdout : stderr,
                 "usage: kzshard [--help] [--login-port N] [--game-port N] [--account NAME] [--password TEXT]\n"
                 "                        [--install FOLDER] [--port-file FILE] [--characters NAMES] [--body N]\n"
                 "                        [--hostile SEED] [--hostile-packets COUNT] [--night]\n"
                 "Serves one account on 127.0.0.1 (ports 0: free ones); the install's map0.mul and\n"
                 "tiledata.mul give the heights and the land the player may walk on. The login port is\n"
                 "printed, and written to the port file when one is given. NAMES: the account's\n"
                 "characters separated by commas; an empty text serves an account without characters,\n"
                 "whose player makes one. N: the ready-made characters' body (987 may type the shard\n"
                 "commands). The second shard of the list runs a game server of its own. With --hostile,\n"
                 "three seconds after the player entered the world the shard sends COUNT (999) malformed\n"
                 "packets made from SEED, then \"kzshard: hostile stream sent\" on standard output\n"
                 "(scripts/stress_release.sh). With --night the world is dark (light level %u) and the\n"
                 "ready-made characters hold a lit torch.\n",
                 static_cast<unsigned>(kNightLightLevel));
    return asked ? 0 : 2;
}

/**
 * One line on standard output per packet a shard received since the last call: the shard's name,
 * the role, the id, the length and the packet's printable characters (a text sent as UTF-16 reads
 * whole), so that a run shows which shard got what. And the player's profile, once it changes.
 */
void reportReceived(testsupport::ScriptedShard& shard, const char* name, size_t& reported, std::u16string& profile)
{
    const auto& received = shard.received();
    for (; reported < received.size(); ++reported) {
        const auto& [role, packet] = received[reported];
        const std::string text = testsupport::ReceivedPacketText(packet);
        std::printf("kzshard: %s %s received 0x%02X (%zu bytes) \"%s\"\n", name,
                    role == testsupport::ScriptedShard::Role::Login ? "login" : "game",
                    packet.empty() ? 0u : static_cast<unsigned>(packet[0]), packet.size(), text.c_str());
    }
    if (shard.profileText() != profile) {
        profile = shard.profileText();
        std::string text;
        for (const char16_t unit : profile)
            text += unit < 0x80 ? static_cast<char>(unit) : '?';
        std::printf("kzshard: %s stores the profile \"%s\"\n", name, text.c_str());
    }
    std::fflush(stdout);
}

bool parsePort(const char* text, uint16_t& port)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || value < 0 || value > 65535)
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

bool parseBody(const char* text, uint16_t& body)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || value < 1 || value > 0x3FFF)
        return false;
    body = static_cast<uint16_t>(value);
    return true;
}

/** "A,B" as names; an empty text gives none. */
std::vector<std::string> splitNames(const std::string& text)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find(',', start), text.size());
        if (end > start)
            names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

} // namespace

int main(int argc, char** argv)
{
    testsupport::ShardSettings settings;
    settings.account = "guest";
    settings.password = "guest";
    settings.serveAgain = true;
    std::string portFile;
    long hostileSeed = -1;
    long hostilePackets = 999;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h")
            return usage(true);
        if (flag == "--night") {
            settings.lightLevel = kNightLightLevel;
            settings.looks.heldLight = sampleinstall::kSampleTorch;
            continue;
        }
        if (i + 1 >= argc)
            return usage();
        const char* value = argv[++i];
        if (flag == "--login-port" && parsePort(value, settings.loginPort))
            continue;
        if (flag == "--game-port" && parsePort(value, settings.gamePort))
            continue;
        if (flag == "--account")
            settings.account = value;
        else if (flag == "--password")
            settings.password = value;
        else if (flag == "--install")
            settings.installFolder = value;
        else if (flag == "--port-file")
            portFile = value;
        else if (flag == "--characters")
            settings.characters = splitNames(value);
        else if (flag == "--body" && parseBody(value, settings.body))
            continue;
        else if (flag == "--hostile")
            hostileSeed = std::strtol(value, nullptr, 10);
        else if (flag == "--hostile-packets")
            hostilePackets = std::max(1L, std::strtol(value, nullptr, 10));
        else
            return usage();
    }
    // Everything the sample world offers (the end-to-end readability test opens the same).
    testsupport::AddSampleWorld(settings);

    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::signal(SIGPIPE, SIG_IGN);
    try {
        testsupport::ScriptedShard shard(settings);
        std::printf("kzshard: login 127.0.0.1:%u, game 127.0.0.1:%u, account %s\n", shard.loginPort(), shard.gamePort(),
                    settings.account.c_str());
        std::fflush(stdout);
        if (!portFile.empty()) {
            // Written whole and then renamed, so a reader never sees half a number.
            const std::string partial = portFile + ".part";
            std::ofstream(partial) << shard.loginPort() << "\n";
            std::rename(partial.c_str(), portFile.c_str());
        }
        size_t reported = 0;
        size_t receivedFirst = 0, receivedSecond = 0;
        std::u16string profileFirst, profileSecond;
        const char* firstName = settings.shards.empty() ? "first" : settings.shards[0].name.c_str();
        const char* secondName = settings.shards.size() < 2 ? "second" : settings.shards[1].name.c_str();
        // The hostile stream: made once the player stands in the world, sent a few packets a round.
        std::vector<hostile::Bytes> stream;
        size_t streamSent = 0;
        auto inWorldSince = std::chrono::steady_clock::time_point::max();
        while (!g_stop) {
            shard.pump();
            const std::vector<std::string>& run = shard.stepsRun();
            if (hostileSeed >= 0 && shard.gameConnected() &&
                std::find(run.begin(), run.end(), "play-character") != run.end()) {
                const auto now = std::chrono::steady_clock::now();
                if (inWorldSince == std::chrono::steady_clock::time_point::max())
                    inWorldSince = now;
                if (stream.empty() && streamSent == 0 && now - inWorldSince > std::chrono::seconds(3))
                    stream = hostile::Stream(static_cast<uint32_t>(hostileSeed), static_cast<size_t>(hostilePackets),
                                             {settings.playerSerial, testsupport::ScriptedShard::kPlayerHair,
                                              testsupport::ScriptedShard::kPlayerShirt,
                                              testsupport::ScriptedShard::kPlayerPants});
                if (streamSent < stream.size()) {
                    const size_t end = std::min(stream.size(), streamSent + 8);
                    shard.send(testsupport::ScriptedShard::Role::Game,
                               std::vector<hostile::Bytes>(stream.begin() + static_cast<long>(streamSent),
                                                           stream.begin() + static_cast<long>(end)));
                    streamSent = end;
                    if (streamSent == stream.size()) {
                        std::printf("kzshard: hostile stream sent (%zu packets, seed %ld)\n", stream.size(), hostileSeed);
                        std::fflush(stdout);
                    }
                    shard.pump();
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
            }
            // A stream the client answered by closing the game connection (a packet it takes as the
            // server's end of the session, such as an empty shard list) is not sent on: said once.
            if (streamSent > 0 && streamSent < stream.size() && !shard.gameConnected()) {
                std::printf("kzshard: the client closed the game connection after %zu of %zu hostile packets\n",
                            streamSent, stream.size());
                std::fflush(stdout);
                stream.clear();
            }
            for (; reported < shard.failures().size(); ++reported)
                std::fprintf(stderr, "kzshard: the client broke the protocol: %s\n",
                             shard.failures()[reported].c_str());
            reportReceived(shard, firstName, receivedFirst, profileFirst);
            if (shard.secondShard() != nullptr)
                reportReceived(*shard.secondShard(), secondName, receivedSecond, profileSecond);
            // Asleep until a client sends, connects or closes; a signal ends the wait at once.
            shard.waitForActivity(500);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kzshard: %s\n", e.what());
        return 1;
    }
    return 0;
}
