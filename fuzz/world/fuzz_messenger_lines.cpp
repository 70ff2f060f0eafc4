/** @file Fuzz target: the message service's lines as the messenger store reads them, and mail dates. */
#include "client/world/messenger_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

/** The message line and the windows: nothing to tell. */
struct QuietHost final : MessengerHost {};

void checkFields(const std::u16string& field)
{
    if (field.size() > Messenger::kFieldUnits)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QuietHost host;
    messengerHostSlot().install(&host);
    if (size < 1)
        return 0;
    // The first byte picks the reader; the rest is the line's text in little-endian pairs.
    std::u16string text;
    text.reserve((size - 1) / 2);
    for (size_t i = 1; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    switch (data[0] % 4) {
    case 0:
        Messenger::ClearMessages();
        Messenger::ParseMessageList(text);
        break;
    case 1:
        // A list, then the body text for its first message.
        Messenger::ClearMessages();
        Messenger::ParseMessageList(text);
        if (const int index = Messenger::StoreBody(text); index >= Messenger::MessageCount())
            std::abort();
        break;
    case 2:
        Messenger::ClearAddresses();
        Messenger::ParseAddressBook(text);
        break;
    default: {
        const std::string narrow(reinterpret_cast<const char*>(data + 1), size - 1);
        std::tm t{};
        (void)ParseMailDate(narrow.c_str(), &t);
        (void)MailDisplayDate(t);
        break;
    }
    }
    if (Messenger::MessageCount() > static_cast<int>(Messenger::kMaxStored) ||
        Messenger::AddressCount() > static_cast<int>(Messenger::kMaxStored))
        std::abort();
    Messenger::Guard guard(Messenger::Lock());
    for (const MessageHeader& m : Messenger::MessagesLocked()) {
        checkFields(m.toName), checkFields(m.toAddress), checkFields(m.fromName), checkFields(m.fromAddress);
        checkFields(m.subject), checkFields(m.displayDate);
        if (m.body.size() > Messenger::kMaxBodyUnits)
            std::abort();
    }
    for (const AddressEntry& a : Messenger::AddressesLocked())
        checkFields(a.address), checkFields(a.name), checkFields(a.extra);
    return 0;
}
