/** @file The message line's commands and the messenger's slot. */
#include "client/net/message_line.h"

#include "client/net/client_sock.h"

KZ_SERVICE_SLOT(MessengerSink, messengerSinkSlot, "messenger")

MessengerSink& messengerSink()
{
    return messengerSinkSlot().get();
}

// The send-mail prefix already ends the line, so its text goes on a second line: type 7 with "hi"
// builds "/x\r\nhi\r\n".
std::u16string_view GmsCommandPrefix(int type)
{
    switch (type) {
    case kGmsWebPage: return u"/g ";
    case kGmsAddressBook: return u"/b ";
    case kGmsAddAddress: return u"/a ";
    case kGmsDeleteAddress: return u"/d ";
    case kGmsAddressView: return u"/v ";
    case kGmsReadMail: return u"/r ";
    case kGmsSendMail: return u"/x\r\n";
    case kGmsConsumed: return u"/o ";
    case kGmsMessageList: return u"/s ";
    case kGmsChatJoin: return u"/i ";
    case kGmsChatEnd: return u"/e ";
    case kGmsChatLine: return u"/m ";
    case kGmsMailboxClosed: return u"/y ";
    case kGmsMessageWindow: return u"/j ";
    case kGmsUnused: return u"/q ";
    default: return u"ECHO: ";
    }
}

std::u16string BuildGmsCommandLine(int type, std::u16string_view text)
{
    std::u16string line(GmsCommandPrefix(type));
    // Types 2, 9 and 13 lose their text: type 9 with any text builds "/s \r\n".
    if (type != kGmsAddressBook && type != kGmsMessageList && type != kGmsMailboxClosed)
        line.append(text);
    line.append(u"\r\n");
    return line;
}

size_t SendGMSCommand(int type, std::u16string_view text)
{
    if (MessageLine().socket == nullptr)
        return 0;
    std::u16string line = BuildGmsCommandLine(type, text);
    // A zero unit inside the text would end the line there: the line goes out up to it.
    const size_t zero = line.find(u'\0');
    if (zero != std::u16string::npos)
        line.resize(zero);
    // The messenger is set to state 1 before the line is queued, so it changes even when the queue
    // takes nothing.
    if (type == kGmsMessageList)
        messengerSink().SetState(1);
    return MessageLine().socket->QueueMessage(line.c_str());
}

size_t SendGMSCommandAscii(int type, const char* text)
{
    std::u16string wide;
    // Each byte goes through unsigned char, so bytes 0x80 to 0xFF become units U+0080 to U+00FF
    // instead of being sign-extended.
    for (const char* c = text != nullptr ? text : ""; *c != '\0'; ++c)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    return SendGMSCommand(type, wide);
}

bool MessageSocketConnected()
{
    return MessageLine().socket != nullptr && MessageLine().socket->HasSocket();
}

char16_t GmsLineCommand(std::u16string_view line)
{
    if (line.size() < 2 || line[0] != u'/')
        return 0;
    const char16_t c = line[1];
    // Adding 32 lowers an ASCII capital; any other character is returned as it is.
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

void ParseGmChatRequest(std::u16string_view rest, uint32_t& id, std::u16string& name, size_t maxName)
{
    size_t at = 0;
    while (at < rest.size() && rest[at] == u' ')
        ++at;
    id = 0;
    // Without digits the id stays 0; the id is a uint32_t, so a number too large for it wraps
    // modulo 2^32.
    while (at < rest.size() && rest[at] >= u'0' && rest[at] <= u'9') {
        id = id * 10 + static_cast<uint32_t>(rest[at] - u'0');
        ++at;
    }
    // The name starts after the first blank at or after the end of the digits; with no blank the
    // name is empty. Example: " 12 Bob" gives id 12 and name "Bob".
    const size_t blank = rest.find(u' ', at);
    name = blank == std::u16string_view::npos ? std::u16string() : std::u16string(rest.substr(blank + 1, maxName));
}

std::u16string_view GmChatLineText(std::u16string_view rest)
{
    // Example: " 7 Bob hello there" starts at 1, passes the blanks at 2 and 6, and returns "hello
    // there"; fewer than two blanks give an empty view.
    size_t at = !rest.empty() && rest[0] == u' ' ? 1 : 0;
    for (int field = 0; field < 2; ++field) {
        const size_t blank = rest.find(u' ', at);
        if (blank == std::u16string_view::npos)
            return {};
        at = blank + 1;
    }
    return rest.substr(at);
}

std::u16string_view GmsSystemText(std::u16string_view line)
{
    // Example: "/K hi\r\n" skips "/K " and returns "hi"; a line with no CR or LF returns
    // everything after its third unit.
    if (line.size() <= 3)
        return {};
    const std::u16string_view text = line.substr(3);
    return text.substr(0, text.find_first_of(u"\r\n"));
}
