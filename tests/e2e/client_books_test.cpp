/** @file The whole client against the scripted shard with its books and spellbook: a page written and kept by the shard, a book read page by page, spells cast from the spellbook and from an icon dragged out of it. */
#include "tests/e2e/client_harness.h"
#include "tests/e2e/world_points.h"

#include "client/gumps/game/book_gump.h"
#include "client/gumps/game/container_gump.h"
#include "client/gumps/game/spellbook_gump.h"
#include "client/render/effects.h"

#include <gtest/gtest.h>

namespace {

using e2e::openGump;
using e2e::onItemInGump;
using e2e::onWorldObject;
using e2e::Point;

// Serial of the backpack that onWorldObject locates in the world view.
constexpr uint32_t kBackpack = 0x40000001;

// Two clicks at one point with no movement between them; the steps below open items this way.
void doubleClick(e2e::ClientRun& client, Point p)
{
    client.click(p.x, p.y);
    client.click(p.x, p.y);
}

// x and y are relative to the gump's top-left corner.
void doubleClickIn(e2e::ClientRun& client, const CGump& g, int x, int y)
{
    doubleClick(client, {g.x + x, g.y + y});
}

// The default shard objects plus the writable book, the tales book and the spellbook that these
// tests open.
testsupport::ShardSettings bookShard()
{
    testsupport::ShardSettings settings;
    settings.objects = testsupport::DefaultShardObjects(settings);
    testsupport::AddBookExtras(settings);
    return settings;
}

// Steps are chained with then: a name, a condition checked while the client runs, and an action
// performed once the condition holds; run(4000) drives them, and stoppedAt names the step where
// the run stopped, or is empty when every step finished.
TEST(ClientBooks, APageIsWrittenAndKeptAndABookIsReadPageByPage)
{
    e2e::ClientRun client(bookShard());
    int settled = 0;
    client.enterWorld(u"tester", u"secret");
    // The first condition counts its own calls and passes after 31, which gives the entered world
    // time to settle before the backpack is double-clicked.
    client.then("settled", [&] { return ++settled > 30; }, [&] { doubleClick(client, onWorldObject(kBackpack, true)); });
    client.then("backpack open", [] { return openGump<CContainerGump>() != nullptr; }, [&] {
        doubleClick(client, onItemInGump(*openGump<CContainerGump>(), testsupport::kShardWritableBook));
    });
    client.then("the blank book open", [] {
        const CBookGump* book = FindBookGump(testsupport::kShardWritableBook);
        // The book counts as open only once page 1 holds the shard's text, so the typing below
        // does not go to an empty page.
        return book != nullptr && book->editable() && book->page(1) != nullptr &&
               book->page(1)->lines == std::vector<std::string>{"Write here."};
    }, [&] {
        // Page 1 is the title spread's right page: a press past the end of its first line, then typing.
        const CBookGump* book = FindBookGump(testsupport::kShardWritableBook);
        client.click(book->x + 224 + 150, book->y + 32 + 3);
        // The typed text is added after the existing line, giving "Write here. Hi".
        client.type(u" Hi");
    });
    client.then("typed", [] {
        const CBookGump* book = FindBookGump(testsupport::kShardWritableBook);
        return book->page(1)->lines == std::vector<std::string>{"Write here. Hi"};
    }, [&] {
        // Closing the book sends the page.
        const CBookGump* book = FindBookGump(testsupport::kShardWritableBook);
        client.rightDown(book->x + 300, book->y + 150);
        client.rightUp(book->x + 300, book->y + 150);
    });
    client.then("kept by the shard", [&] {
        // Success is judged on the shard's stored copy, not on the gump, so the page must have
        // gone over the connection.
        const std::vector<std::string>* page = client.shard().bookPage(testsupport::kShardWritableBook, 1);
        return page != nullptr && *page == std::vector<std::string>{"Write here. Hi"};
    }, [&] {
        CContainerGump* pack = openGump<CContainerGump>();
        // The backpack is raised so that the double click lands on it rather than on the writable
        // book opened over it.
        pack->BringToFront(false);
        doubleClick(client, onItemInGump(*pack, testsupport::kShardTalesBook));
    });
    client.then("the tales open at their first page", [] {
        const CBookGump* book = FindBookGump(testsupport::kShardTalesBook);
        return book != nullptr && !book->allPages() && book->rightPage() != nullptr && !book->rightPage()->lines.empty() &&
               book->rightPage()->lines[0] == "Page 1 of the tales.";
    }, [&] {
        CBookGump* book = FindBookGump(testsupport::kShardTalesBook);
        book->BringToFront(false);
        // A click 5 pixels in from the book's top-right corner turns the page; after it the spread
        // shows pages 2 and 3.
        client.click(book->x + book->width - 5, book->y + 5);
    });
    client.then("turned and read", [&] {
        const CBookGump* book = FindBookGump(testsupport::kShardTalesBook);
        return book->currentPage() == 2 && book->leftPage() != nullptr && !book->leftPage()->lines.empty() &&
               book->leftPage()->lines[0] == "Page 2 of the tales." && book->rightPage() != nullptr &&
               !book->rightPage()->lines.empty() && book->rightPage()->lines[0] == "Page 3 of the tales.";
    });
    client.run(4000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    // The streamed front() runs only when the expectation fails, that is when failures is not
    // empty.
    EXPECT_TRUE(client.shard().failures().empty()) << client.shard().failures().front();
}

TEST(ClientBooks, SpellsAreCastFromTheSpellbookAndFromAnIconDraggedOutOfIt)
{
    e2e::ClientRun client(bookShard());
    int settled = 0;
    client.enterWorld(u"tester", u"secret");
    client.then("settled", [&] { return ++settled > 30; }, [&] { doubleClick(client, onWorldObject(kBackpack, true)); });
    client.then("backpack open", [] { return openGump<CContainerGump>() != nullptr; }, [&] {
        doubleClick(client, onItemInGump(*openGump<CContainerGump>(), testsupport::kShardSpellbook));
    });
    client.then("the spellbook open", [] {
        const CSpellbookGump* book = FindSpellbookGump(testsupport::kShardSpellbook);
        // The book counts as open only once the shard's spell list, 1, 4, 11, 29 and 35, has
        // arrived; the following double click lands 4 and 3 pixels inside the entry that starts at
        // 62, 48.
        return book != nullptr && book->spells() == std::vector<int>{1, 4, 11, 29, 35};
    }, [&] {
        // The first circle's first spell on the left index page.
        doubleClickIn(client, *FindSpellbookGump(testsupport::kShardSpellbook), 62 + 4, 48 + 3);
    });
    client.then("cast from the book", [&] {
        const CSpellbookGump* book = FindSpellbookGump(testsupport::kShardSpellbook);
        return client.shard().spellsCast() == std::vector<int>{1} && book->minimized == 1 && !LiveEffects().empty();
    }, [&] { doubleClickIn(client, *FindSpellbookGump(testsupport::kShardSpellbook), 5, 5); });
    client.then("restored", [] { return FindSpellbookGump(testsupport::kShardSpellbook)->minimized == 0; }, [&] {
        // A single click on the spell's name turns to its page.
        const CSpellbookGump* book = FindSpellbookGump(testsupport::kShardSpellbook);
        // The single click lands on the same name entry as the cast, which turns the book to page
        // 9.
        client.click(book->x + 62 + 4, book->y + 48 + 3);
    });
    Point press;
    client.then("its page", [] { return FindSpellbookGump(testsupport::kShardSpellbook)->currentPage() == 9; }, [&] {
        const CSpellbookGump* book = FindSpellbookGump(testsupport::kShardSpellbook);
        // The press is inside the spell's page; moving 10 right and 4 down with the button held
        // pulls out an icon, which FindSpellIcon(0) then reports.
        press = {book->x + 62 + 10, book->y + 40 + 10};
        client.moveTo(press.x, press.y);
        client.leftDown(press.x, press.y);
        client.moveTo(press.x + 10, press.y + 4);
    });
    client.then("an icon out", [] { return FindSpellIcon(0) != nullptr; }, [&] {
        // The icon follows the pointer; the next condition waits until its vertical centre reaches
        // the pointer's y.
        client.moveTo(press.x + 40, press.y + 220);
    });
    client.then("carried", [&] {
        const CSpellIconGump* icon = FindSpellIcon(0);
        return icon->y + icon->height / 2 == press.y + 220;
    }, [&] {
        client.leftUp(press.x + 40, press.y + 220);
    });
    // This condition passes at once, so the icon's double click happens in the step after the
    // release.
    client.then("let go", [] { return true; }, [&] {
        const CSpellIconGump* icon = FindSpellIcon(0);
        doubleClick(client, {icon->x + icon->width / 2, icon->y + icon->height / 2});
    });
    client.then("cast from the icon", [&] {
        // Counts the packets the shard received whose first byte is 0x12 and whose fourth byte is
        // 86; exactly one of them, together with a second cast of spell 1, shows the cast came
        // from the icon.
        const auto casts = client.shard().received();
        int fromIcon = 0;
        for (const auto& [role, packet] : casts)
            fromIcon += packet[0] == 0x12 && packet.size() > 4 && packet[3] == 86 ? 1 : 0;
        return fromIcon == 1 && client.shard().spellsCast() == std::vector<int>{1, 1};
    });
    client.run(4000);

    EXPECT_EQ(client.stoppedAt(), "") << client.log();
    EXPECT_TRUE(client.shard().failures().empty()) << client.shard().failures().front();
}

} // namespace
