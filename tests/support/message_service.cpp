/** @file The scripted message service. */
#include "tests/support/message_service.h"

#include <algorithm>
#include <climits>

namespace testsupport {

namespace {

// Each byte becomes one code unit of the same value, so only ASCII text, such as digits and
// addresses, keeps its meaning.
std::u16string widen(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

// Every unit at or above 0x80 becomes '?', so a failure message stays one byte per unit; for
// example u"é1" gives "?1".
std::string narrow(std::u16string_view text)
{
    std::string out;
    for (char16_t unit : text)
        out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    return out;
}

std::u16string decimal(uint64_t value)
{
    return widen(std::to_string(value));
}

// substr clamps to the text, so a prefix longer than the text compares unequal instead of reading
// past it.
bool startsWith(std::u16string_view text, std::u16string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

/** The decimal number at the start of the text (after blanks); false without digits. */
bool leadingNumber(std::u16string_view text, uint32_t& value, size_t* end = nullptr)
{
    size_t i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    const size_t first = i;
    uint64_t v = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(text[i] - u'0'), UINT32_MAX);
    // Without a digit after the blanks, value and end are left untouched.
    if (i == first)
        return false;
    value = static_cast<uint32_t>(v);
    if (end != nullptr)
        *end = i;
    return true;
}

/** The text between the first `open` of the line and its closing unit (or the line's end); found tells whether `open` was there. */
std::u16string_view bracketed(std::u16string_view line, char16_t open, bool* found = nullptr)
{
    // '<' pairs with '>' and '(' with ')'; any other unit closes itself, so '"' yields the quoted
    // text: u"<a> \"Ann\"" with '"' gives u"Ann".
    const char16_t close = open == u'<' ? u'>' : open == u'(' ? u')' : open;
    const size_t start = line.find(open);
    if (found != nullptr)
        *found = start != std::u16string_view::npos;
    if (start == std::u16string_view::npos)
        return {};
    const size_t end = line.find(close, start + 1);
    return line.substr(start + 1, end == std::u16string_view::npos ? std::u16string_view::npos : end - start - 1);
}

/** The text split at CR LF. */
std::vector<std::u16string_view> crlfLines(std::u16string_view text)
{
    std::vector<std::u16string_view> lines;
    size_t at = 0;
    // Using <= lets a text that ends in CR LF yield a trailing empty line: u"A\r\n" gives {u"A",
    // u""}, and an empty text gives one empty line.
    while (at <= text.size()) {
        const size_t end = text.find(u"\r\n", at);
        if (end == std::u16string_view::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

std::u16string headerLines(const ServiceMail& mail)
{
    // Every line ends in CR LF; the To line carries the extra text in parentheses, the From line
    // only an address and a name.
    return u"To: <" + mail.toAddress + u"> \"" + mail.toName + u"\" (" + mail.toExtra + u")\r\nFrom: <" +
           mail.fromAddress + u"> \"" + mail.fromName + u"\"\r\nDate: " + mail.date + u"\r\nSubject: " + mail.subject +
           u"\r\n";
}

} // namespace

std::u16string ScriptedMessageService::Address(int32_t number)
{
    return widen(std::to_string(number)) + u"@" + std::u16string(kDomain);
}

ScriptedMessageService::ScriptedMessageService(std::u16string playerAddress, std::u16string playerName,
                                               uint32_t playerMobile, bool hearLines)
    : socket_(hearLines), playerAddress_(std::move(playerAddress))
{
    // The player's own mailbox exists from construction on, which player() and the commands rely
    // on.
    addMailbox(playerAddress_, playerName, playerMobile);
}

ServiceMailbox& ScriptedMessageService::addMailbox(const std::u16string& address, const std::u16string& name,
                                                   uint32_t mobile)
{
    // try_emplace leaves an existing mailbox as it was, so a second add of the same address keeps
    // the first name and mobile.
    auto [it, added] = boxes_.try_emplace(address);
    if (added) {
        it->second.address = address;
        it->second.name = name;
        it->second.mobile = mobile;
    }
    return it->second;
}

ServiceMailbox* ScriptedMessageService::mailbox(std::u16string_view address)
{
    const auto it = boxes_.find(address);
    return it == boxes_.end() ? nullptr : &it->second;
}

uint32_t ScriptedMessageService::deliver(ServiceMail mail)
{
    // Stamp 0 gives 10:00:00 and stamp 75 gives 11:15:00; stamps_ advances only for mail that
    // comes without a date.
    if (mail.date.empty()) {
        // One minute apart in the order they arrive, so the client sorts them that way.
        const int stamp = stamps_++;
        const std::string time = std::to_string(10 + stamp / 60) + ":" + (stamp % 60 < 10 ? "0" : "") +
                                 std::to_string(stamp % 60) + ":00";
        mail.date = u"Sat, Dec 12 " + widen(time) + u" 2026 UT";
    }
    // Mail for an address with no mailbox is kept in undelivered_ and gets no id; the caller sees
    // 0.
    ServiceMailbox* box = mailbox(mail.toAddress);
    if (box == nullptr) {
        undelivered_.push_back(std::move(mail));
        return 0;
    }
    if (mail.toName.empty())
        mail.toName = box->name;
    // Mail ids and notice ids are drawn from the same counter nextId_, which is why the '/o'
    // command can look an id up among notices first and among mail second.
    mail.id = nextId_++;
    box->mail.push_back(std::move(mail));
    return box->mail.back().id;
}

void ScriptedMessageService::addAddress(std::u16string_view mailboxAddress, ServiceAddress entry, bool notify)
{
    ServiceMailbox* box = mailbox(mailboxAddress);
    if (box == nullptr) {
        fail("an address for a mailbox the service does not keep: " + narrow(mailboxAddress));
        return;
    }
    box->book.push_back(std::move(entry));
    // A notice shows in the message list as NEW_ADDRESS until the client acknowledges it with
    // '/o'.
    if (notify)
        box->notices.push_back(nextId_++);
}

bool ScriptedMessageService::greetingCardGiven(uint32_t mobile)
{
    const auto it = std::find_if(boxes_.begin(), boxes_.end(), [&](const auto& b) {
        // Mobile 0 never matches, nor does the player's own mailbox; the first other mailbox with
        // that mobile is taken.
        return mobile != 0 && b.second.mobile == mobile && b.first != playerAddress_;
    });
    if (it == boxes_.end())
        return false;
    ServiceMailbox& other = it->second;
    const ServiceMailbox& self = player();
    // The card exchanges the two addresses: each may write to the other from now on.
    addAddress(other.address, {self.address, self.name, u""}, true);
    addAddress(playerAddress_, {other.address, other.name, u""}, true);
    // The ping is sent at the start of the next serve() round rather than here.
    pingWanted_ = true;
    return true;
}

void ScriptedMessageService::pushAddressBook()
{
    send(AddressBookLine(player()));
    // Counted with the books answered to '/b', though this one is sent without being asked for.
    ++books_;
}

void ScriptedMessageService::ping()
{
    send(u"/p");
}

void ScriptedMessageService::send(const std::u16string& line)
{
    socket_.feed(line);
}

void ScriptedMessageService::serve()
{
    // At most 16 rounds, so serving ends even if each answer draws another line from the client;
    // it ends sooner on the first round that finds no line queued.
    for (int round = 0; round < 16; ++round) {
        if (pingWanted_) {
            pingWanted_ = false;
            ping();
        }
        const std::vector<std::u16string> lines = socket_.takeQueued();
        if (lines.empty())
            return;
        for (const std::u16string& line : lines)
            answer(line);
    }
}

ServiceMail* ScriptedMessageService::findMail(ServiceMailbox& box, uint32_t id)
{
    const auto it = std::find_if(box.mail.begin(), box.mail.end(), [id](const ServiceMail& m) { return m.id == id; });
    return it == box.mail.end() ? nullptr : &*it;
}

void ScriptedMessageService::answer(const std::u16string& line)
{
    // Every line is recorded before any check, including the ones that fail.
    lines_.push_back(line);
    std::u16string_view text(line);
    // A command line is at least '/', its letter and CR LF; anything else passes silently only
    // when it starts with "ECHO: ".
    if (text.size() < 4 || text[0] != u'/' || text.substr(text.size() - 2) != u"\r\n") {
        // An echo, or a line of another part of the service (web pages, game-master chat).
        if (!startsWith(text, u"ECHO: "))
            fail("a line without a command: " + narrow(text));
        return;
    }
    text.remove_suffix(2);
    const char16_t command = text[1];
    if (command == u'x') {
        // The mail text begins after "/x\r\n"; since the final CR LF is already gone, the mail
        // ends without one.
        if (!startsWith(text, u"/x\r\n"))
            fail("a mail without its line break: " + narrow(text));
        else
            receiveMail(text.substr(4));
        return;
    }
    if (text[2] != u' ') {
        fail("a command without its blank: " + narrow(text));
        return;
    }
    const std::u16string_view rest = text.substr(3);
    ServiceMailbox& box = player();
    uint32_t id = 0;
    switch (command) {
    case u's': // the message list
        send(MessageListLine(box));
        ++lists_;
        return;
    case u'b': // the address book
        send(AddressBookLine(box));
        ++books_;
        return;
    case u'r': // one mail's text
        if (!leadingNumber(rest, id)) {
            fail("a mail asked for without an id: " + narrow(rest));
            return;
        }
        send(MailLine(box, id));
        ++bodies_;
        return;
    case u'o': { // a mail deleted, or an address-book notice acknowledged
        if (!leadingNumber(rest, id)) {
            fail("a delete without an id: " + narrow(rest));
            return;
        }
        // Notices are checked before mail, so an acknowledged notice is never counted as a delete.
        if (const auto notice = std::find(box.notices.begin(), box.notices.end(), id); notice != box.notices.end()) {
            box.notices.erase(notice);
            acknowledged_.push_back(id);
            return;
        }
        const auto it = std::find_if(box.mail.begin(), box.mail.end(), [id](const ServiceMail& m) { return m.id == id; });
        if (it == box.mail.end()) {
            fail("a delete of a mail the mailbox does not hold: " + std::to_string(id));
            return;
        }
        box.mail.erase(it);
        deleted_.push_back(id);
        return;
    }
    case u'j': { // marked read: the id and the flag
        size_t end = 0;
        uint32_t flag = 0;
        // For "12 1" the first number ends at 2, the second is read from " 1" after its blank,
        // giving id 12 and flag 1; any nonzero flag marks the mail read.
        if (!leadingNumber(rest, id, &end) || !leadingNumber(rest.substr(end), flag)) {
            fail("a read mark without an id and a flag: " + narrow(rest));
            return;
        }
        ServiceMail* mail = findMail(box, id);
        if (mail == nullptr) {
            fail("a read mark of a mail the mailbox does not hold: " + std::to_string(id));
            return;
        }
        mail->read = flag != 0;
        markedRead_.push_back(id);
        return;
    }
    case u'v': { // an address removed: its address line
        bool found = false;
        const std::u16string_view address = bracketed(rest, u'<', &found);
        const auto it = std::find_if(box.book.begin(), box.book.end(), [&](const ServiceAddress& a) {
            // Both the address in angle brackets and the quoted name must match; the extra text is
            // not compared, and only the first matching entry is removed.
            return found && a.address == address && a.name == bracketed(rest, u'"');
        });
        if (it == box.book.end()) {
            fail("a removal of an address the book does not hold: " + narrow(rest));
            return;
        }
        box.book.erase(it);
        removed_.emplace_back(rest);
        return;
    }
    case u'a': { // a description: "<own address> " and the entry's address line with its new extra text
        const size_t own = rest.find(u'>');
        // For "<me@d> <you@d> \"You\" (friend)" the first bracket must be the player's address,
        // and the entry after the first '>' sets the extra text of you@d to friend.
        if (own == std::u16string_view::npos || bracketed(rest, u'<') != box.address) {
            fail("a description not from the player's address: " + narrow(rest));
            return;
        }
        const std::u16string_view entry = rest.substr(own + 1);
        const std::u16string_view address = bracketed(entry, u'<');
        const auto it = std::find_if(box.book.begin(), box.book.end(),
                                     [&](const ServiceAddress& a) { return a.address == address; });
        if (it == box.book.end()) {
            fail("a description of an address the book does not hold: " + narrow(entry));
            return;
        }
        it->extra = bracketed(entry, u'(');
        descriptions_.emplace_back(it->address, it->extra);
        return;
    }
    case u'y': // the player left the mailbox
        ++leftMailbox_;
        return;
    case u'g':
    case u'i':
    case u'e':
    case u'm': // web pages and game-master chat: another part of the service
        return;
    default: fail("a command the service does not know: " + narrow(text)); return;
    }
}

void ScriptedMessageService::receiveMail(std::u16string_view text)
{
    // The headers end at the first empty line; everything after it, less the four units of CR LF
    // CR LF, is the body.
    const size_t blank = text.find(u"\r\n\r\n");
    if (blank == std::u16string_view::npos) {
        fail("a mail without the empty line before its body: " + narrow(text));
        return;
    }
    ServiceMail mail;
    bool to = false, from = false, subject = false;
    for (std::u16string_view header : crlfLines(text.substr(0, blank))) {
        if (startsWith(header, u"To: ")) {
            to = true;
            mail.toAddress = bracketed(header, u'<');
            mail.toName = bracketed(header, u'"');
            mail.toExtra = bracketed(header, u'(');
        } else if (startsWith(header, u"From: ")) {
            from = true;
            mail.fromAddress = bracketed(header, u'<');
            mail.fromName = bracketed(header, u'"');
        } else if (startsWith(header, u"Subject: ")) {
            subject = true;
            mail.subject = header.substr(9);
        } else {
            // An unknown header fails the test but parsing goes on with the next line.
            fail("a mail header the service does not know: " + narrow(header));
        }
    }
    if (!to || !from || !subject) {
        fail("a mail without its To, From and Subject lines: " + narrow(text));
        return;
    }
    // Mail from another address fails the test, yet it is still delivered and recorded.
    if (mail.fromAddress != playerAddress_)
        fail("a mail from another address than the player's: " + narrow(mail.fromAddress));
    mail.body = text.substr(blank + 4);
    // The copy kept in sent_ gets the id deliver() returned, 0 when the recipient has no mailbox.
    ServiceMail kept = mail;
    kept.id = deliver(std::move(mail));
    sent_.push_back(std::move(kept));
}

std::u16string ScriptedMessageService::MessageListLine(const ServiceMailbox& box) const
{
    // Each mail gives its id line, its header lines and a Read line; the list has no closing line.
    std::u16string line = u"/s";
    for (const ServiceMail& mail : box.mail)
        line += decimal(mail.id) + u"\r\n" + headerLines(mail) + u"Read: " + (mail.read ? u"1" : u"0") + u"\r\n";
    // The service's own notices: the placeholder sender and the subject NEW_ADDRESS.
    for (uint32_t notice : box.notices)
        line += decimal(notice) + u"\r\nFrom: \"0\"<0@0>(0)\r\nSubject: NEW_ADDRESS\r\n";
    return line;
}

std::u16string ScriptedMessageService::MailLine(const ServiceMailbox& box, uint32_t id) const
{
    const auto it = std::find_if(box.mail.begin(), box.mail.end(), [id](const ServiceMail& m) { return m.id == id; });
    if (it == box.mail.end())
        return u"/r" + decimal(id) + u"\r\nDEAD\r\n";
    // The headers, an empty line, the body and a line holding a single dot.
    return u"/r" + decimal(id) + u"\r\n" + headerLines(*it) + u"\r\n" + it->body + u"\r\n.\r\n";
}

std::u16string ScriptedMessageService::AddressLineOf(const ServiceAddress& entry)
{
    return u"<" + entry.address + u"> \"" + entry.name + u"\" (" + entry.extra + u")";
}

std::u16string ScriptedMessageService::AddressBookLine(const ServiceMailbox& box)
{
    std::u16string line = u"/b";
    for (const ServiceAddress& entry : box.book)
        line += AddressLineOf(entry) + u"\r\n";
    // Each entry ends in CR LF and the book ends with a dot line, so an empty book is "/b.\r\n".
    return line + u".\r\n";
}

} // namespace testsupport
