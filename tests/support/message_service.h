/** @file A scripted message service: it answers the messenger's command lines on the injected message socket, keeps mailboxes and address books by messenger address, and delivers the mail the client sends. */
#pragma once

#include "tests/support/message_socket.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The service is written from the line protocol, apart from the client's code: it reads the
// command lines itself and writes the list, mail and address book lines the client parses. It
// serves one player (the mailbox the client is logged in to) and keeps any number of others, so
// a mail the player sends lands in its recipient's mailbox. Main thread; nothing blocks.

namespace testsupport {

/** One mail as the service keeps it. */
struct ServiceMail {
    uint32_t id = 0;
    std::u16string toAddress, toName, toExtra;
    std::u16string fromAddress, fromName;
    std::u16string subject;
    /** The Date line's text; empty: the service stamps it when the mail arrives. */
    std::u16string date;
    std::u16string body;
    bool read = false;
};

/** One entry of an address book: `<address> "name" (extra)`; an extra text starting with a unit 1-5 marks it. */
struct ServiceAddress {
    std::u16string address, name, extra;
};

/** One messenger address: its mail, its address book and the address-book notices waiting in its list. */
struct ServiceMailbox {
    std::u16string address;
    /** The name its mail is addressed to (the To line's quoted name). */
    std::u16string name;
    /** The mobile that plays it in the world (0: none), who a greeting card given to that mobile reaches. */
    uint32_t mobile = 0;
    std::vector<ServiceMail> mail;
    std::vector<ServiceAddress> book;
    /** Ids of the NEW_ADDRESS notices its next message list carries, until the client acknowledges them. */
    std::vector<uint32_t> notices;
};

class ScriptedMessageService {
public:
    /** The host name of every messenger address the service gives out (the client's mail domain). */
    static constexpr std::u16string_view kDomain = u"messenger.kz.invalid";
    /** "<number>@<domain>". */
    static std::u16string Address(int32_t number);

    /**
     * Serves the player's mailbox (made here) on an injected message socket of its own; with
     * `hearLines` the test hears the lines the service sends (see InjectedMessageSocket).
     */
    ScriptedMessageService(std::u16string playerAddress, std::u16string playerName, uint32_t playerMobile = 0,
                           bool hearLines = false);
    ScriptedMessageService(const ScriptedMessageService&) = delete;
    ScriptedMessageService& operator=(const ScriptedMessageService&) = delete;

    InjectedMessageSocket& socket() { return socket_; }

    /** Adds a mailbox (or returns the one of that address). */
    ServiceMailbox& addMailbox(const std::u16string& address, const std::u16string& name, uint32_t mobile = 0);
    /** The mailbox of an address, or null. */
    ServiceMailbox* mailbox(std::u16string_view address);
    ServiceMailbox& player() { return *mailbox(playerAddress_); }

    /**
     * Puts a mail into the mailbox of its to-address with a new id (its to-name and date filled in
     * when empty); returns the id, 0 when no mailbox has that address (it is kept in undelivered()).
     */
    uint32_t deliver(ServiceMail mail);
    /** Adds an entry to a mailbox's address book; with `notify` its next list carries a NEW_ADDRESS notice. */
    void addAddress(std::u16string_view mailboxAddress, ServiceAddress entry, bool notify);
    /**
     * The player gave its greeting card to a mobile (0xBB reached the game server): the player and
     * the mailbox that mobile plays exchange addresses, the player's list gets the notice and the
     * client is pinged at the next serve(). False when no mailbox plays that mobile.
     */
    bool greetingCardGiven(uint32_t mobile);
    /** Sends the player's address book ("/b") unasked. */
    void pushAddressBook();
    /** Sends a ping ("/p"): the client asks for its message list. */
    void ping();

    /**
     * Answers the command lines the client queued since the last call, and those its answers
     * bring about, until the client is quiet (a bounded number of rounds).
     */
    void serve();

    // ---- What the client did ----------------------------------------------------------------
    /** Every command line served, oldest first, as sent (prefix, text and line end). */
    const std::vector<std::u16string>& lines() const { return lines_; }
    /** The mails the player sent, as the service read them (with the ids they were delivered under, 0 when undelivered). */
    const std::vector<ServiceMail>& sent() const { return sent_; }
    /** Mails to an address no mailbox has. */
    const std::vector<ServiceMail>& undelivered() const { return undelivered_; }
    /** Message ids deleted, notice ids acknowledged, ids marked read, in order. */
    const std::vector<uint32_t>& deleted() const { return deleted_; }
    const std::vector<uint32_t>& acknowledged() const { return acknowledged_; }
    const std::vector<uint32_t>& markedRead() const { return markedRead_; }
    /** The address lines of the entries removed, and the address and new extra text of each description set. */
    const std::vector<std::u16string>& removedAddresses() const { return removed_; }
    const std::vector<std::pair<std::u16string, std::u16string>>& descriptions() const { return descriptions_; }
    int messageListsSent() const { return lists_; }
    int bodiesSent() const { return bodies_; }
    int addressBooksSent() const { return books_; }
    /** Times the client said the player left the mailbox. */
    int leftMailbox() const { return leftMailbox_; }
    /** What the client sent that the service could not take (a line it cannot read, an id it does not hold...). */
    const std::vector<std::string>& failures() const { return failures_; }

    // ---- The lines the service sends --------------------------------------------------------
    /** "/s" and the header blocks of a mailbox's mail, then its notices. */
    std::u16string MessageListLine(const ServiceMailbox& box) const;
    /** "/r", the id, the headers, an empty line, the body and the end mark; "DEAD" for an id the box lacks. */
    std::u16string MailLine(const ServiceMailbox& box, uint32_t id) const;
    /** "/b", one address line an entry and the closing ".". */
    static std::u16string AddressBookLine(const ServiceMailbox& box);
    static std::u16string AddressLineOf(const ServiceAddress& entry);

private:
    void answer(const std::u16string& line);
    void receiveMail(std::u16string_view text);
    void send(const std::u16string& line);
    void fail(const std::string& what) { failures_.push_back(what); }
    ServiceMail* findMail(ServiceMailbox& box, uint32_t id);

    InjectedMessageSocket socket_;
    std::u16string playerAddress_;
    std::map<std::u16string, ServiceMailbox, std::less<>> boxes_;
    uint32_t nextId_ = 100;
    int stamps_ = 0;
    bool pingWanted_ = false;

    std::vector<std::u16string> lines_;
    std::vector<ServiceMail> sent_;
    std::vector<ServiceMail> undelivered_;
    std::vector<uint32_t> deleted_, acknowledged_, markedRead_;
    std::vector<std::u16string> removed_;
    std::vector<std::pair<std::u16string, std::u16string>> descriptions_;
    int lists_ = 0, bodies_ = 0, books_ = 0, leftMailbox_ = 0;
    std::vector<std::string> failures_;
};

} // namespace testsupport
