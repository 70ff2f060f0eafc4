/** @file The game-phase handler tests' set-up: the test world with its player, recording windows, effects, sound, music and connection, and a packet writer. */
#pragma once

#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/core/session_state.h"
#include "client/core/effect_services.h"
#include "client/core/gump_services.h"
#include "client/core/media_services.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/net/packet_dispatch.h"
#include "client/net/packet_table.h"
#include "client/net/server_sessions.h"
#include "client/world/game_state.h"
#include "client/session/session.h"
#include "client/session/session_parts.h"
#include "client/session/walk_services.h"
#include "client/data/data_settings.h"
#include "client/data/def_tables.h"
#include "tests/support/client_pieces.h"
#include "tests/support/packet_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/packet_handoff.h"
#include "tests/world/world_test_fixture.h"

#include <map>
#include <memory>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace gametest {

using testsupport::Bytes;
using testsupport::kPlayerSerial;

using testsupport::Pkt;
using testsupport::hex;

/** The system lines the handlers show, as text, in order. */
struct CallLog {
    // Filled by RecordingText through the reference it holds to this vector, so the order here is
    // the order in which AddSystemMessage was called during the whole test.
    std::vector<std::string> calls;
};

/** Effects as lines of text; a sequence recorder that counts its sound nodes. */
class RecordingEffects final : public EffectServices {
public:
    void CreateEffectBasic(const EffectRequest& e) override { effects.push_back(describe("basic", e)); }
    void CreateEffect(const EffectRequest& e) override { effects.push_back(describe("effect", e)); }
    void CreateMovingItemEffect(const EffectRequest& e) override { effects.push_back(describe("moving", e)); }
    bool IsRecordingSequence() override { return recording; }
    // A second start while already recording returns false and keeps the sounds gathered so far. A
    // successful start clears the sounds, so each sequence counts only its own.
    bool StartSequenceRecording() override
    {
        if (recording)
            return false;
        recording = true;
        sounds.clear();
        return true;
    }
    // Closes the sequence as one line giving the count of sounds recorded since the start and the
    // repeat. For example, three RecordSound calls then StopSequenceRecording(2) give "3 sounds
    // x2". Stopping when not recording returns false and adds nothing.
    bool StopSequenceRecording(uint8_t repeat) override
    {
        if (!recording)
            return false;
        recording = false;
        sequences.push_back(std::to_string(sounds.size()) + " sounds x" + std::to_string(repeat));
        return true;
    }
    // Sounds are kept even outside a sequence, but the next successful StartSequenceRecording
    // clears them.
    void RecordSound(uint16_t sound, uint16_t x, uint16_t y, uint16_t z) override
    {
        sounds.push_back(std::to_string(sound) + "@" + std::to_string(x) + "," + std::to_string(y) + "," +
                         std::to_string(z));
    }
    void RecordAnimation(const AnimationStep& a) override
    {
        animations.push_back(std::to_string(a.serial) + " " + std::to_string(a.action) + "/" + std::to_string(a.frames) +
                             "/" + std::to_string(a.value3) + "/" + std::to_string(a.value4) + "/" +
                             std::to_string(a.reverse) + "/" + std::to_string(a.value6));
    }
    // One line per request, with the two serials in hex and every other field in decimal. snprintf
    // cuts a line longer than the 200-byte buffer instead of writing past it.
    static std::string describe(const char* kind, const EffectRequest& e)
    {
        char line[200];
        std::snprintf(line, sizeof line, "%s type %u src %x dst %x graphic %u at %d,%d,%d to %d,%d,%d speed %u hue %u mode %u",
                      kind, e.type, e.sourceSerial, e.targetSerial, e.graphic, e.sourceX, e.sourceY, e.sourceZ,
                      e.targetX, e.targetY, e.targetZ, e.speed, e.hue, e.renderMode);
        return line;
    }
    std::vector<std::string> effects, sequences, sounds, animations;
    bool recording = false;
};

/** System messages go into the window log, in its order. */
class RecordingText final : public TextServices {
public:
    // Holds a reference, so the vector must outlive this recorder. RecordingGameServices keeps
    // both as members, with the log declared before this recorder.
    explicit RecordingText(std::vector<std::string>& log) : log_(log) {}
    void AddSystemMessage(int32_t hue, int32_t font, const char* text) override
    {
        log_.push_back(std::string("message ") + text + " hue " + std::to_string(hue) + " font " + std::to_string(font));
    }

private:
    std::vector<std::string>& log_;
};

// Each positioned sound is kept as "sound@x,y,z" and each loop-sound change by its number, in call
// order.
class RecordingSound final : public SoundServices {
public:
    void PlaySoundAt(int sound, int x, int y, int z) override
    {
        played.push_back(std::to_string(sound) + "@" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z));
    }
    void SetLoopSound(int sound) override { loops.push_back(sound); }
    std::vector<std::string> played;
    std::vector<int> loops;
};

class RecordingMusic final : public MusicServices {
public:
    void PlaySong(int song, int mayClose, int force) override
    {
        // Joined as "song/mayClose/force", so a test compares all three arguments in one string.
        songs.push_back(std::to_string(song) + "/" + std::to_string(mayClose) + "/" + std::to_string(force));
    }
    std::vector<std::string> songs;
};

class RecordingMessageGumps final : public GumpManagerServices {
public:
    // Only the text is kept. The parent and the three ints are ignored, and the handler gets a
    // null gump back.
    CGump* ShowMessageGump(const char* text, CGump*, int, int, int) override
    {
        messages.emplace_back(text);
        return nullptr;
    }
    // Copies the bytes, so a test can inspect a server gump packet after the dispatch buffer is
    // gone.
    void OnServerGumpPacket(const uint8_t* bytes, size_t length) override { serverGumps.emplace_back(bytes, bytes + length); }
    void CloseGenericGumps(uint32_t gumpId, uint32_t button) override
    {
        closed.push_back(std::to_string(gumpId) + "/" + std::to_string(button));
    }
    std::vector<std::string> messages;
    std::vector<Bytes> serverGumps;
    std::vector<std::string> closed;
};

class RecordingConnection final : public CPacketSink {
public:
    // Always reports success and keeps a copy of each outgoing packet in send order.
    bool SendPacket(const uint8_t* bytes, size_t length) override
    {
        sent.emplace_back(bytes, bytes + length);
        return true;
    }
    bool PastLoginPhase() const override { return pastLogin; }
    std::vector<Bytes> sent;
    // Returned by PastLoginPhase; it starts true and a test may change it.
    bool pastLogin = true;
};

/** The recording effects, texts, sound, music and message gumps, installed while it lives. */
struct RecordingGameServices {
    // Members are built before this body runs, so every pointer handed to the setters already
    // points at a constructed recorder.
    RecordingGameServices()
    {
        SetEffectServices(&effects);
        SetTextServices(&textLog);
        SetSoundServices(&sound);
        SetMusicServices(&music);
        SetGumpServices(&messageGumps);
    }
    // Uninstalls in the reverse of the install order, before the members are destroyed, so no
    // installed service pointer is left aimed at a destroyed recorder.
    ~RecordingGameServices()
    {
        SetGumpServices(nullptr);
        SetMusicServices(nullptr);
        SetSoundServices(nullptr);
        SetTextServices(nullptr);
        SetEffectServices(nullptr);
    }
    // A copy would hold recorders that are not the installed ones, and its destructor would
    // uninstall the originals, so copying is deleted.
    RecordingGameServices(const RecordingGameServices&) = delete;
    RecordingGameServices& operator=(const RecordingGameServices&) = delete;

    CallLog log;
    RecordingEffects effects;
    // Bound to log.calls. It is declared after log, so that vector already exists when this
    // constructor takes the reference.
    RecordingText textLog{log.calls};
    RecordingSound sound;
    RecordingMusic music;
    RecordingMessageGumps messageGumps;
};

/** The test world with its player (serial 1) and the handlers installed over recording services. */
class GameHandlerTest : public testsupport::WorldTest, protected RecordingGameServices {
protected:
    // Base classes, RecordingGameServices among them, are constructed before this body, so the
    // recording services are already installed. The handler table is cleared before the session
    // handlers go in, so no earlier test's handler stays. No server session remains current.
    GameHandlerTest()
    {
        ResetPacketHandlers();
        InstallSessionHandlers();
        testsupport::InstallWalkServices(true);
        resetSession();
        SetMainConnection(&connection);
        ClearServerSessions();
        SetCurrentServerSession(nullptr);
    }
    // Runs before the base destructors, so the recording services are still installed while the
    // gump manager shuts down. The def tables, handlers, session and config store are then reset
    // for the next test.
    ~GameHandlerTest() override
    {
        // The windows the handlers opened go with the test, before its world does.
        CGumpManager::shutdown();
        SetMainConnection(nullptr);
        DefTables::Unload();
        ResetPacketHandlers();
        resetSession();
        ResetConfigStore();
    }

    /** Every part of the session back to a fresh one, as a log-out leaves it. */
    static void resetSession()
    {
        // Installs a full set of parts so ResetSession has every part to reset, then installs an
        // empty set so none stays installed after the reset.
        InstallSessionState(ClientSessionParts());
        ResetSession();
        InstallSessionState({});
    }

    /** Hands the packet to its id's handler from a buffer of exactly its size. */
    static void dispatch(const Bytes& packet) { testsupport::HandToHandler(packet); }
    /** Every prefix shorter than the packet (a truncated variable packet keeps its claimed length). */
    static void dispatchEveryPrefix(const Bytes& packet)
    {
        // n + 1 runs from 1 to size - 1. A 5-byte packet is sent as prefixes of 1, 2, 3 and 4
        // bytes, never whole, and a packet of 0 or 1 bytes sends nothing.
        for (size_t n = 0; n + 1 < packet.size(); ++n) {
            const Bytes prefix(packet.begin(), packet.begin() + static_cast<long>(n) + 1);
            dispatch(prefix);
        }
    }

    /** The nine remap tables, empty but for the texts given. */
    void loadDefTables(const std::map<std::string, std::string>& texts)
    {
        // Each call makes a new directory, and replacing the unique_ptr releases the previous one.
        defDir = std::make_unique<testsupport::TempDir>();
        for (const char* n : {"sound.def", "music.def", "anim1.def", "anim2.def", "anim3.def", "anim4.def", "art.def",
                              "body.def", "corpse.def"}) {
            // A table not named in texts is written as an empty file, so all nine files exist for
            // Load.
            auto it = texts.find(n);
            defDir->write(n, it != texts.end() ? it->second : "");
        }
        const std::string before = kzdata::dataSettings().hdPath;
        // The data path points at the temporary directory only for the Load call, then gets its
        // earlier value back.
        kzdata::dataSettings().hdPath = defDir->path().string();
        ASSERT_TRUE(DefTables::Load());
        kzdata::dataSettings().hdPath = before;
    }

    CMobile* addMobile(uint32_t serial, int x = 101, int y = 100)
    {
        // Goes through CObjectManager::HandleMove with 400 as the second argument to mobile(). The
        // dynamic_cast gives null if the object placed is not a CMobile.
        return dynamic_cast<CMobile*>(CObjectManager::HandleMove(mobile(serial, 400, x, y)));
    }
    CDynamicObj* addItem(uint32_t serial, uint16_t graphic, int x = 101, int y = 101)
    {
        // item() is given serial 0, and the wanted serial is set on the record afterwards.
        ObjectRecord r = item(0, graphic, x, y);
        r.serial = serial;
        return CObjectManager::HandleMove(r);
    }

    RecordingConnection connection;
    std::unique_ptr<testsupport::TempDir> defDir;
};


} // namespace gametest
