/** @file The window-text rules over recorded lines. */
#include "tests/support/window_text_checks.h"

#include "client/data/gump_art.h"
#include "client/data/span_routines.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/list_box.h"
#include "client/gumps/framework/thumb_gump.h"
#include "client/gumps/framework/toggle_control_gump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <optional>
#include <typeinfo>

namespace testsupport {

namespace {

std::vector<uint16_t> copyOut(const PixelSurface& s, const BlitRect& r)
{
    std::vector<uint16_t> out;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            out.push_back(s.pixels[static_cast<size_t>(y) * s.pitch + x]);
    return out;
}

/** The gump one of whose frames is the surface, in the tree under root; null when none is. */
const CGump* ownerIn(const CGump* root, const uint16_t* pixels)
{
    for (int i = 0; i < root->FrameCount(); ++i)
        if (GumpBitmap* f = const_cast<CGump*>(root)->Frame(i); f != nullptr && f->pixels.data() == pixels)
            return root;
    for (const CGump* c = root->FirstChild(); c != nullptr; c = c->NextSibling())
        if (const CGump* found = ownerIn(c, pixels))
            return found;
    return nullptr;
}

const CGump* ownerOf(const uint16_t* pixels)
{
    for (const CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (const CGump* found = ownerIn(g, pixels))
            return found;
    return nullptr;
}

const CGump* topOf(const CGump* g)
{
    while (g->Parent() != nullptr)
        g = g->Parent();
    return g;
}

/** Where a gump's frame lies on the screen. */
std::pair<int, int> originOf(const CGump* g)
{
    int x = 0, y = 0;
    for (; g != nullptr; g = g->Parent()) {
        x += g->x;
        y += g->y;
    }
    return {x, y};
}

/** The pixel of g's shown frame at (x, y) of that frame; 0 where it is clear or outside. */
uint16_t shownPixel(const CGump* g, int x, int y)
{
    GumpBitmap* f = const_cast<CGump*>(g)->Frame(g->frameIndex);
    return f != nullptr && x >= 0 && y >= 0 && x < f->width && y < f->height ? f->pixel(x, y) : 0;
}

/**
 * The art seen at (x, y) of g's frame where g is clear: its parents' shown frames, then the
 * windows behind its window (a name over a container shows the container); 0 for the world.
 */
uint16_t seenThrough(const CGump* g, int x, int y, const CGump** window = nullptr)
{
    for (const CGump* p = g->Parent(); p != nullptr; p = p->Parent()) {
        x += g->x;
        y += g->y;
        if (const uint16_t c = shownPixel(p, x, y); c != 0)
            return c;
        g = p;
    }
    x += g->x;
    y += g->y;
    // Text over an object (a name, speech) stands over the world; of the windows between, only
    // the container window its item lies in is its background.
    const CGump* tied = g->IsBarkGump() != 0 ? const_cast<CGump*>(g)->TiedOwner() : nullptr;
    for (const CGump* behind = g->NextSibling(); behind != nullptr; behind = behind->NextSibling()) {
        if (behind->IsMapGump() != 0)
            break; // the world
        if (behind->visible == 0 || behind->closing || (g->IsBarkGump() != 0 && behind != tied))
            continue;
        if (const uint16_t c = shownPixel(behind, x - behind->x, y - behind->y); c != 0) {
            if (window != nullptr)
                *window = behind;
            return c;
        }
    }
    return 0;
}

bool isControl(const CGump* g)
{
    auto* m = const_cast<CGump*>(g);
    return dynamic_cast<const CButtonGump*>(g) != nullptr || dynamic_cast<const CThumbGump*>(g) != nullptr ||
           dynamic_cast<const CToggleControlGump*>(g) != nullptr || dynamic_cast<const CListBoxControlGump*>(g) != nullptr ||
           m->AsFocusedControl() != nullptr;
}

bool holds(const CGump* holder, const CGump* g)
{
    for (; g != nullptr; g = g->Parent())
        if (g == holder)
            return true;
    return false;
}

/** Whether the window draws this child: it is visible and on no page or on its holder's page. */
bool drawnHere(const CGump* g)
{
    return g->visible != 0 && !g->closing && (g->Parent() == nullptr || g->page == 0 || g->page == g->Parent()->page);
}

bool shown(const CGump* g)
{
    for (; g != nullptr; g = g->Parent())
        if (!drawnHere(g))
            return false;
    return true;
}

/** Whether the surface is the frame its window shows now (not a minimized or pressed look), and the window is shown. */
bool inSight(const CGump* owner, const uint16_t* surface)
{
    GumpBitmap* f = const_cast<CGump*>(owner)->Frame(owner->frameIndex);
    return f != nullptr && f->pixels.data() == surface && shown(owner);
}

/** The controls of a window's tree that are shown. */
void controlsOf(const CGump* g, std::vector<const CGump*>& out)
{
    if (!drawnHere(g))
        return;
    if (isControl(g))
        out.push_back(g);
    for (const CGump* c = g->FirstChild(); c != nullptr; c = c->NextSibling())
        controlsOf(c, out);
}

struct Judged {
    const DrawnLine* d;
    const CGump* owner; // null: the back buffer
    std::string window;
    std::set<std::pair<int, int>> screenInk;
};

} // namespace

LineRecorder::LineRecorder()
{
    setTextDrawWatcher(this);
}

LineRecorder::~LineRecorder()
{
    setTextDrawWatcher(nullptr);
}

void LineRecorder::beforeLine(const TextLineDraw& line)
{
    DrawnLine d{line, *line.surface, {}, {}, {}, {}, {}};
    d.shown = {std::max(line.ink.left, line.clip.left), std::max(line.ink.top, line.clip.top),
               std::min(line.ink.right, line.clip.right), std::min(line.ink.bottom, line.clip.bottom)};
    d.before = copyOut(*line.surface, d.shown);
    lines.push_back(std::move(d));
}

void LineRecorder::afterLine(const TextLineDraw&)
{
    DrawnLine& d = lines.back();
    d.after = copyOut(d.surface, d.shown);
    size_t k = 0;
    for (int y = d.shown.top; y < d.shown.bottom; ++y)
        for (int x = d.shown.left; x < d.shown.right; ++x, ++k)
            if (d.after[k] != d.before[k])
                d.inked.insert({x, y});
    const PixelSurface& s = d.surface;
    for (const auto& [x, y] : d.inked)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < std::min(s.width, s.pitch) && ny < s.height && d.inked.count({nx, ny}) == 0)
                    d.ring.emplace(std::pair{nx, ny}, s.pixels[static_cast<size_t>(ny) * s.pitch + nx]);
            }
}

namespace {

/**
 * The colour of the outline drawn round a line after it: the one colour every pixel beside its
 * ink holds now, which none of them held right after the line was drawn; nothing when there is none.
 */
std::optional<uint16_t> outlineOf(const DrawnLine& d)
{
    std::optional<uint16_t> outline;
    for (const auto& [at, then] : d.ring) {
        const uint16_t now = d.surface.pixels[static_cast<size_t>(at.second) * d.surface.pitch + at.first];
        if (now == 0 || now == then || (outline && *outline != now))
            return std::nullopt;
        outline = now;
    }
    return outline;
}

/**
 * A border in the glyphs themselves: the one colour every inked pixel beside an un-inked one
 * holds (first), and the most common colour of the ink inside that border (second); nothing
 * when the edge holds more than one colour or nothing lies inside it.
 */
std::optional<std::pair<uint16_t, uint16_t>> glyphBorderOf(const DrawnLine& d)
{
    const int w = d.shown.right - d.shown.left;
    const auto after = [&](int x, int y) { return d.after[static_cast<size_t>(y - d.shown.top) * w + (x - d.shown.left)]; };
    std::optional<uint16_t> edge;
    std::map<uint16_t, int> inside;
    for (const auto& [x, y] : d.inked) {
        bool atEdge = false;
        for (int dy = -1; dy <= 1 && !atEdge; ++dy)
            for (int dx = -1; dx <= 1 && !atEdge; ++dx)
                atEdge = d.inked.count({x + dx, y + dy}) == 0;
        const uint16_t c = after(x, y);
        if (!atEdge) {
            ++inside[c];
            continue;
        }
        if (edge && *edge != c)
            return std::nullopt;
        edge = c;
    }
    if (!edge)
        return std::nullopt;
    std::erase_if(inside, [&](const auto& p) { return p.first == *edge; });
    if (inside.empty())
        return std::nullopt;
    return std::pair{*edge, std::max_element(inside.begin(), inside.end(), [](auto& p, auto& q) { return p.second < q.second; })->first};
}

} // namespace

double Luminance(uint16_t c)
{
    const auto channel = [](double v) {
        v /= 31.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c >> 10 & 31) + 0.7152 * channel(c >> 5 & 31) + 0.0722 * channel(c & 31);
}

double Contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

std::string Rgb(uint16_t c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", (c >> 10 & 31) * 255 / 31, (c >> 5 & 31) * 255 / 31, (c & 31) * 255 / 31);
    return text;
}

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (const char16_t c : text)
        out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}

std::string WindowName(const CGump* gump)
{
    if (gump == nullptr)
        return "screen";
    const char* mangled = typeid(*gump).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : mangled;
}

std::map<std::string, std::string> WindowTextProblems(const std::vector<DrawnLine>& lines)
{
    std::map<std::string, std::string> problems;
    std::vector<Judged> judged;
    for (const DrawnLine& d : lines) {
        if (d.line.ink.left >= d.line.ink.right || d.inked.empty())
            continue;
        const CGump* owner = ownerOf(d.surface.pixels);
        if (owner == nullptr || !inSight(owner, d.surface.pixels))
            continue;
        Judged j{&d, owner, WindowName(topOf(owner)), {}};
        const auto [ox, oy] = originOf(owner);
        for (const auto& [x, y] : d.inked)
            j.screenInk.insert({ox + x, oy + y});
        judged.push_back(std::move(j));
    }
    const auto say = [&](const Judged& j, const char* rule, const std::string& what) {
        const std::string text = Narrow(j.d->line.text);
        problems.emplace(j.window + "|" + text + "|" + rule, j.window + ": \"" + text + "\" " + what);
    };
    for (const Judged& j : judged) {
        const DrawnLine& d = *j.d;
        const TextLineDraw& a = d.line;
        // Contrast: the ink's most common colour against the mean of the art under its box.
        std::map<uint16_t, int> ink;
        double art = 0;
        int n = 0, k = 0, bare = 0;
        const CGump* under = nullptr; // a window behind this one's, seen through it
        // An opaque window shows its clear pixels black, not what lies behind it.
        const bool opaque = j.owner->IsTransparent() == 0;
        for (int y = d.shown.top; y < d.shown.bottom; ++y)
            for (int x = d.shown.left; x < d.shown.right; ++x, ++k) {
                const uint16_t was = d.before[static_cast<size_t>(k)], now = d.after[static_cast<size_t>(k)];
                if (now != was)
                    ++ink[now];
                const uint16_t art1 = was != 0 || opaque ? was : seenThrough(j.owner, x, y, &under);
                art += Luminance(art1);
                bare += art1 == 0 && !opaque ? 1 : 0;
                ++n;
            }
        // A text with no art under it at all (a name over the world, speech, a notice) stands over
        // the world, whose colours may be any: only a text in an outline reads there, drawn round
        // it after it or as a border in its glyphs.
        const bool overWorld = bare == n;
        if (!ink.empty()) {
            uint16_t colour =
                std::max_element(ink.begin(), ink.end(), [](auto& p, auto& q) { return p.second < q.second; })->first;
            // Text in an outline of its own reads on any art: its fill against that outline is what counts.
            std::optional<uint16_t> outline = outlineOf(d);
            if (!outline && overWorld)
                if (const auto border = glyphBorderOf(d)) {
                    outline = border->first;
                    colour = border->second;
                }
            if (outline)
                under = nullptr;
            const double ratio = Contrast(Luminance(colour), outline ? Luminance(*outline) : art / n);
            if (overWorld && !outline)
                say(j, "outline", "stands over the world without an outline (ink " + Rgb(colour) + ")");
            else if (ratio < 4.5) {
                char what[96];
                std::snprintf(what, sizeof what, "reads %.2f : 1 (ink %s)", ratio, Rgb(colour).c_str());
                say(j, "contrast", what + (outline ? " in its outline " + Rgb(*outline) : std::string()) + (under != nullptr ? " over " + WindowName(under) : std::string()));
            }
        }
        if (a.shortened)
            say(j, "shortened", "is shortened");
        if (!(a.ink.left >= a.clip.left && a.ink.top >= a.clip.top && a.ink.right <= a.clip.right && a.ink.bottom <= a.clip.bottom))
            say(j, "cut", "is cut: ink " + std::to_string(a.ink.left) + "," + std::to_string(a.ink.top) + "-" +
                              std::to_string(a.ink.right) + "," + std::to_string(a.ink.bottom) + " outside its field " +
                              std::to_string(a.clip.left) + "," + std::to_string(a.clip.top) + "-" +
                              std::to_string(a.clip.right) + "," + std::to_string(a.clip.bottom));
        // A later line of the same window that touches (or is on) a pixel of this one.
        for (size_t i = static_cast<size_t>(&j - judged.data()) + 1; i < judged.size(); ++i) {
            const Judged& other = judged[i];
            if (topOf(other.owner) != topOf(j.owner) || other.d->line.text == a.text)
                continue;
            bool touching = false;
            for (const auto& [x, y] : j.screenInk)
                for (int dy = -1; dy <= 1 && !touching; ++dy)
                    for (int dx = -1; dx <= 1 && !touching; ++dx)
                        touching = other.screenInk.count({x + dx, y + dy}) != 0;
            if (touching)
                say(j, "touches", "touches \"" + Narrow(other.d->line.text) + "\"");
        }
        // A control of the window (not the line's own, nor one holding it) on or beside its ink.
        std::vector<const CGump*> controls;
        controlsOf(topOf(j.owner), controls);
        for (const CGump* c : controls) {
            if (holds(c, j.owner))
                continue;
            // A control with a frame of its own covers its frame's pixels; one that draws its art
            // straight to the screen (a button) covers its rectangle.
            GumpBitmap* f = const_cast<CGump*>(c)->Frame(c->frameIndex);
            GumpBitmap drawnArt;
            if (f == nullptr || f->width == 0) {
                // A button without frames of its own draws its art straight to the screen.
                const auto* b = dynamic_cast<const CButtonGump*>(c);
                const int id = b != nullptr && b->artId > 0 ? b->artId : b != nullptr ? b->pressedArt : 0;
                if (id <= 0 || GumpArtWidth(id) <= 0)
                    continue;
                drawnArt.width = static_cast<uint16_t>(GumpArtWidth(id));
                drawnArt.height = static_cast<uint16_t>(GumpArtHeight(id));
                drawnArt.pixels.assign(static_cast<size_t>(drawnArt.stride()) * drawnArt.height, 0);
                DrawGumpArt(CopySpanTransparent, id, 0, 0, drawnArt.pixels.data(), drawnArt.stride(), drawnArt.height);
                f = &drawnArt;
            }
            const auto [cx, cy] = originOf(c);
            bool touching = false;
            for (const auto& [x, y] : j.screenInk)
                for (int dy = -1; dy <= 1 && !touching; ++dy)
                    for (int dx = -1; dx <= 1 && !touching; ++dx) {
                        const int px = x + dx - cx, py = y + dy - cy;
                        touching = px >= 0 && py >= 0 && px < f->width && py < f->height && f->pixel(px, py) != 0;
                    }
            if (touching)
                say(j, "control", "touches the control " + WindowName(c) + " at " + std::to_string(c->x) + "," +
                                      std::to_string(c->y));
        }
    }
    return problems;
}

void WindowTextJudge::afterPresent(std::vector<DrawnLine>& drawn)
{
    // A surface drawn again holds the lines of its last drawing.
    std::set<const uint16_t*> redrawn;
    for (DrawnLine& d : drawn) {
        if (redrawn.insert(d.surface.pixels).second)
            kept_[d.surface.pixels].clear();
        kept_[d.surface.pixels].push_back(std::move(d));
    }
    drawn.clear();
    // The windows whose text changed or came into sight: each of their lines judged again.
    std::set<const CGump*> windows;
    for (auto it = kept_.begin(); it != kept_.end();) {
        const CGump* owner = ownerOf(it->first);
        GumpBitmap* frame = nullptr;
        for (int i = 0; owner != nullptr && i < owner->FrameCount() && frame == nullptr; ++i)
            if (GumpBitmap* f = const_cast<CGump*>(owner)->Frame(i); f != nullptr && f->pixels.data() == it->first)
                frame = f;
        if (frame == nullptr || frame->stride() != it->second.front().surface.pitch) {
            it = kept_.erase(it); // its window is gone
            continue;
        }
        // A line drawn over again in the same frame (a text box scrolled) is gone: most of its
        // ink no longer holds the colours it drew.
        if (redrawn.count(it->first) != 0) {
            std::vector<DrawnLine>& lines = it->second;
            lines.erase(std::remove_if(lines.begin(), lines.end(),
                                       [&](const DrawnLine& d) {
                                           size_t kept = 0, k = 0;
                                           for (int y = d.shown.top; y < d.shown.bottom; ++y)
                                               for (int x = d.shown.left; x < d.shown.right; ++x, ++k)
                                                   if (d.after[k] != d.before[k] && frame->pixel(x, y) == d.after[k])
                                                       ++kept;
                                           return kept * 2 < d.inked.size();
                                       }),
                        lines.end());
        }
        const bool now = inSight(owner, it->first);
        bool& was = inSight_[it->first];
        if (redrawn.count(it->first) != 0 || (now && !was))
            windows.insert(topOf(owner));
        was = now;
        ++it;
    }
    if (windows.empty())
        return;
    std::vector<DrawnLine> lines;
    for (const auto& [surface, list] : kept_)
        if (const CGump* owner = ownerOf(surface); owner != nullptr && windows.count(topOf(owner)) != 0)
            lines.insert(lines.end(), list.begin(), list.end());
    for (auto& [key, problem] : WindowTextProblems(lines))
        problems.emplace(key, problem);
    for (const CGump* w : windows)
        withText.insert(w);
}

void ExpectEachCaseReads(const std::vector<ShownCase>& cases, const std::function<void()>& drawFrame)
{
    for (const auto& [name, show] : cases) {
        SCOPED_TRACE(name);
        LineRecorder recorder;
        show();
        drawFrame();
        EXPECT_FALSE(recorder.lines.empty());
        for (const auto& [key, problem] : WindowTextProblems(recorder.lines))
            ADD_FAILURE() << problem;
        while (CGump* g = CGumpManager::First())
            delete g;
    }
}

} // namespace testsupport
