/** @file Fuzz target: bytes received on the message socket, split into lines at zero units, each line read by the message line's readers. */
#include "client/core/kz_report.h"
#include "client/net/client_sock.h"
#include "client/net/message_line.h"
#include "client/net/net_facilities.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

/** Reads every split line as the dispatcher would: its command letter and the fields of its kind. */
class LineReader final : public NetHost {
public:
    void MessageServiceMessage(const char16_t* text, size_t units) override
    {
        const std::u16string_view line(text, std::min(units, kMaxMessageLineUnits));
        const std::u16string_view rest = line.size() >= 2 ? line.substr(2) : std::u16string_view();
        uint32_t id = 0;
        std::u16string name;
        switch (GmsLineCommand(line)) {
        case u'i': ParseGmChatRequest(rest, id, name, 256); break;
        case u'm': sink_ += GmChatLineText(rest).size(); break;
        case u'k': sink_ += GmsSystemText(line).size(); break;
        default: break;
        }
        sink_ += id + name.size();
    }

private:
    size_t sink_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        KZReport::setStateForTests(true, false);
        netFacilities().resolver = nullptr;
        static LineReader reader;
        netHostSlot().install(&reader);
        return true;
    }();
    (void)ready;
    CGMSSock socket;
    // The input arrives in two pieces, as two receives would bring it.
    const size_t half = size / 2;
    socket.AppendReceived(data, half);
    socket.SplitMessages();
    socket.AppendReceived(data + half, size - half);
    socket.SplitMessages();
    return 0;
}
