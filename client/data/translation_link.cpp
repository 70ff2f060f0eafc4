/** @file The translation server link: helper start, bounded non-blocking connect, requests and stream-cut replies. */
#include "client/data/translation_link.h"

#include "client/data/language_manager.h"

#include "client/core/byte_reader.h"
#include "client/core/file_manager.h"
#include "client/core/kz_report.h"

#include "platform/clock/clock.h"
#include "platform/instance/named_instance.h"
#include "platform/message_box/message_box.h"
#include "platform/net/socket_wait.h"
#include "platform/net/tcp_socket.h"
#include "platform/platform.h"
#include "platform/process/process.h"

#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace {

// One request from the time request() accepts it until kMaxPending trimming or uninstall() removes
// it. The language codes are copied in at request time, so a later setSourceLanguage does not
// change what this record was sent with. translation stays empty until a reply with the same id
// arrives; it then holds the prefix followed by the received text.
struct PendingRecord {
    TranslationCallback callback = nullptr;
    void* userData = nullptr;
    int32_t value = 0;
    std::u16string text;
    std::optional<std::u16string> prefix;
    char source[4] = {};
    char target[4] = {};
    int32_t id = 0;
    bool translated = false;
    std::u16string translation;
};

// Everything the link knows, kept in one process-wide object. The shown code sets connecting and
// connected so that at most one of them is true. started means a helper is running, whether this
// client spawned it or found another one already running.
struct LinkState {
    bool installed = false;
    bool enabled = false;
    bool started = false;
    bool connected = false;
    bool connecting = false;
    // An address or port left at 0 makes install() fall back to local host and kDefaultPort.
    uint32_t address = 0;
    uint16_t port = 0;
    std::string translatorName;
    // Always NUL-terminated, because setNFWMarker copies at most 15 characters into the zeroed
    // array.
    char marker[16] = {};
    // Only the first character of each setting is kept.
    char glossaries = 0;
    char documentType = 0;
    char userCode[4] = {};
    char sourceCode[4] = {};
    std::optional<int64_t> process; // the helper, when this client started it
    std::unique_ptr<platform::TcpSocket> socket;
    // Tick counts. They are compared by unsigned or signed differences, so the comparisons still
    // work when the counter wraps.
    uint32_t connectBegan = 0;
    uint32_t nextAttempt = 0;
    std::vector<uint8_t> outgoing; // requests not yet taken by the socket
    std::vector<uint8_t> incoming; // bytes received and not yet a whole reply
    // Text ids start at 1. uninstall() does not reset the counter, so ids keep counting across
    // reinstalls.
    int32_t nextId = 1;
    std::deque<PendingRecord> pending; // newest first
    // Empty means platform::makeTcpSocket is used.
    std::function<std::unique_ptr<platform::TcpSocket>()> socketFactory;
};

// A function-local static, built on first use, so nothing depends on static initialisation order.
LinkState& link()
{
    static LinkState s;
    return s;
}

/** The first two letters decide whether two codes name the same language. */
bool sameLanguage(const char* a, const char* b)
{
    return asciiEqualIgnoringCase(a, b, 2);
}

uint32_t now()
{
    return platform::current().clock->tickCount();
}

std::unique_ptr<platform::TcpSocket> newSocket()
{
    LinkState& s = link();
    return s.socketFactory ? s.socketFactory() : platform::makeTcpSocket();
}

void putLe32(std::vector<uint8_t>& out, uint32_t v)
{
    // Writes the lowest byte first: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

/** The third letter of the code in bits 16-23 and the code's language id below. */
uint32_t languageWord(const char* code)
{
    // For example, with "enu" the third letter 'u' (0x75) becomes 0x750000, and the language id is
    // OR'ed into the low bits.
    return static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16 | LanguageManager::getLanguageId(code);
}

// Unsent bytes and a partial reply are thrown away because their place in the stream is lost.
// Pending records stay, so translatedText still answers for replies that were already delivered.
// With neither flag set, update() stops using the socket, and later requests are only recorded.
void dropConnection(const char* why)
{
    LinkState& s = link();
    KZReport::warning("LanguageTranslationServer: %s\n", why);
    if (s.socket)
        s.socket->close();
    s.connected = false;
    s.connecting = false;
    s.outgoing.clear();
    s.incoming.clear();
}

/** Hands the socket what it takes now; the rest waits for the next pass. */
void flushOutgoing()
{
    LinkState& s = link();
    // send may take only part of the buffer; the bytes it took are erased from the front and the
    // rest is tried again.
    while (s.connected && !s.outgoing.empty()) {
        const platform::NetResult r = s.socket->send(s.outgoing.data(), s.outgoing.size());
        if (r.status == platform::NetStatus::Ok && r.bytes > 0) {
            s.outgoing.erase(s.outgoing.begin(), s.outgoing.begin() + static_cast<std::ptrdiff_t>(r.bytes));
        } else if (r.status == platform::NetStatus::WouldBlock || r.status == platform::NetStatus::Ok) {
            // Ok with 0 bytes is treated like WouldBlock: stop for this pass and retry on the next
            // update().
            return;
        } else {
            dropConnection("the translation server closed the connection.");
            return;
        }
    }
}

/** One non-blocking step of the connect; gives up once the time allowed has passed. */
void stepConnect()
{
    LinkState& s = link();
    const uint32_t t = now();
    // Checked before anything else, using an unsigned difference. For example, began 0xFFFFFF00
    // and now 0x00000100 gives 512 ms, not a huge value.
    if (t - s.connectBegan >= LanguageTranslationServer::kConnectTimeoutMs) {
        KZReport::warning("LanguageTranslationServer: no connection to the translation server on port %u within %u "
                          "ms. translations are off.\n",
                          static_cast<unsigned>(s.port), static_cast<unsigned>(LanguageTranslationServer::kConnectTimeoutMs));
        // After a timeout, queued requests are dropped but pending records remain. Both flags are
        // now false, so no new connect is started.
        if (s.socket)
            s.socket->close();
        s.connecting = false;
        s.outgoing.clear();
        return;
    }
    // Waits out the retry pause. For example, if nextAttempt is t+100, then at t+40 the signed
    // difference is -60 and the function returns.
    if (static_cast<int32_t>(t - s.nextAttempt) < 0)
        return;
    if (!s.socket)
        s.socket = newSocket();
    // A non-blocking connect is called again on each step. WouldBlock means it is still in
    // progress, and the next update() asks again.
    const platform::NetResult r = s.socket->connect(s.address, s.port);
    if (r.status == platform::NetStatus::Ok) {
        s.connected = true;
        s.connecting = false;
        KZReport::message("LanguageTranslationServer: connected to the translation server on port %u.\n",
                          static_cast<unsigned>(s.port));
    } else if (r.status != platform::NetStatus::WouldBlock) {
        // A socket that an error closed is replaced; the helper may not be listening yet.
        s.socket = newSocket();
        s.nextAttempt = t + LanguageTranslationServer::kConnectRetryMs;
    }
}

// nextAttempt is set to the start time so that the first step tries straight away.
void beginConnect()
{
    LinkState& s = link();
    s.socket = newSocket();
    s.connecting = true;
    s.connectBegan = now();
    s.nextAttempt = s.connectBegan;
    stepConnect();
}

/** Cuts every whole reply off the front of the received bytes and delivers it. */
void deliverReplies()
{
    LinkState& s = link();
    // Loops until no whole reply is left, so one receive that holds several replies delivers them
    // all.
    for (;;) {
        // Checked again on every pass, because a callback may have called uninstall(), which
        // clears incoming and pending.
        if (!s.installed || !s.connected)
            return;
        int32_t id = 0;
        std::u16string received;
        if (!cutTranslationReply(s.incoming, id, received)) {
            // A stream that has grown past kMaxReplyBytes with no terminating NUL unit, for
            // example 65537 bytes, is dropped.
            if (s.incoming.size() > LanguageTranslationServer::kMaxReplyBytes)
                dropConnection("a reply from the translation server is too long. dropping the connection.");
            return;
        }

        // Newest records are searched first. A reply whose id was trimmed or cleared finds no
        // record and is discarded.
        PendingRecord* record = nullptr;
        for (PendingRecord& r : s.pending)
            if (r.id == id) {
                record = &r;
                break;
            }
        if (!record)
            continue;
        // A second reply for the same id overwrites the translation and calls the callback again.
        if (record->translated)
            KZReport::warning("LanguageTranslationServer::Packet::update: Packet already translated!\n");
        record->translation = (record->prefix ? *record->prefix : std::u16string()) + received;
        record->translated = true;
        // The callback may make new requests or uninstall the link: keep what it needs apart.
        const TranslationCallback callback = record->callback;
        void* userData = record->userData;
        const int32_t value = record->value;
        const std::optional<std::u16string> prefix = record->prefix;
        // A null callback is allowed; the translation is then only readable through
        // translatedText.
        if (callback)
            callback(userData, value, prefix ? prefix->c_str() : nullptr, received.c_str());
    }
}

} // namespace

// Scans from byte 12 in steps of two, so a NUL is only recognised on a whole UTF-16 unit. Example:
// a 12-byte header, then 48 00 69 00 00 00, gives end 18, id from bytes 0-3, and text "Hi". Bytes
// 4-11 are skipped.
bool cutTranslationReply(std::vector<uint8_t>& received, int32_t& id, std::u16string& text)
{
    // The text starts at byte 12 in whole UTF-16 units; the reply ends just past its NUL unit.
    size_t end = 0;
    for (size_t at = 12; at + 1 < received.size(); at += 2) {
        if (received[at] == 0 && received[at + 1] == 0) {
            end = at + 2;
            break;
        }
    }
    if (end == 0)
        return false;
    ByteReader reply(received.data(), end);
    id = reply.s32le();
    reply.seek(12);
    text.clear();
    // Stops when two bytes remain, so the terminating NUL unit is not added to the text.
    while (reply.remaining() > 2)
        text.push_back(static_cast<char16_t>(reply.u16le()));
    // Only this reply's bytes are removed; any bytes of the next reply stay at the front.
    received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(end));
    return true;
}

// Works only once until uninstall(). When not enabled it just marks the link installed, and
// request() then returns -1.
void LanguageTranslationServer::install()
{
    LinkState& s = link();
    if (s.installed)
        return;
    if (s.enabled) {
        // Either value being 0 resets both. For example, port 0 with an address given also returns
        // the address to local host.
        if (s.address == 0 || s.port == 0) {
            s.address = kLocalHost;
            s.port = kDefaultPort;
        }
        // An empty translator name is given a fixed default.
        if (s.translatorName.empty())
            s.translatorName = "Lexara";
        if (s.address == kLocalHost) {
            if (!s.started) {
                // When another running helper is found, nothing is spawned and no connect begins.
                // request() then hands out ids but only records the requests.
                if (platform::NamedInstance::exists(kInstanceName)) {
                    // Someone else's helper is running: use it as started, without a connection of ours.
                    s.started = true;
                } else {
                    const std::string folder = FileManager::getHDPath();
                    // The arguments are the program path, "-p=" with the port (for example
                    // "-p=28888"), and "-d=" with the folder; the folder is also the working
                    // directory.
                    const std::vector<std::string> argv = {folder + kProgramName,
                                                           "-p=" + std::to_string(s.port), "-d=" + folder};
                    s.process = platform::current().processes->spawn(argv, folder);
                    // If spawning fails, started stays false, so request() returns -1 until an
                    // uninstall() and install() succeed.
                    if (s.process) {
                        beginConnect();
                        s.started = true;
                    } else {
                        KZReport::warning("LanguageTranslationServer::install: cannot start '%s'.\n",
                                          argv[0].c_str());
                    }
                }
            }
        } else {
            platform::showMessageBox("LanguageTranslationServer::install:",
                                     "currently no support for translationServerIPAddress != 0x7f000001 (127.0.0.1)",
                                     platform::BoxIcon::Warning);
        }
    }
    // Set on every path, so repeated install() calls do nothing, even after a failure.
    s.installed = true;
}

void LanguageTranslationServer::uninstall()
{
    LinkState& s = link();
    if (!s.installed)
        return;
    // Only a helper that this client spawned is terminated. When the helper belonged to someone
    // else, started stays set after uninstall().
    if (s.process) {
        platform::current().processes->terminate(*s.process);
        s.process.reset();
        s.started = false;
    }
    if (s.socket)
        s.socket->close();
    // sourceCode, address, port, marker, enabled and nextId are kept. Clearing pending makes
    // translatedText return null for every id.
    s.socket.reset();
    s.connected = false;
    s.connecting = false;
    s.outgoing.clear();
    s.incoming.clear();
    s.pending.clear();
    s.translatorName.clear();
    std::memset(s.userCode, 0, sizeof s.userCode);
    s.installed = false;
}

void LanguageTranslationServer::enable()
{
    // Only sets the flag. install() and request() both check it, so it must be set before
    // install() for anything to start.
    link().enabled = true;
}

void LanguageTranslationServer::setIPAddress(uint32_t address)
{
    link().address = address;
}

void LanguageTranslationServer::setPort(uint16_t port)
{
    link().port = port;
}

void LanguageTranslationServer::setTranslatorName(const char* name)
{
    // A null name becomes empty, which install() replaces with the default.
    link().translatorName = name ? name : "";
}

void LanguageTranslationServer::setNFWMarker(const char* marker)
{
    char* out = link().marker;
    // Zeroes the marker first, so a null marker leaves it empty and a long one is cut to 15
    // characters.
    std::memset(out, 0, sizeof link().marker);
    if (marker)
        std::strncpy(out, marker, sizeof link().marker - 1);
}

void LanguageTranslationServer::setTopicalGlossaries(const char* text)
{
    link().glossaries = text ? text[0] : '\0';
}

void LanguageTranslationServer::setDocumentType(const char* text)
{
    link().documentType = text ? text[0] : '\0';
}

void LanguageTranslationServer::setUserLanguageCode(const char* code)
{
    // A null code leaves the previous user code in place.
    if (!code) {
        platform::showMessageBox("LanguageTranslationServer::setUserLanguageCode:",
                                 "! ul. not setting user language code", platform::BoxIcon::Warning);
        return;
    }
    copyLanguageCode(link().userCode, code);
}

bool LanguageTranslationServer::setSourceLanguage(const char* code)
{
    LinkState& s = link();
    // Refuses null, empty, or a code in the same language as the user code, for example "ENG" when
    // the user code is "enu". The previous source code is kept in that case.
    if (!code || code[0] == '\0' || sameLanguage(code, s.userCode))
        return false;
    copyLanguageCode(s.sourceCode, code);
    return true;
}

int32_t LanguageTranslationServer::Packet::generateId()
{
    LinkState& s = link();
    // For example, nextId 0x7FFFFFFF is returned, and the unsigned add (which avoids signed
    // overflow) leaves INT32_MIN. The next call then warns, returns 1 and moves on to 2.
    if (s.nextId <= 0) {
        platform::showMessageBox("LanguageTranslationServer::Packet::generateId:",
                                 "Warning. Text Id has wrapped. Restarting at id=1.", platform::BoxIcon::Warning);
        s.nextId = 2;
        return 1;
    }
    const int32_t id = s.nextId;
    s.nextId = static_cast<int32_t>(static_cast<uint32_t>(s.nextId) + 1u);
    return id;
}

int32_t LanguageTranslationServer::Packet::request(const WideChar* prefix, const WideChar* text,
                                                   TranslationCallback callback, void* userData, int32_t value)
{
    LinkState& s = link();
    // Returns -1 when the link is not ready, when there is no source language or it matches the
    // user's, or when the text is null. Otherwise the id is 1 or more.
    if (!s.installed || !s.enabled || !s.started || s.sourceCode[0] == '\0' || sameLanguage(s.sourceCode, s.userCode) ||
        !text)
        return -1;

    PendingRecord record;
    record.callback = callback;
    record.userData = userData;
    record.value = value;
    record.text = text;
    if (prefix)
        record.prefix = std::u16string(prefix);
    std::memcpy(record.source, s.sourceCode, 4);
    std::memcpy(record.target, s.userCode, 4);
    record.id = generateId();
    const int32_t id = record.id;

    // A request made while the connection is still being set up waits in the send bytes and
    // goes out once it stands; one made without any connection of ours is only recorded.
    if (s.connected || s.connecting) {
        // Example for id 7 and text "Hi": 07 00 00 00, a 4-byte source word, a 4-byte target word,
        // 48 00 69 00, then 00 00, which is 22 bytes in all.
        putLe32(s.outgoing, static_cast<uint32_t>(id));
        putLe32(s.outgoing, languageWord(record.source));
        putLe32(s.outgoing, languageWord(record.target));
        for (char16_t c : record.text) {
            s.outgoing.push_back(static_cast<uint8_t>(c));
            s.outgoing.push_back(static_cast<uint8_t>(c >> 8));
        }
        s.outgoing.push_back(0);
        s.outgoing.push_back(0);
    }
    s.pending.push_front(std::move(record));
    // Requests whose reply never came must not pile up for the whole run.
    while (s.pending.size() > kMaxPending)
        s.pending.pop_back();
    // Does nothing until the connection stands; while connecting, the bytes wait for update().
    flushOutgoing();
    return id;
}

// Meant to be called on every main-loop pass. It steps the connect, flushes requests, takes one
// receive of up to kReceiveSize bytes, and delivers whole replies; anything more waits for the
// next call.
void LanguageTranslationServer::Packet::update()
{
    LinkState& s = link();
    if (!s.installed || !s.enabled)
        return;
    if (s.connecting)
        stepConnect();
    if (!s.connected)
        return;
    flushOutgoing();
    // Flushing may have dropped the connection.
    if (!s.connected)
        return;

    uint8_t buffer[kReceiveSize];
    const platform::NetResult r = s.socket->receive(buffer, sizeof buffer);
    if (r.status == platform::NetStatus::Closed) {
        dropConnection("the translation server closed the connection.");
        return;
    }
    if (r.status == platform::NetStatus::Error) {
        KZReport::error("LanguageTranslationServer::Packet::update: receive failed (error %d).\n", r.errorCode);
        dropConnection("the connection to the translation server failed.");
        return;
    }
    // WouldBlock, or Ok with no bytes, means nothing has arrived yet.
    if (r.status != platform::NetStatus::Ok || r.bytes == 0)
        return;
    s.incoming.insert(s.incoming.end(), buffer, buffer + r.bytes);
    deliverReplies();
}

void LanguageTranslationServer::Packet::addToWait(platform::SocketWaitList& list)
{
    const LinkState& s = link();
    // Nothing is added without a socket, or when neither connecting nor connected.
    if (!s.installed || !s.enabled || s.socket == nullptr || !(s.connecting || s.connected))
        return;
    // The second argument is set while a connect is under way or requests are waiting to be sent.
    list.add(*s.socket, s.connecting || !s.outgoing.empty());
}

bool LanguageTranslationServer::isInstalled() { return link().installed; }
bool LanguageTranslationServer::isEnabled() { return link().enabled; }
bool LanguageTranslationServer::isStarted() { return link().started; }
bool LanguageTranslationServer::isConnected() { return link().connected; }
bool LanguageTranslationServer::isConnecting() { return link().connecting; }
uint32_t LanguageTranslationServer::address() { return link().address; }
uint16_t LanguageTranslationServer::port() { return link().port; }
// The pointer stays valid until the name is changed or cleared.
const char* LanguageTranslationServer::translatorName() { return link().translatorName.c_str(); }
const char* LanguageTranslationServer::nfwMarker() { return link().marker; }
const char* LanguageTranslationServer::userLanguageCode() { return link().userCode; }
size_t LanguageTranslationServer::pendingCount() { return link().pending.size(); }

// Null when the request was never answered, was trimmed, or was cleared by uninstall(). The
// pointer lasts only as long as its record.
const WideChar* LanguageTranslationServer::translatedText(int32_t id)
{
    for (const PendingRecord& r : link().pending)
        if (r.id == id && r.translated)
            return r.translation.c_str();
    return nullptr;
}

void LanguageTranslationServer::setSocketFactory(std::function<std::unique_ptr<platform::TcpSocket>()> factory)
{
    link().socketFactory = std::move(factory);
}

void LanguageTranslationServer::resetForTests()
{
    LinkState& s = link();
    // The factory is held aside because the state is then replaced wholesale, which also returns
    // nextId to 1.
    auto factory = std::move(s.socketFactory);
    // Forces uninstall() to run in full, closing the socket and terminating a spawned helper, even
    // when install() was never called.
    s.installed = true;
    uninstall();
    s = LinkState();
    s.socketFactory = std::move(factory);
}

void LanguageTranslationServer::setNextIdForTests(int32_t id)
{
    link().nextId = id;
}
