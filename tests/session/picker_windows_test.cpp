/** @file The server's questions: picker menus (0x7C) answered with 0x7D and text queries (0xAB) answered with 0xAC, from the packet to the reply. */
#include "tests/support/game_area_cases.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/toggle_control_gump.h"
#include "client/gumps/framework/hue_gumps.h"
#include "client/gumps/game/picker_gumps.h"
#include "client/net/packet_dispatch.h"
#include "client/session/session.h"
#include "client/session/session_parts.h"
#include "client/world/game_state.h"
#include "tests/support/client_pieces.h"
#include "tests/support/gump_harness.h"
#include "tests/support/packet_writer.h"
#include "tests/support/slot_check.h"
#include "tests/support/packet_handoff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Both the system barks and the input line are switched off for this suite.
const testsupport::SuiteDefaults kPickerDefaults("PickerWindows", {"system barks", "input line"});

using testsupport::Bytes;
using testsupport::GumpEventDriver;
using testsupport::GumpHarness;
using testsupport::Pkt;
using testsupport::TestImage;

// Each entry is one picker item: its art graphic, hue and label.
struct Entry {
    uint16_t graphic;
    uint16_t hue;
    std::string name;
};

Bytes pickerPacket(const std::vector<Entry>& entries)
{
    Pkt p(0x7C);
    // The fixed head is serial 0x40000050, id 7 and the 5-byte title "Pick?". Each entry then
    // follows as graphic, hue, name length and name.
    p.u32(0x40000050).u16(7).u8(5).raw("Pick?").u8(static_cast<uint32_t>(entries.size()));
    for (const Entry& e : entries)
        p.u16(e.graphic).u16(e.hue).u8(static_cast<uint32_t>(e.name.size())).raw(e.name);
    return p;
}

Bytes queryPacket(uint8_t flags, uint8_t type, uint32_t maxLength)
{
    // The query carries serial 0x40000060 and id 3. The flags, type and maximum length are the
    // fields the cases vary.
    return Pkt(0xAB).u32(0x40000060).u16(3).u16(6).text0("Name?").u8(flags).u8(type).u32(maxLength).u16(5).text0("desc");
}

// Reads a big-endian 16-bit value at a byte offset.
uint16_t be16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }

class PickerWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // All art is registered before harness.start. The static art sizes matter to the strip
        // tests: 0x0F0E is 8 pixels wide, 0x0EED 30 and 0x0E75 40.
        harness.addGumpArt(CObjPickerGump::kBackgroundArt, TestImage::solid(300, 130, 0x0111));
        for (int piece = 0; piece < 9; ++piece)
            harness.addGumpArt(CStringPickerGump::kFrameArt + piece, TestImage::solid(8, 8, 0x0222));
        for (int art : {5002, 5003})
            harness.addGumpArt(art, TestImage::solid(12, 12, static_cast<uint16_t>(0x0300 + art - 5002)));
        for (int art : {5200, 5201, 5042, 5043, 1144, 1145, 1146, 1147, 1148, 1149})
            harness.addGumpArt(art, TestImage::solid(30, 16, 0x0333));
        harness.addGumpArt(CStringQueryGump::kBackgroundArt, TestImage::solid(400, 250, 0x0444));
        harness.addGumpArt(CStringQueryGump::kFieldArt, TestImage::solid(200, 20, 0x0555));
        harness.addStaticArt(0x0EED, TestImage::solid(30, 20, 0x0666));
        harness.addStaticArt(0x0F0E, TestImage::solid(8, 10, 0x0777)); // narrower than 10 pixels
        harness.addStaticArt(0x0E75, TestImage::solid(40, 30, 0x0888));
        harness.addGumpArt(CHueGump::kBackgroundArt, TestImage::solid(270, 180, 0x0111));
        for (int art : {2118, 2311, 2312, 2313})
            harness.addGumpArt(art, TestImage::solid(10, 16, 0x0999));
        harness.addCursorArt(8, 8, 0, 0);
        harness.useFixedWidthFonts(4, 6, 4);
        harness.start();
        // Game state and handlers are reset before the session handlers install, and torn down
        // again in TearDown, so no test sees another's gumps or handlers.
        ResetGameState();
        ResetPacketHandlers();
        InstallSessionHandlers();
        testsupport::InstallMessageGumps(true);
    }
    void TearDown() override
    {
        testsupport::InstallMessageGumps(false);
        ResetPacketHandlers();
        ResetGameState();
    }

    static void dispatch(const Bytes& packet) { testsupport::HandToHandler(packet); }
    template <class T>
    static T* open()
    {
        // Gumps already marked closing are skipped, so a window that has just answered counts as
        // gone even before it is destroyed.
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (auto* found = dynamic_cast<T*>(g); found != nullptr && !g->closing)
                return found;
        return nullptr;
    }
    /** The packets of an id sent so far. */
    std::vector<Bytes> sent(uint8_t id)
    {
        std::vector<Bytes> out;
        // Keeps the packets the harness caught whose first byte is the id, in send order.
        for (const Bytes& p : harness.packets().packets)
            if (!p.empty() && p[0] == id)
                out.push_back(p);
        return out;
    }
    /** Clicks the middle of a child gump. */
    void clickChild(const CGump* child)
    {
        // The child's centre is turned into screen coordinates before the click, and one pass
        // delivers it.
        int sx = child->width / 2, sy = child->height / 2;
        child->GumpToScreenCoords(sx, sy);
        driver.click(sx, sy);
        driver.pass();
    }

    GumpHarness harness;
    GumpEventDriver driver{harness};
};

TEST_F(PickerWindows, TheFirstEntryChoosesThePicker)
{
    const struct {
        const char* what;
        std::vector<Entry> entries;
        bool objects;
        size_t boxes;
    } cases[] = {
        {"first entry with a graphic", {{0x0EED, 0, "a"}, {0, 0, "b"}}, true, 0},
        {"first entry without one", {{0, 0, "a"}, {0x0EED, 0, "b"}}, false, 2},
        {"no entries", {}, false, 0},
    };
    for (const auto& c : cases) {
        dispatch(pickerPacket(c.entries));
        CObjPickerGump* objects = open<CObjPickerGump>();
        CStringPickerGump* strings = open<CStringPickerGump>();
        EXPECT_EQ(objects != nullptr, c.objects) << c.what;
        ASSERT_EQ(strings != nullptr, !c.objects) << c.what;
        if (objects != nullptr) {
            EXPECT_EQ(objects->x, 0) << c.what;
            EXPECT_EQ(objects->y, 0) << c.what;
            CGumpManager::DestroyGump(objects);
        } else {
            EXPECT_EQ(strings->boxes().size(), c.boxes) << c.what;
            // This is (640 - 400) / 2 = 120 from the game area's left edge.
            EXPECT_EQ(strings->x, (640 - 400) / 2) << c.what;
            CGumpManager::DestroyGump(strings);
        }
    }
}

// In a window larger than the game area (a restored desktop: the 640 x 480 area at the top left
// of a 1024 x 738 window) the string picker opens centred on the game area.
TEST_F(PickerWindows, TheStringPickerOpensCentredOnTheGameArea)
{
    // The check runs once for each placement of the game area inside the larger window, and the
    // picker must centre on that area.
    testsupport::ForEachGameAreaInALargerWindow([&](const GumpRect& area) {
        dispatch(pickerPacket({{0, 0, "a"}, {0, 0, "b"}}));
        CStringPickerGump* strings = open<CStringPickerGump>();
        ASSERT_NE(strings, nullptr);
        EXPECT_EQ(strings->x, area.left + (640 - strings->width) / 2) << area.left;
        EXPECT_EQ(strings->y, area.top + (480 - strings->height) / 2) << area.left;
        CGumpManager::DestroyGump(strings);
    });
}

TEST_F(PickerWindows, TheObjectStripScrollsOneEntryAndADoubleClickChoosesTheOneUnderThePointer)
{
    // The needle is 8 pixels wide, the gem 30 and the third entry 40.
    dispatch(pickerPacket({{0x0F0E, 0, "needle"}, {0x0EED, 33, "gem"}, {0x0E75, 5, ""}}));
    CObjPickerGump* picker = open<CObjPickerGump>();
    ASSERT_NE(picker, nullptr);

    driver.move(CObjPickerGump::kStripLeft + 10, CObjPickerGump::kStripTop + 5);
    driver.pass();
    // A point 10 pixels into the strip is past the needle's 8 pixels, so it is over entry 1, the
    // gem.
    EXPECT_EQ(picker->hovered(), 1) << "the narrow first entry ends at 8 pixels";

    picker->ScrollRight();
    ASSERT_TRUE(picker->animating());
    // Any entry under 10 pixels wide scrolls at speed 1 rather than 0, so the animation still
    // ends.
    EXPECT_EQ(picker->speed(), 1) << "an entry narrower than 10 pixels still moves";
    for (int tick = 0; tick < 20 && picker->animating(); ++tick)
        driver.pass();
    EXPECT_FALSE(picker->animating());
    EXPECT_EQ(picker->firstShown(), 1);
    EXPECT_EQ(picker->offset(), 0);

    picker->ScrollRight();
    // For the 30-pixel gem the speed is (30 - 6) / 4 = 6.
    EXPECT_EQ(picker->speed(), (30 - 6) / 4);
    for (int tick = 0; tick < 20 && picker->animating(); ++tick)
        driver.pass();
    EXPECT_EQ(picker->firstShown(), 2);
    picker->ScrollRight();
    EXPECT_FALSE(picker->animating()) << "nothing follows the last entry";

    picker->ScrollLeft();
    EXPECT_EQ(picker->firstShown(), 1);
    // Scrolling left moves firstShown back at once and starts at offset 29, which the animation
    // then brings down to 0.
    EXPECT_EQ(picker->offset(), 29);
    for (int tick = 0; tick < 20 && picker->animating(); ++tick)
        driver.pass();
    EXPECT_EQ(picker->offset(), 0);
    EXPECT_EQ(picker->firstShown(), 1);

    // The second entry (the gem) is first now: double-click it.
    ASSERT_TRUE(sent(0x7D).empty());
    // Two clicks 50 ms apart on the first shown entry, the gem, form a double-click.
    driver.click(CObjPickerGump::kStripLeft + 5, CObjPickerGump::kStripTop + 10);
    driver.pass(50);
    driver.click(CObjPickerGump::kStripLeft + 5, CObjPickerGump::kStripTop + 10);
    driver.pass();
    EXPECT_EQ(open<CObjPickerGump>(), nullptr);
    const std::vector<Bytes> choices = sent(0x7D);
    ASSERT_EQ(choices.size(), 1u);
    // The answer carries the serial, the id, the 1-based index 2 of the gem, its graphic and its
    // hue of 33.
    EXPECT_EQ(choices[0], Pkt(0x7D).u32(0x40000050).u16(7).u16(2).u16(0x0EED).u16(33).done());
}

TEST_F(PickerWindows, AnObjectPickerClosedWithTheRightButtonAnswersNothingChosen)
{
    dispatch(pickerPacket({{0x0EED, 4, "gem"}}));
    ASSERT_NE(open<CObjPickerGump>(), nullptr);
    // A right-click anywhere on the picker closes it and answers index, graphic and hue all 0.
    driver.rightClick(5, 5);
    driver.pass();
    EXPECT_EQ(open<CObjPickerGump>(), nullptr);
    const std::vector<Bytes> choices = sent(0x7D);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0], Pkt(0x7D).u32(0x40000050).u16(7).u16(0).u16(0).u16(0).done());
}

TEST_F(PickerWindows, TheStringPickerKeepsOneBoxTickedAndAsksForOneBeforeOk)
{
    dispatch(pickerPacket({{0, 0, "first"}, {0x0123, 9, "second"}, {0, 0, "third"}}));
    CStringPickerGump* picker = open<CStringPickerGump>();
    ASSERT_NE(picker, nullptr);
    const std::vector<CToggleControlGump*> boxes = picker->boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_LT(boxes[0]->y, boxes[1]->y);

    // Accept with no box ticked sends nothing, keeps the picker open, and raises a modal notice.
    picker->Accept();
    EXPECT_TRUE(sent(0x7D).empty()) << "nothing chosen, nothing sent";
    ASSERT_NE(CGumpManager::Modal(), nullptr) << "the player is told to choose";
    EXPECT_NE(open<CStringPickerGump>(), nullptr);
    CGumpManager::DestroyGump(CGumpManager::Modal());
    driver.pass();

    // Each click: the ticked boxes after it.
    const struct {
        int box;
        std::vector<int> ticked;
    } clicks[] = {{0, {1, 0, 0}}, {2, {0, 0, 1}}, {2, {0, 0, 1}}, {1, {0, 1, 0}}};
    for (const auto& c : clicks) {
        clickChild(boxes[static_cast<size_t>(c.box)]);
        for (size_t i = 0; i < boxes.size(); ++i)
            EXPECT_EQ(boxes[i]->ticked, c.ticked[i]) << "after a click on box " << c.box << ", box " << i;
    }
    picker->Accept();
    EXPECT_EQ(open<CStringPickerGump>(), nullptr);
    const std::vector<Bytes> choices = sent(0x7D);
    ASSERT_EQ(choices.size(), 1u);
    // Box 1 is the second entry: index 2 and graphic 0x0123, with 0 in place of its hue of 9.
    EXPECT_EQ(choices[0], Pkt(0x7D).u32(0x40000050).u16(7).u16(2).u16(0x0123).u16(0).done()) << "the hue is not sent";
}

TEST_F(PickerWindows, CancellingAStringPickerAnswersZeroOnce)
{
    // Both ways of closing, Cancel and a right-click, must answer exactly once with zeros.
    for (const bool rightClick : {false, true}) {
        harness.packets().packets.clear();
        dispatch(pickerPacket({{0, 0, "first"}}));
        CStringPickerGump* picker = open<CStringPickerGump>();
        ASSERT_NE(picker, nullptr);
        clickChild(picker->boxes()[0]);
        if (rightClick) {
            // The right-click lands 200 pixels into the picker, inside the window but away from
            // its boxes.
            driver.rightClick(picker->x + 200, picker->y + 10);
            driver.pass();
        } else {
            picker->Cancel();
        }
        EXPECT_EQ(open<CStringPickerGump>(), nullptr);
        const std::vector<Bytes> choices = sent(0x7D);
        ASSERT_EQ(choices.size(), 1u) << rightClick;
        EXPECT_EQ(choices[0], Pkt(0x7D).u32(0x40000050).u16(7).u16(0).u16(0).u16(0).done()) << rightClick;
    }
}

TEST_F(PickerWindows, TheTextQueryAnswersWithItsFieldOrCancelsOnlyWhenOffered)
{
    const struct {
        const char* what;
        uint8_t flags, type;
        uint32_t maxLength;
        std::string typed;
        // The key goes through typeChar like the other characters.
        uint16_t key; // 13 Enter, 27 Escape (typed as the window procedure gets them)
        int accepted; // -1: no answer, the window stays
        std::string text;
    } cases[] = {
        {"text and Enter", 0, 1, 20, "Rolf", 13, 1, "Rolf"},
        {"text past the limit", 0, 1, 3, "Rolf", 13, 1, "Rol"},
        {"a number as %d", 0, 2, 99999, "0042", 13, 1, "42"},
        {"Escape with cancel offered", 1, 1, 20, "no", 27, 0, "no"},
        {"Escape without cancel", 0, 1, 20, "no", 27, -1, ""},
        {"Tab means nothing: the text stays", 1, 1, 20, "no\tway", 13, 1, "noway"},
        {"no field", 1, 3, 20, "x", 13, 1, ""},
        {"no field, Tab then Escape", 1, 3, 20, "\t", 27, 0, ""},
    };
    for (const auto& c : cases) {
        harness.packets().packets.clear();
        dispatch(queryPacket(c.flags, c.type, c.maxLength));
        CStringQueryGump* query = open<CStringQueryGump>();
        ASSERT_NE(query, nullptr) << c.what;
        // A field exists only for types 1 and 2; type 3 shows none.
        EXPECT_EQ(query->field() != nullptr, c.type == 1 || c.type == 2) << c.what;
        for (char ch : c.typed)
            driver.typeChar(static_cast<uint16_t>(ch));
        driver.typeChar(c.key);
        driver.pass();
        const std::vector<Bytes> replies = sent(0xAC);
        if (c.accepted < 0) {
            EXPECT_TRUE(replies.empty()) << c.what;
            EXPECT_EQ(open<CStringQueryGump>(), query) << c.what;
            // The window left open is answered here so it cannot catch the next case's keys.
            query->Answer(false);
            continue;
        }
        EXPECT_EQ(open<CStringQueryGump>(), nullptr) << c.what;
        ASSERT_EQ(replies.size(), 1u) << c.what;
        Pkt expected(0xAC);
        // The reply is serial, id, the accepted byte, then the text length counting its
        // terminator, then the text.
        expected.u32(0x40000060).u16(3).u8(static_cast<uint32_t>(c.accepted)).u16(static_cast<uint32_t>(c.text.size() + 1)).text0(c.text);
        EXPECT_EQ(replies[0], expected.done()) << c.what;
    }
}

TEST_F(PickerWindows, TheQueryButtonsFollowTheCancelFlagAndAServerLengthIsHeldToTheField)
{
    // The server's maximum of 0xFFFFFFFF is held to the field's kTextSize - 1.
    dispatch(queryPacket(0, 1, 0xFFFFFFFF));
    CStringQueryGump* query = open<CStringQueryGump>();
    ASSERT_NE(query, nullptr);
    ASSERT_NE(query->field(), nullptr);
    EXPECT_EQ(query->field()->Limit(), CInputControlGump::kTextSize - 1);
    int buttons = 0;
    for (CGump* child = query->FirstChild(); child != nullptr; child = child->NextSibling())
        if (child->IsButtonGump() != 0) {
            ++buttons;
            // Each button's position, with the gump's kLeft and kTop added, must be (282, 292).
            EXPECT_EQ(child->x + CStringQueryGump::kLeft, 282);
            EXPECT_EQ(child->y + CStringQueryGump::kTop, 292);
        }
    EXPECT_EQ(buttons, 1) << "OK alone";
    query->Answer(true);
    const std::vector<Bytes> replies = sent(0xAC);
    ASSERT_EQ(replies.size(), 1u);
    // The text length starts at byte 10: 1 id byte, 2 length bytes, a 4-byte serial, a 2-byte id
    // and 1 accepted byte. An empty text counts its terminator, 1.
    EXPECT_EQ(be16(replies[0], 10), 1) << "an empty text: its terminator alone";
}

// A question of the server (a picker, a text query) is open when the server changes what it asked
// about: a newer question of its kind, the serial it names deleted, or the world's windows closed
// (a log-out or a shard switch). The player's answer names the question it was given on (its
// serial and id), once; the newer question waits for its own; a window closed with the world
// answers as cancelled, to the server that still stands then; a hue picker, which has no cancel,
// answers nothing: only the player chooses a hue.
TEST_F(PickerWindows, AnAnswerGoesToTheQuestionItWasGivenOn)
{
    constexpr uint32_t kFirst = 0x40000050, kNewer = 0x40000051;
    constexpr uint16_t kFirstId = 7, kNewerId = 8;
    // Each kind says how to ask its question, how the player answers it, and which bytes follow
    // the serial and id in an answer and in a cancel.
    struct Kind {
        const char* name;
        uint8_t answerId;
        /** Where the answer's serial stands (its id follows). */
        size_t at;
        std::function<Bytes(uint32_t, uint16_t)> request;
        /** Answers the window: the first choice, the field's text or nothing chosen. */
        std::function<void(CGump&)> answer;
        /** The bytes of the answer after the serial and id, and of a cancel (none: no answer at all). */
        Bytes answered;
        std::optional<Bytes> cancelled;
    };
    // A nonzero graphic makes the one-entry question an object picker; a graphic of 0 makes it a
    // string picker.
    const auto picker = [](uint16_t graphic) {
        return [graphic](uint32_t serial, uint16_t id) {
            return Pkt(0x7C).u32(serial).u16(id).u8(2).raw("Q?").u8(1).u16(graphic).u16(0).u8(1).raw("a").done();
        };
    };
    const std::vector<Kind> kinds = {
        {"object picker", 0x7D, 1, picker(0x0EED),
         [this](CGump& g) {
             driver.rightClick(g.x + 5, g.y + 5);
             driver.pass();
         },
         {0, 0, 0, 0, 0, 0}, Bytes{0, 0, 0, 0, 0, 0}},
        {"string picker", 0x7D, 1, picker(0),
         [this](CGump& g) {
             auto* strings = dynamic_cast<CStringPickerGump*>(&g);
             ASSERT_NE(strings, nullptr);
             clickChild(strings->boxes()[0]);
             strings->Accept();
         },
         {0, 1, 0, 0, 0, 0}, Bytes{0, 0, 0, 0, 0, 0}},
        {"text query", 0xAC, 3,
         [](uint32_t serial, uint16_t id) {
             return Pkt(0xAB).u32(serial).u16(id).u16(2).text0("Q").u8(1).u8(1).u32(20).u16(2).text0("d").done();
         },
         [](CGump& g) {
             auto* query = dynamic_cast<CStringQueryGump*>(&g);
             ASSERT_NE(query, nullptr);
             query->field()->SetText("Rolf");
             query->Answer(true);
         },
         {1, 0, 5, 'R', 'o', 'l', 'f', 0}, Bytes{0, 0, 1, 0}},
        {"hue picker", 0x95, 1, [](uint32_t serial, uint16_t value) { return Pkt(0x95).u32(serial).u16(value).u16(0x0EED).done(); },
         [](CGump& g) {
             auto* hue = dynamic_cast<CHueGump*>(&g);
             ASSERT_NE(hue, nullptr);
             hue->DrawPalette(108);
             hue->Accept();
         },
         {0, 108}, std::nullopt},
    };
    struct Meanwhile {
        const char* what;
        std::function<void(const Kind&)> act;
        /** The player's window still stands to be answered. */
        bool windowStays;
    };
    // The world's windows closing is the only action that takes the first window away; a newer
    // question or a deleted serial leaves it open.
    const std::vector<Meanwhile> meanwhiles = {
        {"nothing", [](const Kind&) {}, true},
        {"a newer question of its kind", [](const Kind& k) { dispatch(k.request(kNewer, kNewerId)); }, true},
        {"the serial it names deleted", [](const Kind&) { dispatch(Pkt(0x1D).u32(kFirst).done()); }, true},
        {"the world's windows closed", [](const Kind&) { CloseSessionWindows(); }, false},
    };
    // An answer's packet: its serial, its id, then the rest.
    const auto split = [](const Bytes& p, size_t at) {
        // The serial is read big-endian at at, the id follows at at + 4, and the rest starts at at
        // + 6.
        const uint32_t serial = static_cast<uint32_t>(p.at(at) << 24 | p.at(at + 1) << 16 | p.at(at + 2) << 8 | p.at(at + 3));
        return std::make_tuple(serial, be16(p, at + 4), Bytes(p.begin() + static_cast<long>(at) + 6, p.end()));
    };
    for (const Kind& k : kinds)
        for (const Meanwhile& m : meanwhiles) {
            SCOPED_TRACE(std::string(k.name) + ", " + m.what);
            harness.packets().packets.clear();
            dispatch(k.request(kFirst, kFirstId));
            // The newest gump is taken as the first question's window, since it was just opened.
            CGump* first = CGumpManager::Last();
            ASSERT_NE(first, nullptr);
            // GumpRef goes null once the window is destroyed, which the check below relies on
            // after m.act.
            const GumpRef<CGump> window = first;
            m.act(k);
            driver.pass();
            ASSERT_EQ(window != nullptr && !window->closing, m.windowStays);
            if (m.windowStays) {
                // The player brings the first question's window over the newer one, and answers it.
                window->BringToFront(false);
                driver.pass();
                k.answer(*window);
            }
            driver.pass();
            const std::vector<Bytes> answers = sent(k.answerId);
            // A window closed with the world, of a kind with no cancel, must send no answer at
            // all.
            if (!m.windowStays && !k.cancelled) {
                EXPECT_EQ(answers, std::vector<Bytes>{}) << "no answer the player did not give";
            } else {
                ASSERT_EQ(answers.size(), 1u) << "one answer, to the first question";
                // The single answer names kFirst and kFirstId whatever came meanwhile, carrying
                // the player's answer or, when closed with the world, the cancel bytes.
                EXPECT_EQ(split(answers[0], k.at), std::make_tuple(kFirst, kFirstId, m.windowStays ? k.answered : *k.cancelled));
            }
            // The newer question waits for its own answer: closed here, it answers itself.
            harness.packets().packets.clear();
            // Closing the windows now answers any newer question still open, and each of those
            // answers must name kNewer.
            CloseSessionWindows();
            for (const Bytes& p : sent(k.answerId))
                EXPECT_EQ(std::get<0>(split(p, k.at)), kNewer) << "only the newer question answers as it closes";
        }
}

} // namespace
