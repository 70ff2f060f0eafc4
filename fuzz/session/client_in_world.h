/** @file Fuzz support for the session targets: the client started once on a sample install, a player entering its world for each input, server packets through their decoders and appliers, client actions between them, the state checked and let go after each input. */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CClientSock;

namespace worldfuzz {

/**
 * Once per process: a sample install written to a folder of the process's own, the client's
 * managers started on it in the order of its start-up with the wiring's services (a null main
 * window, no sound device, no intro, no login screens), every packet handler installed, the
 * land view cut to 5 x 5 cells, and an exit hook that ends an input instead of the process.
 */
void startClientOnce();

/**
 * The player (serial 0x101, body 400) enters the world on the game connection through the real
 * handlers: the login confirm at the install's start cell, a backpack with three items worn by the
 * player and open in its window, a mobile beside the player and a chest on the ground, then the
 * login complete. The high bits of `setUp` open windows as the player would: bit 4 the player's
 * paperdoll, bit 5 its status bar, bits 6 and 7 the neighbour's. Returns the connection.
 */
CClientSock* enterWorld(uint8_t setUp);

/**
 * Whether the client's state holds together: each object with a holder is in its holder's list
 * and in no other, each object of the store is in a list (the world's or a holder's), the look-up
 * by serial finds only objects of the store, each window's object is in the store or the world,
 * each window a window depends on (the owner, a container's open window) is alive. An empty
 * string when it does, else what is wrong.
 */
std::string inconsistency();

/**
 * After each input: aborts with the inconsistency when there is one, then lets go of what the
 * input made: every window but the world view, every object but the player, the game, walk and
 * connection state, the saved configuration. The world is left as a logout leaves it.
 */
void leaveWorld();

/**
 * The stream of an input: packets framed by the packet table (a fixed id its table length, a
 * variable id the big-endian length in bytes 1-2; a packet cut at the end of the input), and
 * between them client actions, each an id past the table (0xCD-0xFF) and a few bytes: a left
 * click, a double click, a drag, a right click, a key, typed text, or a pass of the game tick.
 * `packets` gets each run of packets between two actions.
 */
template <typename Packets>
void forEachRun(const uint8_t* data, size_t size, Packets&& packets);

/**
 * Runs a step of an input unless the client has ended itself during the input: a deliberate end
 * (code 0: the server's refusal of a character outside the character screen) ends the input, and
 * every install of the wiring the exit list took back (the windows' services and gump factories
 * among them) is made again, so that the next input finds the whole client; any other end is a
 * failure.
 */
void guarded(const std::function<void()>& step);

/** Runs one client action from the bytes at `at` (the id first); returns the bytes it took. */
size_t runAction(const uint8_t* data, size_t size);

/** The length of the packet at the head of the bytes by the packet table, cut to what is there; 0 for an id past the table. */
size_t framedLength(const uint8_t* data, size_t size);

/** Hands one packet to its id's handler from a buffer poisoned past its end. */
void applyPacket(const uint8_t* packet, size_t length);

/**
 * What one source of packets may make the client hold, however often the server sends its largest
 * packet: the fuzz targets' limit on one allocation (scripts/fuzz.sh, fuzz/replay_driver.cpp), so
 * that a store growing from packet to packet is caught as surely as one packet asking for too much.
 */
inline constexpr int64_t kHeldBytesBudget = int64_t{64} << 20;
/**
 * What a stream that mixes every kind may make the client hold: the windows and the objects, the
 * two kinds that come near their budget, may each fill theirs.
 */
inline constexpr int64_t kWorldHeldBytesBudget = 2 * kHeldBytesBudget;

/** The bytes the process's heap holds now (the sanitizer's count, or the C library's). */
int64_t heldBytes();
/** The bytes of every file in the client's install folder (where it writes its files) now. */
int64_t installBytes();

/** The families of the family targets, by the names their build gives them. */
std::vector<std::string> familyNames();

/**
 * The ids a family's target hands to their handlers: those whose handler the family's install
 * (and the world objects', which every family acts on) puts in place of the start-up table's.
 */
std::array<bool, 256> familyIds(const char* family);

/**
 * One input through the handlers of one family (byte 0 the set-up of enterWorld, the stream after it) (as named in the session: "world", "trade", ...)
 * and of the world's objects, which every family acts on: packets of other ids are passed over.
 */
int runFamily(const char* family, const uint8_t* data, size_t size);

template <typename Packets>
void forEachRun(const uint8_t* data, size_t size, Packets&& packets)
{
    size_t at = 0;
    while (at < size) {
        size_t end = at;
        while (end < size) {
            const size_t length = framedLength(data + end, size - end);
            if (length == 0)
                break;
            end += length;
        }
        if (end > at)
            packets(data + at, end - at);
        at = end;
        if (at < size)
            at += runAction(data + at, size - at);
    }
}

} // namespace worldfuzz
