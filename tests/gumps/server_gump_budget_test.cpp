/** @file What the server's windows make the client hold together, however many of the largest the server sends. */
#include "client/core/kz_report.h"
#include "client/core/gump_services.h"
#include "client/gumps/framework/generic_gump.h"
#include "client/gumps/framework/html_box.h"
#include "tests/support/gump_fixtures.h"
#include "tests/support/gump_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

/**
 * What the open server gumps hold, measured on them: their pictures and their HTML boxes' as made,
 * the runs of each box's document, and the texts of their elements (a text several share, once).
 */
int64_t measuredBytes()
{
    // Counts two bytes per pixel and per UTF-16 unit. The set keys each text by its data pointer,
    // so elements that share one text add it once.
    int64_t bytes = 0;
    std::set<const char16_t*> texts;
    // The lambda takes itself as self so it can recurse into each element's children.
    const auto textsOf = [&](const auto& self, const std::vector<std::unique_ptr<GenericElement>>& list) -> void {
        for (const auto& e : list) {
            if (texts.insert(e->Content().data()).second)
                bytes += static_cast<int64_t>(e->Content().size()) * 2;
            self(self, e->children);
        }
    };
    for (GenericGump* g : OpenServerGumps()) {
        if (const GumpBitmap* b = g->Frame(0))
            bytes += static_cast<int64_t>(b->pixels.size()) * 2;
        for (CGump* child = g->FirstChild(); child != nullptr; child = child->NextSibling())
            if (auto* box = dynamic_cast<HTMLBox*>(child)) {
                if (const GumpBitmap* b = box->Frame(0))
                    bytes += static_cast<int64_t>(b->pixels.size()) * 2;
                const HtmlDocument& document = box->Document();
                // Each run and link counts its object size plus its strings, and a link also adds
                // its hot rectangles.
                for (const auto& run : document.elements)
                    bytes += static_cast<int64_t>(sizeof run + run.text.size() * 2);
                for (const auto& link : document.links)
                    bytes += static_cast<int64_t>(sizeof link + (link.name.size() + link.target.size()) * 2 +
                                                  link.hotRects.size() * sizeof(HtmlRect));
            }
        textsOf(textsOf, g->Elements());
    }
    return bytes;
}

// Joins times copies of record; zero times gives an empty string.
std::string repeated(const std::string& record, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += record;
    return out;
}

TEST(ServerGumpBudget, TheLargestWindowsSentManyTimesOverStayWithinTheBudgetAndEachRefusalIsLoggedOnce)
{
    struct Case {
        const char* what;
        std::string layout;
        std::vector<std::u16string> lines;
        int times;
        bool allOpen; // ordinary windows: every one opens
    };
    // 16383 UTF-16 units, used as one very long text line.
    const std::u16string longLine(16383, u'a');
    const Case cases[] = {
        {"four whole-area HTML boxes on page 0", repeated("{htmlgump 0 0 4096 4096 0 0 0}", 4), {u"text"}, 64, false},
        {"a picture far out, so that the window spans the game area", "{gumppic 4000 4000 100}", {}, 256, false},
        {"1,200 cropped texts naming one long line", repeated("{croppedtext 0 0 9 9 0 0}", 1200), {longLine}, 16, false},
        {"40 tiny HTML boxes naming one line of many short runs", repeated("{htmlgump 0 0 1 1 0 0 0}", 40),
         {[] {
             // 1000 repeats of an italic run followed by a link give one line of 2000 short runs.
             std::u16string text;
             for (int i = 0; i < 1000; ++i)
                 text += u"<i>a</i><a href=\"x\">b</a>";
             return text;
         }()},
         8, false},
        {"1,500 entries of the longest text, on a page not shown", "{page 2}" + repeated("{textentry 0 0 99 9 0 1 0}", 1500),
         {longLine.substr(0, 239)}, 40, false},
        {"ordinary windows",
         "{resizepic 0 0 400 400 300}{htmlgump 20 20 300 200 0 1 1}" + repeated("{text 20 240 0 1}{button 20 260 200 201 1 0 1}", 8),
         {u"<B>A notice</B> of some length, as a shard writes them.", u"Accept"}, 36, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets fresh fonts and a fresh harness, so windows from one case do not count in
        // the next.
        testsupport::ScopedUnicodeFonts fonts{1, 1, 1};
        testsupport::GumpHarness harness;
        // Art 100, 200 and 201 is what the gumppic and button records name; 400 to 408 are nine
        // more small images.
        harness.addGumpArt(100, testsupport::TestImage::solid(10, 10, 0x0101));
        harness.addGumpArt(200, testsupport::TestImage::solid(8, 8, 0x0202));
        harness.addGumpArt(201, testsupport::TestImage::solid(8, 8, 0x0303));
        for (int i = 0; i < 9; ++i)
            harness.addGumpArt(400 + i, testsupport::TestImage::solid(2, 2, static_cast<uint16_t>(0x0600 + i)));
        harness.start();
        bool within = true;
        // The loop stops at the first window that breaks the budget, so a failing case reports
        // once instead of on every later window.
        for (int i = 0; i < c.times && within; ++i) {
            const std::vector<uint8_t> packet =
                testsupport::buildServerGumpPacket(0x1000 + static_cast<uint32_t>(i), 7, 0, 0, c.layout, c.lines);
            // Stops the case if a built packet passes 0xFFFF bytes.
            ASSERT_LE(packet.size(), 0xFFFFu);
            gumpManager().OnServerGumpPacket(packet.data(), packet.size());
            const int64_t measured = measuredBytes(), counted = OpenServerGumpsHeldBytes();
            // Both the measured total and the client's own count must stay within the budget.
            within = measured <= GenericGump::kHeldBytesBudget && counted <= GenericGump::kHeldBytesBudget;
            EXPECT_TRUE(within) << "after window " << i << ": " << measured << " bytes measured, " << counted << " counted";
        }
        if (!within)
            continue;
        // Refused windows are those sent but not open, and at least one must open.
        const size_t open = OpenServerGumps().size();
        EXPECT_GE(open, 1u);
        if (c.allOpen) {
            EXPECT_EQ(open, static_cast<size_t>(c.times));
        }
        // Each refusal is a line of one shape: the log writes the first few, then counts at powers of two.
        const size_t refused = static_cast<size_t>(c.times) - open;
        // Worked example: with a written limit of 4 and 40 refusals, 4 lines are written, and the
        // counts 8, 16 and 32 add one each, 7 lines in all.
        size_t written = std::min<size_t>(refused, KZReport::kRepeatsWritten);
        for (size_t count = 2 * KZReport::kRepeatsWritten; count <= refused; count *= 2)
            ++written;
        EXPECT_EQ(harness.logCount("past their budget"), written);
    }
}

} // namespace
