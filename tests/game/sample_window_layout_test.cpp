/** @file Where the sample's windows put their controls and texts, laid out with the sample's art and fonts: nothing covers, cuts or strays from what it belongs to. */
#include "client/core/config_store.h"
#include "client/data/art_blit.h"
#include "client/data/data_settings.h"
#include "client/data/gump_art.h"
#include "client/data/span_routines.h"
#include "client/data/text_draw_watch.h"
#include "client/gumps/framework/art_frame.h"
#include "client/gumps/framework/gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/hue_gumps.h"
#include "client/gumps/framework/list_box.h"
#include "client/gumps/game/board_gump.h"
#include "client/gumps/game/book_gump.h"
#include "client/gumps/game/options_gump.h"
#include "client/gumps/game/paperdoll_gump.h"
#include "client/gumps/game/party_gump.h"
#include "client/gumps/game/picker_gumps.h"
#include "client/gumps/game/skill_gump.h"
#include "client/gumps/game/spellbook_gump.h"
#include "client/gumps/login/creation_screens.h"
#include "client/gumps/framework/column_window.h"
#include "client/gumps/framework/toggle_control_gump.h"
#include "client/gumps/framework/button_gump.h"
#include "client/render/anim_frames.h"
#include "client/render/text_manager.h"
#include "client/render/world_drawing.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"
#include "tests/support/drawn_texts.h"
#include "tests/support/game_area_cases.h"
#include "tests/support/gump_harness.h"
#include "tests/support/sample_install_suite.h"
#include "tests/support/slot_check.h"
#include "tests/support/temp_dir.h"
#include "tools/sample_install/sample_install.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::GumpHarness;

const testsupport::SuiteDefaults kDefaults("SampleWindowLayout", {"desktop host", "world drawing", "world gumps",
                                                                   "world sounds", "world requests", "texts", "mailbag"});

constexpr uint32_t kPlayer = 1;

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom excluded
    bool meets(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << b.left << "," << b.top << "-" << b.right << "," << b.bottom;
}

/** A child's rectangle in its window's coordinates. */
Box boxOf(const CGump* child)
{
    return {child->x, child->y, child->x + child->width, child->y + child->height};
}

using Lines = testsupport::DrawnTexts;

std::string narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

/** The sample install, written once for the whole suite. */
class SampleWindowLayout : public testsupport::SampleInstallSuite {
protected:
    SampleWindowLayout()
    {
        h.useWrittenInstall(layout->install);
        h.start(800, 600);
        TextManager::startup();
        CObjectManager::startup();
        CObjectManager::CreatePlayer(kPlayer, 400)->PlaceAt(100, 100, 0);
    }
    ~SampleWindowLayout() override
    {
        while (CGump* g = CGumpManager::First())
            delete g;
        CObjectManager::shutdown();
        TextManager::shutdown();
        ResetGameState();
    }

    GumpHarness h;
};

// The options window's scroll bar stands on its frame (x 50-600), left of the right-hand tabs,
// which stand at the frame's edge, on every page; the filter and macro pages' switches stand level with their
// captions, and the change password button ends before its caption.
TEST_F(SampleWindowLayout, TheOptionsWindowKeepsItsBarInsideAndItsCaptionsBesideTheirControls)
{
    Lines lines; // the captions are pictures of their own, drawn when the window is made
    OptionsGump* options = OptionsGump::Create();
    options->AttachToParent(nullptr);
    ASSERT_NE(options->scrollBar, nullptr);
    const Box bar = boxOf(options->scrollBar);
    EXPECT_LE(bar.right, options->width) << bar;
    const Box rightTabs{options->width - 57, 45, options->width - 57 + GumpArtExtent(225).w, 45 + 5 * 66};
    EXPECT_FALSE(bar.meets(rightTabs)) << bar << " under the tabs " << rightTabs;
    // The frame (the window's own picture; nothing is drawn beside it) reaches under the bar and
    // on to the right-hand tabs, so neither stands over what lies behind the window.
    const GumpBitmap* frame = options->Frame(0);
    ASSERT_NE(frame, nullptr);
    for (const int x : {bar.left, bar.right - 1, rightTabs.left - 1})
        for (const int y : {bar.top, (bar.top + bar.bottom) / 2, bar.bottom - 1})
            EXPECT_NE(frame->pixel(x, y), 0) << "no frame under " << x << "," << y;

    CGump* passwordButton = nullptr;
    for (CGump* c = options->FirstChild(); c != nullptr; c = c->NextSibling())
        if (auto* b = dynamic_cast<CButtonGump*>(c); b != nullptr && b->page == OptionsGump::kFilterPage && b->x == 300)
            passwordButton = b;
    ASSERT_NE(passwordButton, nullptr);
    struct Row {
        std::u16string caption;
        const CGump* control; // the switch or button it names
        bool level;           // a switch: the caption's middle is the switch's
    };
    const Row rows[] = {
        {u"Filter words", options->obscenitySwitch, true}, {u"Lock", options->passwordLockSwitch, true},
        {u"Password", passwordButton, false},               {u"Shift", options->shiftSwitch, true},
        {u"Alt", options->altSwitch, true},                 {u"Ctrl", options->ctrlSwitch, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(narrow(row.caption));
        const TextLineDraw& caption = lines.first(row.caption);
        const CGump* picture = nullptr;
        for (CGump* c = options->FirstChild(); c != nullptr; c = c->NextSibling())
            if (c->Frame(0) != nullptr && c->Frame(0)->pixels.data() == lines.surfaceOf(caption))
                picture = c;
        ASSERT_NE(picture, nullptr);
        const Box ink{picture->x + caption.ink.left, picture->y + caption.ink.top, picture->x + caption.ink.right,
                      picture->y + caption.ink.bottom};
        const Box at = boxOf(row.control);
        EXPECT_GE(ink.left, at.right) << "caption " << ink << " over or left of its control " << at;
        if (row.level) { // the middles, doubled
            EXPECT_LE(std::abs((ink.top + ink.bottom) - (at.top + at.bottom)), 4) << "caption " << ink << " beside " << at;
        }
    }
}

// On every page of the options window the switches and the captions beside them stand clear of the
// page's buttons and of each other: not one row or column of theirs touches (the macro page's Shift
// box and caption stood on the Delete and Previous buttons above them). The reveal caption is the
// words on its own button.
TEST_F(SampleWindowLayout, TheOptionsSwitchesAndTheirCaptionsStandClearOfTheButtons)
{
    OptionsGump* options = OptionsGump::Create();
    options->AttachToParent(nullptr);
    for (int k = 0; k < OptionsGump::kTabs; ++k) {
        options->SetTab(k);
        SCOPED_TRACE(options->page);
        std::vector<const CGump*> standing, buttons; // switches and captions; buttons
        for (CGump* c = options->FirstChild(); c != nullptr; c = c->NextSibling()) {
            if (!c->IsShown() || c == options->revealCaption)
                continue;
            if (dynamic_cast<CButtonGump*>(c) != nullptr)
                buttons.push_back(c);
            else if (dynamic_cast<CToggleControlGump*>(c) != nullptr || dynamic_cast<CDumbGump*>(c) != nullptr)
                standing.push_back(c);
        }
        for (size_t i = 0; i < standing.size(); ++i) {
            const Box a = boxOf(standing[i]);
            const Box touch{a.left - 1, a.top - 1, a.right + 1, a.bottom + 1};
            for (const CGump* b : buttons)
                EXPECT_FALSE(touch.meets(boxOf(b))) << a << " touches the button " << boxOf(b);
            for (size_t j = i + 1; j < standing.size(); ++j)
                EXPECT_FALSE(touch.meets(boxOf(standing[j]))) << a << " touches " << boxOf(standing[j]);
        }
    }
}

// The skills window's Show Real box, with its label, stands right of the title plate.
TEST_F(SampleWindowLayout, TheSkillsWindowsShowRealBoxStandsBesideItsTitle)
{
    CSkillGump* skills = OpenPlayerSkillGump();
    ASSERT_NE(skills, nullptr);
    const CGump* box = nullptr;
    for (CGump* c = skills->FirstChild(); c != nullptr; c = c->NextSibling())
        if (dynamic_cast<CToggleControlGump*>(c) != nullptr)
            box = c;
    ASSERT_NE(box, nullptr);
    const ArtSize title = GumpArtExtent(2100);
    const int titleTop = GumpArtExtent(CColumnWindow::kMinimizeArt).h + 10;
    const Box plate{118, titleTop, 118 + title.w, titleTop + title.h};
    EXPECT_FALSE(boxOf(box).meets(plate)) << "Show Real " << boxOf(box) << " over the title " << plate;
}

// A message's author and time stand on their labels' baselines (texts without descenders end
// on it); a new message, before the board stamps it, shows no made-up time.
TEST_F(SampleWindowLayout, TheBoardsHeaderValuesStandOnTheirLabelsLines)
{
    Lines lines;
    auto* message = new CBBMsgGump(0x4001, 5, 0, "Tessa", "Rugs", "10 March", false, false);
    message->AttachToParent(nullptr);
    h.drawFrame();
    const std::pair<std::u16string, std::u16string> rows[] = {{u"Author:", u"Tessa"}, {u"Time:", u"10 March"}};
    for (const auto& [label, value] : rows)
        EXPECT_EQ(lines.first(label).ink.bottom, lines.first(value).ink.bottom) << narrow(value);
    delete message;

    auto* board = new CBBGump(0x4001, "Town board");
    board->AttachToParent(nullptr);
    board->Compose(5, "RE: Rugs");
    lines.drawn.clear();
    lines.surfaces.clear();
    h.drawFrame();
    CBBMsgGump* post = testsupport::findTop<CBBMsgGump>();
    ASSERT_NE(post, nullptr);
    EXPECT_TRUE(lines.has(u"Time:"));
    EXPECT_FALSE(lines.has(u"Date/Time"));
    // The rule under the header stays on the window's column: no pixel of it where a row of the
    // column's body (y 200) shows the board behind.
    GumpBitmap* frame = post->Frame(0);
    ASSERT_NE(frame, nullptr);
    std::vector<int> past;
    for (int x = 0; x < post->width; ++x)
        if (frame->pixel(x, 110) != 0 && frame->pixel(x, 200) == 0)
            past.push_back(x);
    EXPECT_EQ(past, std::vector<int>{});
}

// A read-only book's title fills the two lines of its field: every word shows, none cut.
TEST_F(SampleWindowLayout, ABooksLongTitleWrapsOntoTheSecondLineOfItsField)
{
    const std::string title = "A blank book of the long winter nights";
    Lines lines;
    OpenBookGump(0x40000777, title, "Tessa", 4, false, false);
    ASSERT_NE(FindBookGump(0x40000777), nullptr);
    h.drawFrame();
    std::string shown;
    for (const TextLineDraw& line : lines.drawn) {
        if (title.find(narrow(line.text)) != 0 && title.find(" " + narrow(line.text)) == std::string::npos)
            continue;
        shown += (shown.empty() ? "" : " ") + narrow(line.text);
        EXPECT_TRUE(line.ink.right <= line.clip.right && line.ink.bottom <= line.clip.bottom)
            << "\"" << narrow(line.text) << "\" cut";
    }
    EXPECT_EQ(shown, title);
}

// The log-out question reads as one sentence wrapped in its field, with no run of blanks.
TEST_F(SampleWindowLayout, TheQuitQuestionReadsAsOneSentence)
{
    Lines lines;
    new CYesNoGump(kQuitQuestion, nullptr, nullptr, 0);
    std::string shown;
    for (const TextLineDraw& line : lines.drawn) {
        EXPECT_EQ(narrow(line.text).find("  "), std::string::npos) << narrow(line.text);
        EXPECT_TRUE(line.ink.right <= line.clip.right && line.ink.bottom <= line.clip.bottom) << narrow(line.text);
        shown += (shown.empty() ? "" : " ") + narrow(line.text);
    }
    EXPECT_EQ(shown, "Quit Tavorn Vevovo?");
}

// The own paperdoll's minimize spot is at its lower right corner and shows in the art there; the
// profile and party scrolls are two pictures with the background between them.
TEST_F(SampleWindowLayout, ThePaperdollsMinimizeSpotShowsAtItsCornerAndItsScrollsStandApart)
{
    CPaperdollGump* doll = OpenPaperdollGump(kPlayer, "Tessa");
    ASSERT_NE(doll, nullptr);
    h.drawFrame();
    const CButtonGump* spot = doll->button(CPaperdollGump::kMinimize);
    ASSERT_NE(spot, nullptr);
    const Box at = boxOf(spot);
    EXPECT_GE(at.right, doll->width - 4) << at;
    EXPECT_GE(at.bottom, doll->height - 4) << at;
    GumpBitmap* frame = doll->Frame(0);
    ASSERT_NE(frame, nullptr);
    const uint16_t wood = frame->pixel(at.left - 6, at.top + 6);
    int marked = 0;
    for (int y = at.top; y < at.bottom; ++y)
        for (int x = at.left; x < at.right; ++x)
            marked += frame->pixel(x, y) != wood ? 1 : 0;
    EXPECT_GE(marked, (at.right - at.left) * (at.bottom - at.top) / 2) << "the spot shows nothing of its own";

    // Scrolls at x 23 and 37, y 196: some column between them is the background from top to bottom.
    const uint16_t back = frame->pixel(20, 200);
    bool apart = false;
    for (int x = 24; x < 37 && !apart; ++x) {
        bool clear = true;
        for (int y = 196; y < 196 + GumpArtExtent(2002).h; ++y)
            clear = clear && frame->pixel(x, y) == back;
        apart = clear;
    }
    EXPECT_TRUE(apart) << "the two scrolls touch";
}

/** The colours a picture draws (its non-zero pixels, without the top bit). */
std::set<uint16_t> drawnColours(const std::vector<uint16_t>& pixels)
{
    std::set<uint16_t> out;
    for (const uint16_t c : pixels)
        if (c != 0)
            out.insert(static_cast<uint16_t>(c & 0x7FFF));
    return out;
}

// The paperdoll pictures the body and every worn item in the colours the world draws them in: an
// item with no hue shows as in the world (the shirt the world shows blue is not grey cloth on the
// paperdoll), and one with a hue takes the same entries of its hue's ramp in both, as both look
// a pixel up in the ramp by its colour alone. Every animation of a body or worn item (the
// sample's bodies stand from 400, 175 records each) that has a paperdoll picture is compared.
TEST_F(SampleWindowLayout, ThePaperdollPicturesTheFigureInTheColoursOfTheWorld)
{
    int compared = 0;
    for (int animation = 400; animation < 1000; ++animation) {
        const AnimRecord* world = GetAnimRecord(35000 + (animation - 400) * 175);
        const int art = animation == 400 ? 12 : animation == 401 ? 13 : 50000 + animation;
        std::vector<uint16_t> pixels;
        int w = 0, h2 = 0;
        if (world == nullptr || !ExpandGumpArt(art, pixels, w, h2, 1000, 1000))
            continue;
        EXPECT_EQ(drawnColours(pixels), drawnColours(world->colors)) << "animation " << animation << ", paperdoll art " << art;
        ++compared;
    }
    EXPECT_GE(compared, 6) << "the two bodies, the shirt, the pants, the hair and the cloak";
}

// A skin hue shows alike on the paperdoll and in the world. The paperdoll hues its body through
// the partial span (only grey pixels take the hue), the world hues a body wholly unless the hue
// has its top bit: a body drawn in colours other than grey keeps its skin hue in the world only
// (a created character's hue has no top bit). Both bodies, unhued, with the shard's skin hue and
// with a created character's.
TEST_F(SampleWindowLayout, ASkinHueShowsAlikeOnThePaperdollAndInTheWorld)
{
    ASSERT_NE(spanHueRamp(0x3EA - 1), nullptr) << "the sample's hues are loaded";
    for (const auto& [animation, art] : {std::pair{400, 12}, std::pair{401, 13}})
        for (const uint16_t hue : {uint16_t{0}, uint16_t{0x83EA}, uint16_t{0x03EA}}) {
            const AnimRecord* world = GetAnimRecord(35000 + (animation - 400) * 175);
            std::vector<uint16_t> pixels;
            int w = 0, artHeight = 0;
            ASSERT_TRUE(world != nullptr && !world->frames.empty() && ExpandGumpArt(art, pixels, w, artHeight, 1000, 1000));
            std::vector<uint16_t> drawn(200 * 200, 0);
            SetBlitTarget(drawn.data(), 200, 200, 200);
            WorldDrawing::DrawFrame(*world, world->frames[0], 100, 150, false, hue, false, BlitRect{0, 0, 200, 200});
            SetBlitTarget(nullptr, 0, 0, 0);
            std::vector<uint16_t> paperdoll(pixels.size(), 0);
            const int32_t previousHue = spanHue();
            setSpanHue((hue & 0x3FFF) - 1);
            if (hue != 0)
                partialHueSpanTransparent(paperdoll.data(), pixels.data(), static_cast<int32_t>(pixels.size()));
            else
                paperdoll = pixels;
            setSpanHue(previousHue);
            EXPECT_EQ(drawnColours(paperdoll), drawnColours(drawn)) << "body " << animation << " in hue " << hue;
        }
}

// The appearance screen's colour bars show each colour as its palette's cell does, on a 5-5-5
// display and on a 5-6-5 one (where the cells, like the art, are converted).
TEST_F(SampleWindowLayout, TheAppearanceScreensColourBarsShowTheirPalettesColours)
{
    struct Restore {
        ~Restore()
        {
            use565 = 0;
            kzdata::dataSettings().use565 = false;
        }
    } restore;
    for (const bool fiveSixFive : {false, true}) {
        SCOPED_TRACE(fiveSixFive ? "5-6-5" : "5-5-5");
        use565 = fiveSixFive ? 1 : 0;
        kzdata::dataSettings().use565 = fiveSixFive;
        auto* screen = new CCharCreationGump();
        const std::pair<int, int> bars[] = {{154, 2}, {199, 3}, {244, 4}, {289, 0}, {334, 1}}; // y, picker
        for (const auto& [y, picker] : bars) {
            CHueControl* palette = screen->pickers[picker];
            const uint16_t cell = palette->Frame(0)->pixel(palette->marginLeft + palette->selectedColumn * palette->cellWidth,
                                                           palette->marginTop + palette->selectedRow * palette->cellHeight);
            EXPECT_NE(cell, 1) << "the sample's hues are loaded";
            EXPECT_EQ(screen->Bitmap().pixel(490 + 60, y + 12), cell) << "the bar at y " << y;
        }
        delete screen;
    }
}

// Every window that opens centred opens centred on the game area, not on the whole client window
// (in a restored desktop's larger window the game area is only a part of it, with the saved
// windows beside it). The sources are searched: each that calls the centring has a row here that
// opens its window, and none centres a window on the whole client window by hand.
TEST_F(SampleWindowLayout, EveryWindowThatOpensCentredOpensCentredOnTheGameArea)
{
    ObjectRecord r;
    r.serial = 0x40000300;
    r.graphic = 3834; // a spellbook
    r.amount = 1;
    r.x = 101;
    r.y = 100;
    auto* book = dynamic_cast<CContainerObj*>(CObjectManager::HandleMove(r));
    ASSERT_NE(book, nullptr);
    const std::map<std::string, std::function<CGump*()>> opens = {
        {"client/gumps/framework/hue_gumps.cpp", [] { return new CHueGump(0x40000001, 1, 0x1517); }},
        {"client/gumps/framework/list_box.cpp", [] { return new CYesNoGump("Quit?", {}, {}, 0); }},
        {"client/gumps/game/board_gump.cpp", [] { return OpenBoardGump(0x40000400, "A board"); }},
        {"client/gumps/game/options_gump.cpp", [] { return OptionsGump::Create(); }},
        {"client/gumps/game/party_gump.cpp", [] { return OpenPartyGump(); }},
        {"client/gumps/game/picker_gumps.cpp",
         [] { return new CStringPickerGump(0x40000001, 1, "Which?", {{0, 0, "a"}, {0, 0, "b"}}); }},
        {"client/gumps/game/spellbook_gump.cpp", [book] { return new CSpellbookGump(-1, -1, book); }},
    };
    for (const auto& [source, open] : opens)
        testsupport::ForEachGameAreaInALargerWindow([&, &source = source, &open = open](const GumpRect& area) {
            CGump* g = open();
            ASSERT_NE(g, nullptr) << source;
            EXPECT_EQ(g->x, std::max(0, area.left + (area.width() - g->width) / 2)) << source << " at " << area.left;
            EXPECT_EQ(g->y, std::max(0, area.top + (area.height() - g->height) / 2)) << source << " at " << area.left;
            delete g;
        });

    const std::filesystem::path tree = KZ_SOURCE_TREE;
    const std::regex handMade(R"(\bScreen(Width|Height)\s*/\s*2|\(\s*Screen(Width|Height)\s*-\s*[\w.>-]+\s*\)\s*/\s*2)");
    std::set<std::string> calling, listed;
    std::vector<std::string> byHand;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree / "client")) {
        if (entry.path().extension() != ".cpp")
            continue;
        const std::string name = std::filesystem::relative(entry.path(), tree).generic_string();
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (line.find("CentreOnGameArea()") != std::string::npos && name != "client/gumps/framework/gump.cpp")
                calling.insert(name);
            if (std::regex_search(line, handMade))
                byHand.push_back(name + ":" + std::to_string(number));
        }
    }
    for (const auto& row : opens)
        listed.insert(row.first);
    EXPECT_EQ(calling, listed) << "a window that opens centred has a row above";
    EXPECT_EQ(byHand, std::vector<std::string>{}) << "centred on the whole client window by hand";
}

} // namespace
