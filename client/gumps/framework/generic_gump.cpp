/** @file The server-described gump: a layout of pictures, texts, entries, buttons, switches, frames and HTML boxes on pages, and its reply. */
#include "client/gumps/framework/generic_gump.h"

#include "client/core/app.h"
#include "client/core/display_mode.h"
#include "client/core/kz_report.h"
#include "client/data/art_image.h"
#include "client/data/def_tables.h"
#include "client/data/gump_art.h"
#include "client/data/hue_manager.h"
#include "client/data/language_manager.h"
#include "client/data/span_routines.h"
#include "client/data/unicode_font.h"
#include "client/gumps/framework/art_frame.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/gump_pixels.h"
#include "client/gumps/framework/html_box.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/framework/server_gump_packet.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <optional>
#include <utility>

namespace {

/**
 * The decimal numbers at the start of a record's arguments, as many as there are up to the most
 * any record takes: a record is only ever asked whether it has its count and for those numbers.
 */
struct Numbers {
    static constexpr size_t kMost = 7;
    // Slots past count stay zero.
    int64_t values[kMost] = {};
    size_t count = 0;

    size_t size() const { return count; }
    int64_t operator[](size_t i) const { return values[i]; }
};

// Reads whitespace-separated integers from the start and stops at the first token that is not a
// whole number or does not fit 64 bits: "10 20 x 30" gives 10 and 20, count 2, and "12abc" gives
// none.
Numbers numbers(std::string_view text)
{
    Numbers out;
    size_t i = 0;
    while (i < text.size() && out.count < Numbers::kMost) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i >= text.size())
            break;
        int64_t value = 0;
        const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
        // A token must end at whitespace or at the end of the text, so trailing characters reject
        // the number.
        if (ec != std::errc() || (end != text.data() + text.size() && !std::isspace(static_cast<unsigned char>(*end))))
            break;
        out.values[out.count++] = value;
        i = static_cast<size_t>(end - text.data());
    }
    return out;
}

// Appends the low 16 bits high byte first: 0x1234 gives 0x12 then 0x34.
void be16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void be32(std::vector<uint8_t>& out, uint32_t v)
{
    // The high half goes first, so a 32-bit value is written big-endian.
    be16(out, v >> 16);
    be16(out, v);
}

template <class F>
void forEachElement(const std::vector<std::unique_ptr<GenericElement>>& list, const F& f)
{
    // Children first, then the element itself: the order of the reply.
    for (const auto& e : list) {
        // Recursion is as deep as groups nest, which parsing limits to kMaxDepth.
        forEachElement(e->children, f);
        f(*e);
    }
}

/** The size of an element's HTML box: its own, held to the game area (as the gump's bitmap is). */
std::pair<int, int> htmlBoxSize(const GenericElement& e)
{
    // A zero width becomes 1; a width of 5000 on a screen 800 wide becomes 800.
    return {std::clamp(e.width, 1, std::max(ScreenWidth, 1)), std::clamp(e.height, 1, std::max(ScreenHeight, 1))};
}

void layOutHtmlBox(HTMLBox& box, const GenericElement& e, int32_t textColour)
{
    box.SetText(e.Content(), textColour);
    const auto [w, h] = htmlBoxSize(e);
    // The box takes the element's rectangle at its own position, sized as htmlBoxSize holds it.
    box.ResizeTo({e.x, e.y, e.x + w, e.y + h});
}

// The hook makeHtmlBoxes calls to give each box its text and size; SetHtmlBoxLayout replaces it.
HtmlBoxLayout g_htmlBoxLayout = &layOutHtmlBox;

/** The bytes of a bitmap of that size (its rows padded as GumpBitmap pads them). */
int64_t bitmapBytes(int w, int h)
{
    // The width is rounded up to a multiple of 8 and each pixel counts 2 bytes: 13 by 10 gives 16
    // × 10 × 2 = 320.
    return int64_t{(w + 7) & ~7} * h * 2;
}

/** How far an element reaches into the gump's bitmap: its right and bottom edges, kept inside the bitmap's bounds. */
std::pair<int, int> reachOf(const GenericElement& e)
{
    // placed keeps x and width within kMaxExtent each, so the right edge fits in twice that; the
    // lower bound of 1 keeps a reach from being empty.
    return {std::clamp(e.x + e.width, 1, GenericGump::kMaxExtent * 2), std::clamp(e.y + e.height, 1, GenericGump::kMaxExtent * 2)};
}

ClipRect intersect(const ClipRect& a, const ClipRect& b)
{
    // The result may be empty (left not below right); callers test it with isEmpty.
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool isEmpty(const ClipRect& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

/**
 * Where an element can put pixels: its rectangle, and for the switches and buttons the larger of
 * their two arts (a pressed or switched-on art may be larger than the art that sized the element).
 */
ClipRect drawnArea(const GenericElement& e)
{
    int w = e.width, h = e.height;
    if (e.type == GenericElement::Button || e.type == GenericElement::CheckBox || e.type == GenericElement::Radio) {
        const ArtSize second = GumpArtExtent(e.secondArt);
        w = std::max(w, second.w);
        h = std::max(h, second.h);
    }
    // Width and height are capped at twice kMaxExtent so the right and bottom edges stay within
    // int.
    return {e.x, e.y, e.x + std::min(w, GenericGump::kMaxExtent * 2), e.y + std::min(h, GenericGump::kMaxExtent * 2)};
}

/** CopyNonZeroPixels of the image at (x, y), kept inside the rectangle `clip` of the bitmap as well. */
void copyNonZeroWithin(GumpBitmap& bitmap, const ClipRect& clip, int clipW, int clipH, const uint16_t* image, int pitch,
                       int w, int h, int x, int y)
{
    // Columns and rows of the image left of or above the clip are skipped by moving the source
    // pointer: clip left 10 and x 4 give skipX 6, so image column 6 lands at x 10.
    const int skipX = std::max(0, clip.left - x), skipY = std::max(0, clip.top - y);
    if (skipX >= w || skipY >= h)
        return;
    // The right and bottom limits are the nearer of the clip and the caller's reached size.
    CopyNonZeroPixels(bitmap, std::min(clipW, clip.right), std::min(clipH, clip.bottom),
                      image + static_cast<size_t>(skipY) * static_cast<size_t>(pitch) + static_cast<size_t>(skipX), pitch,
                      w - skipX, h - skipY, x + skipX, y + skipY);
}

/**
 * A cropped text's cut: none when the text fits in `inside` pixels, else the longest beginning that
 * with "..." is narrower than that (at least nothing) with "..." after it. Text after a zero
 * character is neither measured nor drawn.
 */
std::optional<std::u16string> croppedText(const std::u16string& text, const LineWidths& m, int inside)
{
    // widths.back() is the width of the whole shown text.
    if (m.widths.back() <= inside)
        return std::nullopt;
    // The longest beginning narrower than inside less the dots (a beginning reaching past the zero
    // character measures the whole text, too wide): the last k with widths[k] below that, which is
    // the last k whose least width from k on is below it.
    const int64_t below = int64_t{inside} - UnicodeGetStringWidth(u"...");
    // leastFrom is a running minimum from the end, so it is ordered as partition_point needs;
    // widths {0,5,10,15} with below 6 stop at index 2, keeping 1 character.
    const auto firstNot = std::partition_point(m.leastFrom.begin(), m.leastFrom.end(), [&](int32_t w) { return w < below; });
    const size_t keep = firstNot == m.leastFrom.begin() ? 0 : static_cast<size_t>(firstNot - m.leastFrom.begin()) - 1;
    return text.substr(0, keep) + u"...";
}

} // namespace

void SetHtmlBoxLayout(HtmlBoxLayout layout)
{
    // Null restores the built-in layout.
    g_htmlBoxLayout = layout != nullptr ? layout : &layOutHtmlBox;
}

GenericGump::GenericGump(const ServerGumpDescription& description)
{
    name = "generic gump";
    serial = description.serial;
    gumpId = description.gumpId;
    // The place is kept within the reach allowed to the elements: far enough for any screen,
    // near enough that the gump's edges and screen places stay inside the integers.
    x = std::clamp(description.x, -kMaxExtent, kMaxExtent);
    y = std::clamp(description.y, -kMaxExtent, kMaxExtent);
    parse(description);
    if (!Failed())
        checkBudget();
    if (!Failed()) {
        makeHtmlBoxes();
        Layout();
    }
    // The gump joins the registry after its budget check, so OpenServerGumpsHeldBytes counted only
    // the others; a failed gump joins too and leaves it in its destructor.
    OpenServerGumps().push_back(this);
}

GenericGump::~GenericGump()
{
    std::erase(OpenServerGumps(), this);
}

bool GenericGump::fail(const std::string& why)
{
    // Only the first reason is kept; returning false lets callers write return fail(...).
    if (error_.empty())
        error_ = why;
    return false;
}

void GenericGump::parse(const ServerGumpDescription& description)
{
    const std::string& layout = description.layout;
    // One lazily filled slot per text line, so a line named by several elements is copied once and
    // measured once.
    sharedLines_.assign(description.lines.size(), nullptr);
    lineWidths_.assign(description.lines.size(), {});
    // The elements hold the lines they name; the tables of the parse go with it.
    struct Done {
        GenericGump& g;
        ~Done()
        {
            g.sharedLines_ = {};
            g.lineWidths_ = {};
        }
    } done{*this};
    size_t at = 0;
    while ((at = layout.find('{', at)) != std::string::npos) {
        // A record runs from a brace to the next closing brace, or to the end of the layout when
        // none follows; text between records is skipped.
        size_t end = layout.find('}', at + 1);
        std::string_view record(layout.data() + at + 1, (end == std::string::npos ? layout.size() : end) - at - 1);
        at = end == std::string::npos ? layout.size() : end + 1;
        while (!record.empty() && std::isspace(static_cast<unsigned char>(record.front())))
            record.remove_prefix(1);
        while (!record.empty() && std::isspace(static_cast<unsigned char>(record.back())))
            record.remove_suffix(1);
        if (record.size() > kMaxRecord)
            return (void)fail("a record longer than " + std::to_string(kMaxRecord) + " characters");
        // The first failing record stops the parse; the rest is not read.
        if (!parseRecord(record, description.lines))
            return;
    }
}

// Depth-first in element order: the first element whose group number matches wins, and null means
// none.
GenericElement* GenericGump::findGroup(int group)
{
    GenericElement* found = nullptr;
    auto search = [&](auto& self, std::vector<std::unique_ptr<GenericElement>>& list) -> void {
        for (auto& e : list) {
            if (found != nullptr)
                return;
            if (e->group == group) {
                found = e.get();
                return;
            }
            self(self, e->children);
        }
    };
    search(search, elements_);
    return found;
}

GenericElement* GenericGump::add(std::unique_ptr<GenericElement> element)
{
    // Each element belongs to the page of the last page record; page 0 shows on every page.
    element->page = layoutPage_;
    if (element->type != GenericElement::Group)
        element->group = currentGroup_;
    // Check boxes and radios start in the state their record gave; other types start at 0.
    element->state = element->type == GenericElement::CheckBox || element->type == GenericElement::Radio ? element->value : 0;
    GenericElement* raw = element.get();
    if (currentGroup_ == 0) {
        elements_.push_back(std::move(element));
    } else {
        GenericElement* parent = findGroup(currentGroup_);
        // When the open group has no element, the new element is not added, is freed on return,
        // and is not counted.
        if (parent == nullptr)
            return nullptr;
        raw->parent = parent;
        parent->children.push_back(std::move(element));
    }
    ++elementCount_;
    return raw;
}

bool GenericGump::parseRecord(std::string_view record, const std::vector<std::u16string>& lines)
{
    // The keyword is everything up to the first blank, compared in lower case; the numbers come
    // after it.
    const size_t blank = record.find_first_of(" \t\r\n");
    std::string keyword(record.substr(0, blank));
    std::transform(keyword.begin(), keyword.end(), keyword.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    // Compared as a view: lengths first, so most keywords are told apart without reading a character.
    const std::string_view word = keyword;
    const Numbers n = numbers(blank == std::string_view::npos ? std::string_view() : record.substr(blank + 1));
    struct Takes {
        std::string_view keyword;
        size_t count;
    };
    static constexpr Takes kTakes[] = {{"page", 1},     {"group", 1},       {"gumppic", 3},   {"tilepic", 3},
                                       {"text", 4},     {"croppedtext", 6}, {"textentry", 7}, {"radio", 6},
                                       {"button", 7},   {"checkbox", 6},    {"resizepic", 5}, {"htmlgump", 7},
                                       {"xmfhtmlgump", 7}};
    static_assert(std::all_of(std::begin(kTakes), std::end(kTakes), [](const Takes& t) { return t.count <= Numbers::kMost; }));
    // A known keyword with fewer leading numbers than it needs fails the whole gump: "text 10 20
    // 0" has 3 of the 4 it takes.
    for (const Takes& t : kTakes)
        if (n.size() < t.count && word == t.keyword)
            return fail("'" + keyword + "' with " + std::to_string(n.size()) + " numbers");
    // Every record counts against the element limit check, including page and flag records that
    // add no element.
    if (elementCount_ >= kMaxElements)
        return fail("more than " + std::to_string(kMaxElements) + " elements");
    // Numbers are clamped to the int range, so a value past 32 bits becomes INT32_MIN or
    // INT32_MAX.
    auto number = [&](size_t i) { return static_cast<int>(std::clamp<int64_t>(n[i], INT32_MIN, INT32_MAX)); };
    // A number with a margin added, held at the ends of the range as the number itself is.
    auto numberPlus = [&](size_t i, int margin) {
        return static_cast<int>(std::clamp<int64_t>(int64_t{number(i)} + margin, INT32_MIN, INT32_MAX));
    };
    // The line a number names, shared by every element that names it.
    auto line = [&](size_t i, std::shared_ptr<const std::u16string>& out) {
        // A line index outside the gump's lines fails the gump.
        if (n[i] < 0 || static_cast<size_t>(n[i]) >= lines.size())
            return fail("text line " + std::to_string(n[i]) + " of " + std::to_string(lines.size()));
        std::shared_ptr<const std::u16string>& shared = sharedLines_[static_cast<size_t>(n[i])];
        if (shared == nullptr)
            shared = std::make_shared<const std::u16string>(lines[static_cast<size_t>(n[i])]);
        out = shared;
        return true;
    };
    auto placed = [&](GenericElement& e) {
        // The position may reach kMaxExtent either way; width and height must be from 0 to
        // kMaxExtent.
        if (std::abs(static_cast<int64_t>(e.x)) > kMaxExtent || std::abs(static_cast<int64_t>(e.y)) > kMaxExtent ||
            e.width < 0 || e.height < 0 || e.width > kMaxExtent || e.height > kMaxExtent)
            return fail("'" + keyword + "' outside the gump's bounds");
        return true;
    };
    auto make = [&](GenericElement::Type type, int ex, int ey) {
        auto e = std::make_unique<GenericElement>();
        e->type = type;
        e->x = ex;
        e->y = ey;
        return e;
    };
    if (word == "page") {
        layoutPage_ = number(0);
    } else if (word == "nodispose") {
        // Flag records set the gump's flags and add no element.
        disposable = 0;
    } else if (word == "nomove") {
        movable = 0;
    } else if (word == "noclose") {
        closable = 0;
    } else if (word == "group") {
        const int group = number(0);
        GenericElement* under = currentGroup_ == 0 ? nullptr : findGroup(currentGroup_);
        // A group record under a group whose element was not found makes no element, yet still
        // becomes the current group.
        if (currentGroup_ == 0 || under != nullptr) {
            // How deep the new group element sits: one below the element it is made under.
            int depth = 1;
            for (const GenericElement* p = under; p != nullptr; p = p->parent)
                ++depth;
            if (depth > kMaxDepth)
                return fail("groups nested deeper than " + std::to_string(kMaxDepth));
            auto e = make(GenericElement::Group, 0, 0);
            e->group = group;
            add(std::move(e));
        }
        currentGroup_ = group;
    } else if (word == "gumppic" || word == "tilepic") {
        auto e = make(word == "gumppic" ? GenericElement::Picture : GenericElement::ItemPicture, number(0), number(1));
        e->art = number(2);
        if (e->type == GenericElement::Picture) {
            const ArtSize s = GumpArtExtent(e->art);
            e->width = s.w;
            e->height = s.h;
        } else {
            // An item art id is kept to its low 14 bits and looked up with 0x4000 added; a
            // remapped id takes its alternative, brought back the same way.
            e->art &= 0x3FFF;
            const DefTable* remap = DefTables::Get(DEF_ART);
            const uint16_t key = static_cast<uint16_t>(e->art + 0x4000);
            if (remap != nullptr && remap->Find(key) != nullptr)
                e->art = (remap->PickAlternate(key, 0) - 0x4000) & 0x3FFF;
            if (const ArtImage* image = GetArtImage(e->art + 0x4000)) {
                e->width = image->width;
                e->height = image->height;
            }
        }
        if (!placed(*e))
            return false;
        add(std::move(e));
    } else if (word == "text" || word == "croppedtext" || word == "textentry") {
        auto e = make(word == "text" ? GenericElement::Text
                                     : word == "croppedtext" ? GenericElement::CroppedText : GenericElement::TextEntry,
                      number(0), number(1));
        // The line index is the fourth number for text, the sixth for a cropped text (after width,
        // height and hue) and the seventh for an entry (after its id).
        size_t lineAt = 3;
        if (e->type == GenericElement::Text) {
            e->art = number(2);
        } else {
            // Cropped texts and entries are 2 pixels wider and higher than given, as plain text is
            // 2 beyond its width, since the text is drawn from (1, 1).
            e->width = numberPlus(2, 2);
            e->height = numberPlus(3, 2);
            e->art = number(4);
            lineAt = 5;
            if (e->type == GenericElement::TextEntry) {
                e->id = static_cast<uint32_t>(n[5]);
                lineAt = 6;
            }
        }
        std::shared_ptr<const std::u16string> named;
        if (!line(lineAt, named))
            return false;
        if (e->type == GenericElement::TextEntry) {
            // Typing changes an entry's text: it has its own.
            e->text = named->substr(0, kMaxEntryText);
        } else {
            const LineWidths& widths = lineWidths(static_cast<size_t>(n[lineAt]), *named);
            if (e->type == GenericElement::Text) {
                e->width = widths.widths.back() + 2;
                e->height = kUnicodeLineHeight + 2;
                e->line = std::move(named);
            } else if (std::optional<std::u16string> cut = croppedText(*named, widths, e->width - 2)) {
                e->text = std::move(*cut); // only what the element shows
            } else {
                e->line = std::move(named);
            }
        }
        if (!placed(*e))
            return false;
        add(std::move(e));
    } else if (word == "radio" || word == "checkbox" || word == "button") {
        auto e = make(word == "radio" ? GenericElement::Radio
                                      : word == "checkbox" ? GenericElement::CheckBox : GenericElement::Button,
                      number(0), number(1));
        e->art = number(2);
        e->secondArt = number(3);
        const ArtSize s = GumpArtExtent(e->art);
        e->width = s.w;
        e->height = s.h;
        if (e->type == GenericElement::Button) {
            // Bit 1 of flags marks a button that closes the gump with a reply; bit 2, a nonzero
            // page number, marks one that turns to that page.
            const int reply = number(4);
            e->value = number(5);
            e->id = static_cast<uint32_t>(n[6]);
            e->flags = (reply != 0 ? 1 : 0) | (e->value != 0 ? 2 : 0);
        } else {
            // The fifth number is the initial state, any nonzero value on; the sixth is the switch
            // id sent in the reply.
            e->value = number(4) != 0 ? 1 : 0;
            e->id = static_cast<uint32_t>(n[5]);
        }
        if (!placed(*e))
            return false;
        add(std::move(e));
    } else if (word == "resizepic") {
        auto e = make(GenericElement::Frame, number(0), number(1));
        e->art = number(2);
        e->width = number(3);
        e->height = number(4);
        if (!placed(*e))
            return false;
        // The product is taken in 64 bits, since placed allows each side up to kMaxExtent.
        if (static_cast<int64_t>(e->width) * e->height > kMaxFramePixels)
            return fail("a framed background of " + std::to_string(e->width) + " x " + std::to_string(e->height));
        add(std::move(e));
    } else if (word == "htmlgump" || word == "xmfhtmlgump") {
        auto e = make(GenericElement::HtmlBox, number(0), number(1));
        e->width = number(2);
        e->height = number(3);
        if (word == "htmlgump") {
            if (!line(4, e->line))
                return false;
        } else {
            // The text comes from the localized string table by number, cut to 1023 characters.
            const CUnicodeString text = GetClilocString(number(4));
            const WideChar* buffer = text.GetStringBuffer();
            e->text = buffer != nullptr ? std::u16string(buffer) : std::u16string();
            if (e->text.size() > 1023)
                e->text.resize(1023);
        }
        if (!placed(*e))
            return false;
        // Read before the element is moved into add, which may also return null and drop it.
        const int background = number(5), scrollbar = number(6);
        GenericElement* made = add(std::move(e));
        // A box past the gump's pixel allowance stays an element with no box; otherwise the flags
        // and colour its background and scrollbar numbers choose wait in pendingBoxes_ until the
        // budget passes.
        if (made != nullptr && takeHtmlPixels(*made)) {
            made->boxFlags = (background != 0 ? 0x2002u : 0x2082u) | (scrollbar == 0 ? 4u : 0u);
            made->boxColour = scrollbar != 0 && background == 0 ? 0x7BDE : 1;
            pendingBoxes_.push_back(made);
        }
    }
    // Unknown keywords are ignored without failing.
    return true;
}

const LineWidths& GenericGump::lineWidths(size_t index, const std::u16string& text)
{
    // Cached by line index, so each line is measured once per parse, only up to its first zero
    // character.
    LineWidths& m = lineWidths_[index];
    if (m.widths.empty()) {
        const size_t shown = std::min(text.find(u'\0'), text.size());
        m.widths.assign(shown + 1, 0);
        // widths[k] becomes the width of the first k characters: widths 6 and 7 give {0, 6, 13}.
        UnicodeGetCharWidths(text.c_str(), shown, m.widths.data() + 1);
        for (size_t k = 0; k < shown; ++k)
            m.widths[k + 1] += m.widths[k];
        m.leastFrom = m.widths;
        // Walks from the end, so leastFrom[k] is the least of widths[k] and everything after it.
        for (size_t k = shown; k-- > 0;)
            m.leastFrom[k] = std::min(m.leastFrom[k], m.leastFrom[k + 1]);
    }
    return m;
}

void GenericGump::makeHtmlBoxes()
{
    for (GenericElement* e : pendingBoxes_) {
        // Boxes are made only now, after the budget check, from the elements takeHtmlPixels let
        // in.
        e->html = new HTMLBox(this, 0, e->boxFlags, false, true);
        // Hidden until the layout shows its page, so that no box makes a bitmap for a page not shown.
        e->html->visible = 0;
        g_htmlBoxLayout(*e->html, *e, e->boxColour);
    }
    // The pointers are needed only until the boxes exist.
    pendingBoxes_ = {};
}

void GenericGump::checkBudget()
{
    // The picture: as large as everything placed on any page reaches, at most the game area.
    int reachW = 1, reachH = 1;
    int64_t texts = 0;
    int64_t boxes = 0;
    std::vector<const std::u16string*> lines;
    forEachElement(elements_, [&](const GenericElement& e) {
        if (e.type != GenericElement::Group && e.type != GenericElement::HtmlBox) {
            const auto [w, h] = reachOf(e);
            reachW = std::max(reachW, w);
            reachH = std::max(reachH, h);
        }
        if (e.line != nullptr)
            lines.push_back(e.line.get());
        // Entries count at their limit, the size typing can grow them to; text bytes count 2 per
        // character.
        texts += static_cast<int64_t>(e.type == GenericElement::TextEntry ? kMaxEntryText : e.text.size()) * 2;
    });
    for (const GenericElement* e : pendingBoxes_) {
        // A box's picture, and its document at the most it can hold: a copy of its text in runs,
        // each run and each link (their names, targets and places) however few characters make one.
        const auto [w, h] = htmlBoxSize(*e);
        // A box's document is sized from its character count, bounded by the document's element
        // and link limits.
        const auto chars = static_cast<int64_t>(e->Content().size());
        const int64_t runs = std::min<int64_t>(chars + 1, static_cast<int64_t>(HtmlDocument::kMaxElements));
        const int64_t links = std::min<int64_t>(chars, static_cast<int64_t>(HtmlDocument::kMaxLinks));
        boxes += bitmapBytes(w, h) + chars * 4 + runs * static_cast<int64_t>(sizeof(HtmlElement)) +
                 links * static_cast<int64_t>(sizeof(HtmlLink) + HtmlLink::kMaxHotRects * sizeof(HtmlRect));
    }
    // Lines are shared between elements, so each distinct line is counted once by pointer.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    for (const std::u16string* l : lines)
        texts += static_cast<int64_t>(l->size()) * 2;
    const int64_t picture = bitmapBytes(std::min(reachW, std::max(ScreenWidth, 1)), std::min(reachH, std::max(ScreenHeight, 1)));
    heldBytes_ = picture + boxes + texts + static_cast<int64_t>(elementCount_ * sizeof(GenericElement));
    const int64_t others = OpenServerGumpsHeldBytes();
    // The gump fails when it and the open server gumps together would hold more than
    // kHeldBytesBudget.
    if (others + heldBytes_ > kHeldBytesBudget)
        fail("it would hold " + std::to_string(heldBytes_) + " bytes beside the " + std::to_string(others) +
             " the open server gumps hold, past their budget of " + std::to_string(kHeldBytesBudget));
}

bool GenericGump::takeHtmlPixels(const GenericElement& e)
{
    const auto [w, h] = htmlBoxSize(e);
    // The allowance is kMaxHtmlAreas times the screen area, shared by all of the gump's boxes; a
    // 300 by 200 box takes 60000 of it.
    const int64_t area = static_cast<int64_t>(std::max(ScreenWidth, 1)) * std::max(ScreenHeight, 1);
    const int64_t bound = kMaxHtmlAreas * area;
    if (htmlPixels_ + static_cast<int64_t>(w) * h > bound) {
        KZReport::warning("Server gump %u of serial 0x%08X: the HTML box of %d x %d at (%d, %d) is left out: the gump's "
                          "boxes would pass %lld pixels.\n",
                          gumpId, serial, w, h, e.x, e.y, static_cast<long long>(bound));
        return false;
    }
    htmlPixels_ += static_cast<int64_t>(w) * h;
    return true;
}

bool GenericGump::shown(const GenericElement& e) const
{
    // An element inside a group follows that group's page, a top-level one the gump's.
    const int shownPage = e.parent != nullptr ? e.parent->currentPage : currentPage;
    return e.page == 0 || e.page == shownPage;
}

void GenericGump::drawElement(const GenericElement& e, int reachedW, int reachedH, const ClipRect& area)
{
    GumpBitmap* bitmap = Frame(0);
    const int w = e.width, h = e.height;
    switch (e.type) {
    case GenericElement::Picture:
    case GenericElement::Button:
    case GenericElement::CheckBox:
    case GenericElement::Radio: {
        // Art drawn past the reached width went into the row padding of the bitmap of that time,
        // which is kept only when the bitmap has its full size already.
        const bool full = reachedW == bitmap->width && reachedH == bitmap->height;
        // The clip reaches into the row padding only when the bitmap already has its full size,
        // and never past area.
        const ClipRect clip = intersect(ClipRect{0, 0, full ? bitmap->stride() : reachedW, reachedH}, area);
        if (!isEmpty(clip))
            DrawGumpArtClipped(CopySpanTransparent, e.state != 0 ? e.secondArt : e.art, clip, e.x, e.y,
                               bitmap->pixels.data(), bitmap->stride(), bitmap->height);
        break;
    }
    case GenericElement::ItemPicture: {
        int art = e.art;
        int hue = 0;
        const DefTable* remap = DefTables::Get(DEF_ART);
        // A remapped item takes its alternative art and, from the same entry, a hue.
        if (const DefEntry* entry = remap != nullptr ? remap->Find(static_cast<uint16_t>(art + 0x4000)) : nullptr) {
            art = (remap->PickAlternate(static_cast<uint16_t>(art + 0x4000), 0) - 0x4000) & 0x3FFF;
            hue = entry->number;
        }
        const ArtImage* image = GetArtImage(art + 0x4000);
        if (image == nullptr)
            break;
        const auto scratch = BlankPixels(w, h);
        if (hue != 0)
            setSpanHue(hue);
        // Rows stop at the element's height and runs are cut at its width, so a larger image is
        // cropped into the scratch image.
        for (int row = 0; row < std::min(h, image->height); ++row)
            for (uint32_t r = image->rowStart[static_cast<size_t>(row)]; r < image->rowStart[static_cast<size_t>(row) + 1]; ++r) {
                const ArtRun& run = image->runs[r];
                const int count = std::min<int>(run.count, w - run.x);
                if (count > 0)
                    (hue != 0 ? HueSpan : CopySpan)(&scratch[static_cast<size_t>(row) * w + run.x], &image->pixels[run.pixel], count);
            }
        // Only nonzero scratch pixels are copied, so the item's background leaves what is under
        // it.
        copyNonZeroWithin(*bitmap, area, reachedW, reachedH, scratch.get(), w, w, h, e.x, e.y);
        break;
    }
    case GenericElement::Frame: {
        // Transparent pieces over what is drawn already, inside the element and what the gump had reached.
        const ClipRect within = intersect({e.x, e.y, std::min(e.x + w, reachedW), std::min(e.y + h, reachedH)}, area);
        if (!isEmpty(within))
            DrawArtFrame(*bitmap, e.art, e.x, e.y, w, h, CopySpanTransparent, &within);
        break;
    }
    case GenericElement::Text:
    case GenericElement::CroppedText:
    case GenericElement::TextEntry: {
        // A cropped text was cut to what it shows when it was read.
        std::u16string text = e.Content();
        // The active entry shows an underscore after its text.
        if (e.type == GenericElement::TextEntry && e.state != 0)
            text += u"_";
        // The text and its outline are drawn in an image of the element's size, pen at (1, 1);
        // only the part where ink can fall, one pixel of outline around it, is made and walked.
        const uint16_t colour = HueTextColour(e.art);
        const BlitRect ink = UnicodeGetStringInk(text.c_str(), 1, 1, colour);
        // The ink box grows by one pixel for the outline and stays inside the element: ink from 1
        // to 40 in a width of 50 gives 0 to 41.
        const int left = std::max(ink.left, 1) - 1, top = std::max(ink.top, 1) - 1;
        const int right = std::min(ink.right, w - 1) + 1, bottom = std::min(ink.bottom, h - 1) + 1;
        // No ink, or ink wholly outside the element, draws nothing.
        if (ink.left >= ink.right || left >= right || top >= bottom)
            break;
        const int sw = right - left, sh = bottom - top;
        const auto scratch = BlankPixels(sw, sh);
        const PixelSurface surface{scratch.get(), sw, sw, sh};
        // The pen moves by the cut-off corner, so the scratch image starts at (left, top) of the
        // element's image.
        UnicodeDrawString(surface, text.c_str(), 1 - left, 1 - top, colour, BlitRect{0, 0, sw, sh});
        OutlineDrawnPixels(scratch.get(), sw, sh);
        copyNonZeroWithin(*bitmap, area, reachedW, reachedH, scratch.get(), sw, sw, sh, e.x + left, e.y + top);
        break;
    }
    default:
        break;
    }
}

void GenericGump::layoutList(const std::vector<std::unique_ptr<GenericElement>>& list, int listPage,
                             std::vector<const GenericElement*>& toDraw)
{
    for (const auto& e : list) {
        // Page 0 shows on every page; groups pass their own current page down.
        const bool show = e->page == 0 || e->page == listPage;
        if (e->type == GenericElement::HtmlBox) {
            // HTML boxes are shown or hidden, not drawn into the bitmap.
            if (e->html != nullptr)
                e->html->SetShown(show);
            continue;
        }
        if (e->type == GenericElement::Group) {
            if (show)
                layoutList(e->children, e->currentPage, toDraw);
            else
                forEachElement(e->children, [](const GenericElement& c) {
                    if (c.html != nullptr)
                        c.html->SetShown(false);
                });
            continue;
        }
        // Elements of zero width or height have nothing to draw.
        if (show && e->width > 0 && e->height > 0)
            toDraw.push_back(e.get());
    }
}

void GenericGump::drawShown(const std::vector<const GenericElement*>& toDraw, const ClipRect& area)
{
    // Each element is drawn clipped to what it and the elements before it reach, as if the bitmap
    // grew element by element (never past the bitmap itself).
    const GumpBitmap* bitmap = Frame(0);
    int reachedW = 1, reachedH = 1;
    for (const GenericElement* e : toDraw) {
        const auto [reachW, reachH] = reachOf(*e);
        // First reaching (100, 50), then (80, 200), the second is drawn within 100 by 200.
        reachedW = std::min(std::max(reachedW, reachW), static_cast<int>(bitmap->width));
        reachedH = std::min(std::max(reachedH, reachH), static_cast<int>(bitmap->height));
        // Elements that cannot put pixels in the area are skipped, though they still grow the
        // reach.
        if (!isEmpty(intersect(drawnArea(*e), area)))
            drawElement(*e, reachedW, reachedH, area);
    }
}

void GenericGump::Layout()
{
    std::vector<const GenericElement*> toDraw;
    layoutList(elements_, currentPage, toDraw);
    // The bitmap is made once, as large as the shown elements reach, and never larger than the
    // game area: what lies beyond it could not be seen.
    int fullW = 1, fullH = 1;
    for (const GenericElement* e : toDraw) {
        const auto [reachW, reachH] = reachOf(*e);
        fullW = std::max(fullW, reachW);
        fullH = std::max(fullH, reachH);
    }
    fullW = std::min(fullW, std::max(ScreenWidth, 1));
    fullH = std::min(fullH, std::max(ScreenHeight, 1));
    // Each Layout makes frame 0 again at this size, so a page turn may shrink or grow the bitmap.
    MakeFrame(0, fullW, fullH);
    frameIndex = 0;
    const GumpBitmap* bitmap = Frame(0);
    // The whole stride is drawn, the row padding included.
    drawShown(toDraw, ClipRect{0, 0, bitmap->stride(), bitmap->height});
    width = bitmap->width;
    height = bitmap->height;
    int sx = 0, sy = 0;
    GumpToScreenCoords(sx, sy);
    CGumpManager::AddDirty({sx, sy, sx + width, sy + height});
}

void GenericGump::redraw(const GenericElement& changed)
{
    GumpBitmap* bitmap = Frame(0);
    if (bitmap == nullptr)
        return;
    // The redrawn area is the changed element's pixels within the bitmap; outside it, nothing is
    // touched.
    const ClipRect area = intersect(drawnArea(changed), ClipRect{0, 0, bitmap->width, bitmap->height});
    if (isEmpty(area))
        return;
    // Only the changed element's area is drawn again: cleared, then every shown element over it.
    FillPixelRect(*bitmap, area.left, area.top, area.right, area.bottom, 0);
    std::vector<const GenericElement*> toDraw;
    layoutList(elements_, currentPage, toDraw);
    drawShown(toDraw, area);
    int sx = 0, sy = 0;
    GumpToScreenCoords(sx, sy);
    // Only the redrawn part of the screen is marked dirty.
    CGumpManager::AddDirty({sx + area.left, sy + area.top, sx + area.right, sy + area.bottom});
}

std::vector<uint8_t> GenericGump::BuildReply(uint32_t buttonId) const
{
    std::vector<uint32_t> switches;
    std::vector<const GenericElement*> entries;
    // Switches and entries go in children-first order, the same order forEachElement uses
    // elsewhere.
    forEachElement(elements_, [&](const GenericElement& e) {
        if ((e.type == GenericElement::CheckBox || e.type == GenericElement::Radio) && e.state != 0)
            switches.push_back(e.id);
        if (e.type == GenericElement::TextEntry)
            entries.push_back(&e);
    });
    // The second and third bytes hold the packet's length, filled in at the end.
    std::vector<uint8_t> out{0xB1, 0, 0};
    be32(out, serial);
    be32(out, gumpId);
    be32(out, buttonId);
    be32(out, static_cast<uint32_t>(switches.size()));
    for (uint32_t s : switches)
        be32(out, s);
    be32(out, static_cast<uint32_t>(entries.size()));
    for (const GenericElement* e : entries) {
        const size_t count = std::min(e->text.size(), kMaxEntryText);
        // Entry ids and characters are written in 16 bits each; higher bits of an id are dropped.
        be16(out, e->id);
        be16(out, static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i)
            be16(out, e->text[i]);
    }
    // A reply that does not fit the length field cannot be sent whole: none is made.
    if (out.size() > 0xFFFF)
        return {};
    // With no switches and no entries the reply is 3 + 5 × 4 = 23 bytes, so the length bytes are 0
    // and 23.
    out[1] = static_cast<uint8_t>(out.size() >> 8);
    out[2] = static_cast<uint8_t>(out.size());
    return out;
}

void GenericGump::SendReply(uint32_t buttonId)
{
    CPacketSink* connection = MainConnection();
    // No reply is made for serial 0 or without a connection.
    if (serial == 0 || connection == nullptr)
        return;
    const std::vector<uint8_t> reply = BuildReply(buttonId);
    if (reply.empty()) {
        KZReport::warning("Server gump %u of serial 0x%08X: the reply to button %u is longer than a packet; none is sent.\n",
                          gumpId, serial, buttonId);
        return;
    }
    connection->SendPacket(reply.data(), reply.size());
}

void GenericGump::closeWithReply(uint32_t buttonId)
{
    // The reply is sent before the gump is destroyed, while its elements can still be read.
    SendReply(buttonId);
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    CGumpManager::DestroyGump(this);
}

bool GenericGump::CloseById(uint32_t id, uint32_t buttonId)
{
    // A gump of another id, or one already closing, is left alone and reports false.
    if (id != gumpId || closing)
        return false;
    closeWithReply(buttonId);
    return true;
}

GenericElement* GenericGump::hitIn(GenericElement& e, int px, int py)
{
    // A hidden element hides its whole subtree from hits.
    if (!shown(e))
        return nullptr;
    // Children before their parent; the last child that hits wins.
    GenericElement* hit = nullptr;
    // Later children are drawn over earlier ones, so the last one hit wins.
    for (auto& child : e.children)
        if (GenericElement* h = hitIn(*child, px, py))
            hit = h;
    if (hit != nullptr)
        return hit;
    // Group elements are never hit themselves, only through their children.
    return e.type != GenericElement::Group && e.contains(px, py) ? &e : nullptr;
}

bool GenericGump::HitTest(int px, int py)
{
    // Only places covered by a shown element count as the gump, not its whole rectangle.
    for (auto& e : elements_)
        if (hitIn(*e, px, py) != nullptr)
            return true;
    return false;
}

void GenericGump::OnLButtonDown(int px, int py)
{
    BringToFront(true);
    pressed_ = true;
    pressX_ = px;
    pressY_ = py;
    std::vector<const GenericElement*> changed;
    // Each top-level element's hit is handled, so overlapping top-level elements can all react;
    // the last pressed one is the one remembered.
    for (auto& top : elements_) {
        GenericElement* e = hitIn(*top, px, py);
        if (e == nullptr)
            continue;
        switch (e->type) {
        case GenericElement::Button:
            pressedElement_ = e;
            e->state = 1;
            changed.push_back(e);
            break;
        case GenericElement::CheckBox:
        case GenericElement::Radio:
            // Switches are only remembered here; they change on release.
            pressedElement_ = e;
            break;
        case GenericElement::TextEntry:
            // Activating an entry turns the previous one off, so its underscore goes.
            if (activeEntry_ != nullptr && activeEntry_ != e) {
                activeEntry_->state = 0;
                changed.push_back(activeEntry_);
            }
            CGumpManager::SetFocus(this);
            activeEntry_ = e;
            e->state = 1;
            changed.push_back(e);
            break;
        default:
            break;
        }
    }
    for (const GenericElement* e : changed)
        redraw(*e);
}

void GenericGump::OnLButtonUp(int px, int py)
{
    pressed_ = false;
    GenericElement* element = pressedElement_;
    pressedElement_ = nullptr;
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    GenericElement* hit = nullptr;
    // The element is found again at the press point, not the release point; the last top-level hit
    // wins.
    for (auto& top : elements_)
        if (GenericElement* h = hitIn(*top, pressX_, pressY_))
            hit = h;
    std::vector<const GenericElement*> changed;
    bool pageTurned = false;
    // A pressed button always comes back up, even when released outside it.
    if (element != nullptr && element->type == GenericElement::Button && element->state != 0) {
        element->state = 0;
        changed.push_back(element);
    }
    // An action needs the release inside the element found at the press point, and that element
    // must be the one pressed.
    if (hit != nullptr && hit == element && hit->contains(px, py)) {
        switch (hit->type) {
        case GenericElement::Button:
            if ((hit->flags & 1) != 0) {
                closeWithReply(hit->id);
                // The gump is destroyed by now, so nothing more is redrawn.
                return;
            }
            if ((hit->flags & 2) != 0) {
                // A button inside a group turns its group's page; a top-level one turns the
                // gump's.
                int& shownPage = hit->parent != nullptr ? hit->parent->currentPage : currentPage;
                pageTurned = shownPage != hit->value;
                shownPage = hit->value;
            }
            break;
        case GenericElement::CheckBox:
            hit->state = hit->state != 0 ? 0 : 1;
            changed.push_back(hit);
            break;
        case GenericElement::Radio:
            if (hit->state == 0) {
                // Only radios with the same parent turn off, so each group holds its own choice.
                auto& siblings = hit->parent != nullptr ? hit->parent->children : elements_;
                for (auto& s : siblings)
                    if (s->type == GenericElement::Radio && s->state != 0) {
                        s->state = 0;
                        changed.push_back(s.get());
                    }
                hit->state = 1;
                changed.push_back(hit);
            }
            break;
        default:
            break;
        }
    }
    // Another page shows other elements: the whole bitmap is laid out again; otherwise only the
    // elements whose state changed are drawn again.
    if (pageTurned) {
        Layout();
        return;
    }
    for (const GenericElement* e : changed)
        redraw(*e);
}

void GenericGump::OnDrag(int px, int py)
{
    // The gump moves by how far the mouse is from the press point, only when it may move and no
    // element was pressed.
    if (movable != 0 && pressed_ && pressedElement_ == nullptr && (px != pressX_ || py != pressY_))
        MoveBy(px - pressX_, py - pressY_, true, nullptr, true);
}

void GenericGump::OnMouseOver(int, int) {}

void GenericGump::OnRButtonUp(int, int)
{
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    // A right click closes a closable gump as button 0 would.
    if (closable != 0 && !closing)
        closeWithReply(0);
}

void GenericGump::OnChar(uint16_t c)
{
    if (activeEntry_ == nullptr)
        return;
    std::u16string& text = activeEntry_->text;
    // 8 and 0xE02E remove the last character; on empty text nothing changes.
    if (c == 8 || c == 0xE02E) {
        if (!text.empty())
            text.pop_back();
    } else if (c == 9 || (c >= 0xE023 && c <= 0xE028)) {
        // Tab and the codes 0xE023 to 0xE028 are ignored and draw nothing.
        return;
    } else if (c == 13 || c == 27) {
        // Enter and Escape end the editing by giving up the focus.
        CGumpManager::KillFocus();
        return;
    } else if ((c == u' ' || UnicodeHasGlyph(c)) && c >= 32 && c < 0xE000 && text.size() < kMaxEntryText) {
        text.push_back(static_cast<char16_t>(c));
    } else {
        return;
    }
    // Reached only when the text changed.
    redraw(*activeEntry_);
}

bool GenericGump::KeyFieldShown() const
{
    // The active entry must be shown along with every group above it; with no active entry the
    // answer is true.
    for (const GenericElement* e = activeEntry_; e != nullptr; e = e->parent)
        if (!shown(*e))
            return false;
    return true;
}

void GenericGump::EndEditOnFocusLoss()
{
    if (activeEntry_ == nullptr)
        return;
    GenericElement* entry = activeEntry_;
    // Turning the state off removes the underscore before the entry is redrawn.
    entry->state = 0;
    activeEntry_ = nullptr;
    redraw(*entry);
}

namespace {

/**
 * The server keeps a gump it sent until the client answers it: one the client does not show is
 * answered as its close would be (button 0, no switch, no entry).
 */
void replyNotShown(const ServerGumpDescription& description)
{
    CPacketSink* connection = MainConnection();
    if (description.serial == 0 || connection == nullptr)
        return;
    std::vector<uint8_t> reply{0xB1, 0, 0};
    // Serial, gump id, then zero for the button, the switch count and the entry count.
    for (const uint32_t field : {description.serial, description.gumpId, 0u, 0u, 0u})
        be32(reply, field);
    // The reply is 23 bytes, so only the low length byte is set.
    reply[2] = static_cast<uint8_t>(reply.size());
    connection->SendPacket(reply.data(), reply.size());
}

} // namespace

void OpenServerGump(const ServerGumpDescription& description)
{
    // With no room for another window the gump is answered as closed and never made.
    if (!CGumpManager::RoomForAnotherWindow("a server gump")) {
        replyNotShown(description);
        return;
    }
    auto* gump = new GenericGump(description);
    // A gump that failed to parse or passed the budget is logged, deleted (leaving the registry)
    // and answered as closed.
    if (gump->Failed()) {
        KZReport::warning("Server gump %u of serial 0x%08X dropped: %s.\n", description.gumpId, description.serial,
                          gump->Error().c_str());
        delete gump;
        replyNotShown(description);
        return;
    }
    gump->AttachToParent(nullptr);
}

void CloseGenericGumps(uint32_t gumpId, uint32_t buttonId)
{
    // A copy is walked because closing a gump removes it from OpenServerGumps; entries that read
    // as null are skipped.
    const std::vector<GumpRef<GenericGump>> open(OpenServerGumps().begin(), OpenServerGumps().end());
    for (GenericGump* gump : open)
        if (gump != nullptr && gump->Parent() == nullptr)
            gump->CloseById(gumpId, buttonId);
}

std::vector<GenericGump*>& OpenServerGumps()
{
    // Every GenericGump adds itself on construction and removes itself on destruction.
    static std::vector<GenericGump*> open;
    return open;
}

void ForgetOpenServerGumps()
{
    // The gumps themselves are not destroyed; they are only dropped from the registry.
    OpenServerGumps().clear();
}

int64_t OpenServerGumpsHeldBytes()
{
    int64_t held = 0;
    // The sum of what each gump's checkBudget counted, which the next gump's check adds to its
    // own.
    for (const GenericGump* gump : OpenServerGumps())
        held += gump->HeldBytes();
    return held;
}
