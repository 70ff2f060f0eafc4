/** @file Sending a messenger mail: the sender the mail text names, taken from the login and the shard. */
#pragma once

#include "client/world/messenger_store.h"

#include <cstddef>
#include <optional>
#include <string>

class MessengerSink;
class MailbagServices;

/** What a mail is sent with: the three editor flags, the texts and the sender number. */
struct MessengerMailArguments {
    bool editRecipient = false;
    std::u16string toAddress;
    std::u16string toName;
    bool useAccountName = false;
    bool editSubject = false;
    std::u16string subject;
    bool editBody = false;
    std::u16string body;
    /** The title only an editing window shows. */
    std::u16string title;
    /** The sender number text; none: the player's messenger number. */
    std::optional<std::u16string> senderNumber;
};

/** The sender of this client's mail: the account, the character (or player) and the shard played. */
MailSender CurrentMailSender(bool useAccountName, const std::optional<std::u16string>& number);

/**
 * Sends a mail at once when no editor flag is set; the bytes queued, or 0. With an editor flag the
 * mail is left to the compose window, which opens prefilled, and nothing is sent.
 */
size_t SendMessengerMail(const MessengerMailArguments& mail);

/**
 * The messenger store's host in the running client: its commands go out on the message line the
 * text boxes use, and the open lists and paperdolls are told of new data.
 */
MessengerHost& MessengerWindowsHost();
/** The message line's messenger lines ("/s", "/b", "/r", the state) kept by the messenger store. */
MessengerSink& MessengerStoreSink();
/** The paperdoll's mailbag: the store's unread count, and a double click opens the mailbox. */
MailbagServices& MessengerMailbag();
