/** @file The loopback test server kernel. */
#include "tests/support/loopback_server.h"

#include "client/net/cipher_constants.h"

#include <nettle/md5.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The code table as the protocol text gives it: bit count/code in hexadecimal, symbols 0 to 256.
const char* const kCodeText =
    "2/0 5/1F 6/22 7/34 7/75 6/28 6/3B 7/32 8/E0 8/62 7/56 8/79 9/19D 8/97 6/2A 7/57 "
    "8/71 8/5B 9/1CC 8/A7 7/25 7/4F 8/66 8/7D 9/191 9/1CE 7/3F 9/90 8/59 8/7B 8/91 8/C6 "
    "6/2D 9/186 8/6F 9/93 10/1CC 8/5A 10/1AE 10/1C0 9/148 9/14A 9/82 10/19F 9/171 9/120 9/E7 10/1F3 "
    "9/14B 9/100 9/190 6/13 9/161 9/125 9/133 9/195 9/173 9/1CA 9/86 9/1E9 9/DB 9/1EC 9/8B 9/85 "
    "5/A 8/96 8/9C 9/1C3 9/19C 9/8F 9/18F 9/91 9/87 9/C6 9/177 9/89 9/D6 9/8C 9/1EE 9/1EB "
    "9/84 9/164 9/175 9/1CD 8/5E 9/88 9/12B 9/172 9/10A 9/8D 9/13A 9/11C 10/1E1 10/1E0 9/187 10/1DC "
    "10/1DF 7/74 9/19F 8/8D 8/E4 7/79 9/0EA 9/E1 8/40 7/41 9/10B 9/B0 8/6A 8/C1 7/71 7/78 "
    "8/B1 9/14C 7/43 8/76 7/66 7/4D 9/8A 6/2F 8/C9 9/CE 9/149 9/160 10/1BA 10/19E 10/39F 9/E5 "
    "9/194 9/184 9/126 7/30 8/6C 9/121 9/1E8 10/1C1 10/11D 10/163 10/385 10/3DB 10/17D 10/106 10/397 10/24E "
    "7/2E 8/98 10/33C 10/32E 10/1E9 9/BF 10/3DF 10/1DD 10/32D 10/2ED 10/30B 10/107 10/2E8 10/3DE 10/125 10/1E8 "
    "9/E9 10/1CD 10/1B5 9/165 10/232 10/2E1 11/3AE 11/3C6 11/3E2 10/205 10/29A 10/248 10/2CD 10/23B 11/3C5 10/251 "
    "10/2E9 10/252 9/1EA 11/3A0 11/391 10/23C 11/392 11/3D5 10/233 10/2CC 11/390 10/1BB 11/3A1 11/3C4 10/211 10/203 "
    "9/12A 10/231 11/3E0 10/29B 11/3D7 10/202 11/3AD 10/213 10/253 10/32C 10/23D 10/23F 10/32F 10/11C 10/384 10/31C "
    "10/17C 10/30A 10/2E0 10/276 10/250 11/3E3 10/396 10/18F 10/204 10/206 10/230 10/265 10/212 10/23E 11/3AC 11/393 "
    "11/3E1 10/1DE 11/3D6 10/31D 11/3E5 11/3E4 10/207 11/3C7 10/277 11/3D4 8/C0 10/162 10/3DA 10/124 10/1B4 10/264 "
    "10/33D 10/1D1 10/1AF 10/39E 10/24F 11/373 10/249 11/372 9/167 10/210 10/23A 10/1B8 11/3AF 10/18E 10/2EC 7/62 "
    "4/D ";

// The packet lengths of ids 0x00 to 0xCC as the protocol text gives them.
const char* const kLengthText =
    "104 5 7 var 2 5 5 7 14 5 11 266 var 3 var 61 "
    "215 var var 10 6 9 1 var var var var 37 var 5 4 8 "
    "19 8 3 26 7 20 5 2 5 1 5 2 2 17 15 10 "
    "5 1 2 2 10 653 var 8 7 9 var var var 2 37 var "
    "201 var var 553 713 5 var 11 73 93 5 9 var var 6 2 "
    "var var var 2 12 1 11 110 106 var var 4 2 73 var 49 "
    "5 9 15 13 1 4 var 21 var var 3 9 19 3 14 var "
    "28 var 5 2 var 35 16 17 var 9 var 2 var 13 2 var "
    "62 var 2 39 69 2 var var 66 var var var 11 var var var "
    "19 65 var 99 var 9 var 2 var 26 var 258 309 51 var var "
    "3 9 9 9 149 var var 4 var var 5 var var var var 13 "
    "var var var var var 64 9 var var 3 6 9 3 var var var "
    "36 var var var 6 203 1 49 2 6 6 7 var ";

// One entry of the code table: the low `bits` bits of `value` are the code, and HuffmanEncode
// writes them from the most significant down.
struct Code {
    int bits = 0;
    uint32_t value = 0;
};

// Parses kCodeText once, on the first call, by splitting each item at its slash into a decimal bit
// count and a hexadecimal code. Exactly 257 entries must come out: one for each byte value 0 to
// 255 and one for the end symbol 256 that HuffmanEncode writes after every packet. If the count is
// wrong, a logic_error is thrown and the static stays unset, so the next call parses again.
const std::vector<Code>& codes()
{
    static const std::vector<Code> table = [] {
        std::vector<Code> parsed;
        std::istringstream in(kCodeText);
        std::string item;
        while (in >> item) {
            const size_t slash = item.find('/');
            parsed.push_back(Code{std::stoi(item.substr(0, slash)),
                                  static_cast<uint32_t>(std::stoul(item.substr(slash + 1), nullptr, 16))});
        }
        if (parsed.size() != 257)
            throw std::logic_error("code table: wrong number of codes");
        return parsed;
    }();
    return table;
}

// Parses kLengthText once. "var" becomes 0, and PacketLengthAt and MakePacket read 0 as a packet
// whose length is written big-endian in its second and third bytes. The table must hold 0xCD
// entries, one for each id from 0x00 to 0xCC.
const std::vector<long>& lengths()
{
    static const std::vector<long> table = [] {
        std::vector<long> parsed;
        std::istringstream in(kLengthText);
        std::string item;
        while (in >> item)
            parsed.push_back(item == "var" ? 0 : std::stol(item));
        if (parsed.size() != 0xCD)
            throw std::logic_error("length table: wrong number of ids");
        return parsed;
    }();
    return table;
}

// Returns true only when poll reports the descriptor ready within the timeout. A timeout returns 0
// and an error returns -1, so both give false. revents is not looked at, so POLLERR or POLLHUP
// also counts as ready.
bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

} // namespace

// ---- The keystreams -------------------------------------------------------------------------

LoginKeystream::LoginKeystream(uint32_t seed)
{
    // A = ((~S low) ^ c2) : (S low ^ c1), B = ((~S high) ^ c3) : (S high ^ c4), halves high:low.
    const uint32_t lowS = seed & 0xFFFF;
    // Worked example: seed 0x12345678 gives lowS 0x5678 and highS 0x1234, and each half is
    // combined with its setup constant as the comment above shows.
    const uint32_t highS = seed >> 16;
    a_ = (((~lowS) & 0xFFFF) ^ netcipher::kSetup2) << 16 | (lowS ^ netcipher::kSetup1);
    b_ = (((~highS) & 0xFFFF) ^ netcipher::kSetup3) << 16 | (highS ^ netcipher::kSetup4);
}

uint8_t LoginKeystream::next()
{
    // The key byte is the low byte of a_ from before the step.
    const uint8_t key = static_cast<uint8_t>(a_);
    const uint32_t inner = ((b_ >> 1) | (a_ << 31)) ^ netcipher::kStep1;
    const uint32_t newB = ((inner >> 1) | (a_ << 31)) ^ netcipher::kStep2;
    const uint32_t newA = ((a_ >> 1) | (b_ << 31)) ^ netcipher::kStep3;
    // Both new words are computed from the old a_ and b_, so neither is assigned until both exist.
    a_ = newA;
    b_ = newB;
    return key;
}

// XOR in place, so the same call encrypts and decrypts. Each call moves the stream forward by
// count bytes, so calls must follow the byte order of the connection.
void LoginKeystream::apply(uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        bytes[i] ^= next();
}

// The Twofish key is the seed's four bytes, most significant first, repeated four times: seed
// 0x0A0B0C0D gives 0A 0B 0C 0D four times over.
GameKeystream::GameKeystream(uint32_t seed)
{
    uint8_t key[16];
    for (int repeat = 0; repeat < 4; ++repeat) {
        key[repeat * 4 + 0] = static_cast<uint8_t>(seed >> 24);
        key[repeat * 4 + 1] = static_cast<uint8_t>(seed >> 16);
        key[repeat * 4 + 2] = static_cast<uint8_t>(seed >> 8);
        key[repeat * 4 + 3] = static_cast<uint8_t>(seed);
    }
    twofish128_set_key(&context_, key);
    // The 256-byte table starts as the values 0 to 255. Each of its sixteen 16-byte blocks is then
    // encrypted in place, and first_ keeps that first table for ReceiveKeyFor.
    for (int i = 0; i < 256; ++i)
        block_[i] = static_cast<uint8_t>(i);
    for (int b = 0; b < 16; ++b)
        twofish_encrypt(&context_, 16, block_ + 16 * b, block_ + 16 * b);
    std::memcpy(first_, block_, sizeof first_);
}

uint8_t GameKeystream::next()
{
    // Once all 256 bytes are used, the whole table is encrypted again in place. Bytes 256 to 511
    // of the stream are therefore the first table encrypted a second time.
    if (used_ == sizeof block_) {
        for (int b = 0; b < 16; ++b)
            twofish_encrypt(&context_, 16, block_ + 16 * b, block_ + 16 * b);
        used_ = 0;
    }
    return block_[used_++];
}

void GameKeystream::apply(uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        bytes[i] ^= next();
}

// Builds its own stream from the seed, so the key does not depend on how far game_ has run. The
// key is the MD5 of that 256-byte first table, and send cycles through its 16 bytes.
Bytes ReceiveKeyFor(uint32_t seed)
{
    const GameKeystream stream(seed);
    md5_ctx md5;
    md5_init(&md5);
    md5_update(&md5, 256, stream.firstBlock());
    Bytes key(16);
    md5_digest(&md5, 16, key.data());
    return key;
}

// ---- Coding and framing ---------------------------------------------------------------------

Bytes HuffmanEncode(const Bytes& packet)
{
    // Bits collect most significant first in pendingBits, and a byte is emitted each time eight
    // are gathered.
    Bytes out;
    uint32_t pendingBits = 0;
    int pendingCount = 0;
    auto put = [&](const Code& code) {
        for (int bit = code.bits - 1; bit >= 0; --bit) {
            pendingBits = pendingBits << 1 | ((code.value >> bit) & 1);
            if (++pendingCount == 8) {
                out.push_back(static_cast<uint8_t>(pendingBits));
                pendingBits = 0;
                pendingCount = 0;
            }
        }
    };
    for (uint8_t byte : packet)
        put(codes()[byte]);
    // The end symbol closes every packet, so each packet's coding ends with it.
    put(codes()[256]);
    // Any bits left over are padded with zeros at the low end: three pending bits 101 become 101
    // shifted left by 5, which is 0xA0.
    if (pendingCount > 0)
        out.push_back(static_cast<uint8_t>(pendingBits << (8 - pendingCount)));
    return out;
}

// Returns 0 when more bytes are needed to know the length, -1 for an id past the table, and
// otherwise the packet's whole length. For a "var" id that length is read from bytes 1 and 2 and
// includes the id and the length field.
long PacketLengthAt(const uint8_t* data, size_t available)
{
    if (available == 0)
        return 0;
    if (data[0] >= lengths().size())
        return -1;
    const long fixed = lengths()[data[0]];
    if (fixed != 0)
        return fixed;
    if (available < 3)
        return 0;
    return static_cast<long>(data[1]) << 8 | data[2];
}

// Stops at the first unknown id or at a packet that runs past the end. Any bytes after that point
// are left out of the result.
std::vector<Bytes> SplitPackets(const Bytes& bytes)
{
    std::vector<Bytes> out;
    for (size_t at = 0; at < bytes.size();) {
        const long length = PacketLengthAt(bytes.data() + at, bytes.size() - at);
        if (length <= 0 || at + static_cast<size_t>(length) > bytes.size())
            break;
        out.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + static_cast<size_t>(length)));
        at += static_cast<size_t>(length);
    }
    return out;
}

// For a "var" id the length written is the body plus 3 for the id and the length field: a 10-byte
// body gives 00 0D. Only the low 16 bits of that total are written. An id past the table gets no
// length field.
Bytes MakePacket(uint8_t id, const Bytes& body)
{
    Bytes packet{id};
    if (id < lengths().size() && lengths()[id] == 0) {
        const size_t total = body.size() + 3;
        packet.push_back(static_cast<uint8_t>(total >> 8));
        packet.push_back(static_cast<uint8_t>(total));
    }
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

// ---- The server -----------------------------------------------------------------------------

LoopbackServer::LoopbackServer(uint16_t port)
{
    // With port 0 the system picks a free port, and getsockname reads the real one back into
    // port_.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        throw std::runtime_error("loopback server: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    const int reuse = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("loopback server: cannot listen");
    port_ = ntohs(address.sin_port);
}

// Closes the client connection before the listening socket.
LoopbackServer::~LoopbackServer()
{
    close();
    if (listener_ >= 0)
        ::close(listener_);
}

uint16_t LoopbackServer::refusedPort()
{
    // Bind a port, then let it go without listening: nothing answers there for the test's time.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// With a client connected, only the client is polled. POLLOUT is asked for only while outgoing_
// holds bytes, so a loop wakes to flush only when there is something to write. With no client, the
// listener is polled so the next accept can run.
void LoopbackServer::addPollHandles(std::vector<pollfd>& out) const
{
    if (client_ >= 0)
        out.push_back({client_, static_cast<short>(POLLIN | (outgoing_.empty() ? 0 : POLLOUT)), 0});
    else if (listener_ >= 0)
        out.push_back({listener_, POLLIN, 0});
}

// Peeks one byte without blocking. Only a return of 0, an orderly shutdown by the peer, counts as
// closed. Data waiting or EAGAIN both report open, and a peeked byte stays in the socket for pump.
bool LoopbackServer::peerClosed() const
{
    if (client_ < 0)
        return true;
    uint8_t byte = 0;
    return ::recv(client_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// Drops any earlier client first and clears every buffer and counter for the new connection, so
// nothing from one connection carries into the next. The accepted socket is non-blocking, which
// readSeed, pump and flush rely on.
bool LoopbackServer::accept(int timeoutMs)
{
    close();
    if (!waitFor(listener_, POLLIN, timeoutMs))
        return false;
    client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    pending_.clear();
    outgoing_.clear();
    received_.clear();
    sentCount_ = 0;
    record_.clear();
    // When KZ_SHARD_RECORD names a folder, each connection gets its own file named by process id
    // and by a counter shared by every server in the process. send appends each game-phase packet
    // there before coding it.
    if (const char* folder = std::getenv("KZ_SHARD_RECORD"); folder != nullptr && *folder != 0 && client_ >= 0) {
        static int connections = 0;
        record_ = std::string(folder) + "/session-" + std::to_string(::getpid()) + "-" + std::to_string(++connections);
    }
    return client_ >= 0;
}

// The socket is non-blocking, so an empty read fails with EAGAIN. The loop then waits in 10 ms
// slices until all four bytes arrive, the peer closes, another error occurs, or the deadline
// passes.
bool LoopbackServer::readSeed(int timeoutMs)
{
    uint8_t bytes[4];
    size_t got = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got < 4 && client_ >= 0) {
        const ssize_t n = ::recv(client_, bytes + got, 4 - got, 0);
        if (n > 0) {
            got += static_cast<size_t>(n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return false;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        waitFor(client_, POLLIN, 10);
    }
    // The seed is big-endian: bytes 01 02 03 04 give 0x01020304. From it the login stream, the
    // game stream and the receive key are all rebuilt, and sentCount_ is reset so the key index
    // starts again at 0.
    seed_ = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
            static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
    login_ = LoginKeystream(seed_);
    game_ = GameKeystream(seed_);
    receiveKey_ = ReceiveKeyFor(seed_);
    sentCount_ = 0;
    return true;
}

// Drains the socket until it would block. Each chunk is decrypted with the stream of the current
// phase, or kept as is in any other phase. Decryption must come before framing, because lengths
// are read from the plain bytes. Returns false once the peer has closed, after framing whatever
// arrived before that.
bool LoopbackServer::pump()
{
    if (client_ < 0)
        return false;
    uint8_t chunk[4096];
    for (;;) {
        const ssize_t n = ::recv(client_, chunk, sizeof chunk, 0);
        if (n > 0) {
            if (phase_ == Phase::Login)
                login_.apply(chunk, static_cast<size_t>(n));
            else if (phase_ == Phase::Game)
                game_.apply(chunk, static_cast<size_t>(n));
            pending_.insert(pending_.end(), chunk, chunk + n);
            continue;
        }
        if (n == 0) {
            frameIncoming();
            return false;
        }
        if (errno == EINTR)
            continue;
        break;
    }
    frameIncoming();
    return true;
}

// Moves each complete packet from pending_ to received_ in order. A partial packet, or an id past
// the table, stops framing and leaves its bytes in pending_.
void LoopbackServer::frameIncoming()
{
    for (;;) {
        const long length = PacketLengthAt(pending_.data(), pending_.size());
        if (length <= 0 || pending_.size() < static_cast<size_t>(length))
            return;
        received_.emplace_back(pending_.begin(), pending_.begin() + length);
        pending_.erase(pending_.begin(), pending_.begin() + length);
    }
}

// Before the Game phase, packets go out exactly as given. In the Game phase each packet is
// recorded in plain form, then coded, then XORed with receiveKey_ at sentCount_ mod 16. sentCount_
// counts coded bytes across every send since readSeed, so the 17th coded byte uses key byte 0
// again.
void LoopbackServer::send(const Bytes& packet)
{
    if (phase_ != Phase::Game) {
        sendRaw(packet);
        return;
    }
    if (!record_.empty())
        if (std::FILE* f = std::fopen(record_.c_str(), "ab")) {
            std::fwrite(packet.data(), 1, packet.size(), f);
            std::fclose(f);
        }
    Bytes coded = HuffmanEncode(packet);
    for (uint8_t& byte : coded)
        byte ^= receiveKey_[sentCount_++ % 16];
    sendRaw(coded);
}

// Only queues the bytes; nothing reaches the socket until flush.
void LoopbackServer::sendRaw(const Bytes& bytes)
{
    outgoing_.insert(outgoing_.end(), bytes.begin(), bytes.end());
}

// Writes at most maxBytes from the queue, so a test can deliver a stream in pieces, and leaves the
// rest queued. When the socket buffer is full it waits in 10 ms slices. MSG_NOSIGNAL makes a
// closed peer give an error instead of SIGPIPE. Returns the number of bytes written.
size_t LoopbackServer::flush(size_t maxBytes)
{
    size_t written = 0;
    while (client_ >= 0 && written < maxBytes && !outgoing_.empty()) {
        const size_t want = std::min(maxBytes - written, outgoing_.size());
        const ssize_t n = ::send(client_, outgoing_.data(), want, MSG_NOSIGNAL);
        if (n > 0) {
            outgoing_.erase(outgoing_.begin(), outgoing_.begin() + n);
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            waitFor(client_, POLLOUT, 10);
            continue;
        }
        break;
    }
    return written;
}

void LoopbackServer::closeAbruptly()
{
    if (client_ < 0)
        return;
    // A linger with a zero timeout makes close reset the connection instead of ending it in order.
    // Bytes still in outgoing_ are never sent.
    linger hard{1, 0};
    ::setsockopt(client_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(client_);
    client_ = -1;
}

void LoopbackServer::close()
{
    // Closes the connection in the normal way. outgoing_ keeps its bytes until the next accept
    // clears it.
    if (client_ >= 0)
        ::close(client_);
    client_ = -1;
}

void LoopbackServer::script(std::vector<Step> steps)
{
    // Replaces any steps not yet run.
    steps_.assign(steps.begin(), steps.end());
}

// Steps run strictly in order. Each waits for the oldest received packet whose id is its onId.
// Packets of other ids are passed over but kept. The first step with no matching packet ends the
// run, even if a later step's packet is already there. Returns how many steps ran.
int LoopbackServer::runScript()
{
    int taken = 0;
    while (!steps_.empty()) {
        auto found = received_.begin();
        while (found != received_.end() && (*found)[0] != steps_.front().onId)
            ++found;
        if (found == received_.end())
            break;
        // The packet is copied before erase, because erase invalidates `found`.
        const Bytes packet = *found;
        received_.erase(found);
        const Step step = steps_.front();
        steps_.pop_front();
        // Answers go through send, so in the Game phase they are coded and keyed like every other
        // packet.
        for (const Bytes& answer : step.answer(packet))
            send(answer);
        ++taken;
    }
    return taken;
}

} // namespace testsupport
