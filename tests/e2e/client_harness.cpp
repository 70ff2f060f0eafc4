/** @file The whole client run in this process against the scripted shard. */
#include "tests/e2e/client_harness.h"

#include "client/client_main.h"
#include "client/core/app.h"
#include "client/core/display_mode.h"
#include "client/core/kz_report.h"
#include "client/core/service_slot.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/login/creation_screens.h"
#include "client/gumps/login/login_screens.h"
#include "client/gumps/login/login_state.h"
#include "client/net/net_facilities.h"
#include "client/world/object_manager.h"
#include "platform/exit/exit.h"
#include "platform/keystore/key_store.h"
#include "platform/message_box/message_box.h"
#include "platform/net/host_resolver.h"
#include "platform/platform.h"
#include "platform/process/process.h"
#include "platform/system/system_info.h"
#include "tests/platform/platform_test_env.h"
#include "tests/support/slot_check.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include <unistd.h>

namespace e2e {

using Kind = platform::WindowMessage::Kind;

// The client's loop polls until this returns false, so one drained queue makes one pass. The first
// poll after an empty queue runs beforePass, and whatever that posts is returned by the same
// drain. For example, a click posted in pass() is handed out by the next three polls, and the
// fourth poll returns false and marks the next poll as a new pass.
bool DrivenWindow::pollMessage(platform::WindowMessage& out)
{
    if (passStarts_) {
        passStarts_ = false;
        if (beforePass)
            beforePass();
    }
    if (inner_.pollMessage(out))
        return true;
    // Set only once the queue is empty, so a pass never starts in the middle of messages already
    // queued.
    passStarts_ = true;
    return false;
}

namespace {

using platformtest::ScopedEnv;

/**
 * The sample install, written once per process: each run takes a copy of it, the key store's
 * folders made its own. Removed only by the process that wrote it (a forked child leaves it).
 */
class SampleInstallTemplate {
public:
    // The template is written on the first call only and is copied for every call. Files under the
    // destination's config folder that name the template's root then get that path swapped for the
    // destination's root, so each copy's settings point at its own folders.
    bool copyTo(const sampleinstall::Layout& to, std::string& error)
    {
        if (layout_ == nullptr) {
            dir_ = std::make_unique<testsupport::TempDir>();
            layout_ = std::make_unique<sampleinstall::Layout>(dir_->path());
            // On failure the layout is cleared, so a later call tries to write the template again.
            if (!sampleinstall::writeSampleInstall(*layout_, error)) {
                layout_.reset();
                return false;
            }
        }
        namespace fs = std::filesystem;
        std::error_code failed;
        // With overwrite_existing, a copy into a folder that already holds files replaces them
        // rather than failing.
        fs::copy(layout_->root, to.root, fs::copy_options::recursive | fs::copy_options::overwrite_existing, failed);
        if (failed) {
            error = "cannot copy the sample install: " + failed.message();
            return false;
        }
        const std::string from = layout_->root.string(), into = to.root.string();
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(to.config)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Files without the template's path are left unwritten.
            if (text.find(from) == std::string::npos)
                continue;
            // The search resumes after the inserted text, which matters when the destination
            // contains the source. For example, replacing "/t" by "/t/copy" and searching again
            // from the start of the insertion would find "/t" forever.
            for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + into.size()))
                text.replace(at, from.size(), into);
            // The file is truncated so that a shorter text leaves no tail of the old one.
            std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << text;
        }
        return true;
    }
    ~SampleInstallTemplate()
    {
        // Releasing the TempDir pointer without deleting it keeps a forked child's exit from
        // running the folder's destructor in the writer's place.
        if (getpid() != writer_)
            (void)dir_.release();
    }

private:
    // The writer's process id is taken when the template is constructed, and the template is
    // constructed on the first call to sampleInstallTemplate().
    pid_t writer_ = getpid();
    std::unique_ptr<testsupport::TempDir> dir_;
    std::unique_ptr<sampleinstall::Layout> layout_;
};

SampleInstallTemplate& sampleInstallTemplate()
{
    // A function-local static, built on first use and destroyed at process exit, which is when the
    // writer removes the folder.
    static SampleInstallTemplate once;
    return once;
}

} // namespace

// Forces the template to be written now by copying it into a scratch folder that is removed on
// return. Throws if either the writing or the copy fails.
void WriteSampleInstallOnce()
{
    testsupport::TempDir scratch;
    std::string error;
    if (!sampleInstallTemplate().copyTo(sampleinstall::Layout(scratch.path() / "copy"), error))
        throw std::runtime_error("sample install: " + error);
}

namespace {

/** The shard screen, once it is up. */
bool shardScreenShown()
{
    // Gumps already closing are skipped, so a shard screen on its way out does not count as shown.
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (dynamic_cast<CThalMapGump*>(g) != nullptr && !g->closing)
            return true;
    return false;
}

/** The question "Play as ...?" of a character that asks for her password, once it is up. */
bool characterPasswordAsked()
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (dynamic_cast<CPlayCharGump*>(g) != nullptr && !g->closing)
            return true;
    return false;
}

} // namespace

namespace {

/**
 * The name service's look-ups answered before the client waits on them, for one run: the run's
 * clock moves a fixed step a pass, far faster than real time, so that a look-up on a thread of
 * its own could outlast the client's time limit on a busy machine. A look-up unanswered after a
 * few seconds stays under way. The tests' own fake resolvers answer as their tests say: they are
 * left in place.
 */
class AnsweredLookups final : public platform::HostResolver {
public:
    // Wraps whichever resolver is installed, unless there is none or it is a FakeHostResolver. In
    // those cases the object stays inert and its destructor changes nothing.
    AnsweredLookups() : inner_(netFacilities().resolver)
    {
        if (inner_ != nullptr && dynamic_cast<platform::FakeHostResolver*>(inner_) == nullptr)
            netFacilities().resolver = this;
    }
    // The previous resolver is put back only if this object is still the installed one.
    ~AnsweredLookups() override
    {
        if (netFacilities().resolver == this)
            netFacilities().resolver = inner_;
    }
    AnsweredLookups(const AnsweredLookups&) = delete;
    AnsweredLookups& operator=(const AnsweredLookups&) = delete;

    // Blocking look-ups pass straight through; only the asynchronous ones are waited on.
    int resolve(const char* host, uint32_t* addresses, int capacity) override { return inner_->resolve(host, addresses, capacity); }
    std::unique_ptr<platform::HostLookup> lookUp(const std::string& host) override { return answered(inner_->lookUp(host)); }
    std::unique_ptr<platform::HostLookup> lookUpLocalHost() override { return answered(inner_->lookUpLocalHost()); }

private:
    static std::unique_ptr<platform::HostLookup> answered(std::unique_ptr<platform::HostLookup> lookup)
    {
        // Waits at most 500 × 10 ms, which is 5 seconds of real time. An unanswered look-up is
        // then returned as it is.
        for (int waits = 0; lookup != nullptr && !lookup->answered() && waits < 500; ++waits)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return lookup;
    }

    platform::HostResolver* inner_;
};

} // namespace

/** What a run changes in the process and puts back afterwards. */
struct ClientRun::Context {
    testsupport::TempDir dir;
    // Captured when the run object is built, and restored after the client returns.
    std::filesystem::path previousDir = std::filesystem::current_path();
    platform::ManualClock clock;
    // Created in run() once the environment variables are set.
    std::unique_ptr<platform::FileKeyStore> keyStore;
    platform::PosixProcessLauncher processes;
    platform::LinuxSystemInfo systemInfo;
    platform::Platform platform;
    platform::RecordingMessageBoxSink boxes;
};

const std::vector<SlotOnDefault>& SlotsLeftOnDefault()
{
    static const std::vector<SlotOnDefault> slots = {};
    return slots;
}

namespace {

// A function-local counter shared by every ClientRun in the process.
int& runsMade()
{
    static int made = 0;
    return made;
}

} // namespace

int ClientRun::RunsMade()
{
    return runsMade();
}

// Each run copies the template into its own temporary folder and points the shard at that install.
// It then writes a login.cfg naming the shard's login port on 127.0.0.1. The constructor throws if
// the copy fails.
ClientRun::ClientRun(testsupport::ShardSettings settings) : context_(std::make_unique<Context>())
{
    ++runsMade();
    layout_ = std::make_unique<sampleinstall::Layout>(context_->dir.path());
    std::string error;
    if (!sampleInstallTemplate().copyTo(*layout_, error))
        throw std::runtime_error("sample install: " + error);
    settings.installFolder = layout_->install.string();
    shard_ = std::make_unique<testsupport::ScriptedShard>(std::move(settings));
    std::ofstream(layout_->install / "login.cfg", std::ios::binary)
        << "LoginServer=127.0.0.1," << shard_->loginPort() << "\r\n";
    // Every pass of the client's loop goes through pass() on this object, so the object must
    // outlive the window, which it does because the window is a member.
    window_.beforePass = [this] { pass(); };
}

ClientRun::~ClientRun() = default;

// Steps are kept in order. Each is checked only once every step before it has acted.
void ClientRun::then(std::string name, std::function<bool()> ready, std::function<void()> act)
{
    steps_.push_back({std::move(name), std::move(ready), std::move(act)});
}

bool ClientRun::shardRan(const std::string& step) const
{
    const auto& steps = shard_->stepsRun();
    return std::find(steps.begin(), steps.end(), step) != steps.end();
}

void ClientRun::toCharacterList(const std::u16string& account, const std::u16string& password)
{
    // The extra wait of five passes lets the login screen settle before keys arrive. The password
    // is typed first, then Tab moves on to the account field, and Enter submits.
    then("main menu", [this] { return loginState().acctLogin != nullptr && passes_ > 5; }, [this, account, password] {
        type(password + u"\t");
        type(account + u"\r");
    });
    then("shard list", [this] { return shardRan("account-login") && shardScreenShown(); },
         [this] { click(150 + 74 + 4, 90 + 10 + 5); });
}

void ClientRun::enterWorld(const std::u16string& account, const std::u16string& password, const std::u16string& characterPassword)
{
    toCharacterList(account, password);
    then("character list", [this] { return shardRan("game-login") && loginState().characterScreen != nullptr; },
         [this] { click(610 + 5, 445 + 5); });
    // An empty character password means no password prompt is waited for.
    if (!characterPassword.empty())
        then("the character's password asked", [] { return characterPasswordAsked(); },
             [this, characterPassword] { type(characterPassword + u"\r"); });
    then("in the world", [this] { return shard_->scriptDone() && g_bInGame && World().player != nullptr; });
}

void ClientRun::enterWorldAgain(const std::u16string& password, const std::string& round)
{
    // An empty account tells toShardChosenAgainAs to leave the account field as it is.
    enterWorldAgainAs(u"", password, round);
}

std::shared_ptr<ClientRun::LoginsBefore> ClientRun::toShardChosenAgainAs(const std::u16string& account, const std::u16string& password,
                                                                          const std::string& round)
{
    // Every wait after the typing waits on a step the shard runs anew for this login: the steps of
    // the login before have run too, and the shard forgets them only once it saw that login end.
    auto before = std::make_shared<LoginsBefore>();
    // The counts are read when the menu is back, just before typing, so later waits look only for
    // runs that come after this login starts.
    then("main menu " + round, [this] { return !g_bInGame && loginState().acctLogin != nullptr; },
         [this, account, password, before] {
             before->accountLogins = shard_->timesRun("account-login");
             before->gameLogins = shard_->timesRun("game-login");
             before->creates = shard_->timesRun("create-character");
             // The password field may hold the password kept from the last login: it is emptied first.
             const std::u16string emptied = std::u16string(32, u'\b');
             if (account.empty())
                 type(emptied + password + u"\r");
             else
                 type(emptied + password + u"\t" + emptied + account + u"\r");
         });
    then("shard list " + round, [this, before] { return shard_->timesRun("account-login") > before->accountLogins && shardScreenShown(); },
         [this] { click(150 + 74 + 4, 90 + 10 + 5); });
    // The counts are shared with the later steps through this pointer, since they are filled in
    // only when the first step acts.
    return before;
}

void ClientRun::enterWorldAgainAs(const std::u16string& account, const std::u16string& password, const std::string& round)
{
    const std::shared_ptr<LoginsBefore> before = toShardChosenAgainAs(account, password, round);
    then("character list " + round,
         [this, before] { return shard_->timesRun("game-login") > before->gameLogins && loginState().characterScreen != nullptr; },
         [this] { click(610 + 5, 445 + 5); });
    then("in the world " + round, [this, before] {
        return shard_->timesRun("game-login") > before->gameLogins && shard_->scriptDone() && g_bInGame && World().player != nullptr;
    });
}

void ClientRun::createCharacterAgainAs(const std::u16string& account, const std::u16string& password, const std::u16string& name,
                                       const std::string& round)
{
    const std::shared_ptr<LoginsBefore> before = toShardChosenAgainAs(account, password, round);
    const auto arrow = [this] { click(610 + 5, 445 + 5); };
    then("profession " + round,
         [this, before] { return shard_->timesRun("game-login") > before->gameLogins && loginState().profession != nullptr; },
         [this, arrow] {
             // The mage's place on the profession screen.
             click(480 + 20, 100 + 79 + 20); // the mage
             arrow();
         });
    then("creation " + round, [] { return loginState().creation != nullptr; }, [this, name, arrow] {
        type(name);
        arrow();
    });
    then("city " + round, [] { return loginState().city != nullptr; }, [this, arrow] {
        // The screen is scanned row by row for the first point whose city is 1. That spot is
        // clicked and the arrow pressed. If no point has city 1, nothing is clicked and the step
        // still counts as done.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (loginState().city->CityAt(x, y) == 1) {
                    click(x, y);
                    arrow();
                    return;
                }
    });
    then("in the world " + round, [this, before] {
        return shard_->timesRun("create-character") > before->creates && shard_->scriptDone() && g_bInGame && World().player != nullptr;
    });
}

int ClientRun::run(int maxPasses)
{
    maxPasses_ = maxPasses;
    Context& c = *context_;
    // Each ScopedEnv puts the variable back when run() returns. SDL's disk driver writes sound to
    // sound.raw only when withSound is set.
    ScopedEnv config("KZ_CONFIG_HOME", layout_->config.string());
    ScopedEnv runtime("KZ_RUNTIME_DIR", layout_->run.string());
    ScopedEnv audio("SDL_AUDIODRIVER", withSound ? "disk" : "dummy");
    ScopedEnv audioFile("SDL_DISKAUDIOFILE",
                        withSound ? std::optional<std::string>((layout_->root / "sound.raw").string()) : std::nullopt);
    c.keyStore = std::make_unique<platform::FileKeyStore>(platform::defaultKeyStorePath());
    c.platform = platform::Platform{&c.clock, c.keyStore.get(), &c.processes, &c.systemInfo};
    // The platform is made current only for the length of the client run and is cleared
    // afterwards.
    platform::setCurrent(&c.platform);
    platform::ScopedMessageBoxSink boxScope(c.boxes);
    platform::ScopedExitHook exitHook;
    const AnsweredLookups names;
    std::filesystem::current_path(layout_->install);
    for (const SlotOnDefault& slot : SlotsLeftOnDefault())
        testsupport::ExpectDefault(slot.slot);
    // The report log of a process is started once; each run here is a process of its own.
    KZReport::resetForTests();
    // Stays -1 if RunClient returns without an exit being requested.
    int code = -1;
    try {
        RunClient(window_);
    } catch (const platform::ExitRequested& exit) {
        code = exit.code;
    }
    std::filesystem::current_path(c.previousDir);
    platform::setCurrent(nullptr);
    // Names the first step that never acted, or is empty when all of them ran.
    stoppedAt_ = next_ < steps_.size() ? steps_[next_].name : "";
    // Every frame presented by copying rectangles showed what the whole back buffer held.
    EXPECT_EQ(PresentCopyCountsSoFar().mismatches, 0u) << "a write into the back buffer was not recorded for the present";
    // The end of the run reads what it needs before the data cache stops answering.
    EXPECT_EQ(log().find("'shutdownSequenceStarted'"), std::string::npos) << "data asked for after the shutdown began";
    return code;
}

void ClientRun::pass()
{
    // Registered on the first pass, after start-up has finished.
    if (passes_ == 0) {
        // Registered after the whole start-up, so it runs first on the exit list: from there on
        // the wiring takes its slots back in turn, and what shuts down later reaches their
        // defaults by design.
        platform::atExit([] {
            for (ServiceSlotBase* slot : ServiceSlotBase::All())
                slot->expectDefault();
        });
    }
    ++passes_;
    // Pacing off: every pass runs the game tick; the clock moves by a fixed step instead.
    TickInterval = 0;
    context_->clock.advance(msPerPass);
    // The shard is pumped before the steps are checked, so a step can see replies that arrived
    // since the last pass.
    shard_->pump();
    // Several steps can act in one pass when each is ready in turn. A missing act just moves on.
    while (!quitting_ && next_ < steps_.size() && steps_[next_].ready()) {
        if (steps_[next_].act)
            steps_[next_].act();
        ++next_;
    }
    if (afterSteps)
        afterSteps();
    // Closing happens once, when every step has run or the pass limit is reached. After that,
    // quitting_ stops both later steps and a second Close.
    if (!quitting_ && (next_ == steps_.size() || passes_ >= maxPasses_)) {
        quitting_ = true;
        stoppedAt_ = next_ < steps_.size() ? steps_[next_].name : "";
        window_.postMessage(platform::WindowMessage::of(Kind::Close));
    }
}

void ClientRun::mouse(Kind kind, int x, int y)
{
    // The pointer is placed on the inner window before the message is posted, so a position read
    // during the event matches its coordinates.
    window_.inner().setPointer(x, y);
    platform::WindowMessage m = platform::WindowMessage::of(kind);
    m.x = x;
    m.y = y;
    window_.postMessage(m);
}

void ClientRun::moveTo(int x, int y) { mouse(Kind::MouseMove, x, y); }
void ClientRun::leftDown(int x, int y) { mouse(Kind::LButtonDown, x, y); }
void ClientRun::leftUp(int x, int y) { mouse(Kind::LButtonUp, x, y); }
void ClientRun::rightDown(int x, int y) { mouse(Kind::RButtonDown, x, y); }
void ClientRun::rightUp(int x, int y) { mouse(Kind::RButtonUp, x, y); }

void ClientRun::click(int x, int y)
{
    // Move, press and release are queued together, so they all reach the client in the same pass.
    moveTo(x, y);
    leftDown(x, y);
    leftUp(x, y);
}

void ClientRun::key(uint32_t virtualKey)
{
    platform::WindowMessage down = platform::WindowMessage::of(Kind::KeyDown);
    down.key = virtualKey;
    window_.postMessage(down);
    platform::WindowMessage up = platform::WindowMessage::of(Kind::KeyUp);
    up.key = virtualKey;
    window_.postMessage(up);
}

void ClientRun::type(const std::u16string& text)
{
    // One Char message goes out per UTF-16 unit, so a surrogate pair arrives as two messages.
    for (char16_t unit : text) {
        platform::WindowMessage m = platform::WindowMessage::of(Kind::Char);
        m.character = unit;
        window_.postMessage(m);
    }
}

std::string ClientRun::log() const
{
    // Returns an empty string when the report log does not exist yet.
    std::ifstream in(layout_->install / "KZReport0.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> ClientRun::boxes() const
{
    std::vector<std::string> out;
    for (const auto& box : context_->boxes.boxes())
        out.push_back(box.caption + ": " + box.text);
    return out;
}

std::vector<testsupport::Bytes> ClientRun::sentOnGame(uint8_t id)
{
    std::vector<testsupport::Bytes> out;
    // Packets come back in the order the shard received them, counting only the game connection's
    // packets whose first byte is the id.
    for (const auto& [role, packet] : shard().received())
        if (role == testsupport::ScriptedShard::Role::Game && !packet.empty() && packet[0] == id)
            out.push_back(packet);
    return out;
}

void TestResolver::nameLoginServer(ClientRun& client)
{
    // Naming the login server by host name rather than by address makes the client go through the
    // resolver to find it.
    std::ofstream(client.layout().install / "login.cfg", std::ios::binary)
        << "LoginServer=login.shard.test," << client.shard().loginPort() << "\r\n";
}

std::string FrameHash(const std::vector<uint16_t>& pixels)
{
    // The hash is FNV-1a over 64 bits, fed each pixel's low byte before its high byte.
    uint64_t h = 14695981039346656037ull;
    for (const uint16_t pixel : pixels)
        for (const uint8_t byte : {static_cast<uint8_t>(pixel), static_cast<uint8_t>(pixel >> 8)})
            h = (h ^ byte) * 1099511628211ull;
    // Sixteen hex digits plus the terminating zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

} // namespace e2e
