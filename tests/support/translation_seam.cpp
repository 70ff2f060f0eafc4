/** @file The translation link reaching a helper through a fake socket. */
#include "tests/support/translation_seam.h"

#include "client/data/translation_link.h"
#include "platform/net/tcp_socket.h"

#include <memory>

namespace testsupport {

TranslationSeam::~TranslationSeam()
{
    stop();
}

void TranslationSeam::stop()
{
    // The link owns the fake socket, so the link is reset before the borrowed pointer is dropped.
    LanguageTranslationServer::setSocketFactory(nullptr);
    LanguageTranslationServer::resetForTests();
    socket_ = nullptr;
}

bool TranslationSeam::start()
{
    // Uninstalling first restarts the link from a clean state. The factory is set before install
    // so that install's connection is made through the fake, and `socket_` captures it.
    LanguageTranslationServer::uninstall();
    LanguageTranslationServer::enable();
    LanguageTranslationServer::setSocketFactory([this] {
        auto socket = std::make_unique<platform::FakeTcpSocket>();
        socket_ = socket.get();
        return socket;
    });
    LanguageTranslationServer::install();
    LanguageTranslationServer::setUserLanguageCode("enu");
    return LanguageTranslationServer::isConnected();
}

std::vector<TranslationAsked> TranslationSeam::asked() const
{
    std::vector<TranslationAsked> out;
    if (socket_ == nullptr)
        return out;
    const std::vector<uint8_t>& bytes = socket_->sent();
    // Each request is a 12-byte header whose first four bytes are the little-endian id, followed
    // by UTF-16LE text ending in a NUL unit; bytes 07 00 00 00 give id 7.
    for (size_t at = 0; at + 12 <= bytes.size();) {
        TranslationAsked a;
        a.id = static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
        at += 12;
        for (; at + 1 < bytes.size(); at += 2) {
            const char16_t c = static_cast<char16_t>(bytes[at] | bytes[at + 1] << 8);
            if (c == 0)
                break;
            a.text.push_back(c);
        }
        // Skips the NUL unit that ends the text.
        at += 2;
        out.push_back(a);
    }
    return out;
}

void TranslationSeam::answer(int32_t id, const std::u16string& text)
{
    if (socket_ == nullptr)
        return;
    // Mirrors the request layout: the id in the first four bytes, the rest of the header zero,
    // then the text and two NUL bytes.
    std::vector<uint8_t> reply(12, 0);
    for (int i = 0; i < 4; ++i)
        reply[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(id) >> (8 * i));
    for (char16_t c : text) {
        reply.push_back(static_cast<uint8_t>(c));
        reply.push_back(static_cast<uint8_t>(c >> 8));
    }
    reply.push_back(0);
    reply.push_back(0);
    socket_->pushIncoming(reply);
    // Runs the link's pass so the queued reply is delivered now.
    LanguageTranslationServer::Packet::update();
}

} // namespace testsupport
