/** @file The scripted shard's books and spells: a book written in and kept, a book read page by page, a spellbook, and casts answered with an effect. */
#include "tests/support/scripted_shard.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace testsupport {

namespace {

// Item graphics for the three books that AddBookExtras puts into a container.
constexpr uint16_t kWritableBookGraphic = 0x0FF1, kTalesGraphic = 0x0FF0, kSpellbookGraphic = 0x0EFA;
constexpr uint16_t kSpellGraphic = 0x1F2E;
/** The first serial of the spells inside the spellbook. */
constexpr uint32_t kFirstSpell = 0x40000040;
/** What a cast shows on the player: the sample's sparkle (item art) and its chime. */
constexpr uint16_t kSpellEffect = 0x373A, kSpellSound = 581;
// The tales book gets six pages in resetBooks; the writable book gets four, of which only the
// first has text.
constexpr int kTalesPages = 6, kWritablePages = 4;
// A line count of 0xFFFF in a 0x66 page packet asks for that page instead of writing it.
constexpr uint16_t kBookRequest = 0xFFFF;

// Reads four bytes high byte first, with no bounds check, so callers check the packet size first;
// bytes 40 00 00 01 give 0x40000001.
uint32_t be32(const Bytes& p, size_t at)
{
    return static_cast<uint32_t>(p[at]) << 24 | static_cast<uint32_t>(p[at + 1]) << 16 |
           static_cast<uint32_t>(p[at + 2]) << 8 | p[at + 3];
}
uint16_t be16(const Bytes& p, size_t at)
{
    return static_cast<uint16_t>(p[at] << 8 | p[at + 1]);
}
/** A zero-terminated text from `at`, ending at the packet's end at the latest; `at` moves past it. */
std::string text0(const Bytes& p, size_t& at)
{
    std::string out;
    while (at < p.size() && p[at] != 0)
        out.push_back(static_cast<char>(p[at++]));
    // Steps past the terminator even when the text ran to the packet's end, so `at` can end one
    // past the size; "12\0" read from 4 returns "12" and leaves `at` at 7.
    ++at;
    return out;
}
// Reads a fixed-width field without moving any cursor, stopping at the first zero, the width or
// the packet's end, so padding is dropped.
std::string field(const Bytes& p, size_t at, size_t width)
{
    std::string out;
    for (size_t i = at; i < at + width && i < p.size() && p[i] != 0; ++i)
        out.push_back(static_cast<char>(p[i]));
    return out;
}

} // namespace

void AddBookExtras(ShardSettings& s)
{
    s.booksAndSpells = true;
    // Only an object with serial 0x40000001 receives the three books; if there is none, nothing is
    // added, and a second call adds them again.
    for (ShardObject& o : s.objects)
        if (o.serial == 0x40000001) {
            o.contents.push_back({kShardWritableBook, kWritableBookGraphic, 0, 40, 100, 1, 0, "a blank book"});
            o.contents.push_back({kShardTalesBook, kTalesGraphic, 0, 75, 115, 1, 0, "a book of tales"});
            o.contents.push_back({kShardSpellbook, kSpellbookGraphic, 0, 110, 125, 1, 0, "a spellbook"});
        }
}

// Rebuilds only the two kept books: the blank one has both flags true, so it is sent whole and
// takes writing; the tales have both false. The spellbook is never kept here and is answered
// directly in handleBookUse.
void ScriptedShard::resetBooks()
{
    books_.clear();
    Book blank{"A blank book", "", true, true, std::vector<std::vector<std::string>>(kWritablePages)};
    blank.pages[0] = {"Write here."};
    books_.emplace_back(kShardWritableBook, std::move(blank));
    Book tales{"Tales of Brindle", "Old Tom", false, false, {}};
    for (int page = 1; page <= kTalesPages; ++page)
        tales.pages.push_back({"Page " + std::to_string(page) + " of the tales.", "Once upon a time,",
                               "the pond was a lake."});
    books_.emplace_back(kShardTalesBook, std::move(tales));
}

// Pages are numbered from 1; a null result means an unknown book or a page outside 1..size. The
// pointer points into books_ and goes stale once resetBooks runs.
const std::vector<std::string>* ScriptedShard::bookPage(uint32_t book, int page) const
{
    for (const auto& [serial, b] : books_)
        if (serial == book && page >= 1 && static_cast<size_t>(page) <= b.pages.size())
            return &b.pages[static_cast<size_t>(page - 1)];
    return nullptr;
}

std::string ScriptedShard::bookTitle(uint32_t book) const
{
    for (const auto& [serial, b] : books_)
        if (serial == book)
            return b.title;
    return {};
}

bool ScriptedShard::handleBookUse(uint32_t serial)
{
    // The books are built on first use, so a test need not call resetBooks itself.
    if (books_.empty())
        resetBooks();
    if (serial == kShardSpellbook) {
        // The book opens as a spellbook (gump 0xFFFF); its spells are objects whose amount is the spell.
        ServerPacket contents(0x3C);
        contents.u16(static_cast<uint32_t>(std::size(kShardSpells)));
        // Each spell gets the next serial counting up from kFirstSpell, carries its spell number
        // in the amount field, and names the spellbook as its container.
        uint32_t spell = kFirstSpell;
        for (uint16_t number : kShardSpells)
            contents.u32(spell++).u16(kSpellGraphic).u8(0).u16(number).u16(0).u16(0).u32(kShardSpellbook).u16(0);
        // The open packet goes before the contents in the same send.
        send(Role::Game, {ServerPacket(0x24).u32(serial).u16(0xFFFF).done(), contents.done()});
        return true;
    }
    for (const auto& [bookSerial, book] : books_) {
        if (bookSerial != serial)
            continue;
        // The header carries the whole and writable flags, the page count, and the title and
        // author padded to 60 and 30 bytes.
        std::vector<Bytes> out{ServerPacket(0x93)
                                   .u32(serial).u8(book.whole ? 1 : 0).u8(book.writable ? 1 : 0)
                                   .u16(static_cast<uint32_t>(book.pages.size())).text(book.title, 60)
                                   .text(book.author, 30)
                                   .done()};
        // Books that are not whole send only the header; their pages come one at a time through
        // 0x66 requests in handleBookOrSpell.
        if (book.whole) {
            // A book sent whole: every page follows at once.
            ServerPacket pages(0x66);
            pages.u32(serial).u16(static_cast<uint32_t>(book.pages.size()));
            for (size_t page = 0; page < book.pages.size(); ++page) {
                pages.u16(static_cast<uint32_t>(page + 1)).u16(static_cast<uint32_t>(book.pages[page].size()));
                for (const std::string& line : book.pages[page])
                    pages.text0(line);
            }
            out.push_back(pages.done());
        }
        send(Role::Game, out);
        return true;
    }
    // False means the serial is no book, so the caller can handle the use some other way.
    return false;
}

void ScriptedShard::handleBookOrSpell(const Bytes& packet)
{
    if (books_.empty())
        resetBooks();
    const auto bookOf = [&](uint32_t serial) -> Book* {
        for (auto& [bookSerial, book] : books_)
            if (bookSerial == serial)
                return &book;
        return nullptr;
    };
    // Choose by packet id: 0x12 is a cast, 0x93 a title and author, and anything else is taken as
    // a 0x66 page.
    if (packet[0] == 0x12) {
        // Only types 39 and 86 are casts; other 0x12 packets are ignored without any failure.
        if (packet.size() < 5 || (packet[3] != 39 && packet[3] != 86))
            return;
        size_t at = 4;
        const std::string text = text0(packet, at);
        // atoi stops at the first character that is not a digit, so "12 x" gives 12, while text
        // with no leading number gives 0 and fails below.
        const int number = std::atoi(text.c_str());
        if (number < 1 || number > 64) {
            fail("a cast of no spell: '" + text + "'");
            return;
        }
        // A type-39 cast without a space is recorded as a failure, but the cast is still counted
        // and answered.
        if (packet[3] == 39 && text.find(' ') == std::string::npos)
            fail("a cast from a book without the book: '" + text + "'");
        spellsCast_.push_back(number);
        const uint32_t self = settings_.playerSerial;
        const uint8_t z = static_cast<uint8_t>(playerZ());
        // The effect goes from the player to the player at the player's position, and the sound
        // follows at the same spot; z is cut to one byte for both.
        send(Role::Game,
             {ServerPacket(0x70)
                  .u8(3).u32(self).u32(self).u16(kSpellEffect).u16(playerX()).u16(playerY()).u8(z)
                  .u16(playerX()).u16(playerY()).u8(z).u8(10).u8(20).u16(0).u8(1).u8(0)
                  .done(),
              ServerPacket(0x54).u8(1).u16(kSpellSound).u16(0).u16(playerX()).u16(playerY()).u16(z).done()});
        return;
    }
    if (packet[0] == 0x93) {
        // A title packet must be exactly 99 bytes: the serial at 1, the title at 9 for 60 bytes
        // and the author at 69 for 30.
        Book* book = packet.size() == 99 ? bookOf(be32(packet, 1)) : nullptr;
        if (book == nullptr || !book->writable) {
            fail("a book title written into no writable book");
            return;
        }
        book->title = field(packet, 9, 60);
        book->author = field(packet, 69, 30);
        return;
    }
    // 0x66: one page asked for (its line count 0xFFFF), or one page written.
    if (packet.size() < 13 || be16(packet, 7) != 1) {
        fail("a book page packet of other than one page");
        return;
    }
    const uint32_t serial = be32(packet, 3);
    Book* book = bookOf(serial);
    const uint16_t page = be16(packet, 9), lines = be16(packet, 11);
    if (book == nullptr || page < 1 || page > book->pages.size()) {
        fail("a book page past the book: " + std::to_string(page));
        return;
    }
    std::vector<std::string>& kept = book->pages[page - 1u];
    // Any kept book answers a page request, writable or not.
    if (lines == kBookRequest) {
        ServerPacket answer(0x66);
        answer.u32(serial).u16(1).u16(page).u16(static_cast<uint32_t>(kept.size()));
        for (const std::string& line : kept)
            answer.text0(line);
        send(Role::Game, {answer.done()});
        return;
    }
    if (!book->writable || lines > 20) {
        fail("a page written into a book that takes none, or past its 20 lines");
        return;
    }
    size_t at = 13;
    std::vector<std::string> written;
    // Each line is a zero-terminated text from byte 13 on; if the bytes run out early the page
    // stays as it was, because it is replaced only after every line is read.
    for (uint16_t i = 0; i < lines; ++i) {
        if (at >= packet.size()) {
            fail("a written page shorter than its lines");
            return;
        }
        written.push_back(text0(packet, at));
    }
    kept = std::move(written);
}

} // namespace testsupport
