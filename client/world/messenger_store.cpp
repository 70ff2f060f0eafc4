/** @file The messenger store, its parsers, the mail date and the mail text. */
#include "client/world/messenger_store.h"

#include "platform/clock/calendar.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>

KZ_SERVICE_SLOT(MessengerHost, messengerHostSlot, "messengerHost")

MessengerHost& messengerHost()
{
    return messengerHostSlot().get();
}

namespace {

// The lists are read and changed under lock. The lock is recursive, so a guarded method can call
// another guarded one (Reset calls FreeMessages). The state is atomic and is read and set without
// the lock.
struct MessengerState {
    std::recursive_mutex lock;
    std::atomic<int> state{Messenger::kUnavailable};
    std::vector<MessageHeader> messages;
    std::vector<AddressEntry> addresses;
    /** An address-book notice was among the blocks of the list being parsed. */
    bool addressBookChanged = false;
};

MessengerState& store()
{
    // Built on first use and shared by every caller.
    static MessengerState s;
    return s;
}

/** The text up to its first zero unit (the end of a received line). */
std::u16string_view untilZero(std::u16string_view text)
{
    const size_t zero = text.find(u'\0');
    return zero == std::u16string_view::npos ? text : text.substr(0, zero);
}

/** The line that starts at `at` (without its LF) and the position of the next one. */
std::u16string_view lineAt(std::u16string_view text, size_t at, size_t& next)
{
    // A last line without LF runs to the end and sets next to the text's size, which ends the
    // callers' loops.
    const size_t end = text.find(u'\n', at);
    if (end == std::u16string_view::npos) {
        next = text.size();
        return text.substr(at);
    }
    next = end + 1;
    return text.substr(at, end - at);
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

/** The decimal number at the start of a text (saturated at the largest 32-bit value), nullopt without digits. */
std::optional<uint32_t> leadingNumber(std::u16string_view text)
{
    // Reading stops at the first non-digit, and a large value saturates: "99999999999" gives
    // 4294967295.
    if (text.empty() || !isDigit(text[0]))
        return std::nullopt;
    uint64_t value = 0;
    for (size_t i = 0; i < text.size() && isDigit(text[i]); ++i)
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(text[i] - u'0'), UINT32_MAX);
    return static_cast<uint32_t>(value);
}

/** The id a line starts with when it starts a header block (a positive number), else 0. */
uint32_t blockId(std::u16string_view line)
{
    // A line starting with 0, or with no digit, is no block start, since 0 means none.
    const std::optional<uint32_t> id = leadingNumber(line);
    return id.value_or(0);
}

bool startsWith(std::u16string_view text, std::u16string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

/** The rest of a line up to CR or LF, at most the field's units. */
std::u16string restOfLine(std::u16string_view text)
{
    // Stops at CR, LF or kFieldUnits units, whichever comes first.
    size_t end = 0;
    while (end < text.size() && end < Messenger::kFieldUnits && text[end] != u'\r' && text[end] != u'\n')
        ++end;
    return std::u16string(text.substr(0, end));
}

std::u16string decimal(int64_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

/** The fields a header block gathered. */
struct Block {
    MessageHeader header;
    std::u16string dateText;
    bool fromService = false;
};

void storeMessage(MessageHeader header)
{
    MessengerState& s = store();
    Messenger::Guard guard(s.lock);
    // The first record whose to-name sorts after the new one, or that has the same to-name and a
    // later time (the table is kept in that order): equal times keep the order they came in.
    const auto place = std::upper_bound(s.messages.begin(), s.messages.end(), header,
                                        [](const MessageHeader& fresh, const MessageHeader& m) {
                                            const int order = m.toName.compare(fresh.toName);
                                            return order > 0 || (order == 0 && m.sortTime > fresh.sortTime);
                                        });
    s.messages.insert(place, std::move(header));
}

// Each field comes from its own bracket pair anywhere on the line: the address from <...>, the
// name from "...", the extra from (...). Passing kFieldUnits + 1 keeps up to kFieldUnits units,
// since the extractor stops one short of its capacity. An entry is marked when its extra starts
// with a unit of code 1 to 5.
AddressEntry parseAddressLine(std::u16string_view line)
{
    AddressEntry entry;
    entry.address = ExtractBracketedText(line, u'<', Messenger::kFieldUnits + 1);
    entry.name = ExtractBracketedText(line, u'"', Messenger::kFieldUnits + 1);
    entry.extra = ExtractBracketedText(line, u'(', Messenger::kFieldUnits + 1);
    entry.marked = !entry.extra.empty() && entry.extra[0] >= 1 && entry.extra[0] <= 5 ? 1 : 0;
    return entry;
}

/** Marked entries first, then by name, then by extra text. */
bool addressBefore(const AddressEntry& a, const AddressEntry& b)
{
    // A marked entry (1) sorts before an unmarked one (0); names and extras compare unit by unit.
    if (a.marked != b.marked)
        return a.marked > b.marked;
    if (a.name != b.name)
        return a.name < b.name;
    return a.extra < b.extra;
}

} // namespace

// ---- The store -----------------------------------------------------------------------------

std::recursive_mutex& Messenger::Lock()
{
    return store().lock;
}

int Messenger::State()
{
    return store().state.load();
}

void Messenger::SetState(int state)
{
    store().state.store(state);
}

// Starts a new list: the state becomes kProcessing and the messages go, while the addresses stay.
void Messenger::ClearMessages()
{
    Guard guard(Lock());
    SetState(kProcessing);
    store().messages.clear();
}

// Also gives back the vector's storage.
void Messenger::FreeMessages()
{
    Guard guard(Lock());
    store().messages.clear();
    store().messages.shrink_to_fit();
}

// Walks the lines. A line starting with a positive number opens a header block, which
// parseHeaderBlock reads up to the next block start; other lines are skipped. The notice flag is
// cleared first, so only this list's notices count. The host is called after the guard is left: an
// address-book request only when a notice came, then MessagesArrived every time.
void Messenger::ParseMessageList(std::u16string_view text)
{
    text = untilZero(text);
    bool changed = false;
    {
        Guard guard(Lock());
        MessengerState& s = store();
        s.addressBookChanged = false;
        size_t at = 0;
        while (at < text.size()) {
            size_t next = 0;
            const std::u16string_view line = lineAt(text, at, next);
            const uint32_t id = blockId(line);
            at = id > 0 ? parseHeaderBlock(text, next, id) : next;
        }
        changed = s.addressBookChanged;
    }
    if (changed)
        messengerHost().SendCommand(messenger_command::kAddressBook, u"");
    messengerHost().MessagesArrived();
}

size_t Messenger::ParseHeaderBlock(std::u16string_view text, size_t at, uint32_t id)
{
    // Cuts the text at its first zero unit, as ParseMessageList does.
    return parseHeaderBlock(untilZero(text), at, id);
}

// Reads the lines after a block's id line until the next line that starts with a positive number.
// Fields are found by their prefixes, a repeated field overwrites the earlier one, and other lines
// are ignored.
size_t Messenger::parseHeaderBlock(std::u16string_view text, size_t at, uint32_t id)
{
    Block block;
    block.header.id = id;
    static constexpr std::u16string_view kServiceSender = u"\"0\"<0@0>(0)";
    while (at < text.size()) {
        size_t next = 0;
        const std::u16string_view line = lineAt(text, at, next);
        if (blockId(line) > 0)
            break; // the next block
        MessageHeader& h = block.header;
        if (startsWith(line, u"To: ")) {
            const std::u16string_view field = line.substr(4);
            h.toAddress = ExtractBracketedText(field, u'<', kFieldUnits + 1);
            h.toName = ExtractBracketedText(field, u'"', kFieldUnits + 1);
        } else if (startsWith(line, u"From: ")) {
            const std::u16string_view field = line.substr(6);
            h.fromAddress = ExtractBracketedText(field, u'<', kFieldUnits + 1);
            h.fromName = ExtractBracketedText(field, u'"', kFieldUnits + 1);
            // Only a From field that begins exactly with the service pattern marks the block as
            // the service's.
            block.fromService = startsWith(field, kServiceSender);
        } else if (startsWith(line, u"Date: ")) {
            block.dateText = restOfLine(line.substr(6));
        } else if (startsWith(line, u"Subject: ")) {
            h.subject = restOfLine(line.substr(9));
        } else if (startsWith(line, u"Read: ")) {
            const char16_t digit = line.size() > 6 ? line[6] : u'\0';
            // Takes the unit after "Read: " less '0': "Read: 1" gives 1.
            h.readFlag = static_cast<int32_t>(digit) - '0';
        }
        at = next;
    }

    // A notice needs both the service sender and this exact subject. The flag set here is what
    // ParseMessageList reads once its walk ends.
    if (block.fromService && block.header.subject == u"NEW_ADDRESS") {
        // The service's notice that the address book changed: acknowledged, never listed.
        {
            Guard guard(Lock());
            store().addressBookChanged = true;
        }
        messengerHost().SendCommand(messenger_command::kAcknowledge, decimal(id));
        return at;
    }
    // A full store still consumes the block, so the walk goes on past it, but the block is not
    // stored.
    if (MessageCount() >= static_cast<int>(kMaxStored))
        return at;

    // Narrows the date by keeping the low byte of each unit.
    std::string narrow(block.dateText.size(), '\0');
    for (size_t i = 0; i < block.dateText.size(); ++i)
        narrow[i] = static_cast<char>(block.dateText[i] & 0xFF);
    std::tm date{};
    // A date that does not parse leaves displayDate and sortTime at the header's defaults.
    if (ParseMailDate(narrow.c_str(), &date) == mail_date::kOk) {
        block.header.displayDate = MailDisplayDate(date);
        block.header.sortTime = MailSortTime(date);
    }
    storeMessage(std::move(block.header));
    return at;
}

// The text starts with the message's id; an unknown id returns -1 with nothing changed. A line of
// DEAD right after the first CRLF means the message is gone. Otherwise the body is what follows
// the first CRLF CRLF, without a closing "\r\n.\r\n", cut to kMaxBodyUnits units. Returns the
// message's index.
int Messenger::StoreBody(std::u16string_view text)
{
    text = untilZero(text);
    int index = -1;
    bool gone = false;
    {
        Guard guard(Lock());
        const std::optional<uint32_t> id = leadingNumber(text);
        index = id ? FindMessage(*id) : -1;
        if (index < 0)
            return -1;
        const size_t lineEnd = text.find(u"\r\n");
        std::u16string_view body;
        if (lineEnd != std::u16string_view::npos) {
            if (startsWith(text.substr(lineEnd), u"\r\nDEAD\r\n")) {
                gone = true;
            } else if (const size_t blank = text.find(u"\r\n\r\n", lineEnd); blank != std::u16string_view::npos) {
                body = text.substr(blank + 4);
            }
        }
        // A text without a blank line has no body: the message is stored empty.
        if (!gone) {
            static constexpr std::u16string_view kEnd = u"\r\n.\r\n";
            if (body.size() >= kEnd.size() && body.substr(body.size() - kEnd.size()) == kEnd)
                body.remove_suffix(kEnd.size());
            MessageHeader& message = store().messages[static_cast<size_t>(index)];
            message.body.assign(body.substr(0, kMaxBodyUnits));
            message.bodyLoaded = 1;
        }
    }
    // The command goes out after the guard is left; the stored header stays in the list.
    if (gone) {
        // The message no longer exists on the service: ask for the list again.
        messengerHost().SendCommand(messenger_command::kMessageList, u"");
        return -1;
    }
    return index;
}

// An index out of range is ignored; later entries move up by one.
void Messenger::RemoveMessage(int index)
{
    Guard guard(Lock());
    std::vector<MessageHeader>& messages = store().messages;
    if (index < 0 || static_cast<size_t>(index) >= messages.size())
        return;
    messages.erase(messages.begin() + index);
}

void Messenger::MarkRead(int index)
{
    Guard guard(Lock());
    std::vector<MessageHeader>& messages = store().messages;
    if (index < 0 || static_cast<size_t>(index) >= messages.size())
        return;
    messages[static_cast<size_t>(index)].readFlag = 1;
}

// Only a read flag of exactly 0 counts as unread.
int Messenger::CountUnread()
{
    Guard guard(Lock());
    const std::vector<MessageHeader>& messages = store().messages;
    return static_cast<int>(
        std::count_if(messages.begin(), messages.end(), [](const MessageHeader& m) { return m.readFlag == 0; }));
}

int Messenger::MessageCount()
{
    Guard guard(Lock());
    return static_cast<int>(store().messages.size());
}

std::optional<MessageHeader> Messenger::MessageAt(int index)
{
    // Returns a copy, which the caller keeps after the guard is left.
    Guard guard(Lock());
    const std::vector<MessageHeader>& messages = store().messages;
    if (index < 0 || static_cast<size_t>(index) >= messages.size())
        return std::nullopt;
    return messages[static_cast<size_t>(index)];
}

int Messenger::FindMessage(uint32_t id)
{
    // Returns the first message with the id, found by a linear scan, or -1 when none has it.
    Guard guard(Lock());
    const std::vector<MessageHeader>& messages = store().messages;
    for (size_t i = 0; i < messages.size(); ++i)
        if (messages[i].id == id)
            return static_cast<int>(i);
    return -1;
}

std::vector<MessageHeader> Messenger::Messages()
{
    Guard guard(Lock());
    return store().messages;
}

const std::vector<MessageHeader>& Messenger::MessagesLocked()
{
    // Takes no lock; a caller that reads through the reference while others may change the store
    // holds Lock() itself.
    return store().messages;
}

void Messenger::RefreshWindows()
{
    messengerHost().RefreshWindows();
}

void Messenger::ClearAddresses()
{
    Guard guard(Lock());
    store().addresses.clear();
}

void Messenger::FreeAddresses()
{
    Guard guard(Lock());
    store().addresses.clear();
    store().addresses.shrink_to_fit();
}

void Messenger::ParseAddressBook(std::u16string_view text)
{
    // Adds each line, without emptying the book first, until a line starting with '.'.
    // AddressesArrived is called after the guard is left.
    text = untilZero(text);
    {
        Guard guard(Lock());
        size_t at = 0;
        while (at < text.size()) {
            size_t next = 0;
            const std::u16string_view line = lineAt(text, at, next);
            if (!line.empty() && line[0] == u'.')
                break;
            AddAddress(line);
            at = next;
        }
    }
    messengerHost().AddressesArrived();
}

void Messenger::AddAddress(std::u16string_view line)
{
    line = untilZero(line);
    Guard guard(Lock());
    std::vector<AddressEntry>& addresses = store().addresses;
    // Entries past kMaxStored are dropped; the rest go in at their sorted place.
    if (addresses.size() >= kMaxStored)
        return;
    AddressEntry entry = parseAddressLine(line);
    // After the entries it does not sort before: equal entries keep the order they came in.
    const auto place = std::upper_bound(addresses.begin(), addresses.end(), entry, addressBefore);
    addresses.insert(place, std::move(entry));
}

void Messenger::RemoveAddress(int index)
{
    Guard guard(Lock());
    std::vector<AddressEntry>& addresses = store().addresses;
    if (index < 0 || static_cast<size_t>(index) >= addresses.size())
        return;
    addresses.erase(addresses.begin() + index);
}

void Messenger::SetAddressExtra(int index, std::u16string_view extra)
{
    extra = untilZero(extra);
    Guard guard(Lock());
    std::vector<AddressEntry>& addresses = store().addresses;
    if (index < 0 || static_cast<size_t>(index) >= addresses.size())
        return;
    AddressEntry& entry = addresses[static_cast<size_t>(index)];
    // Cuts the extra to kFieldUnits units and recomputes the mark from it, but the entry keeps its
    // place in the list.
    entry.extra.assign(extra.substr(0, kFieldUnits));
    entry.marked = !entry.extra.empty() && entry.extra[0] >= 1 && entry.extra[0] <= 5 ? 1 : 0;
}

int Messenger::AddressCount()
{
    Guard guard(Lock());
    return static_cast<int>(store().addresses.size());
}

std::optional<AddressEntry> Messenger::AddressAt(int index)
{
    Guard guard(Lock());
    const std::vector<AddressEntry>& addresses = store().addresses;
    if (index < 0 || static_cast<size_t>(index) >= addresses.size())
        return std::nullopt;
    return addresses[static_cast<size_t>(index)];
}

int Messenger::FindAddress(std::u16string_view address, std::u16string_view name)
{
    // Among the entries with this exact address, one whose name also matches wins; otherwise the
    // first with the address is returned, and -1 when none has it.
    Guard guard(Lock());
    const std::vector<AddressEntry>& addresses = store().addresses;
    int found = -1;
    for (size_t i = 0; i < addresses.size(); ++i) {
        if (addresses[i].address != address)
            continue;
        if (addresses[i].name == name)
            return static_cast<int>(i);
        if (found < 0)
            found = static_cast<int>(i);
    }
    return found;
}

std::vector<AddressEntry> Messenger::Addresses()
{
    Guard guard(Lock());
    return store().addresses;
}

const std::vector<AddressEntry>& Messenger::AddressesLocked()
{
    return store().addresses;
}

void Messenger::Reset()
{
    // Empties both lists along with their storage, clears the notice flag and sets the state to
    // kUnavailable; the recursive lock allows the nested guards.
    Guard guard(Lock());
    FreeMessages();
    FreeAddresses();
    store().addressBookChanged = false;
    SetState(kUnavailable);
}

bool Messenger::IsFresh()
{
    Guard guard(Lock());
    const auto& s = store();
    return s.messages.empty() && s.addresses.empty() && !s.addressBookChanged && s.state == kUnavailable;
}

// ---- Brackets --------------------------------------------------------------------------------

std::u16string ExtractBracketedText(std::u16string_view source, char16_t open, size_t capacity)
{
    // Finds the first open unit before a CR, LF or zero; finding none, or a capacity of 0, gives
    // an empty text. The close is the matching bracket for (, <, { and [, and the open unit itself
    // otherwise, so '"' reads a quoted name. Copying stops at the close, a line end, a zero or
    // capacity - 1 units: "<abc>" with '<' gives abc.
    size_t at = 0;
    while (at < source.size() && source[at] != u'\0' && source[at] != u'\n' && source[at] != u'\r' &&
           source[at] != open)
        ++at;
    if (at >= source.size() || source[at] != open || capacity == 0)
        return {};
    char16_t close = open;
    switch (open) {
    case u'(': close = u')'; break;
    case u'<': close = u'>'; break;
    case u'{': close = u'}'; break;
    case u'[': close = u']'; break;
    default: break;
    }
    std::u16string out;
    for (size_t i = at + 1; i < source.size() && out.size() < capacity - 1; ++i) {
        const char16_t c = source[i];
        if (c == close || c == u'\n' || c == u'\r' || c == u'\0')
            break;
        out.push_back(c);
    }
    return out;
}

// ---- Dates -----------------------------------------------------------------------------------

namespace {

/** The pattern "%4c %3c %d %d:%d:%d %d %s" read the way the C library's scanner reads it. */
class DateScanner {
public:
    explicit DateScanner(std::string_view text) : text_(text) {}

    bool chars(size_t count, std::string_view& out)
    {
        // Takes exactly count characters without skipping blanks, so the weekday's four may
        // include a comma.
        if (text_.size() - at_ < count)
            return false;
        out = text_.substr(at_, count);
        at_ += count;
        return true;
    }
    void blanks()
    {
        while (at_ < text_.size() && isBlank(text_[at_]))
            ++at_;
    }
    bool literal(char c)
    {
        if (at_ >= text_.size() || text_[at_] != c)
            return false;
        ++at_;
        return true;
    }
    /** A decimal number with an optional sign, held to the range of int. */
    bool number(int& out)
    {
        // Holds the magnitude at INT_MAX + 1 while reading, so a negative number can reach
        // INT_MIN; a positive one is then held at INT_MAX. "-99999999999" gives INT_MIN.
        blanks();
        size_t at = at_;
        bool negative = false;
        if (at < text_.size() && (text_[at] == '+' || text_[at] == '-'))
            negative = text_[at++] == '-';
        if (at >= text_.size() || text_[at] < '0' || text_[at] > '9')
            return false;
        int64_t value = 0;
        for (; at < text_.size() && text_[at] >= '0' && text_[at] <= '9'; ++at)
            value = std::min<int64_t>(value * 10 + (text_[at] - '0'), int64_t{INT_MAX} + 1);
        value = negative ? -value : std::min<int64_t>(value, INT_MAX);
        out = static_cast<int>(value);
        at_ = at;
        return true;
    }
    /** A word up to the next blank; the caller bounds its use by its length. */
    bool word(std::string_view& out)
    {
        // Skips blanks first, and returns false when no character is left for the word.
        blanks();
        const size_t start = at_;
        while (at_ < text_.size() && !isBlank(text_[at_]))
            ++at_;
        out = text_.substr(start, at_ - start);
        return at_ > start;
    }
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

private:
    std::string_view text_;
    size_t at_ = 0;
};

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/** The month (0-11) of its three letters, -1 for none. */
int monthOf(std::string_view m)
{
    // Reads only the letters needed to tell the months apart. A word starting with 'a' is 3 with
    // 'p' second and 7 otherwise, so any word whose first letter is in the switch gets some month.
    switch (lower(m[0])) {
    case 'a': return lower(m[1]) == 'p' ? 3 : 7;
    case 'd': return 11;
    case 'f': return 1;
    case 'j': return lower(m[1]) == 'a' ? 0 : lower(m[2]) == 'n' ? 5 : 6;
    case 'm': return lower(m[2]) == 'r' ? 2 : 4;
    case 'n': return 10;
    case 'o': return 9;
    case 's': return 8;
    default: return -1;
    }
}

int positiveModulo(int value, int modulus)
{
    // Returns a remainder in 0..modulus - 1 for negative values too: -1 with 100 gives 99.
    const int r = value % modulus;
    return r < 0 ? r + modulus : r;
}

} // namespace

// Returns the zone's offset from UTC in minutes. One letter from A to Z other than J, or any two
// letters, gives 0. For three letters the first picks the zone and an 'S' second means standard
// time: EST gives -300, EDT -240, any G zone 0. A five-character +hhmm or -hhmm reads hours and
// minutes: -0130 gives -90.
std::optional<int> mail_date::ZoneOffset(std::string_view zone)
{
    switch (zone.size()) {
    case 1: {
        const char c = zone[0];
        if (c >= 'A' && c <= 'Z' && c != 'J')
            return 0;
        return std::nullopt;
    }
    case 2: return 0;
    case 3: {
        const bool standard = zone[1] == 'S';
        switch (zone[0]) {
        case 'C': return standard ? -360 : -300;
        case 'E': return standard ? -300 : -240;
        case 'G': return 0;
        case 'M': return standard ? -420 : -360;
        case 'P': return standard ? -480 : -420;
        default: return std::nullopt;
        }
    }
    case 5: {
        if (zone[0] != '+' && zone[0] != '-')
            return std::nullopt;
        for (size_t i = 1; i < 5; ++i)
            if (zone[i] < '0' || zone[i] > '9')
                return std::nullopt;
        const int minutes = ((zone[1] - '0') * 10 + (zone[2] - '0')) * 60 + (zone[3] - '0') * 10 + (zone[4] - '0');
        return zone[0] == '-' ? -minutes : minutes;
    }
    default: return std::nullopt;
    }
}

// Needs a four-character weekday, a three-letter month, the day, hours:minutes:seconds and the
// year; the zone may be missing and then defaults to UT (offset 0). The fields are converted as
// UTC, the zone's offset is taken off, and the result is given as local time. Returns kMissing for
// a null pointer, kNotAccepted for a bad field, month or zone, kNotConvertible or kNoLocalTime
// when a conversion fails.
int ParseMailDate(const char* text, std::tm* out)
{
    if (text == nullptr || out == nullptr)
        return mail_date::kMissing;
    DateScanner scan(text);
    scan.blanks();
    std::string_view weekday, month, zone = "UT";
    int day = 0, hours = 0, minutes = 0, seconds = 0, year = 0;
    // Every field up to the year must be there; the zone may be missing.
    const bool read = scan.chars(4, weekday) && (scan.blanks(), scan.chars(3, month)) && scan.number(day) &&
                      scan.number(hours) && scan.literal(':') && scan.number(minutes) && scan.literal(':') &&
                      scan.number(seconds) && scan.number(year);
    if (!read)
        return mail_date::kNotAccepted;
    std::string_view given;
    if (scan.word(given))
        zone = given;
    const int monthIndex = monthOf(month);
    const std::optional<int> offset = mail_date::ZoneOffset(zone);
    if (monthIndex < 0 || !offset)
        return mail_date::kNotAccepted;

    std::tm fields{};
    // Computed in 64 bits, so a year near INT_MIN cannot overflow before the range test.
    const int64_t yearsSince1900 = int64_t{year} - 1900;
    if (yearsSince1900 < INT_MIN)
        return mail_date::kNotConvertible;
    fields.tm_year = static_cast<int>(yearsSince1900);
    fields.tm_mon = monthIndex;
    fields.tm_mday = day;
    fields.tm_hour = hours;
    fields.tm_min = minutes;
    fields.tm_sec = seconds;
    fields.tm_isdst = 0;
    const std::optional<int64_t> calendar = platform::utcSecondsOf(fields);
    if (!calendar)
        return mail_date::kNotConvertible;
    // Subtracting the offset moves zone time to UTC: EST's -300 minutes adds 18000 seconds.
    const std::optional<std::tm> local = platform::localTimeOf(*calendar - int64_t{*offset} * 60);
    if (!local)
        return mail_date::kNoLocalTime;
    *out = *local;
    return mail_date::kOk;
}

std::u16string MailDisplayDate(const std::tm& time)
{
    // Shows month/day/year with a two-digit year: a tm_year of 107 becomes 7 and prints as 07,
    // while month and day print without padding.
    const int year = positiveModulo(time.tm_year, 100);
    char text[16];
    std::snprintf(text, sizeof text, "%d/%d/%s%d", positiveModulo(time.tm_mon + 1, 100),
                  positiveModulo(time.tm_mday, 100), year < 10 ? "0" : "", year);
    const std::string narrow(text);
    return std::u16string(narrow.begin(), narrow.end());
}

int64_t MailSortTime(const std::tm& time)
{
    // Counts every year as 31536000 seconds (365 days) and takes the day from tm_yday; the sum is
    // the stored sort key, not a real timestamp.
    return int64_t{time.tm_sec} + int64_t{time.tm_min} * 60 + int64_t{time.tm_hour} * 3600 +
           int64_t{time.tm_yday} * 86400 + int64_t{time.tm_year} * 31536000;
}

// ---- The mail text ---------------------------------------------------------------------------

std::u16string BuildMailText(std::u16string_view toAddress, std::u16string_view toName, const MailSender& sender,
                             std::u16string_view subject, std::u16string_view body)
{
    // Builds the To, From and Subject lines with CRLF ends, then a blank line and the body. The
    // From number is the sender's number text, or its messenger number in decimal when that is
    // empty. The name is the account name, or else the character name (the player name when that
    // is empty), then " of " and the shard name, or "Nowhere" when there is none.
    std::u16string text;
    text.reserve(toAddress.size() + toName.size() + subject.size() + body.size() + 160);
    text += u"To: <";
    text += toAddress;
    text += u"> \"";
    text += toName;
    text += u"\" (dummy)\r\nFrom: <";
    text += sender.number.empty() ? decimal(sender.messengerNumber) : sender.number;
    text += u'@';
    text += kMessengerMailDomain;
    text += u"> \"";
    if (sender.useAccountName) {
        text += sender.accountName;
    } else {
        text += sender.characterName.empty() ? sender.playerName : sender.characterName;
        text += u" of ";
        text += sender.shardName.empty() ? std::u16string(u"Nowhere") : sender.shardName;
    }
    text += u"\"\r\nSubject: ";
    text += subject;
    text += u"\r\n\r\n";
    text += body;
    return text;
}

size_t SendMailText(std::u16string_view mailText)
{
    // Returns what the host's SendCommand returns for the mail command.
    return messengerHost().SendCommand(messenger_command::kMail, mailText);
}
