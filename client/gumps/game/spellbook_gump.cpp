/** @file The spellbook and the spell icons: drawing the index and spell pages, the tabs and corners, casting, dragging icons out, the desktop's records. */
#include "client/gumps/game/spellbook_gump.h"

#include "client/gumps/game/drag_gump.h"
#include "client/gumps/game/spell_tables.h"

#include "client/data/font_manager.h"
#include "client/data/gump_art.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The x of each of the eight tabs: tab i uses art kFirstTabArt + i, and a click on it turns to
// page i + 1.
constexpr std::array<int, 8> kTabX = {58, 93, 130, 164, 227, 260, 297, 332};
constexpr int kTabY = 175;
// The previous and next corner arrows; both are only drawn and clickable when there is a page that
// way.
constexpr int kPreviousX = 50, kNextX = 321, kCornerY = 8;
// Column bounds of the left (62-182) and right (225-348) pages; Redraw clips text to them and
// spellAt tests the point against them.
constexpr int kLeftX = 62, kRightX = 225, kLeftEnd = 182, kRightEnd = 348;
constexpr int kTitleFont = 6, kListFont = 9, kNameFont = 8;
constexpr int kListHue = 648, kTitleHue = 0;
constexpr int kListTop = 46, kIconTop = 40, kMarkerX = 184;
// Inclusive corners of the spot that minimizes the open book on a single click.
constexpr int kMinimizeLeft = 3, kMinimizeTop = 100, kMinimizeRight = 21, kMinimizeBottom = 118;

/** The odd (left) page of the pair that shows a page. */
int leftPageOf(int page)
{
    // Pages come in pairs and current_ always holds the odd one. Example: 1 or 2 gives 1, 3 or 4
    // gives 3, and 0 or less gives 1.
    return (std::max(page, 1) - 1) | 1;
}

struct ArtSize {
    int w = 0, h = 0;
};

ArtSize artSize(int art)
{
    int32_t w = 0, h = 0;
    GetGumpArtSize(art, &w, &h);
    // A negative size from the art lookup counts as 0, so hit tests on missing art never match.
    return {std::max<int>(w, 0), std::max<int>(h, 0)};
}

bool inArt(int art, int left, int top, int px, int py)
{
    const ArtSize s = artSize(art);
    // Half-open: the art's right and bottom edges are outside.
    return px >= left && py >= top && px < left + s.w && py < top + s.h;
}

int fontHeight(int font)
{
    int32_t w = 0, h = 0, baseline = 0;
    // Measured on "Aq" to get a full line's height; at least 1, so the division by lineHeight in
    // spellAt never divides by zero.
    FontManager::GetStringExtent(font, "Aq", &w, &h, &baseline);
    return std::max<int>(h, 1);
}

void sendTextCommand(uint8_t type, const char* text)
{
    // A zeroed 64-byte buffer that BuildTextCommandPacket fills; sendBuilt sends what was built.
    std::array<uint8_t, 64> packet{};
    BuildTextCommandPacket(packet.data(), type, text, std::strlen(text));
    gamepackets::sendBuilt(packet.data());
}

/** Every open spell icon, front first. */
template <class F>
void forEachIcon(F f)
{
    // Walks the gump manager's top-level gumps and skips closing ones; the dynamic_cast confirms
    // the type after IsSpellIconGump.
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (g->IsSpellIconGump() != 0 && !g->closing)
            if (auto* icon = dynamic_cast<CSpellIconGump*>(g))
                f(*icon);
}

} // namespace

// The spellbook.

CSpellbookGump::CSpellbookGump(int x0, int y0, CContainerObj* book)
{
    name = "spellbook gump";
    object = book;
    // The serial is kept so container() can check that the world still maps it to this object.
    serial_ = book != nullptr ? book->serial : 0;
    if (book != nullptr)
        book->openGump = this;
    const ArtSize open = artSize(kBookArt);
    const ArtSize small = artSize(kMinimizedArt);
    width = std::max(open.w, 1);
    // The open book's frame is 20 pixels higher than its art: the tabs hang below the pages.
    height = std::max(open.h + 20, 1);
    minimizedWidth = std::max(small.w, 1);
    minimizedHeight = std::max(small.h, 1);
    // Frame 0 is the open book, redrawn by Redraw; frame 1 is the minimized art, drawn once here.
    SetFrameCount(2);
    MakeFrame(0, width, height);
    if (GumpBitmap* frame = MakeFrame(1, minimizedWidth, minimizedHeight))
        DrawGumpArtAt(kMinimizedArt, *frame, 0, 0);
    x = x0;
    y = y0;
    if (x0 == -1)
        CentreOnGameArea();
    // Refresh fills spells_ before the opening page is chosen from it. Example: last cast 17 is
    // spell 18 of circle 3, so the book opens at the pair of circles 3 and 4.
    Refresh();
    // The book opens at the last spell's circle when it holds that spell.
    const int last = LastCastSpell();
    if (last >= 0 && std::find(spells_.begin(), spells_.end(), last + 1) != spells_.end())
        current_ = leftPageOf(SpellCircle(last));
    Redraw();
    PlayGumpSound(kBookSound);
}

CSpellbookGump::~CSpellbookGump()
{
    // The link is cleared only when it still points here, so a newer window's link survives.
    if (CContainerObj* book = container(); book != nullptr && book->openGump == this)
        book->openGump = nullptr;
    object = nullptr;
    PlayGumpSound(kBookSound);
}

CContainerObj* CSpellbookGump::container() const
{
    // Asked by serial: a book the world has released is never touched.
    if (object == nullptr || CObjectManager::FindObject(serial_) != object)
        return nullptr;
    return dynamic_cast<CContainerObj*>(object);
}

int CSpellbookGump::lineHeight() const
{
    return fontHeight(kListFont);
}

void CSpellbookGump::Refresh()
{
    // Each item's amount is read as a spell number. Duplicates are dropped and the contents' order
    // kept, and that order sets the order of the spell pages.
    spells_.clear();
    if (const CContainerObj* book = container())
        for (const CObj* o = book->contents.head; o != nullptr; o = o->worldLinks.next) {
            // The amount is the spell number; anything else in the book is no spell.
            const int number = o->amount;
            if (IsSpellNumber(number) && std::find(spells_.begin(), spells_.end(), number) == spells_.end())
                spells_.push_back(number);
        }
    // A book that lost spells may leave current_ past the end; it moves back to the last pair.
    if (current_ > totalPages())
        current_ = leftPageOf(totalPages());
    Redraw();
}

// Example: spell 9 is index 8, so circle 2.
std::vector<int> CSpellbookGump::spellsOfCircle(int circle) const
{
    std::vector<int> out;
    for (int number : spells_)
        if (SpellCircle(number - 1) == circle)
            out.push_back(number);
    return out;
}

void CSpellbookGump::Redraw()
{
    GumpBitmap* frame = Frame(0);
    if (frame == nullptr)
        return;
    // Everything is drawn again from a cleared frame, so no stale text or marker remains after a
    // page turn.
    frame->clear();
    DrawGumpArtAt(kBookArt, *frame, 0, 0);
    if (current_ > 1)
        DrawGumpArtAt(kPreviousArt, *frame, kPreviousX, kCornerY);
    if (current_ + 1 < totalPages())
        DrawGumpArtAt(kNextArt, *frame, kNextX, kCornerY);
    for (size_t i = 0; i < kTabX.size(); ++i)
        DrawGumpArtAt(kFirstTabArt + static_cast<int>(i), *frame, kTabX[i], kTabY);
    const PixelSurface surface = BitmapSurface(*frame);
    const BlitRect whole{0, 0, frame->width, frame->height};
    const int last = LastCastSpell();
    const int h = lineHeight();
    // Pages up to kIndexPages list circles, circle = current_ + side; later pages show one spell
    // each.
    if (current_ <= kIndexPages) {
        for (int side = 0; side < 2; ++side) {
            const int circle = current_ + side;
            const int left = side == 0 ? kLeftX : kRightX;
            const int right = side == 0 ? kLeftEnd : kRightEnd;
            FontManager::DrawString(side == 0 ? 106 : 269, 10, kTitleFont, kTitleHue, "INDEX", surface, whole);
            FontManager::DrawString(left, 30, kTitleFont, kTitleHue, CircleName(circle), surface, whole);
            int lineY = kListTop;
            for (int number : spellsOfCircle(circle)) {
                const std::string listed = NameBeforeParen(SpellName(number - 1));
                // Only the part before "(" is listed, clipped to its column with an ellipsis.
                FontManager::DrawStringBufEllips(left, lineY, kListFont, kListHue, listed.c_str(), surface,
                                                 BlitRect{left, 0, right, frame->height});
                // The last-cast spell gets the marker at the top and a line beside its entry.
                if (number - 1 == last) {
                    DrawGumpArtAt(kMarkerArt, *frame, kMarkerX, 2);
                    DrawGumpArtAt(kMarkerLineArt, *frame, kMarkerX, lineY + 6);
                }
                lineY += h;
            }
        }
    } else {
        for (int side = 0; side < 2; ++side) {
            // Example: current_ 11 shows spells_[2] and spells_[3]; an odd count leaves the last
            // right page empty.
            const size_t at = static_cast<size_t>(current_ - 9 + side);
            if (at >= spells_.size())
                continue;
            const int index = spells_[at] - 1;
            const int left = side == 0 ? kLeftX : kRightX;
            const int right = side == 0 ? kLeftEnd : kRightEnd;
            const ArtSize icon = artSize(kFirstIconArt + index);
            DrawGumpArtAt(kFirstIconArt + index, *frame, left, kIconTop);
            // A name too wide for the room beside the icon goes on in further lines there; when its words
            // of power do not fit as well, the name shows as the index lists it (up to its "("), and only
            // a name that still reaches past the page or below the icon's rule ends in "...".
            const int nameX = left + icon.w + 4, nameWidth = right - nameX;
            const BlitRect pageClip{left, 0, right, frame->height};
            // A text fits when its wrapped block is no wider than the room and no taller than the
            // icon plus 2, where the rule is drawn.
            const auto fits = [&](const std::string& text) {
                int32_t widest = 0, tall = 0, baseline = 0;
                FontManager::CalcInfoWrap(kNameFont, text.c_str(), nameWidth, &widest, &tall, &baseline, 0);
                return widest <= nameWidth && tall <= icon.h + 2;
            };
            std::string spell = SpellName(index);
            if (!fits(spell))
                spell = NameBeforeParen(spell);
            if (fits(spell))
                FontManager::DrawstringBuf(nameX, kIconTop, kNameFont, kListHue, spell.c_str(), nameWidth, surface, pageClip, 0, 0, 0);
            else
                FontManager::DrawStringBufEllips(nameX, kIconTop, kNameFont, kListHue, spell.c_str(), surface, pageClip);
            const ArtSize rule = artSize(kRuleArt);
            // The rule is tiled across the page; the width check keeps missing art from looping
            // for ever.
            for (int rx = left; rule.w > 0 && rx < right; rx += rule.w)
                DrawGumpArtAt(kRuleArt, *frame, rx, kIconTop + icon.h + 2);
            // The reagent list starts below the icon, one reagent every 14 pixels.
            FontManager::DrawString(left, icon.h + 48, kTitleFont, kTitleHue, "Reagents:", surface, whole);
            int lineY = icon.h + 64;
            for (const char* r = SpellReagents(index); *r != 0; ++r, lineY += 14)
                FontManager::DrawString(left, lineY, kListFont, kListHue, ReagentName(*r), surface, whole);
            if (index == last) {
                DrawGumpArtAt(kMarkerArt, *frame, kMarkerX, 2);
                DrawGumpArtAt(kMarkerLineArt, *frame, kMarkerX, 40);
            }
        }
    }
    // The changed rectangle is queued so the screen repaints it.
    CGumpManager::AddDirty(OwnScreenRect());
}

void CSpellbookGump::Draw(const GumpCanvas& canvas)
{
    // The frame is chosen again on every draw and hit test, so minimizing needs no redraw.
    frameIndex = minimized != 0 ? 1 : 0;
    CDraggableGump::Draw(canvas);
}

bool CSpellbookGump::HitTest(int px, int py)
{
    frameIndex = minimized != 0 ? 1 : 0;
    // The minimized box is checked first; the base class must also agree.
    if (minimized != 0)
        return px >= 0 && py >= 0 && px < minimizedWidth && py < minimizedHeight &&
               CDraggableGump::HitTest(px, py);
    // The book's picture, whatever the letters drawn on it; the tabs below it by their own pixels.
    if (inArt(kBookArt, 0, 0, px, py) && GetGumpArtPixel(kBookArt, px, py) != 0)
        return true;
    return CDraggableGump::HitTest(px, py);
}

// A page turn goes to the pair holding wanted, capped at totalPages. It plays a sound and redraws
// only when the pair changes.
void CSpellbookGump::turn(int wanted)
{
    const int left = leftPageOf(std::min(wanted, totalPages()));
    if (left == current_)
        return;
    current_ = left;
    PlayGumpSound(kBookSound);
    Redraw();
}

// A public entry to turn, used when a restored desktop reopens a book.
void CSpellbookGump::ShowPage(int wanted)
{
    turn(wanted);
}

int CSpellbookGump::spellAt(int px, int py, bool namesToo) const
{
    const bool left = px >= kLeftX && px <= kLeftEnd;
    const bool right = px >= kRightX && px <= kRightEnd;
    if (!left && !right)
        return 0;
    const int side = left ? 0 : 1;
    if (current_ > kIndexPages) {
        const size_t at = static_cast<size_t>(current_ - 9 + side);
        if (at >= spells_.size())
            return 0;
        const int number = spells_[at];
        return inArt(kFirstIconArt + number - 1, side == 0 ? kLeftX : kRightX, kIconTop, px, py) ? number : 0;
    }
    if (!namesToo || py < 48 || py > 194)
        return 0;
    // The line under the point, among the spells listed on that page only.
    const std::vector<int> listed = spellsOfCircle(current_ + side);
    const size_t line = static_cast<size_t>((py - 48) / lineHeight());
    return line < listed.size() ? listed[line] : 0;
}

// Checks run in order: the minimize spot, the tabs, the corners, then an index line, which turns
// to that spell's own page. Example: the third spell of spells_ turns to 11, the pair holding it.
void CSpellbookGump::OnSingleClick(int px, int py)
{
    if (minimized != 0)
        return;
    if (px >= kMinimizeLeft && px <= kMinimizeRight && py >= kMinimizeTop && py <= kMinimizeBottom) {
        Minimize();
        return;
    }
    for (size_t i = 0; i < kTabX.size(); ++i)
        if (inArt(kFirstTabArt + static_cast<int>(i), kTabX[i], kTabY, px, py)) {
            turn(static_cast<int>(i) + 1);
            return;
        }
    if (current_ > 1 && inArt(kPreviousArt, kPreviousX, kCornerY, px, py)) {
        turn(current_ - 2);
        return;
    }
    if (current_ + 1 < totalPages() && inArt(kNextArt, kNextX, kCornerY, px, py)) {
        turn(current_ + 2);
        return;
    }
    if (current_ <= kIndexPages)
        if (const int number = spellAt(px, py, true); number != 0) {
            const auto at = std::find(spells_.begin(), spells_.end(), number) - spells_.begin();
            turn(9 + static_cast<int>(at));
        }
}

// When minimized, any double click restores the book. The corners jump to the first or last pair;
// anywhere else, the spell under the point is cast from an index or a spell page.
void CSpellbookGump::OnDoubleClick(int px, int py)
{
    if (minimized != 0) {
        Restore();
        return;
    }
    if (current_ > 1 && inArt(kPreviousArt, kPreviousX, kCornerY, px, py)) {
        turn(1);
        return;
    }
    if (current_ + 1 < totalPages() && inArt(kNextArt, kNextX, kCornerY, px, py)) {
        turn(totalPages());
        return;
    }
    if (const int number = spellAt(px, py, true); number != 0)
        cast(number);
}

// The text is the spell number and the book's serial. Example: spell 5 in book 0x40001234 gives "5
// 1073746484". The book then minimizes, and the redraw moves the last-spell marker.
void CSpellbookGump::cast(int number)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d %u", number, serial_);
    sendTextCommand(39, text);
    LastCastSpell() = number - 1;
    Minimize();
    Redraw();
}

bool CSpellbookGump::OnDragStart(int px, int py)
{
    // A true return means no icon came out; minimized books and index pages never give one.
    if (minimized != 0 || current_ <= kIndexPages)
        return true;
    // Only a spell page's icon can be dragged out; names do not count here.
    const int number = spellAt(px, py, false);
    if (number == 0)
        return true;
    // A spell's icon comes out of the book (or the one out already comes up) and follows the pointer.
    int sx = 0, sy = 0;
    MouseManager::GetPosition(sx, sy);
    CSpellIconGump* icon = FindSpellIcon(number - 1);
    if (icon == nullptr) {
        // A new icon is placed 20 pixels up and left of the pointer and hangs on the top level.
        icon = new CSpellIconGump(sx - 20, sy - 20, number - 1);
        icon->AttachToParent(nullptr);
    } else {
        icon->BringToFront(false);
        icon->MoveBy(sx - 20 - icon->x, sy - 20 - icon->y, true, nullptr, true);
    }
    // The grab point is the icon's middle, so OnDrag keeps the icon centred under the pointer.
    icon->grabX = icon->width / 2;
    icon->grabY = icon->height / 2;
    // Mouse capture sends the following drag and button events to the icon rather than the book.
    MouseManager::SetCapture(icon);
    icon->CarryWithPointer();
    CGumpManager::AddDirty(icon->TreeRect());
    // False is returned once an icon is following the pointer.
    return false;
}

// The spell icon.

CSpellIconGump::CSpellIconGump(int x0, int y0, int spellIndex)
{
    name = "spellicon gump";
    x = x0;
    y = y0;
    // The index is clamped to 0-63, so the icon's art is always one of the spell icons.
    spell_ = std::clamp(spellIndex, 0, kSpellCount - 1);
    const ArtSize picture = artSize(CSpellbookGump::kFirstIconArt + spell_);
    // The picture's width is raised to a multiple of 8.
    width = std::max((picture.w + 7) & ~7, 8);
    height = std::max(picture.h, 1);
    SetFrameCount(1);
    if (GumpBitmap* frame = MakeFrame(0, width, height))
        DrawGumpArtAt(CSpellbookGump::kFirstIconArt + spell_, *frame, 0, 0);
}

// While carried, each move shifts the icon so its grab point returns under the pointer. Example:
// grabX 22 and px 30 move it 8 right.
void CSpellIconGump::OnDrag(int px, int py)
{
    if (!carried_) {
        CDraggableGump::OnDrag(px, py);
        return;
    }
    if (px != grabX || py != grabY)
        MoveBy(px - grabX, py - grabY, true, nullptr, true);
}

void CSpellIconGump::OnLButtonUp(int px, int py)
{
    // Cleared before the base handler runs, so later drags go through the base class.
    carried_ = false;
    CDraggableGump::OnLButtonUp(px, py);
}

void CSpellIconGump::OnRButtonUp(int, int)
{
    // Capture is released first, so the mouse manager no longer names the icon when it is
    // destroyed.
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    CGumpManager::DestroyGump(this);
}

void CSpellIconGump::OnDoubleClick(int, int)
{
    // Unlike the book, the icon sends only the spell number, with no book serial.
    const std::string number = std::to_string(spell_ + 1);
    sendTextCommand(86, number.c_str());
    LastCastSpell() = spell_;
}

// The first match in front-to-back order wins.
CSpellIconGump* FindSpellIcon(int spellIndex)
{
    CSpellIconGump* found = nullptr;
    forEachIcon([&](CSpellIconGump& icon) {
        if (found == nullptr && icon.spellIndex() == spellIndex)
            found = &icon;
    });
    return found;
}

// Finds the open, not-closing book window for a serial, or null.
CSpellbookGump* FindSpellbookGump(uint32_t serial)
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (g->IsSpellbookGump() != 0 && !g->closing)
            if (auto* book = dynamic_cast<CSpellbookGump*>(g); book != nullptr && book->serial() == serial)
                return book;
    return nullptr;
}

CSpellIconGump* OpenSpellIconAt(int px, int py, int spellNumber)
{
    if (!IsSpellNumber(spellNumber))
        return nullptr;
    // An icon already open for this spell is returned where it is; px and py are then ignored.
    if (CSpellIconGump* open = FindSpellIcon(spellNumber - 1))
        return open;
    auto* icon = new CSpellIconGump(px, py, spellNumber - 1);
    icon->AttachToParent(nullptr);
    CGumpManager::AddDirty(icon->TreeRect());
    return icon;
}

CGump* MakeSpellbookGump(const GumpOpenRequest& request)
{
    // Anything but a container gets no book window.
    auto* book = dynamic_cast<CContainerObj*>(request.object);
    if (book == nullptr)
        return nullptr;
    // A book already open comes up, restored and kept on screen. Returning null means no new gump
    // was made.
    if (book->openGump != nullptr && IsLiveGump(book->openGump) && !book->openGump->closing) {
        CGump* open = book->openGump;
        if (open->minimized != 0)
            open->Restore();
        open->BringToFront(false);
        open->ClampToScreen();
        return nullptr;
    }
    // An x of -1 makes the constructor centre the book.
    auto* gump = new CSpellbookGump(-1, 0, book);
    // A book the restored desktop waits for opens at the page it was saved at.
    const DesktopState& desktop = Desktop();
    // The saved page applies only while the book's serial is in the desktop's queue and a kind 5
    // entry for it holds a page of 1 or more.
    if (std::find(desktop.queue.begin(), desktop.queue.end(), book->serial) != desktop.queue.end())
        for (const DesktopEntry& e : desktop.table)
            if (e.kind == 5 && e.serial == book->serial && e.spellbook >= 1)
                gump->ShowPage(e.spellbook);
    return gump;
}

// Fills record for an icon (kind 8: position, spell number) or a book (kind 5: unminimized
// position, minimized flag, page, serial). False for any other gump, and for a book with no
// object.
bool DescribeSpellWindow(CGump* gump, DesktopRecord& record)
{
    if (auto* icon = dynamic_cast<CSpellIconGump*>(gump)) {
        record.kind = 8;
        record.v[0] = icon->x;
        record.v[1] = icon->y;
        record.v[2] = icon->spellIndex() + 1;
        return true;
    }
    if (auto* book = dynamic_cast<CSpellbookGump*>(gump); book != nullptr && book->object != nullptr) {
        record.kind = 5;
        // A minimized book saves its normal position, so it reopens where it was shown open.
        record.v[0] = gump->minimized != 0 ? gump->normalX : gump->x;
        record.v[1] = gump->minimized != 0 ? gump->normalY : gump->y;
        record.v[2] = gump->minimized != 0 ? 1 : 0;
        record.v[3] = book->currentPage();
        record.v[4] = book->serial();
        return true;
    }
    return false;
}

namespace {

// Handles gumps that are spellbooks and passes every other gump on to next unchanged.
class SpellbookWindowServices final : public ForwardingWorldGumpServices {
public:
    void DeleteGump(CGump* gump) override
    {
        // Spellbook windows are handled here and never reach next.
        if (gump != nullptr && IsLiveGump(gump) && gump->IsSpellbookGump() != 0) {
            // The book is going: the window must not touch it again.
            if (auto* book = dynamic_cast<CSpellbookGump*>(gump))
                book->ForgetBook();
            CGumpManager::DestroyGump(gump);
            return;
        }
        next->DeleteGump(gump);
    }
    void ContentsChanged(CContainerObj& container, CObj* item) override
    {
        CGump* gump = container.openGump;
        // When the book's contents change, its window rebuilds its spell list and redraws.
        if (gump != nullptr && IsLiveGump(gump) && gump->IsSpellbookGump() != 0 && !gump->closing) {
            if (auto* book = dynamic_cast<CSpellbookGump*>(gump))
                book->Refresh();
            return;
        }
        next->ContentsChanged(container, item);
    }
};

} // namespace

// One service object for the whole run, made on first use.
ForwardingWorldGumpServices& SpellbookWorldGumps()
{
    static SpellbookWindowServices services;
    return services;
}
