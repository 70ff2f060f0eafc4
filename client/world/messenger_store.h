/** @file The messenger store: message headers and address entries the message service sends, under one lock, with their text parsers, the mail date parser and the mail text. */
#pragma once

#include "client/core/service_slot.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/** One message of the message list: who it is for and from, its subject and date, and its body once loaded. */
struct MessageHeader {
    std::u16string toName;
    std::u16string toAddress;
    std::u16string fromName;
    std::u16string fromAddress;
    std::u16string subject;
    /** month/day/two-digit year, or empty when the date text could not be read. */
    std::u16string displayDate;
    /** Orders messages of one recipient: seconds, counting 365-day years since 1900. */
    int64_t sortTime = 0;
    uint32_t id = 0;
    uint8_t bodyLoaded = 0;
    std::u16string body;
    /** The "Read: " digit less '0'; 0 is unread. */
    int32_t readFlag = 0;
};

/** One line of the address book: `<address> "name" (extra)`. */
struct AddressEntry {
    std::u16string address;
    std::u16string name;
    std::u16string extra;
    /** The extra text starts with a code unit 1 to 5: listed first, shown by name only. */
    uint8_t marked = 0;
};

/**
 * What the store asks of the rest of the client: commands on the message line, and the windows
 * that show the store told of new data. The defaults send nothing (there is no message line) and
 * tell no window.
 */
class MessengerHost {
public:
    virtual ~MessengerHost() = default;
    /** Whether the message line stands (a message socket with an open socket). */
    virtual bool LineUp() { return false; }
    /** Sends a command line of this type; the bytes queued, 0 when there is no message line. */
    virtual size_t SendCommand(int /*type*/, std::u16string_view /*text*/) { return 0; }
    /** A message list was parsed: the open mailbox lists rebuild their rows. */
    virtual void MessagesArrived() {}
    /** An address book was parsed: the open address lists rebuild their rows. */
    virtual void AddressesArrived() {}
    /** Re-lays out the open messenger windows and redraws the paperdolls' mailbags. */
    virtual void RefreshWindows() {}
};
ServiceSlot<MessengerHost>& messengerHostSlot();
MessengerHost& messengerHost();

/** The message line's command types the store and the mail text send. */
namespace messenger_command {
constexpr int kAddressBook = 2;
constexpr int kMail = 7;
constexpr int kAcknowledge = 8;
constexpr int kMessageList = 9;
} // namespace messenger_command

/**
 * The messenger store. Every read and write of the two tables happens under one re-entrant lock
 * (`Lock`): a parse holds it while it tells the windows, which take it again to copy what they show.
 * Every new list or address book rebuilds a table and every removal shifts it: windows never keep
 * pointers or indexes into the tables. They hold a message by its id and an address entry by its
 * address and name, look it up at each use, and copy the texts they draw while holding the lock;
 * drawing never takes it.
 * Main thread, apart from the lock's own guarantee.
 */
class Messenger {
public:
    /** Each table keeps at most this many records; further blocks and lines are ignored. */
    static constexpr size_t kMaxStored = 1999;
    /** Every text field keeps at most this many units. */
    static constexpr size_t kFieldUnits = 255;
    /** A body keeps at most this many units (a received line holds no more). */
    static constexpr size_t kMaxBodyUnits = 30000;

    /** Messenger states. */
    static constexpr int kUnavailable = 0;
    static constexpr int kWaiting = 1;
    static constexpr int kListed = 2;
    static constexpr int kProcessing = 3;

    using Guard = std::lock_guard<std::recursive_mutex>;
    /** The one lock of the store (re-entrant on the same thread). */
    static std::recursive_mutex& Lock();

    static int State();
    static void SetState(int state);

    // ---- Messages -------------------------------------------------------------------------
    /** State 3; the message table emptied. */
    static void ClearMessages();
    /** The message table emptied (the state kept). */
    static void FreeMessages();
    /**
     * Parses the text of a message-list line (its prefix removed) into the table, which the caller
     * cleared; then, when an address-book notice was among the blocks, asks for the address book
     * (command 2), and tells the mailbox lists.
     */
    static void ParseMessageList(std::u16string_view text);
    /**
     * Parses one header block of the message text from position at (the line after its id line)
     * and stores its record (or none); returns the position after the block.
     */
    static size_t ParseHeaderBlock(std::u16string_view text, size_t at, uint32_t id);
    /**
     * Stores the body of a mail-text line (its prefix removed); the index of its message, or -1
     * when no stored message has its id or the service says it is gone (then a new list is asked for).
     */
    static int StoreBody(std::u16string_view text);
    /** Removes the message at index (an index outside the table does nothing). */
    static void RemoveMessage(int index);
    /** Marks the message at index read (an index outside the table does nothing). */
    static void MarkRead(int index);
    static int CountUnread();
    static int MessageCount();
    /** A copy of the message at index, nullopt outside the table. */
    static std::optional<MessageHeader> MessageAt(int index);
    /** The index of the message with this id, -1 when none has it. */
    static int FindMessage(uint32_t id);
    /** A copy of the whole table. */
    static std::vector<MessageHeader> Messages();
    /** The table itself, for a caller that holds the lock for as long as it reads it. */
    static const std::vector<MessageHeader>& MessagesLocked();

    static void RefreshWindows();

    // ---- Addresses ------------------------------------------------------------------------
    static void ClearAddresses();
    static void FreeAddresses();
    /**
     * Parses the text of an address-book line (its prefix removed) into the table, which the
     * caller cleared: one entry a line up to a line that starts with '.'; then tells the address lists.
     */
    static void ParseAddressBook(std::u16string_view text);
    /** Adds the entry of one address line in its sorted place (nothing when the table is full). */
    static void AddAddress(std::u16string_view line);
    static void RemoveAddress(int index);
    /**
     * Replaces the extra text of the entry at index, cut to a field's units, in its place (the
     * table is sorted again by the next address book); an index outside the table does nothing.
     */
    static void SetAddressExtra(int index, std::u16string_view extra);
    static int AddressCount();
    static std::optional<AddressEntry> AddressAt(int index);
    /**
     * The index of the entry with this address and name (exact units); without one of that name,
     * of the first entry with the address (the same recipient, renamed); -1 when none has it.
     */
    static int FindAddress(std::u16string_view address, std::u16string_view name);
    static std::vector<AddressEntry> Addresses();
    static const std::vector<AddressEntry>& AddressesLocked();

    /** The one reset of the store: empties both tables and sets state 0 (a logout; tests). */
    static void Reset();
    /** As Reset leaves it: both tables empty, state 0. */
    static bool IsFresh();

private:
    /** ParseHeaderBlock over a text that holds no zero unit. */
    static size_t parseHeaderBlock(std::u16string_view text, size_t at, uint32_t id);
};

/**
 * The text in brackets after the first opening unit of source's first line: up to the closing unit
 * (')' for '(', '>' for '<', '}' for '{', ']' for '[', the opening unit itself otherwise), the end
 * of the line or capacity - 1 units; empty when the line has no opening unit.
 */
std::u16string ExtractBracketedText(std::u16string_view source, char16_t open, size_t capacity);

namespace mail_date {
constexpr int kOk = 0;
constexpr int kMissing = -1;
constexpr int kNotAccepted = -2;
constexpr int kNotConvertible = -3;
constexpr int kNoLocalTime = -4;
/** The zone offset in minutes east of UTC of a zone text, nullopt when the text is not a zone. */
std::optional<int> ZoneOffset(std::string_view zone);
} // namespace mail_date

/**
 * Reads a mail date, "Wed, Jan 5 10:30:00 2009 EST" (weekday of four characters, month, day,
 * time, year, zone; without the zone the time is UTC), into the local broken-down time of that
 * moment. 0, or one of the mail_date codes.
 */
int ParseMailDate(const char* text, std::tm* out);

/** The display date of a broken-down time: month/day/two-digit year ("1/5/09"). */
std::u16string MailDisplayDate(const std::tm& time);
/** The sort time of a broken-down time: seconds, minutes, hours, the day of the year and 365-day years since 1900. */
int64_t MailSortTime(const std::tm& time);

/** The host name of the message service's mail addresses. */
inline constexpr std::u16string_view kMessengerMailDomain = u"messenger.kz.invalid";

/** Who sends a mail, as the mail text names them. */
struct MailSender {
    /** The sender number text; empty: the player's messenger number in decimal. */
    std::u16string number;
    int32_t messengerNumber = -1;
    bool useAccountName = false;
    std::u16string accountName;
    /** The character played; empty: the player's name. */
    std::u16string characterName;
    std::u16string playerName;
    /** The shard played; empty: "Nowhere". */
    std::u16string shardName;
};

/**
 * The mail text: the To line with "(dummy)", the From line with the sender's number at the
 * messenger's domain and the sender's name, the Subject line, an empty line and the body.
 */
std::u16string BuildMailText(std::u16string_view toAddress, std::u16string_view toName, const MailSender& sender,
                             std::u16string_view subject, std::u16string_view body);
/** Sends the mail text as command 7; the bytes queued, or 0. */
size_t SendMailText(std::u16string_view mailText);
