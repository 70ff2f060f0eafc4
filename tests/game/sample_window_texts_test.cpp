/** @file Every text the sample's windows draw, laid out with the sample's art, hues and fonts: it reads against the art under it and stays inside its field. */
#include "client/core/display_mode.h"
#include "client/data/text_draw_watch.h"
#include "client/gumps/framework/art_frame.h"
#include "client/gumps/framework/gump.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/board_gump.h"
#include "client/gumps/game/container_gump.h"
#include "client/gumps/game/course_gump.h"
#include "client/gumps/game/item_art.h"
#include "client/gumps/game/journal_gump.h"
#include "client/gumps/game/options_gump.h"
#include "client/gumps/game/paperdoll_gump.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/game/picker_gumps.h"
#include "client/gumps/game/shop_gump.h"
#include "client/gumps/game/skill_gump.h"
#include "client/gumps/game/speech_display.h"
#include "client/gumps/game/status_gump.h"
#include "client/gumps/game/target_marker_gump.h"
#include "client/gumps/game/tips_gump.h"
#include "client/gumps/game/tooltip_gump.h"
#include "client/gumps/game/trade_gump.h"
#include "client/gumps/login/creation_screens.h"
#include "client/net/packets_trade.h"
#include "client/render/text_manager.h"
#include "client/session/login.h"
#include "client/session/trade.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/tile_data.h"
#include "client/world/world_objects.h"
#include "tests/support/client_pieces.h"
#include "tests/support/gump_harness.h"
#include "tests/support/priced_items.h"
#include "tests/support/sample_install_suite.h"
#include "tests/support/scripted_shard.h"
#include "tests/support/slot_check.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_text_checks.h"
#include "tools/sample_install/sample_install.h"
#include "tools/sample_install/write_data_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::GumpHarness;

const testsupport::SuiteDefaults kDefaults("SampleWindowTexts", {"desktop host", "world drawing", "world gumps", "world sounds",
                                                                  "world requests", "overhead messages", "system barks", "texts",
                                                                  "mailbag"});

constexpr uint32_t kPlayer = 1, kOther = 0x202, kVendor = 0x303;

using testsupport::Contrast;
using testsupport::DrawnLine;
using testsupport::LineRecorder;
using testsupport::Luminance;
using testsupport::Narrow;
using testsupport::PutPricedItem;

/** An object of the graphic at (x, y), as the shard's move record brings it. */
void placeObject(uint32_t serial, uint16_t graphic, uint16_t x, uint16_t y)
{
    ObjectRecord r;
    r.serial = serial;
    r.graphic = graphic;
    r.x = x;
    r.y = y;
    CObjectManager::HandleMove(r);
}

/** The sample install, written once for the whole suite. */
class SampleWindowTexts : public testsupport::SampleInstallSuite {
protected:
    SampleWindowTexts()
    {
        h.useWrittenInstall(layout->install);
        h.start(800, 600);
        TextManager::startup();
        CObjectManager::startup();
        testsupport::InstallShopServices(true);
        // The sample's mobiles as its shard sends them: the player, the other character and the
        // vendor (each window below adds what it shows: goods, a map, the backpacks of a trade).
        CPlayerMobile* player = CObjectManager::CreatePlayer(kPlayer, 400);
        player->PlaceAt(100, 100, 0);
        for (const uint32_t serial : {kOther, kVendor})
            placeObject(serial, 400, 101, 100);
    }
    ~SampleWindowTexts() override
    {
        while (CGump* g = CGumpManager::First())
            delete g;
        testsupport::InstallShopServices(false);
        CObjectManager::shutdown();
        TextManager::shutdown();
        ResetGameState();
    }

    /** The gump one of whose frames is the surface, under root; null when none is. */
    static const CGump* ownerOf(const CGump* root, const uint16_t* pixels)
    {
        if (root == nullptr)
            return nullptr;
        for (int i = 0; i < root->FrameCount(); ++i)
            if (GumpBitmap* f = const_cast<CGump*>(root)->Frame(i); f != nullptr && f->pixels.data() == pixels)
                return root;
        for (const CGump* c = root->FirstChild(); c != nullptr; c = c->NextSibling())
            if (const CGump* found = ownerOf(c, pixels))
                return found;
        return nullptr;
    }

    /** The art seen at (x, y) of g's frame where g is transparent: its parents' shown frames. */
    static uint16_t seenThrough(const CGump* g, int x, int y)
    {
        for (const CGump* p = g->Parent(); p != nullptr; p = p->Parent()) {
            x += g->x;
            y += g->y;
            GumpBitmap* f = const_cast<CGump*>(p)->Frame(p->frameIndex);
            if (f != nullptr && x >= 0 && y >= 0 && x < f->width && y < f->height && f->pixel(x, y) != 0)
                return f->pixel(x, y);
            g = p;
        }
        return 0;
    }

    /** Each line's contrast: its ink's most common colour against the mean of the art under its box. */
    void expectReadable(const CGump* window, const std::vector<DrawnLine>& lines)
    {
        for (const DrawnLine& d : lines) {
            if (d.before.empty())
                continue;
            const CGump* owner = ownerOf(window, d.surface.pixels);
            std::map<uint16_t, int> ink;
            double art = 0;
            int n = 0, k = 0, bare = 0;
            for (int y = d.shown.top; y < d.shown.bottom; ++y)
                for (int x = d.shown.left; x < d.shown.right; ++x, ++k) {
                    const uint16_t was = d.before[static_cast<size_t>(k)], now = d.after[static_cast<size_t>(k)];
                    if (now != was)
                        ++ink[now];
                    const uint16_t under = was != 0 || owner == nullptr ? was : seenThrough(owner, x, y);
                    art += Luminance(under);
                    bare += under == 0 ? 1 : 0;
                    ++n;
                }
            // A text with no art under it at all (a party member's bar) stands over the world.
            if (ink.empty() || (owner != nullptr && bare == n))
                continue;
            const uint16_t colour =
                std::max_element(ink.begin(), ink.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
            // A line drawn in an outline of colour 1 (every pixel beside its ink holds it now) reads against that outline.
            bool outlined = true;
            for (const auto& [x, y] : d.inked)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (d.inked.count({nx, ny}) == 0 && nx >= 0 && ny >= 0 && nx < d.surface.width && ny < d.surface.height)
                            outlined = outlined && d.surface.pixels[static_cast<size_t>(ny) * d.surface.pitch + nx] == 1;
                    }
            EXPECT_GE(Contrast(Luminance(colour), outlined ? Luminance(1) : art / n), 4.5)
                << "\"" << Narrow(d.line.text) << "\" ink " << std::hex << colour;
        }
    }

    /** Each line's whole ink inside its field, not shortened, and no two lines' ink on one surface overlapping. */
    static void expectInsideFields(const std::vector<DrawnLine>& lines)
    {
        for (size_t i = 0; i < lines.size(); ++i) {
            const TextLineDraw& a = lines[i].line;
            const uint16_t* surface = lines[i].surface.pixels;
            if (a.ink.left >= a.ink.right)
                continue;
            EXPECT_FALSE(a.shortened) << "\"" << Narrow(a.text) << "\" shortened";
            EXPECT_TRUE(a.ink.left >= a.clip.left && a.ink.top >= a.clip.top && a.ink.right <= a.clip.right &&
                        a.ink.bottom <= a.clip.bottom)
                << "\"" << Narrow(a.text) << "\" ink " << a.ink.left << "," << a.ink.top << "-" << a.ink.right << ","
                << a.ink.bottom << " outside " << a.clip.left << "," << a.clip.top << "-" << a.clip.right << ","
                << a.clip.bottom;
            for (size_t j = i + 1; j < lines.size(); ++j) {
                const TextLineDraw& b = lines[j].line;
                if (lines[j].surface.pixels != surface || b.ink.left >= b.ink.right)
                    continue;
                // Runs into: a pixel of one touches (or is) a pixel of the other.
                bool touching = false;
                for (const auto& [x, y] : lines[i].inked)
                    for (int dy = -1; dy <= 1 && !touching; ++dy)
                        for (int dx = -1; dx <= 1 && !touching; ++dx)
                            touching = lines[j].inked.count({x + dx, y + dy}) != 0;
                EXPECT_FALSE(touching && a.text != b.text) << "\"" << Narrow(a.text) << "\" runs into \"" << Narrow(b.text) << "\"";
            }
        }
    }

    GumpHarness h;
};

CMobile* mobile(uint32_t serial)
{
    return dynamic_cast<CMobile*>(CObjectManager::FindObject(serial));
}

/** A container worn by a mobile on a layer (a vendor's goods, a trade's halves). */
void wear(uint32_t serial, CMobile* on, int layer)
{
    TileData::MutableItem(0x0E75).flags |= TILE_CONTAINER;
    CObjectManager::FindOrMakeObject(serial, 0x0E75, 0)->EquipOn(on, layer);
}

/** A status bar of a mobile with the sample shard's values. */
CStatusGump* statusOf(uint32_t serial, bool small, const char* name)
{
    CStatusGump* bar = OpenStatusBar(*mobile(serial), small);
    bar->mobileName = name;
    bar->strength = bar->dexterity = bar->intelligence = 50;
    bar->value = bar->maximum = {50, 50, 50};
    bar->gold = 500;
    bar->MarkDirty();
    return bar;
}

CShopGump* findTopShop()
{
    return testsupport::findTop<CShopGump>();
}

/** A window of the sample, opened with its longest sample texts; its pages, when it has more than one. */
struct WindowCase {
    const char* name;
    std::function<CGump*()> open;
    /** Shows page k (0 first) and says whether there was one; null for a window of one page. */
    std::function<bool(CGump*, int)> page;
};

const WindowCase kWindows[] = {
    {"options window", [] { return static_cast<CGump*>(OptionsGump::Create()); },
     [](CGump* g, int k) {
         if (k >= OptionsGump::kTabs)
             return false;
         static_cast<OptionsGump*>(g)->SetTab(k);
         return true;
     }},
    {"board messages",
     [] {
         // The sample shard's first posts, each in a window of its own, as their lines come.
         CGump* first = nullptr;
         for (const testsupport::ShardBoardPost& post : testsupport::ShardFirstBoardPosts()) {
             auto* g = new CBBMsgGump(0x4001, post.serial, 0, post.poster, post.subject, "Day 1", false, false);
             for (const char* line : post.lines)
                 g->AddBodyLine(line);
             g->AttachToParent(nullptr);
             first = first != nullptr ? first : g;
         }
         return first;
     },
     nullptr},
    {"new post",
     [] { return static_cast<CGump*>(new CBBMsgGump(0x4001, 0, 0, "Tessa", "Buying gray rugs", "Day 1", true, false)); },
     nullptr},
    {"macro key field", [] { return static_cast<CGump*>(OptionsGump::Create()); },
     [](CGump* g, int k) {
         if (k > 0)
             return false;
         auto* options = static_cast<OptionsGump*>(g);
         options->SetTab(4);
         options->keyField->SetText("F12");
         return true;
     }},
    {"skills window",
     [] {
         SkillsPacket names;
         names.kind = 0xFE;
         names.names = {{1, "Swordsmanship"}, {1, "Tactics"}, {1, "Healing"}, {1, "Archery"}, {0, "Bowcraft"}};
         ApplySkills(names);
         SetSkillGumpPending(true);
         SkillsPacket list;
         list.rows = {{1, 1000, 1000, 0}, {2, 1000, 1000, 1}, {3, 888, 888, 2}, {4, 1000, 1000, 0}, {5, 1000, 1000, 0}};
         ApplySkills(list);
         return static_cast<CGump*>(PlayerSkillGump());
     },
     nullptr},
    {"journal",
     [] {
         // The lines of a visit to the sample world, in the hues the client and the shard give them.
         TextManager::AddJournalLine("Login confirm on Brindle", 55);
         TextManager::AddJournalLine("Welcome to Tavorn Vevovo!", 0);
         TextManager::AddUnicodeJournalLine(u"Bram", 0x03B2);          // a label ("You see")
         TextManager::AddUnicodeJournalLine(u"Tessa: hello", 995);     // the player's speech
         TextManager::AddUnicodeJournalLine(u"Bram: Tessa said: hello", 0x0035); // the other's answer
         TextManager::AddUnicodeJournalLine(u"System: Your call is in the queue: 1 in front of yours.", 0x0035);
         return static_cast<CGump*>(new CTextGump(100, 60));
     },
     nullptr},
    {"shop and bill",
     [] {
         wear(0x40000310, mobile(kVendor), 26);
         wear(0x40000311, mobile(kVendor), 27);
         PutPricedItem(0x40000320, 0x0F0E, 0x40000310, 20, 5, "a bottle");
         PutPricedItem(0x40000321, 0x0F10, 0x40000310, 4, 30, "a gem");
         Game().playerGold = 500;
         return CGumpManager::OpenGump(mobile(kVendor), 48, nullptr, 1, 0);
     },
     nullptr},
    {"sell window and bill",
     [] {
         SellListPacket list;
         list.vendor = kVendor;
         list.records = {{0x40000005, 0x0F0E, 0, 1, 2, "a bottle"}, {0x40000006, 0x0F10, 0, 1, 15, "a gem"}};
         ApplySellList(list);
         return static_cast<CGump*>(findTopShop());
     },
     nullptr},
    {"course map",
     [] {
         placeObject(0x40000400, 0x14EB, 99, 101);
         CGump* map = OpenCourseGump(0x40000400, 5021, 0, 0, 80, 80, 200, 200);
         // Pins as a player sets them, numbers up to two digits.
         for (uint8_t pin = 0; pin < 12; ++pin)
             ApplyCourseChange(0x40000400, 1, 0, static_cast<uint16_t>(60 + 40 * (pin % 4)), static_cast<uint16_t>(40 + 50 * (pin / 4)));
         return map;
     },
     nullptr},
    {"paperdoll", [] { return static_cast<CGump*>(OpenPaperdollGump(kPlayer, "Tessa")); }, nullptr},
    {"status sheet", [] { return static_cast<CGump*>(statusOf(kPlayer, false, "Tessa")); }, nullptr},
    {"party member bar",
     [] {
         Game().party.members[0].serial = kPlayer;
         Game().party.members[1].serial = kOther;
         return static_cast<CGump*>(statusOf(kOther, true, "Bram"));
     },
     nullptr},
    {"own party bar",
     [] {
         Game().party.members[0].serial = kPlayer;
         Game().party.members[1].serial = kOther;
         return static_cast<CGump*>(statusOf(kPlayer, true, "Tessa"));
     },
     nullptr},
    {"other's status bar", [] { return static_cast<CGump*>(statusOf(kOther, true, "Bram")); }, nullptr},
    {"tip",
     [] {
         return static_cast<CGump*>(OpenTipsGump(
             SplitTipLines("Welcome to Brindle.\rThe board west of you takes posts; your paperdoll's scroll shows your profile."),
             true));
     },
     nullptr},
    {"trade window",
     [] {
         wear(0x40000300, mobile(kPlayer), 0);
         wear(0x40000301, mobile(kOther), 0);
         return static_cast<CGump*>(OpenTradeWindow(kOther, 0x40000300, 0x40000301, "Bram"));
     },
     nullptr},
    {"object picker",
     [] {
         return OpenPickerMenu(0x40000500, 1, "Choose an item:",
                               {{0x0F10, 0, "a gem"}, {0x0F0E, 0, "a bottle"}, {0x0EED, 0, "gold coins"}});
     },
     nullptr},
};

/** The case's window opened and in the list of windows (some open without a place in it); null when none opened. */
CGump* openOnTop(const WindowCase& w)
{
    CGump* g = w.open();
    if (g == nullptr)
        return nullptr;
    bool attached = false;
    for (CGump* top = CGumpManager::First(); top != nullptr; top = top->NextSibling())
        attached = attached || top == g;
    if (!attached)
        g->AttachToParent(nullptr);
    return g;
}

TEST_F(SampleWindowTexts, EveryTextReadsAgainstTheArtUnderItAndStaysInsideItsField)
{
    for (const WindowCase& w : kWindows) {
        SCOPED_TRACE(w.name);
        for (int k = 0;; ++k) {
            SCOPED_TRACE(k);
            LineRecorder recorder;
            CGump* g = openOnTop(w);
            ASSERT_NE(g, nullptr);
            h.drawFrame(); // windows that draw their content when first shown
            if (w.page != nullptr) {
                const size_t opened = recorder.lines.size();
                if (!w.page(g, k)) {
                    delete g;
                    break;
                }
                h.drawFrame();
                // The page drew over what the opening drew on the same surfaces; the other
                // surfaces (the pages' own pictures) are checked with the first page.
                std::vector<DrawnLine> kept;
                for (size_t i = 0; i < recorder.lines.size(); ++i) {
                    bool redrawn = false;
                    for (size_t j = opened; j < recorder.lines.size() && i < opened; ++j)
                        redrawn = redrawn || recorder.lines[j].surface.pixels == recorder.lines[i].surface.pixels;
                    if (i >= opened || (k == 0 && !redrawn))
                        kept.push_back(recorder.lines[i]);
                }
                recorder.lines = std::move(kept);
            }
            EXPECT_FALSE(recorder.lines.empty());
            expectReadable(g, recorder.lines);
            expectInsideFields(recorder.lines);
            delete g;
            if (w.page == nullptr)
                break;
        }
    }
}

} // namespace

namespace {

// The creation screen's stat page writes the stats and the sample professions' skills at x 360
// (font 1) and their values at x 460: each name ends a few pixels before its value.
TEST_F(SampleWindowTexts, TheCreationScreensNamesEndBeforeTheirValues)
{
    for (const char* name : {"Strength", "Dexterity", "Intelligence", "Swordsmanship", "Tactics", "Healing", "Archery",
                             "Bowcraft", "Tracking", "Magery", "Meditation", "Inscription", "Blacksmith", "Mining",
                             "ArmsLore"}) {
        const int32_t width = FontManager::GetStringWidthN(1, static_cast<int32_t>(std::string(name).size()), name);
        EXPECT_LE(360 + width + 4, 460) << name;
    }
}

// Each city's name on the start map keeps clear of its marker, in the sample's fonts: two blank
// columns between them beside the outline a chosen city's name gets.
TEST_F(SampleWindowTexts, EachCitysNameKeepsClearOfItsMarker)
{
    const int marker = std::max(GumpArtExtent(1209).w, GumpArtExtent(1210).w);
    ASSERT_GT(marker, 0);
    for (int i = 0; i < 9; ++i) {
        const char* name = kStartCities[i].name;
        const int left = CityNameX(i), right = left + FontManager::GetStringWidthN(3, static_cast<int32_t>(std::strlen(name)), name);
        const int at = CityMarkerX(i);
        EXPECT_TRUE(at >= right + 3 || at + marker <= left - 3)
            << name << " " << left << "-" << right << ", its marker " << at << "-" << at + marker;
    }
}

// The appearance screen in the sample's fonts: each colour panel's caption keeps a blank row and
// column from the panel's rim and from the colour bar drawn 14 rows down under it, and the style
// labels keep clear of the left frame's rims.
TEST_F(SampleWindowTexts, TheAppearanceScreensLabelsKeepClearOfTheirFrames)
{
    LineRecorder recorder;
    auto* screen = new CCharCreationGump();
    screen->DrawPreview();
    const int side = GumpArtExtent(3503).w, rim = GumpArtExtent(3507).h;
    int checked = 0;
    for (const DrawnLine& d : recorder.lines) {
        const TextLineDraw& line = d.line;
        const std::string text = Narrow(line.text);
        SCOPED_TRACE(text);
        if (text.find("Style") != std::string::npos) {
            // In the left frame (8 pixels of rim at x 82 and 233 - 8): three blank columns each side.
            EXPECT_GE(line.ink.left, 82 + GumpArtExtent(3603).w + 3);
            EXPECT_LE(line.ink.right, 82 + 151 - GumpArtExtent(3605).w - 3);
            ++checked;
        } else if (d.surface.width == 130 && d.surface.height == 40) {
            EXPECT_FALSE(line.shortened);
            EXPECT_GE(line.ink.left, side + 1);
            EXPECT_LE(line.ink.right, 130 - side - 1);
            EXPECT_GE(line.ink.top, rim + 1);
            EXPECT_LE(line.ink.bottom, 14 - 1);
            ++checked;
        }
    }
    EXPECT_GE(checked, 8); // two labels, six panels (each drawn once at least)
    // The colour panels stand in the right frame (at x 475, 151 wide) clear of its right bar, which
    // would cover their right rims and meet the end of their longest caption.
    const int innerRight = 475 + 151 - GumpArtExtent(3605).w;
    int panels = 0;
    for (CGump* c = screen->FirstChild(); c != nullptr; c = c->NextSibling())
        if (auto* panel = dynamic_cast<CPanelChoiceGump*>(c)) {
            ++panels;
            EXPECT_LT(panel->x + panel->width, innerRight) << panel->text;
        }
    EXPECT_EQ(panels, 6);
    delete screen;
}

// The text query's typed text stands inside its field with blank rows above and below it, clear
// of the field's frame.
TEST_F(SampleWindowTexts, TheTextQuerysTypedTextKeepsClearOfItsFieldsFrame)
{
    auto* query = new CStringQueryGump(1, 2, "What is your horse called?", 0, 1, 20, "Up to 20 letters");
    h.drawFrame();
    CInputControlGump* field = nullptr;
    for (CGump* c = query->FirstChild(); c != nullptr && field == nullptr; c = c->NextSibling())
        field = dynamic_cast<CInputControlGump*>(c);
    ASSERT_NE(field, nullptr);
    field->SetText("Hello");
    LineRecorder recorder;
    const GumpBitmap* picture = field->Picture();
    ASSERT_NE(picture, nullptr);
    int checked = 0;
    for (const DrawnLine& d : recorder.lines) {
        if (Narrow(d.line.text).find("Hello") == std::string::npos)
            continue;
        EXPECT_GE(d.line.ink.top, 3) << "the text touches the field's top edge";
        EXPECT_LE(d.line.ink.bottom, picture->height - 3) << "the text touches the field's bottom edge";
        ++checked;
    }
    EXPECT_GT(checked, 0);
    delete query;
}

// A colour panel's tool tip, in the sample's texts, names it with its label's words, spelt alike.
TEST_F(SampleWindowTexts, TheAppearanceScreensToolTipsUseTheirPanelsWords)
{
    auto* screen = new CCharCreationGump();
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    for (const CPanelChoiceGump* panel : {screen->skinPanel, screen->shirtPanel, screen->pantsPanel, screen->skirtPanel,
                                          screen->hairPanel, screen->facialPanel}) {
        SCOPED_TRACE(panel->text);
        const CUnicodeString* tip = CGumpManager::GetGumpText(panel->toolTipOverride);
        ASSERT_NE(tip, nullptr);
        std::string said;
        for (int32_t i = 0; i < tip->GetLength(); ++i)
            said += static_cast<char>(*tip->CharAt(i));
        said = " " + lower(said) + " ";
        std::string word;
        for (const char c : lower(panel->text) + " ") {
            if (c != ' ') {
                word += c;
                continue;
            }
            EXPECT_NE(said.find(" " + word + " "), std::string::npos) << "\"" << word << "\" not in the tip \"" << said << "\"";
            word.clear();
        }
    }
    delete screen;
}

} // namespace

namespace {

// The object picker lays its pictures side by side from the strip's left, each as wide as its
// art: the sample shard's pictures stand apart, none at the strip's edge.
TEST_F(SampleWindowTexts, TheObjectPickersPicturesStandApartInsideItsStrip)
{
    std::vector<PickerEntry> entries;
    for (const testsupport::ShardPickerChoice& c : testsupport::kShardObjectChoices)
        entries.push_back({c.graphic, c.hue, c.name});
    CGump* picker = OpenPickerMenu(testsupport::kShardPickerMenu, testsupport::kShardObjectMenuId, "Choose an item:", entries);
    ASSERT_NE(picker, nullptr);
    h.drawFrame();
    GumpBitmap* frame = picker->Frame(0);
    ASSERT_NE(frame, nullptr);
    std::map<uint16_t, int> counts;
    for (int y = 0; y < CObjPickerGump::kStripHeight; ++y)
        for (int x = 0; x < CObjPickerGump::kStripWidth; ++x)
            ++counts[frame->pixel(CObjPickerGump::kStripLeft + x, CObjPickerGump::kStripTop + y)];
    const uint16_t strip =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    std::vector<bool> inked;
    for (int x = 0; x < CObjPickerGump::kStripWidth; ++x) {
        bool any = false;
        for (int y = 0; y < CObjPickerGump::kStripHeight; ++y)
            any = any || frame->pixel(CObjPickerGump::kStripLeft + x, CObjPickerGump::kStripTop + y) != strip;
        inked.push_back(any);
    }
    size_t pictures = 0;
    for (size_t x = 0; x < inked.size(); ++x)
        pictures += inked[x] && (x == 0 || !inked[x - 1]) ? 1 : 0;
    EXPECT_EQ(pictures, entries.size()) << "pictures that touch make one";
    EXPECT_FALSE(inked.front()) << "a picture at the strip's left edge";
    delete picker;
}

// The red gem the other character offers shows red, and stands out of the art of the offer box it
// lies in and of the backpack it is traded into: the pixels it covers hold red, at twice the
// lightness of the art or more (a picture set apart by its colour too, not a text).
TEST_F(SampleWindowTexts, TheTradedRedGemShowsRedOnItsOfferBoxAndInTheBackpack)
{
    wear(0x40000300, mobile(kPlayer), 0);
    wear(0x40000301, mobile(kOther), 0);
    CGump* trade = OpenTradeWindow(kOther, 0x40000300, 0x40000301, "Bram");
    ASSERT_NE(trade, nullptr);
    int offerArt = 0;
    for (CGump* c = trade->FirstChild(); c != nullptr; c = c->NextSibling())
        if (auto* half = dynamic_cast<CContainerGump*>(c))
            offerArt = half->gumpArt;
    delete trade;
    ASSERT_NE(offerArt, 0);
    const std::pair<const char*, int> grounds[] = {{"offer box", offerArt},
                                                   {"backpack", testsupport::ScriptedShard::ContainerGump(0x0E75)}};
    for (const auto& [where, art] : grounds) {
        SCOPED_TRACE(where);
        int32_t w = 0, hgt = 0;
        GetGumpArtSize(art, &w, &hgt);
        GumpBitmap ground(w, hgt);
        DrawGumpArtAt(art, ground, 0, 0);
        GumpBitmap withGem = ground;
        DrawItemArtAt(withGem, 0x0F10, testsupport::kShardRedGemHue, 40, 20);
        size_t shown = 0, notRed = 0;
        double gemLight = 0, groundLight = 0;
        for (size_t i = 0; i < withGem.pixels.size(); ++i) {
            const uint16_t p = withGem.pixels[i];
            if (p == ground.pixels[i])
                continue;
            ++shown;
            const int r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
            notRed += r >= 2 * std::max(g, b) && r >= 16 ? 0 : 1;
            gemLight += Luminance(p);
            groundLight += Luminance(ground.pixels[i]);
        }
        ASSERT_GT(shown, 20u) << "the gem draws";
        EXPECT_EQ(notRed, 0u) << "of " << shown << " pixels";
        EXPECT_GE(Contrast(gemLight / static_cast<double>(shown), groundLight / static_cast<double>(shown)), 2.0);
    }
}

} // namespace

namespace {

/** The top-level window a gump belongs to. */
const CGump* topOf(const CGump* g)
{
    while (g != nullptr && g->Parent() != nullptr)
        g = g->Parent();
    return g;
}

// What the world shows (the names and speech over the mobiles, a system text, the target marker
// under a mobile, the pointer arrow), made after the windows opened and standing on them, stays
// under them: every pixel the windows draw is the one they draw alone, and the pointer there
// reaches the window.
TEST_F(SampleWindowTexts, EveryWindowStandsOverWhatTheWorldShows)
{
    constexpr uint16_t kWorld = 0x7C1F; // a colour of no sample art: the world seen through a window
    const GumpRect screen{0, 0, ScreenWidth, ScreenHeight};
    for (const WindowCase& w : kWindows) {
        SCOPED_TRACE(w.name);
        CGump* window = openOnTop(w);
        ASSERT_NE(window, nullptr);
        // Made first and hidden while the windows are drawn alone (the speech goes to the journal too).
        SpeakOverObject(*mobile(kVendor), u"Vera the vendor", 0x03B2, 3, SpeechKind::Say);
        SpeakOverObject(*mobile(kOther), u"Bram: Tessa said: sell", 0x0035, 3, SpeechKind::Say);
        SpeakOverObject(*mobile(kPlayer), u"sell", 995, 3, SpeechKind::Say);
        AddSystemUnicodeText(0, 3, u"Welcome to Tavorn Vevovo!", nullptr);
        ShowLastTargetGump(kOther);
        ShowPointerGump(101, 100, true);
        std::vector<CGump*> marks;
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (g->IsBarkGump() != 0 || g->IsTargetGump() != 0 || g->IsPointerGump() != 0)
                marks.push_back(g);
        ASSERT_EQ(marks.size(), 6u);
        // Each on the window's middle.
        const GumpRect at = window->ScreenRect();
        for (CGump* mark : marks) {
            const GumpRect r = mark->ScreenRect();
            mark->x += (at.left + at.right - r.left - r.right) / 2;
            mark->y += (at.top + at.bottom - r.top - r.bottom) / 2;
            mark->visible = 0;
        }
        h.fillWorld(kWorld);
        h.drawFrame();
        const std::vector<uint16_t> alone = h.framePixels(screen);
        for (CGump* mark : marks)
            mark->visible = 1;
        h.fillWorld(kWorld);
        h.drawFrame();
        const std::vector<uint16_t> shown = h.framePixels(screen);
        int covered = 0;
        for (size_t i = 0; i < alone.size(); ++i)
            covered += alone[i] != kWorld && shown[i] != alone[i] ? 1 : 0;
        EXPECT_EQ(covered, 0) << "window pixels covered by what the world shows";

        for (CGump* mark : marks) {
            const GumpRect r = mark->ScreenRect().intersect(screen);
            bool reached = true;
            for (int y = r.top; y < r.bottom && reached; ++y)
                for (int x = r.left; x < r.right && reached; ++x)
                    if (alone[static_cast<size_t>(y * ScreenWidth + x)] != kWorld)
                        reached = topOf(CGumpManager::GetGumpAt(x, y, nullptr, 0)) != mark;
            EXPECT_TRUE(reached) << mark->name << " takes the pointer over a window";
        }
        while (CGump* g = CGumpManager::First())
            delete g;
    }
}

} // namespace

namespace {

// A tooltip's frame runs round the whole window, and its text, outline included, keeps a blank
// pixel between it and the frame's rim on every side.
TEST_F(SampleWindowTexts, ATooltipsTextKeepsClearOfItsFrame)
{
    for (const char16_t* text : {u"Journal", u"Opens the options, where the sounds, the music and the macros are set"}) {
        SCOPED_TRACE(Narrow(text));
        std::unique_ptr<CGump> tip(WindowToolTipMaker().MakeToolTip(CUnicodeString(text)));
        ASSERT_NE(tip, nullptr);
        const GumpBitmap* frame = tip->Frame(0);
        ASSERT_NE(frame, nullptr);
        const int w = frame->width, tall = frame->height;
        for (const auto& [x, y] : {std::pair{0, tall / 2}, {w - 1, tall / 2}, {w / 2, 0}, {w / 2, tall - 1}})
            EXPECT_NE(frame->pixel(x, y), 0) << "no frame at " << x << "," << y;
        int inked = 0, touching = 0; // pixels of the outline (colour 1), which runs round every letter
        for (int y = 0; y < tall; ++y)
            for (int x = 0; x < w; ++x)
                if (frame->pixel(x, y) == 1) {
                    ++inked;
                    touching += x < 5 || y < 5 || x >= w - 5 || y >= tall - 5 ? 1 : 0;
                }
        EXPECT_GT(inked, 0);
        EXPECT_EQ(touching, 0) << "text on or beside the rim";
    }
}

// The words drawn into the window art itself (button captions, a slider's ends) and its marks (the
// ticks of check boxes, a chosen radio's dot, the arrows of buttons) read like a text: the colour
// of their letters or mark at 4.5 : 1 or better against every other pixel of the art round them
// (their box, one pixel wider each way: a frame the letters touch is part of their ground, and a
// mean over a light fill would hide it; a mark's pixels beside it), and no later drawing covers a
// letter or a mark.
TEST(SampleArtWords, EveryWordAndMarkTheWindowArtCarriesReadsAgainstItsGround)
{
    const std::vector<sampleinstall::ArtWords> words = sampleinstall::sampleArtWords();
    ASSERT_FALSE(words.empty());
    std::map<std::string, int> marks;
    for (const sampleinstall::ArtWords& w : words)
        if (w.label.mark)
            ++marks[w.label.text];
    for (const char* kind : {"tick", "dot", "arrow"})
        EXPECT_GT(marks[kind], 0) << "no " << kind << " measured";
    for (const sampleinstall::ArtWords& w : words) {
        SCOPED_TRACE("art " + std::to_string(w.art) + " \"" + w.label.text + "\"");
        ASSERT_NE(w.art, 0u) << "a label drawn into no art";
        const size_t first = w.label.text.find_first_not_of(' ');
        if (w.label.inked.empty() && !w.label.mark) {
            EXPECT_EQ(first, std::string::npos) << "a label none of whose letters the art's alphabet draws";
            continue; // blanks only
        }
        if (w.label.inked.empty()) {
            ADD_FAILURE() << "a mark of no pixels";
            continue;
        }
        uint32_t left = w.width, top = w.height, right = 0, bottom = 0;
        for (const uint32_t i : w.label.inked) {
            left = std::min(left, i % w.width);
            right = std::max(right, i % w.width + 1);
            top = std::min(top, i / w.width);
            bottom = std::max(bottom, i / w.width + 1);
            EXPECT_EQ(w.pixels[i], w.label.ink) << "a letter drawn over at " << i % w.width << "," << i / w.width;
        }
        // Every character but a blank leaves ink in its 6-pixel cell: one the alphabet lacks would
        // leave a gap in the word that no contrast measure sees.
        std::set<size_t> drawnCells, letterCells;
        for (const uint32_t i : w.label.inked)
            drawnCells.insert((i % w.width - left) / 6);
        for (size_t c = first; c < w.label.text.size(); ++c)
            if (w.label.text[c] != ' ')
                letterCells.insert(c - first);
        if (!w.label.mark) {
            EXPECT_EQ(drawnCells, letterCells) << "letters the art's alphabet does not draw";
        }
        const std::set<uint32_t> inked(w.label.inked.begin(), w.label.inked.end());
        std::map<uint16_t, int> ground; // colour, pixels
        // A mark's ground is what lies beside its pixels (a round dot's box reaches into the ring round it).
        const auto beside = [&](uint32_t x, uint32_t y) {
            for (const uint32_t i : w.label.inked)
                if (std::max(x, i % w.width) - std::min(x, i % w.width) <= 1 &&
                    std::max(y, i / w.width) - std::min(y, i / w.width) <= 1)
                    return true;
            return false;
        };
        for (uint32_t y = top > 0 ? top - 1 : 0; y < std::min(bottom + 1, w.height); ++y)
            for (uint32_t x = left > 0 ? left - 1 : 0; x < std::min(right + 1, w.width); ++x)
                if (const uint16_t c = w.pixels[static_cast<size_t>(y) * w.width + x];
                    c != 0 && inked.count(y * w.width + x) == 0 && (!w.label.mark || beside(x, y)))
                    ++ground[c];
        ASSERT_FALSE(ground.empty()) << "letters on clear art: their ground is not the art's";
        for (const auto& [colour, count] : ground)
            EXPECT_GE(Contrast(Luminance(w.label.ink), Luminance(colour)), 4.5)
                << "ink " << testsupport::Rgb(w.label.ink) << " by " << count << " pixels of " << testsupport::Rgb(colour);
    }
}

// The course map draws the land under its course as marks on its night-blue sea: every colour
// the land takes stands out from the sea it lies on (3 : 1, as any mark the player must see).
TEST_F(SampleWindowTexts, TheCourseMapsLandStandsOutOfItsSea)
{
    // The same chart over the sample's land and far out at sea: what differs is the land.
    for (const uint32_t serial : {0x40000400u, 0x40000401u})
        placeObject(serial, 0x14EB, 99, 101);
    CGump* land = OpenCourseGump(0x40000400, 5021, 0, 0, 80, 80, 200, 200);
    CGump* sea = OpenCourseGump(0x40000401, 5021, 4000, 3000, 4080, 3080, 200, 200);
    ASSERT_NE(land, nullptr);
    ASSERT_NE(sea, nullptr);
    h.drawFrame();
    GumpBitmap* a = land->Frame(0);
    GumpBitmap* b = sea->Frame(0);
    ASSERT_TRUE(a != nullptr && b != nullptr && a->width == b->width && a->height == b->height);
    std::map<std::pair<uint16_t, uint16_t>, int> marks; // (land, sea) colours
    for (int y = 0; y < a->height; ++y)
        for (int x = 0; x < a->width; ++x)
            if (a->pixel(x, y) != b->pixel(x, y))
                ++marks[{a->pixel(x, y), b->pixel(x, y)}];
    ASSERT_FALSE(marks.empty()) << "no land drawn";
    for (const auto& [colours, count] : marks)
        EXPECT_GE(Contrast(Luminance(colours.first), Luminance(colours.second)), 3.0)
            << count << " land pixels " << testsupport::Rgb(colours.first) << " on " << testsupport::Rgb(colours.second);
}

} // namespace
