/** @file Every text the sample's windows draw, laid out with the sample's art, hues and fonts: it reads against the art under it and stays inside its field. */
#include "client/data/text_draw_watch.h"
#include "client/gumps/framework/gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/board_gump.h"
#include "client/gumps/game/options_gump.h"
#include "client/gumps/game/picker_gumps.h"
#include "client/gumps/game/skill_gump.h"
#include "client/net/packets_trade.h"
#include "client/session/trade.h"
#include "tests/support/gump_harness.h"
#include "tests/support/scripted_shard.h"
#include "tests/support/temp_dir.h"
#include "tools/sample_install/sample_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::GumpHarness;

/** The relative luminance of a 5-5-5 colour (sRGB). */
double luminance(uint16_t c)
{
    const auto channel = [](double v) {
        v /= 31.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c >> 10 & 31) + 0.7152 * channel(c >> 5 & 31) + 0.0722 * channel(c & 31);
}

double contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

/** One line as drawn: its surface's pixels under the ink before and after, and where it lay. */
struct DrawnLine {
    TextLineDraw line;      // its surface pointer is good only during the draw
    PixelSurface surface;
    std::vector<uint16_t> before, after; // inside ink cut to the clip, row by row
    BlitRect shown;                      // that rectangle
    std::set<std::pair<int, int>> inked; // the pixels the draw changed
};

/** Records every line of text drawn while it is set. */
class LineRecorder final : public TextDrawWatcher {
public:
    LineRecorder() { setTextDrawWatcher(this); }
    ~LineRecorder() override { setTextDrawWatcher(nullptr); }
    LineRecorder(const LineRecorder&) = delete;
    LineRecorder& operator=(const LineRecorder&) = delete;

    void beforeLine(const TextLineDraw& line) override
    {
        DrawnLine d{line, *line.surface, {}, {}, {}, {}};
        d.shown = {std::max(line.ink.left, line.clip.left), std::max(line.ink.top, line.clip.top),
                   std::min(line.ink.right, line.clip.right), std::min(line.ink.bottom, line.clip.bottom)};
        d.before = copy(*line.surface, d.shown);
        lines.push_back(std::move(d));
    }
    void afterLine(const TextLineDraw&) override
    {
        DrawnLine& d = lines.back();
        d.after = copy(d.surface, d.shown);
        size_t k = 0;
        for (int y = d.shown.top; y < d.shown.bottom; ++y)
            for (int x = d.shown.left; x < d.shown.right; ++x, ++k)
                if (d.after[k] != d.before[k])
                    d.inked.insert({x, y});
    }

    std::vector<DrawnLine> lines;

private:
    static std::vector<uint16_t> copy(const PixelSurface& s, const BlitRect& r)
    {
        std::vector<uint16_t> out;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                out.push_back(s.pixels[static_cast<size_t>(y) * s.pitch + x]);
        return out;
    }
};

std::string narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

/** The sample install, written once for the whole suite. */
class SampleWindowTexts : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new testsupport::TempDir;
        layout = new sampleinstall::Layout(dir->path());
        std::string error;
        ASSERT_TRUE(sampleinstall::writeSampleInstall(*layout, error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete layout;
        delete dir;
    }

    SampleWindowTexts()
    {
        h.useWrittenInstall(layout->install);
        h.start(800, 600);
    }
    ~SampleWindowTexts() override
    {
        while (CGump* g = CGumpManager::First())
            delete g;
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
            int n = 0, k = 0;
            for (int y = d.shown.top; y < d.shown.bottom; ++y)
                for (int x = d.shown.left; x < d.shown.right; ++x, ++k) {
                    const uint16_t was = d.before[static_cast<size_t>(k)], now = d.after[static_cast<size_t>(k)];
                    if (now != was)
                        ++ink[now];
                    const uint16_t under = was != 0 || owner == nullptr ? was : seenThrough(owner, x, y);
                    art += luminance(under);
                    ++n;
                }
            if (ink.empty())
                continue;
            const uint16_t colour =
                std::max_element(ink.begin(), ink.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
            EXPECT_GE(contrast(luminance(colour), art / n), 4.5)
                << "\"" << narrow(d.line.text) << "\" ink " << std::hex << colour;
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
            EXPECT_FALSE(a.shortened) << "\"" << narrow(a.text) << "\" shortened";
            EXPECT_TRUE(a.ink.left >= a.clip.left && a.ink.top >= a.clip.top && a.ink.right <= a.clip.right &&
                        a.ink.bottom <= a.clip.bottom)
                << "\"" << narrow(a.text) << "\" ink " << a.ink.left << "," << a.ink.top << "-" << a.ink.right << ","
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
                EXPECT_FALSE(touching && a.text != b.text) << "\"" << narrow(a.text) << "\" runs into \"" << narrow(b.text) << "\"";
            }
        }
    }

    static testsupport::TempDir* dir;
    static sampleinstall::Layout* layout;
    GumpHarness h;
};

testsupport::TempDir* SampleWindowTexts::dir = nullptr;
sampleinstall::Layout* SampleWindowTexts::layout = nullptr;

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
};

TEST_F(SampleWindowTexts, EveryTextReadsAgainstTheArtUnderItAndStaysInsideItsField)
{
    for (const WindowCase& w : kWindows) {
        SCOPED_TRACE(w.name);
        for (int k = 0;; ++k) {
            SCOPED_TRACE(k);
            LineRecorder recorder;
            CGump* g = w.open();
            ASSERT_NE(g, nullptr);
            bool attached = false;
            for (CGump* top = CGumpManager::First(); top != nullptr; top = top->NextSibling())
                attached = attached || top == g;
            if (!attached)
                g->AttachToParent(nullptr);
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

} // namespace
