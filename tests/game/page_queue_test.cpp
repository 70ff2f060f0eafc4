/** @file The page queue: the count and call packets applied, the details text with its bounds, the page target, the command menu's ids and what each sends, and the resolution of a call. */
#include "client/gumps/game/page_queue_gump.h"

#include "client/core/effect_services.h"
#include "client/data/map_manager.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/html_box.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/framework/popup_menu.h"
#include "client/gumps/game/escalate_gump.h"
#include "client/net/packet_dispatch.h"
#include "client/net/server_sessions.h"
#include "client/render/text_manager.h"
#include "client/session/page_queue.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/page_target.h"
#include "client/world/world_objects.h"
#include "tests/support/client_pieces.h"
#include "tests/support/core_service_fakes.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/gump_harness.h"
#include "tests/support/packet_writer.h"
#include "tests/support/page_queue_packets.h"
#include "tests/support/slot_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::GumpHarness;
using testsupport::PageCallFields;
using testsupport::TestImage;

const testsupport::SuiteDefaults kPageQueueDefaults("PageQueueTest", {"world drawing", "world gumps", "world sounds", "net host"});

// 0x100 is 256, the serial that the follow command "=fl #256" names whenever a command follows the
// game master's own player.
constexpr uint32_t kPlayer = 0x100;
// 0x5678 is 22136, the mobile named as "#22136" in the menu commands; the default call fields mark
// this serial as the page target.
constexpr uint32_t kCustomer = 0x5678;

class PageQueueTest : public ::testing::Test {
protected:
    // Builds a small world with the player at the map centre (100,100) and the customer one tile
    // east, captures outgoing speech and resets the shared page state that outlives each test.
    PageQueueTest() : fonts(6, 12, 6)
    {
        h.addGumpArt(3000, TestImage::solid(8, 8, 0x0101));
        // Gump art ids 3001 through 3008 all get the same plain 8x8 image, as 3000 does.
        for (int art = 3001; art <= 3008; ++art)
            h.addGumpArt(art, TestImage::solid(8, 8, 0x0101));
        h.useFixedWidthFonts(6, 12);
        h.start();
        TextManager::startup();
        testsupport::InstallSpeechDisplay(true);
        CObjectManager::startup();
        MapManager::CenterX = 100;
        MapManager::CenterY = 100;
        CObjectManager::CreatePlayer(kPlayer, 400)->PlaceAt(100, 100, 0);
        // The customer must exist as a mobile before any call arrives, so the page target and the
        // follow commands have an object to name.
        static_cast<CMobile*>(CObjectManager::FindOrMakeObject(kCustomer, 400, 0))->PlaceAt(101, 100, 0);
        // Every unicode speech send is kept as one u16string, so each "=..." command a test
        // expects appears as exactly one entry in spoken.
        shared.sendUnicodeSpeech = [this](const WideChar* text, int32_t length, int) {
            spoken.emplace_back(text, text + length);
        };
        // The page target and the current call are process-wide, so a value left by an earlier
        // test would leak into this one.
        Game().pageTarget = kNoPageTarget;
        CurrentPageCall() = {};
        // A rect of (10,10) to (310,180) gives the details box x 10, width 300 and height 170, as
        // the call test expects.
        PageDetailsRect() = GumpRect{10, 10, 310, 180};
        htmlBoxServicesSlot().install(&MessageLineHtmlBoxes());
    }
    ~PageQueueTest() override
    {
        // This loop ends only once deleting a gump takes it off the manager's list; teardown then
        // runs roughly in the reverse order of setup.
        while (CGump* g = CGumpManager::First())
            delete g;
        ClearServerSessions();
        CObjectManager::shutdown();
        ResetGameState();
        testsupport::InstallSpeechDisplay(false);
        TextManager::shutdown();
        Game().pageTarget = kNoPageTarget;
        htmlBoxServicesSlot().reset();
    }

    // Packets are routed by their first byte: 0xCB goes to the count decoder and every other byte
    // to the call decoder, so the 0xC3 packet with an empty queue also takes the call path.
    static void receive(const std::vector<uint8_t>& packet)
    {
        if (packet[0] == 0xCB)
            packetdispatch::DecodeThenApply<DecodePageQueueCount, ApplyPageQueueCount>(packet.data(), packet.size());
        else
            packetdispatch::DecodeThenApply<DecodePageQueueCall, ApplyPageQueueCall>(packet.data(), packet.size());
    }
    // Returns an empty string while the journal has no entry, so a test can compare before any
    // line exists.
    static std::string newestLine()
    {
        const JournalEntry* last = TextManager::Newest();
        return last != nullptr ? last->text : std::string();
    }
    /** The 0x12 text commands sent: "type text". */
    std::vector<std::string> textCommands()
    {
        // Byte 3 of a 0x12 packet holds the type and the text runs from byte 4 to just before the
        // last byte, so a packet reads back as, for example, "219 3".
        std::vector<std::string> out;
        for (const auto& p : h.packets().packets)
            if (p.size() > 4 && p[0] == 0x12)
                out.push_back(std::to_string(p[3]) + " " + std::string(p.begin() + 4, p.end() - 1));
        return out;
    }
    /** The front-most open popup menu, or null. */
    static CPopupMenuGump* topMenu()
    {
        // Menus that are already closing are skipped, so after a choice the submenu it opened is
        // what this returns.
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (auto* m = dynamic_cast<CPopupMenuGump*>(g); m != nullptr && !g->closing)
                return m;
        return nullptr;
    }
    /** A release on a menu's row chooses it. */
    static void choose(CPopupMenuGump* menu, int row)
    {
        // Releases the button 4 pixels in and 2 pixels below the row's top, with the y made
        // relative to the menu's own origin.
        const GumpRect r = menu->RowRect(row);
        menu->OnLButtonUp(4, r.top - menu->y + 2);
    }
    // Each UTF-16 unit is narrowed to one char, so only ASCII commands compare as written.
    std::vector<std::string> said()
    {
        std::vector<std::string> out;
        for (const std::u16string& line : spoken)
            out.emplace_back(line.begin(), line.end());
        return out;
    }

    // Fonts are declared before the harness, so they are built first and torn down last.
    testsupport::ScopedUnicodeFonts fonts;
    GumpHarness h;
    testsupport::FakeSharedFunctions shared;
    std::vector<std::u16string> spoken;
};

TEST_F(PageQueueTest, TheCountIsOneSystemLine)
{
    const std::vector<std::pair<uint32_t, std::string>> cases = {
        {0, "There are currently 0 calls in the global queue that you can answer."},
        {1, "There is currently 1 call in the global queue that you can answer."},
        {4000000000u, "There are currently 4000000000 calls in the global queue that you can answer."},
    };
    // The three cases cover the plural form, the singular form, and a count near the top of the
    // uint32_t range that must print as written.
    for (const auto& [count, text] : cases) {
        receive(testsupport::PageQueueCountBytes(count));
        EXPECT_EQ(newestLine(), text);
        // Each count line is a system line in hue 33.
        EXPECT_EQ(TextManager::Newest()->hue, 33);
    }
}

// The default call fields fill every line; 3725 seconds split as 3600 + 120 + 5, giving "1h 2m
// 5s".
TEST_F(PageQueueTest, TheDetailsTextNamesEveryField)
{
    PageCallFields f;
    f.mobileSerial = kCustomerOffline;
    f.map = 1;
    f.callType = 8;
    f.text = u"Help \u00E9";
    PageQueueCallPacket call;
    call.callId = f.callId;
    call.account = f.account;
    call.customerSerial = f.customerSerial;
    call.mobileSerial = f.mobileSerial;
    call.customerName = f.customerName;
    call.shardName = f.shardName;
    call.callTime = f.callTime;
    call.map = f.map;
    call.x = f.x;
    call.y = f.y;
    call.z = f.z;
    call.volume = f.volume;
    call.rank = f.rank;
    call.callType = f.callType;
    call.tag = f.tag;
    call.text = f.text;
    EXPECT_EQ(BuildPageDetailsText(call), u"Customer: Ann 4660 (7) Offline<BR>"
                                          u"Coords: Brindle (1500,1600,-5) map Zizudez<BR>"
                                          u"ID: 42  Rank: 2  Volume: 3<BR>"
                                          u"Type: HELPME<BR>"
                                          u"Call Time: 1h 2m 5s<BR>"
                                          u"<BR>[ABC] Help \u00E9");
    // The map names and the type words, unknown ones included (the spelling is the service's own).
    const std::vector<std::pair<uint16_t, std::string>> maps = {{0, "Ravazar"}, {1, "Zizudez"}, {2, "Vozudevu"}, {3, "Unkown"}};
    // Map ids above 2 fall back to one shared word.
    for (const auto& [map, name] : maps)
        EXPECT_EQ(PageMapName(map), name);
    const std::vector<std::pair<uint32_t, std::string>> types = {{0, "STUCK<BR>"},    {1, "OTHER<BR>"},  {2, "HARASSMENT<BR>"},
                                                                 {3, "ADVICE<BR>"},   {4, "TRANSFER<BR>"}, {5, "UNKNOWN<BR>"},
                                                                 {8, "HELPME<BR>"},   {9, "UNKNOWN<BR>"}};
    // Types 5 and 9 have no word of their own and fall back to UNKNOWN, while 8 is HELPME.
    for (const auto& [type, word] : types)
        EXPECT_EQ(PageCallTypeWord(type), word);
    const std::vector<std::pair<uint32_t, std::string>> times = {
        {0, "0s"}, {60, "60s"}, {61, "1m 1s"}, {3600, "60m 0s"}, {3601, "1h 1s"}, {3725, "1h 2m 5s"}, {7200, "2h 0s"}};
    // Below 3600 seconds the time stays in minutes, so 3600 is "60m 0s"; from 3601 on, hours
    // appear and a zero minute part is dropped, as 3601 gives "1h 1s".
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(FormatPageCallTime(seconds), text) << seconds;
    // Names as long as the packet allows and a long page text stay inside their bounds.
    call.customerName = std::string(255, 'n');
    call.shardName = std::string(255, 's');
    call.text = std::u16string(5000, u't');
    const std::u16string bounded = BuildPageDetailsText(call);
    // The whole text is capped at kMaxPageDetailsUnits units however long the parts are.
    EXPECT_EQ(bounded.size(), kMaxPageDetailsUnits);
    EXPECT_EQ(bounded.substr(0, 10), u"Customer: ");
    EXPECT_EQ(bounded.find(u"Offline"), std::u16string::npos) << "the customer line is cut at 255 bytes";
}

TEST_F(PageQueueTest, ACallOpensTheDetailsAndMarksTheCustomer)
{
    receive(testsupport::PageQueueCallBytes(PageCallFields{}));
    // A call opens one top-level details box sized from PageDetailsRect and marks the call's
    // mobile as the page target.
    HTMLBox* box = FindPageDetails();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Flags(), 0x2002u);
    EXPECT_EQ(box->gmMenu, 1);
    EXPECT_EQ(box->Parent(), nullptr);
    EXPECT_EQ(box->x, 10);
    EXPECT_EQ(box->width, 300);
    EXPECT_EQ(box->height, 170);
    EXPECT_EQ(Game().pageTarget, kCustomer);
    EXPECT_EQ(CurrentPageCall().callId, 42u);
    // The next call replaces the document in the same window, at the place it was moved to.
    box->MoveBy(5, 7, true, nullptr, true);
    // The moved place has to be remembered before the box is destroyed, or a reopened box would
    // not come back at (10+5, 10+7).
    RememberPageDetailsPlacement(box);
    PageCallFields next;
    next.callId = 43;
    next.mobileSerial = 0x9999;
    receive(testsupport::PageQueueCallBytes(next));
    // The same window object is reused for the next call, with its document rebuilt for call 43.
    EXPECT_EQ(FindPageDetails(), box);
    EXPECT_NE(box->Document().elements.empty(), true);
    EXPECT_EQ(CurrentPageCall().callId, 43u);
    EXPECT_EQ(Game().pageTarget, 0x9999u);
    CGumpManager::DestroyGump(box);
    EXPECT_EQ(FindPageDetails(), nullptr);
    // Once the box is destroyed, the next call builds a new one at the remembered (15,17).
    receive(testsupport::PageQueueCallBytes(next));
    EXPECT_EQ(FindPageDetails()->x, 15);
    EXPECT_EQ(FindPageDetails()->y, 17);
    // Nothing in the queue: a line, and nothing else changes.
    receive(testsupport::Pkt(0xC3).u32(0).u32(0xFFFFFFFF));
    EXPECT_EQ(newestLine(), "There is nothing in the queue available to you at this time.");
    EXPECT_EQ(CurrentPageCall().callId, 43u);
    EXPECT_EQ(Game().pageTarget, 0x9999u);
}

TEST_F(PageQueueTest, WhatTheCustomerWroteIsShownAsItCameAndNeverReadAsMarkup)
{
    PageCallFields f;
    f.customerName = "<B>Eve";
    f.shardName = "Brin\"dle";
    f.tag = "<I>";
    f.text = u"<A HREF=\"http://x\">click</A> \\ \"<BR>\" done";
    // The name, shard, tag and text are all full of tags and quotes, and every one must reach the
    // screen as plain characters.
    receive(testsupport::PageQueueCallBytes(f));
    HTMLBox* box = FindPageDetails();
    ASSERT_NE(box, nullptr);
    const HtmlDocument& doc = box->Document();
    // No link may come out of the customer's anchor tag.
    EXPECT_TRUE(doc.links.empty());
    std::u16string shown;
    for (const HtmlElement& e : doc.elements) {
        EXPECT_EQ(e.style, doc.elements.front().style) << "no tag of theirs styles the text";
        shown += e.text;
    }
    EXPECT_NE(shown.find(u"Customer: <B>Eve 4660"), std::u16string::npos);
    EXPECT_NE(shown.find(u"Coords: Brin\"dle (1500"), std::u16string::npos);
    EXPECT_NE(shown.find(u"[<I>] <A HREF=\"http://x\">click</A> \\ \"<BR>\" done"), std::u16string::npos);
}

TEST_F(PageQueueTest, ACallOfAnotherShardGoesThereOrSaysItCannot)
{
    // ShardName is global config that the test clears again at its end.
    CopyConfigText(ShardName, "Brindle");
    PageCallFields f;
    f.shardName = "Farwater";
    f.flag = 0;
    receive(testsupport::PageQueueCallBytes(f));
    // When the call's shard is neither ours nor connected and the flag is 0, only a notice is
    // shown; nothing is spoken and no target is set.
    EXPECT_EQ(newestLine(), "You are not connected to Farwater!");
    EXPECT_EQ(Game().pageTarget, kNoPageTarget);
    EXPECT_TRUE(spoken.empty());
    // With a connection to that shard the player is taken to the gate area.
    AddServerSession(nullptr, "FARWATER");
    receive(testsupport::PageQueueCallBytes(f));
    ASSERT_EQ(spoken.size(), 1u);
    unsigned x = 0, y = 0;
    char letter = 0;
    // The teleport lands somewhere in a 15 by 15 square from (6000,2000) to (6014,2014); the test
    // checks the range, not a fixed point.
    ASSERT_EQ(std::sscanf(said()[0].c_str(), "=tp (%u %u) %c", &x, &y, &letter), 3) << said()[0];
    EXPECT_GE(x, 6000u);
    EXPECT_LE(x, 6014u);
    EXPECT_GE(y, 2000u);
    EXPECT_LE(y, 2014u);
    EXPECT_EQ(letter, 'f');
    // Going to another shard leaves the page target unset.
    EXPECT_EQ(Game().pageTarget, kNoPageTarget);
    // The same shard in other letters, or a flag that says the call is here, marks the customer.
    f.shardName = "bRINDLE";
    // "bRINDLE" matches the configured "Brindle", so the call counts as local and the customer is
    // marked.
    receive(testsupport::PageQueueCallBytes(f));
    EXPECT_EQ(Game().pageTarget, kCustomer);
    ShardName[0] = '\0';
}

TEST_F(PageQueueTest, TheMenuEntriesSpeakAsTheGameMaster)
{
    PageCallFields f;
    f.z = 7;
    receive(testsupport::PageQueueCallBytes(f));
    // The mobile ids (20, 5, 3, 39) name #22136; 21 teleports to the call's coordinates with z 7;
    // 38 omits the '#'; and 40 always follows the player, #256.
    const std::vector<std::pair<int, std::string>> cases = {
        {20, "=go #22136"}, {21, "=tp (1500 1600 7) i"}, {5, "=tr #22136"}, {3, "=ip #22136"},
        {38, "=ss 22136"},  {39, "=fl #22136"},           {40, "=fl #256"},
    };
    for (const auto& [id, text] : cases) {
        spoken.clear();
        RunPageCommand(id);
        EXPECT_EQ(said(), std::vector<std::string>{text}) << id;
    }
    // Following a customer without a mobile follows the player.
    f.mobileSerial = 0;
    // With mobile serial 0 there is no customer to follow, so 39 falls back to the player.
    receive(testsupport::PageQueueCallBytes(f));
    spoken.clear();
    RunPageCommand(39);
    EXPECT_EQ(said(), std::vector<std::string>{"=fl #256"});
    EXPECT_TRUE(textCommands().empty());
    EXPECT_NE(FindPageDetails(), nullptr);
    // Command 1 closes the details window.
    RunPageCommand(1);
    EXPECT_EQ(FindPageDetails(), nullptr);
}

TEST_F(PageQueueTest, ResolvingACallClearsTheTargetAndClosesTheDetailsButEscalatingDoesNot)
{
    // Ids 23 to 35 are the thirteen resolution codes 0 to 12. Each one follows the player, clears
    // the visibility list, sends "219 code", clears the target and closes the details.
    for (int id = 23; id <= 35; ++id) {
        SCOPED_TRACE(id);
        // Each resolution clears the target and closes the details, so every pass needs a fresh
        // call.
        receive(testsupport::PageQueueCallBytes(PageCallFields{}));
        ASSERT_EQ(Game().pageTarget, kCustomer);
        spoken.clear();
        h.packets().packets.clear();
        RunPageCommand(id);
        EXPECT_EQ(said(), std::vector<std::string>{"=fl #256"});
        EXPECT_EQ(textCommands(), (std::vector<std::string>{"107 vislist 0", "219 " + std::to_string(id - 23)}));
        EXPECT_EQ(Game().pageTarget, kNoPageTarget);
        EXPECT_EQ(FindPageDetails(), nullptr);
    }
    receive(testsupport::PageQueueCallBytes(PageCallFields{}));
    spoken.clear();
    h.packets().packets.clear();
    // Escalating (37) follows the player but sends no text command, and it keeps both the details
    // window and the target.
    RunPageCommand(37);
    EXPECT_EQ(said(), std::vector<std::string>{"=fl #256"});
    EXPECT_TRUE(textCommands().empty());
    HTMLBox* details = FindPageDetails();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(Game().pageTarget, kCustomer);
    CEscalateGump* escalate = nullptr;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (auto* e = dynamic_cast<CEscalateGump*>(g))
            escalate = e;
    ASSERT_NE(escalate, nullptr);
    // The escalation window carries the default call id, 42.
    EXPECT_EQ(escalate->CallNumber(), 42);
    // Its OK passes the call on and closes the details with it.
    escalate->HandleButtonPress(CEscalateGump::kOk);
    EXPECT_FALSE(IsLiveGump(details));
    EXPECT_EQ(FindPageDetails(), nullptr);
}

TEST_F(PageQueueTest, TheDetailsClosedUnderTheEscalationLeaveItsOkToSendAlone)
{
    receive(testsupport::PageQueueCallBytes(PageCallFields{}));
    RunPageCommand(37);
    // The escalation window is owned by the details box it was opened from.
    CEscalateGump* escalate = testsupport::findTop<CEscalateGump>();
    ASSERT_NE(escalate, nullptr);
    HTMLBox* details = FindPageDetails();
    ASSERT_EQ(escalate->Owner(), details);
    CGumpManager::DestroyGump(details);
    // Destroying the owner clears the escalation's link to it, so OK has no window left to close.
    EXPECT_EQ(escalate->Owner(), nullptr);
    h.packets().packets.clear();
    escalate->HandleButtonPress(CEscalateGump::kOk);
    EXPECT_EQ(testsupport::findTop<CEscalateGump>(), nullptr);
    // OK still sends its single 0x12 packet and closes the escalation window itself.
    ASSERT_EQ(h.packets().packets.size(), 1u);
    EXPECT_EQ(h.packets().packets[0][0], 0x12);
}

TEST_F(PageQueueTest, TheCommandMenuDeliversTheIdsAndShowsTheSystemPointerWhileOpen)
{
    receive(testsupport::PageQueueCallBytes(PageCallFields{}));
    // The software cursor is hidden while a popup menu is open and restored once a choice closes
    // the menu.
    ASSERT_TRUE(MouseManager::SoftwareCursorEnabled());
    // The details window's right button opens the menu.
    FindPageDetails()->OnRButtonDown(20, 20);
    CPopupMenuGump* menu = topMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(MouseManager::SoftwareCursorEnabled());
    std::vector<std::string> rows;
    for (const PopupMenuItem& item : menu->Items())
        rows.push_back(item.text);
    EXPECT_EQ(rows, (std::vector<std::string>{"Player >", "Done >", "----", "Close"}));
    // Done, then its fourth entry: "Improper Counselor Call", code 3.
    choose(menu, 1);
    CPopupMenuGump* done = topMenu();
    ASSERT_NE(done, nullptr);
    // The Done submenu lists the thirteen codes in rows 0 to 12, a greyed row 13, and Escalate at
    // row 14, so row 3 sends code 3.
    ASSERT_EQ(done->Items().size(), 15u);
    EXPECT_EQ(done->Items()[3].text, "Improper Counselor Call");
    EXPECT_TRUE(done->Items()[13].greyed);
    EXPECT_EQ(done->Items()[14].text, "Escalate");
    choose(done, 3);
    EXPECT_EQ(textCommands().back(), "219 3");
    EXPECT_EQ(FindPageDetails(), nullptr);
    EXPECT_TRUE(MouseManager::SoftwareCursorEnabled());
    // Player, then Goto Scene.
    receive(testsupport::PageQueueCallBytes(PageCallFields{}));
    FindPageDetails()->OnRButtonDown(20, 20);
    choose(topMenu(), 0);
    CPopupMenuGump* player = topMenu();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->Items()[1].text, "Goto Scene");
    spoken.clear();
    choose(player, 1);
    // Goto Scene uses the default call's coordinates, z -5 included.
    EXPECT_EQ(said(), std::vector<std::string>{"=tp (1500 1600 -5) i"});
}

// A call that arrives while the menu is open changes nothing the menu names: its player commands
// name the call it was opened on, and its answers go out only while that call is still current.
TEST_F(PageQueueTest, TheCommandMenuActsOnTheCallItWasOpenedOn)
{
    // Captures system notices so the test can show that exactly one "no longer current" notice is
    // raised across all three cases.
    struct Said final : TextServices {
        void AddSystemMessage(int32_t, int32_t, const char* text) override { lines.push_back(text); }
        std::vector<std::string> lines;
    } notices;
    SetTextServices(&notices);
    PageCallFields ann;
    PageCallFields bob;
    bob.callId = 43;
    bob.mobileSerial = 0x9999;
    bob.customerName = "Bob";
    // Ann's own call sent again as it ages: still the call the menu was opened on.
    PageCallFields annLater = ann;
    // Only the time and volume change and the call id stays 42, which the menu still treats as the
    // same call.
    annLater.callTime += 60;
    annLater.volume += 1;
    const struct {
        int menuRow, entryRow;
        const PageCallFields* arriving;
        std::vector<std::string> commands;
        size_t saidLines;
        const char* firstSaid;
    } cases[] = {
        {0, 3, &bob, {}, 1, "=ip #22136"},             // Player > Jail: Ann's mobile, not Bob's
        {1, 3, &bob, {}, 0, ""},                       // Done > Improper Counselor Call: Ann's call is no longer current
        {1, 3, &annLater, {"107 vislist 0", "219 3"}, 1, "=fl #"}, // ... but it is when Ann's call only aged
    };
    for (const auto& c : cases) {
        // Each case starts from Ann's call and opens the submenu before the second call arrives,
        // so the menu was built on Ann's call.
        receive(testsupport::PageQueueCallBytes(ann));
        h.packets().packets.clear();
        FindPageDetails()->OnRButtonDown(20, 20);
        choose(topMenu(), c.menuRow);
        CPopupMenuGump* entries = topMenu();
        ASSERT_NE(entries, nullptr);
        // The arriving call replaces the current call before the row is chosen.
        receive(testsupport::PageQueueCallBytes(*c.arriving));
        spoken.clear();
        choose(entries, c.entryRow);
        const std::vector<std::string> lines = said();
        ASSERT_EQ(lines.size(), c.saidLines) << c.menuRow;
        if (!lines.empty()) {
            // The rfind at position 0 checks that the line starts with the expected text; the
            // serial after "=fl #" is not compared.
            EXPECT_EQ(lines[0].rfind(c.firstSaid, 0), 0u) << lines[0];
        }
        EXPECT_EQ(textCommands(), c.commands) << c.menuRow;
    }
    SetTextServices(nullptr);
    // Only the Bob-then-Done case refuses to send, so it raises the only notice.
    EXPECT_EQ(notices.lines, std::vector<std::string>{"That call is no longer the current one."});
}

} // namespace
