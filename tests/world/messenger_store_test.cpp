/** @file The messenger store: message lists, bodies, address books, the mail date and the mail text. */
#include "client/world/messenger_store.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace {

// Widens each char to one char16_t; the tests feed it only ASCII.
std::u16string U(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

/** The message line and the windows as the store sees them: every command and notice recorded. */
struct RecordingHost final : MessengerHost {
    // Installs itself as the store's host for its whole life and removes itself when destroyed, so
    // every MessengerStoreTest records from SetUp to TearDown.
    RecordingHost() { messengerHostSlot().install(this); }
    ~RecordingHost() override { messengerHostSlot().install(nullptr); }
    // Records the command and reports the text's size in UTF-16 bytes plus two for a terminator:
    // "mail" gives 4 * 2 + 2 = 10.
    size_t SendCommand(int type, std::u16string_view text) override
    {
        commands.emplace_back(type, std::u16string(text));
        return text.size() * 2 + 2;
    }
    void MessagesArrived() override
    {
        ++messagesArrived;
        // A window copies what it shows while the parse still holds the lock.
        seenDuringParse = Messenger::Messages().size();
    }
    void AddressesArrived() override { ++addressesArrived; }
    std::vector<std::pair<int, std::u16string>> commands;
    int messagesArrived = 0;
    int addressesArrived = 0;
    size_t seenDuringParse = 0;
};

class MessengerStoreTest : public ::testing::Test {
protected:
    // The store is global; resetting both before and after keeps messages, addresses and state
    // from leaking between tests.
    void SetUp() override { Messenger::Reset(); }
    void TearDown() override { Messenger::Reset(); }
    RecordingHost host;
};

// Builds one header block: the id line, then To and From as <name@domain> "name" (number), then
// Date, Subject and Read. An empty name still gives "<@x>" and "".
std::string Block(int id, const std::string& to, const std::string& from, const std::string& date,
                  const std::string& subject, int read)
{
    return std::to_string(id) + "\r\nTo: <" + to + "@x> \"" + to + "\" (1)\r\nFrom: <" + from + "@y> \"" + from +
           "\" (2)\r\nDate: " + date + "\r\nSubject: " + subject + "\r\nRead: " + std::to_string(read) + "\r\n";
}

/** Sets TZ for the life of the object and puts the old setting back. */
class ZoneScope {
public:
    // Calling tzset makes the C library reread TZ, so local-time conversions in the test use the
    // zone set here.
    explicit ZoneScope(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            old_ = old, hadOld_ = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Puts back the saved TZ, or removes it if none was set, and rereads it.
    ~ZoneScope()
    {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string old_;
    bool hadOld_ = false;
};

} // namespace

TEST_F(MessengerStoreTest, MessageListSortsByRecipientThenTimeAndShowsDates)
{
    ZoneScope utc("UTC");
    const std::string list = Block(7, "Zed", "Ann", "Mon, Jan 5 10:30:00 2009 GMT", "late", 1) +
                             Block(3, "Bob", "Cy", "Tue, Feb 3 08:00:00 2009 GMT", "second", 0) +
                             "some line outside a block\r\n" +
                             Block(4, "Bob", "Di", "Mon, Feb 2 08:00:00 2009 GMT", "first", 1) +
                             Block(5, "Bob", "Ed", "Tue, Feb 3 08:00:00 2009 GMT", "same time", 1) +
                             Block(9, "", "Fay", "not a date", "undated", 0);
    // ClearMessages puts the store in kProcessing before the list is parsed.
    Messenger::ClearMessages();
    EXPECT_EQ(Messenger::State(), Messenger::kProcessing);
    // The stray line outside a block adds no message, so five blocks give five entries.
    Messenger::ParseMessageList(U(list));

    const std::vector<MessageHeader> m = Messenger::Messages();
    ASSERT_EQ(m.size(), 5u);
    // Empty to-name first, then Bob by time (an equal time after the one stored before), then Zed.
    const uint32_t ids[] = {9, 4, 3, 5, 7};
    for (size_t i = 0; i < m.size(); ++i)
        EXPECT_EQ(m[i].id, ids[i]) << i;
    EXPECT_EQ(m[4].toName, u"Zed");
    EXPECT_EQ(m[4].toAddress, u"Zed@x");
    EXPECT_EQ(m[4].fromName, u"Ann");
    EXPECT_EQ(m[4].fromAddress, u"Ann@y");
    EXPECT_EQ(m[4].subject, u"late");
    EXPECT_EQ(m[4].displayDate, u"1/5/09");
    // The sort key counts each year as 365 days since 1900 and adds the day of the year: Jan 5
    // 2009 10:30 is 30 * 60 + 10 * 3600 + 4 * 86400 + 109 * 31536000.
    EXPECT_EQ(m[4].sortTime, 30 * 60 + 10 * 3600 + 4 * 86400 + int64_t{109} * 31536000);
    EXPECT_EQ(m[1].displayDate, u"2/2/09");
    // A date that cannot be parsed leaves an empty display date and a sort time of 0.
    EXPECT_EQ(m[0].displayDate, u"");
    EXPECT_EQ(m[0].sortTime, 0);
    EXPECT_EQ(m[0].bodyLoaded, 0);
    // Ids 3 and 9 carry Read 0.
    EXPECT_EQ(Messenger::CountUnread(), 2);
    EXPECT_EQ(host.messagesArrived, 1);
    // Messages() already held all five entries when the host was told, so the list is complete
    // before the notice goes out.
    EXPECT_EQ(host.seenDuringParse, 5u);
    EXPECT_TRUE(host.commands.empty());
}

TEST_F(MessengerStoreTest, AddressNoticeIsAcknowledgedNotListedAndAsksForTheBook)
{
    // The notice's From line is written as "0"<0@0>(0).
    const std::string notice = "12\r\nFrom: \"0\"<0@0>(0)\r\nSubject: NEW_ADDRESS\r\n";
    // The same subject from anyone else is an ordinary message.
    const std::string ordinary = "13\r\nFrom: <a@b> \"A\" (c)\r\nSubject: NEW_ADDRESS\r\n";
    // The trailing "0 is no id" line starts no message, so only 13 is listed.
    Messenger::ParseMessageList(U(notice + ordinary + "0 is no id\r\n"));
    ASSERT_EQ(Messenger::MessageCount(), 1);
    EXPECT_EQ(Messenger::MessageAt(0)->id, 13u);
    // Command 8 acknowledges the notice with its id, then command 2 with empty text asks for the
    // address book.
    const std::vector<std::pair<int, std::u16string>> expected = {{8, u"12"}, {2, u""}};
    EXPECT_EQ(host.commands, expected);

    // A list without a notice asks for nothing.
    host.commands.clear();
    Messenger::ClearMessages();
    Messenger::ParseMessageList(U(ordinary));
    EXPECT_TRUE(host.commands.empty());
}

TEST_F(MessengerStoreTest, TableKeepsAtMost1999Messages)
{
    std::string list;
    for (int id = 1; id <= 2001; ++id)
        list += std::to_string(id) + "\nTo: <a> \"A\"\nRead: 1\n";
    Messenger::ParseMessageList(U(list));
    // Ids 1..1999 are kept, and 2000 and 2001 are dropped.
    EXPECT_EQ(Messenger::MessageCount(), 1999);
    // FindMessage returns the table index; these entries share recipient and time, so they stay in
    // stored order and id 1999 sits at 1998.
    EXPECT_EQ(Messenger::FindMessage(1999), 1998);
    EXPECT_EQ(Messenger::FindMessage(2000), -1);
    // Indexes are checked against the count: 1999 is one past the last and -1 lies below the
    // first, so neither removes anything.
    Messenger::RemoveMessage(1999); // outside: nothing
    Messenger::RemoveMessage(-1);
    EXPECT_EQ(Messenger::MessageCount(), 1999);
    // Removing index 0 shifts the rest down: id 2 becomes first and index 1998 is now past the
    // end.
    Messenger::RemoveMessage(0);
    EXPECT_EQ(Messenger::MessageCount(), 1998);
    EXPECT_EQ(Messenger::MessageAt(0)->id, 2u);
    EXPECT_FALSE(Messenger::MessageAt(1998).has_value());
}

TEST_F(MessengerStoreTest, BodiesAreCutAfterTheBlankLineAndBeforeTheEndMark)
{
    Messenger::ParseMessageList(U("21\r\nTo: <a> \"A\"\r\n22\r\nTo: <b> \"B\"\r\n"));
    struct Case {
        const char* text;
        int index;
        const char* body;
    } cases[] = {
        {"21\r\nX-Header: 1\r\n\r\nHello\r\nthere\r\n.\r\n", 0, "Hello\r\nthere"},
        {"22\r\n\r\nno end mark", 1, "no end mark"},
        {"21\r\nheaders only, no blank line\r\n", 0, ""},
        {"21", 0, ""},
        {"99\r\n\r\nnobody has this id", -1, nullptr},
        {"no id at all", -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // StoreBody returns the index of the message whose id opens the text, or -1. The body
        // starts after the first blank line and stops before "\r\n.\r\n", or runs to the end
        // without that mark. Text with no blank line gives an empty body that still counts as
        // loaded.
        EXPECT_EQ(Messenger::StoreBody(U(c.text)), c.index);
        if (c.body != nullptr) {
            EXPECT_EQ(Messenger::MessageAt(c.index)->body, U(c.body));
            EXPECT_EQ(Messenger::MessageAt(c.index)->bodyLoaded, 1);
        }
    }
    EXPECT_TRUE(host.commands.empty());

    // A message the service no longer has: a new list is asked for, nothing stored.
    EXPECT_EQ(Messenger::StoreBody(u"22\r\nDEAD\r\n"), -1);
    const std::vector<std::pair<int, std::u16string>> expected = {{9, u""}};
    EXPECT_EQ(host.commands, expected);
}

TEST_F(MessengerStoreTest, AddressBookListsMarkedEntriesFirstThenByNameAndExtra)
{
    std::u16string book = u"<c@x> \"Cora\" (work)\r\n"
                          u"<b@x> \"Bea\" (2 digits are not marks)\r\n"
                          u"<z@x> \"Zoe\" (\x03 card)\r\n"
                          u"<a@x> \"Cora\" (home)\r\n"
                          u"<m@x> \"Abe\" (\x01)\r\n"
                          u".\r\n"
                          u"<after@x> \"After the end\" ()\r\n";
    // Reading stops at the "." line, so the entry after it is not listed.
    Messenger::ParseAddressBook(book);
    const std::vector<AddressEntry> a = Messenger::Addresses();
    ASSERT_EQ(a.size(), 5u);
    // Extras opening with \x01 or \x03 mark their entries, and a digit does not. Marked entries
    // come first, ordered by name, then the rest by name; the two Coras are ordered by extra,
    // "home" before "work".
    const char16_t* names[] = {u"Abe", u"Zoe", u"Bea", u"Cora", u"Cora"};
    const uint8_t marks[] = {1, 1, 0, 0, 0};
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].name, names[i]) << i;
        EXPECT_EQ(a[i].marked, marks[i]) << i;
    }
    EXPECT_EQ(a[3].extra, u"home");
    EXPECT_EQ(a[3].address, u"a@x");
    EXPECT_EQ(host.addressesArrived, 1);

    // Index 5 is past the five entries and is ignored; removing 0 takes Abe, leaving Zoe first.
    Messenger::RemoveAddress(5);
    Messenger::RemoveAddress(0);
    EXPECT_EQ(Messenger::AddressAt(0)->name, u"Zoe");

    Messenger::ClearAddresses();
    std::u16string full;
    // Of 2005 entries offered, the book keeps 1999, the same cap as the message table.
    for (int i = 0; i < 2005; ++i)
        full += u"<a> \"n\" (e)\n";
    Messenger::ParseAddressBook(full);
    EXPECT_EQ(Messenger::AddressCount(), 1999);
}

TEST(MessengerBrackets, ExtractsEachBracketKindWithinTheLineAndCapacity)
{
    struct Case {
        std::u16string source;
        char16_t open;
        size_t capacity;
        std::u16string expected;
    } cases[] = {
        {u"x <addr> y", u'<', 256, u"addr"},
        {u"x (extra) y", u'(', 256, u"extra"},
        {u"x {brace} y", u'{', 256, u"brace"},
        {u"x [square] y", u'[', 256, u"square"},
        {u"say \"quoted\" text", u'"', 256, u"quoted"},
        {u"<unclosed", u'<', 256, u"unclosed"},
        {u"<abcdef>", u'<', 4, u"abc"},
        {u"<abc>", u'<', 1, u""},
        {u"no bracket\r\n<next line>", u'<', 256, u""},
        {u"<cut at\r\nthe line end>", u'<', 256, u"cut at"},
        {u"", u'<', 256, u""},
    };
    // Each opener has its partner (< >, ( ), { }, [ ], " "). Text runs to the closer, the line end
    // or the end of the source, and only the first line is searched. Capacity counts a terminator,
    // so 4 keeps 3 characters and 1 keeps none.
    for (const Case& c : cases)
        EXPECT_EQ(ExtractBracketedText(c.source, c.open, c.capacity), c.expected) << std::string(c.source.begin(), c.source.end());
}

TEST(MessengerDates, ZoneTable)
{
    struct Case {
        const char* zone;
        std::optional<int> offset;
    } cases[] = {
        {"Z", 0},         {"A", 0},           {"M", 0},           {"Y", 0},       {"J", std::nullopt},
        {"a", std::nullopt}, {"UT", 0},       {"CST", -360},      {"CDT", -300},  {"EST", -300},
        {"EDT", -240},    {"GMT", 0},         {"MST", -420},      {"MDT", -360},  {"PST", -480},
        {"PDT", -420},    {"XST", std::nullopt}, {"+0130", 90},   {"-0500", -300}, {"+01x0", std::nullopt},
        {"01300", std::nullopt}, {"ABCD", std::nullopt}, {"", std::nullopt}, {"TOOLONG", std::nullopt},
    };
    // Offsets are in minutes east of UTC: named zones from the table, the single letters Z, A, M
    // and Y but not J or lower case, and signed four-digit +hhmm or -hhmm, e.g. +0130 is 90.
    // Anything else gives nullopt.
    for (const Case& c : cases)
        EXPECT_EQ(mail_date::ZoneOffset(c.zone), c.offset) << c.zone;
}

TEST(MessengerDates, ParsesToTheLocalTimeOfTheMomentInEitherZone)
{
    struct Case {
        const char* text;
        int hour, minute, day, month, year;
    } cases[] = {
        {"Wed, Jan 5 10:30:00 2009 EST", 15, 30, 5, 0, 109},
        {"  Wed, Jan 5 10:30:00 2009", 10, 30, 5, 0, 109},
        {"Wed, Jan 5 10:30:00 2009 +0130", 9, 0, 5, 0, 109},
        {"Sat, dec 31 23:00:00 2016 -0200", 1, 0, 1, 0, 117},
        {"Tue, APR 1 12:00:00 2003 PDT", 19, 0, 1, 3, 103},
    };
    // "KZT-5:30" is a POSIX TZ string, which counts offsets westward, so it names a zone 330
    // minutes east of UTC.
    const std::pair<const char*, int> zones[] = {{"UTC", 0}, {"KZT-5:30", 330}};
    for (const auto& [zone, east] : zones) {
        ZoneScope scope(zone);
        // Each case gives the UTC moment, and text without a zone is read as UTC. "Sat, dec 31
        // 23:00:00 2016 -0200" is 01:00 on Jan 1 2017, so month and year roll over, and lower-case
        // month names are read.
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + c.text);
            std::tm t{};
            ASSERT_EQ(ParseMailDate(c.text, &t), 0);
            // The UTC moment, shifted into the zone.
            int minutes = c.hour * 60 + c.minute + east;
            int day = c.day;
            // For example, "Tue, APR 1 12:00:00 2003 PDT" is 19:00 UTC; in the east zone that is
            // 19:00 + 5:30 = 24:30, which rolls to 0:30 on the 2nd.
            if (minutes >= 24 * 60)
                minutes -= 24 * 60, ++day;
            EXPECT_EQ(t.tm_hour * 60 + t.tm_min, minutes);
            EXPECT_EQ(t.tm_mday, day);
            EXPECT_EQ(t.tm_mon, c.month);
            EXPECT_EQ(t.tm_year, c.year);
        }
    }
}

TEST(MessengerDates, MonthNames)
{
    ZoneScope utc("UTC");
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The month names map to tm_mon 0..11 in order; the text has no zone.
    for (int i = 0; i < 12; ++i) {
        const std::string text = std::string("Mon, ") + months[i] + " 1 00:00:00 2001";
        std::tm t{};
        ASSERT_EQ(ParseMailDate(text.c_str(), &t), 0) << text;
        EXPECT_EQ(t.tm_mon, i) << text;
    }
}

/** Days since 1970-01-01 of a date (any year). */
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Counts years from March so the leap day ends a year. Each 400-year era has 146097 days, and
    // 719468 is the day count from 0000-03-01 to 1970-01-01. For example, 1970-01-01 gives y 1969,
    // era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

TEST(MessengerDates, FailureCodes)
{
    ZoneScope utc("UTC");
    std::tm t{};
    // A null text or a null result gives kMissing.
    EXPECT_EQ(ParseMailDate(nullptr, &t), mail_date::kMissing);
    EXPECT_EQ(ParseMailDate("Wed, Jan 5 10:30:00 2009", nullptr), mail_date::kMissing);
    const char* refused[] = {
        "",
        "Wed,",
        "Wed, Jan 5 10:30:00",           // six fields
        "Wed, Jan 5 10-30:00 2009",
        "Wed, Xyz 5 10:30:00 2009",       // no such month
        "Wed, Jan 5 10:30:00 2009 QST",   // no such zone
        "Wed, Jan 5 10:30:00 2009 ABCD",
    };
    for (const char* text : refused)
        EXPECT_EQ(ParseMailDate(text, &t), mail_date::kNotAccepted) << text;
    // A year the calendar cannot hold.
    EXPECT_EQ(ParseMailDate("Wed, Jan 5 10:30:00 -2147483648", &t), mail_date::kNotConvertible);
    // The last second the calendar holds, an hour later in UTC: there is no local time for it.
    const int64_t lastYear = int64_t{INT_MAX} + 1900;
    // The text keeps its year at INT_MAX and counts days on from that year's Jan 1, so "Jan
    // <days>" lands on Dec 31 of the last year.
    const int64_t days = DaysFromCivil(lastYear, 12, 31) - DaysFromCivil(INT_MAX, 1, 1) + 1;
    const std::string edge = "Wed, Jan " + std::to_string(days) + " 23:59:59 " + std::to_string(INT_MAX);
    EXPECT_EQ(ParseMailDate(edge.c_str(), &t), 0);
    EXPECT_EQ(ParseMailDate((edge + " -0100").c_str(), &t), mail_date::kNoLocalTime);
}

TEST(MessengerDates, DisplayDateAndSortTime)
{
    std::tm t{};
    t.tm_mon = 0, t.tm_mday = 5, t.tm_year = 109;
    // Writes month + 1, the day and the year's last two digits: tm_year 109 is 2009, giving "09".
    EXPECT_EQ(MailDisplayDate(t), u"1/5/09");
    t.tm_mon = 11, t.tm_mday = 30, t.tm_year = 99;
    EXPECT_EQ(MailDisplayDate(t), u"12/30/99");
    t.tm_year = -1850; // 50 AD
    // The same two-digit rule holds far back: 50 AD gives "50".
    EXPECT_EQ(MailDisplayDate(t), u"12/30/50");
    t = {};
    t.tm_sec = 1, t.tm_min = 2, t.tm_hour = 3, t.tm_yday = 4, t.tm_year = 200;
    // Past 2038 the time needs more than 32 bits and still orders.
    EXPECT_EQ(MailSortTime(t), 1 + 120 + 3 * 3600 + 4 * 86400 + int64_t{200} * 31536000);
}

TEST_F(MessengerStoreTest, MailTextNamesTheSenderAndSendsAsCommand7)
{
    MailSender sender;
    sender.messengerNumber = 4321;
    sender.characterName = u"Tessa";
    sender.playerName = u"Player";
    sender.shardName = u"Brindle";
    sender.accountName = u"guest";
    const std::u16string domain(kMessengerMailDomain);
    // The recipient's extra is written as (dummy), and the sender is built from messengerNumber
    // and the character and shard names. A blank line separates the headers from the body.
    EXPECT_EQ(BuildMailText(u"bob@x", u"Bob", sender, u"Hi", u"Body\r\nline"),
              u"To: <bob@x> \"Bob\" (dummy)\r\nFrom: <4321@" + domain +
                  u"> \"Tessa of Brindle\"\r\nSubject: Hi\r\n\r\nBody\r\nline");

    struct Case {
        const char16_t* number;
        bool account;
        const char16_t* character;
        const char16_t* shard;
        std::u16string from;
    } cases[] = {
        {u"77", false, u"Tessa", u"Brindle", u"<77@" + domain + u"> \"Tessa of Brindle\""},
        {u"", true, u"Tessa", u"Brindle", u"<4321@" + domain + u"> \"guest\""},
        {u"", false, u"", u"Brindle", u"<4321@" + domain + u"> \"Player of Brindle\""},
        {u"", false, u"Tessa", u"", u"<4321@" + domain + u"> \"Tessa of Nowhere\""},
    };
    for (const Case& c : cases) {
        MailSender s = sender;
        // A non-empty number replaces messengerNumber, and useAccountName sends the account name
        // alone. An empty character name falls back to the player name, and an empty shard to
        // "Nowhere".
        s.number = c.number;
        s.useAccountName = c.account;
        s.characterName = c.character;
        s.shardName = c.shard;
        const std::u16string text = BuildMailText(u"a", u"b", s, u"", u"");
        EXPECT_NE(text.find(u"\r\nFrom: " + c.from + u"\r\n"), std::u16string::npos)
            << std::string(text.begin(), text.end());
    }

    // Command 7 carries the text, and the 10 returned is the host's 4 * 2 + 2.
    EXPECT_EQ(SendMailText(u"mail"), 10u);
    const std::vector<std::pair<int, std::u16string>> expected = {{7, u"mail"}};
    EXPECT_EQ(host.commands, expected);
}
