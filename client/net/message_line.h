/** @file The message line's commands (what the client sends to the message service) and the messenger's side of the lines it receives. */
#pragma once

#include "client/core/service_slot.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/** The command types of the message line; any other type goes out as an echo line. */
enum GmsCommand : int {
    kGmsEcho = 0,
    kGmsWebPage = 1,
    kGmsAddressBook = 2,
    kGmsAddAddress = 3,
    kGmsDeleteAddress = 4,
    kGmsAddressView = 5,
    kGmsReadMail = 6,
    kGmsSendMail = 7,
    kGmsConsumed = 8,
    kGmsMessageList = 9,
    kGmsChatJoin = 10,
    kGmsChatEnd = 11,
    kGmsChatLine = 12,
    kGmsMailboxClosed = 13,
    kGmsMessageWindow = 14,
    kGmsUnused = 15,
};

/** The prefix a command type goes out with ("ECHO: " for a type outside 1-15). */
std::u16string_view GmsCommandPrefix(int type);

/**
 * The line of a command: its prefix, its text and CR LF; types 2, 9 and 13 carry no text, so
 * theirs is dropped.
 */
std::u16string BuildGmsCommandLine(int type, std::u16string_view text);

/**
 * Queues a command on the message socket: the line of BuildGmsCommandLine with its zero unit.
 * Without a message socket nothing is queued and the result is 0; otherwise the bytes queued
 * (the socket's count: a line that does not fit is not queued). A type 9 command also tells the
 * messenger that a list is awaited (state 1).
 */
size_t SendGMSCommand(int type, std::u16string_view text);
/** The same with 8-bit text, each byte widened to a unit. */
size_t SendGMSCommandAscii(int type, const char* text);

// ---- Reading received lines (the dispatcher of the lines lives with the windows it feeds) ----------

/** A received line keeps at most this many units (60,000 bytes); the rest is cut. */
inline constexpr size_t kMaxMessageLineUnits = 30000;

/** The command letter of a received line: its second character in lower case when it starts with '/', else 0. */
char16_t GmsLineCommand(std::u16string_view line);
/**
 * The text after "/i": the decimal number after any blanks is the session id and the text after
 * the first blank that follows it (at most maxName units) the game master's name.
 */
void ParseGmChatRequest(std::u16string_view rest, uint32_t& id, std::u16string& name, size_t maxName);
/** The text after "/m": past a blank, the session id and the name, each ended by a blank, comes the line. */
std::u16string_view GmChatLineText(std::u16string_view rest);
/** A "/K" line's system text: from its fourth character up to the first CR or LF. */
std::u16string_view GmsSystemText(std::u16string_view line);

/** Whether the message socket exists and holds an open socket (the running client never opens one). */
bool MessageSocketConnected();

/**
 * Where the message line delivers the messenger's lines: the store of mails and addresses
 * implements it and the program installs it. Each text comes with its two-letter prefix removed.
 * The default keeps nothing and reports no unread mail.
 */
class MessengerSink {
public:
    virtual ~MessengerSink() = default;
    /** The messenger's state: 0 when a message socket is made (anew), 1 waiting for a list (after "/p" or a type 9 command). */
    virtual void SetState(int /*state*/) {}
    /** "/b": the address table is cleared and refilled from the text. */
    virtual void AddressBook(std::u16string_view /*text*/) {}
    /**
     * "/s": the message table is cleared and refilled from the text, the state becomes 2 and the
     * message list windows are refreshed; returns the number of unread messages afterwards.
     */
    virtual int MessageList(std::u16string_view /*text*/) { return 0; }
    /** "/r": one mail's text; its body is stored (and the mailbox's pending request answered). */
    virtual void MailText(std::u16string_view /*text*/) {}
    /** The unread messages now (the minimized messenger windows' icon). */
    virtual int UnreadCount() { return 0; }
};
ServiceSlot<MessengerSink>& messengerSinkSlot();
MessengerSink& messengerSink();
