/** @file The book window: drawing the open book, turning pages, asking for pages, editing and saving a writable book. */
#include "client/gumps/game/book_gump.h"

#include "client/gumps/game/drag_gump.h"

#include "client/core/kz_report.h"
#include "client/data/font_manager.h"
#include "client/data/gump_art.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_control.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"

#include <algorithm>
#include <array>

namespace {

// The two text areas: the left page starts at x 38 and the right at 224, each 156 wide (the same
// as kWrapWidth), and lines are drawn from y 32 while each line's bottom stays at or above 210.
constexpr int kLeftTextX = 38, kRightTextX = 224, kTextTop = 32, kTextBottom = 210, kTextWidth = 156;
constexpr int kTextHue = 18, kLabelHue = 902, kCaretHue = 8;
constexpr int kLeftNumberX = 116, kRightNumberX = 302, kNumberY = 202;

int textWidth(int font, const std::string& text)
{
    return FontManager::GetStringWidthN(font, static_cast<int32_t>(text.size()), text.c_str());
}

// Fills a zeroed 16-byte buffer with a request for one page of the book and sends it.
void sendPageRequest(uint32_t serial, int page)
{
    std::array<uint8_t, 16> packet{};
    BuildBookPageRequestPacket(packet.data(), serial, static_cast<uint16_t>(page));
    gamepackets::sendBuilt(packet.data());
}

} // namespace

CBookGump::CBookGump(int x0, int y0, int art, uint32_t serial, const std::string& title, const std::string& author,
                     int pageCount, bool allPages, bool writable)
{
    name = "book gump";
    x = x0;
    y = y0;
    // The art id is kept negated: the base never draws it, the window paints its own frame.
    artId = -art;
    serial_ = serial;
    // A negative count becomes 0, and such a book shows only its title page; a count above
    // kMostPages is cut to it.
    pageCount_ = std::clamp(pageCount, 0, kMostPages);
    allPages_ = allPages;
    writable_ = writable;
    // Cut to 59 and 29 bytes, the same limits the title and author fields are given below.
    title_ = title.substr(0, 59);
    author_ = author.substr(0, 29);
    int32_t w = 0, h = 0;
    GetGumpArtSize(art, &w, &h);
    // Art with no size still gets a 1 by 1 frame.
    width = std::max<int>(w, 1);
    height = std::max<int>(h, 1);
    SetFrameCount(1);
    MakeFrame(0, width, height);
    // A whole book keeps every page; a book read on demand only the two shown.
    pages_.resize(allPages_ ? static_cast<size_t>(pageCount_) : 2);
    // The lines a page holds are the page height over the line height, kept within 1 and
    // kBookPageSlots; with a line height of 12, for example, 178 / 12 gives 14 lines.
    const size_t room = std::clamp<size_t>(static_cast<size_t>(kPageHeight / std::max(lineHeight(), 1)), 1, kBookPageSlots);
    // The editor measures with the same font Redraw draws in, so a line it wraps is as wide as the
    // line shown.
    editor_ = std::make_unique<BookPageEditor>(
        pages_, [](const std::string& text) { return textWidth(kTextFont, text); }, kWrapWidth, room);
    const int fieldHeight = lineHeight();
    titleField_ = new CInputControlGump(38, 62, this, 157, 2 * fieldHeight + 8, CInputControlGump::ModeText, 59,
                                        kTextFont, 0, editable() ? 1 : 0, 0, 0);
    // The title field is two lines high: a long title wraps onto its second line, read-only or not.
    titleField_->multiLine = 1;
    titleField_->SetText(title_);
    authorField_ = new CInputControlGump(38, 156, this, 157, fieldHeight + 4, CInputControlGump::ModeText, 29,
                                         kTextFont, 0, editable() ? 1 : 0, 0, 0);
    authorField_->SetText(author_);
    if (!editable())
        titleField_->readOnly = authorField_->readOnly = 1;
    Redraw();
    // At current 0 an on-demand book asks only for page 1, since page 0 is the title page; with a
    // count of 0 it asks for nothing.
    requestShownPages();
    PlayGumpSound(kBookSound);
}

CBookGump::~CBookGump()
{
    // Whatever way the window closes, what the player wrote goes to the server.
    Save();
    PlayGumpSound(kBookSound);
}

// The height of "Aq" covers a capital and a descender; it is at least 1, so the divisions by it in
// placeCaret never divide by zero.
int CBookGump::lineHeight() const
{
    int32_t w = 0, h = 0, baseline = 0;
    FontManager::GetStringExtent(kTextFont, "Aq", &w, &h, &baseline);
    return std::max<int>(h, 1);
}

// Pages are numbered from 1. On demand with current 4, page 4 is slot 0, page 5 is slot 1, and
// page 6 has no slot.
BookPageText* CBookGump::pageSlot(int number)
{
    if (number < 1 || number > pageCount_)
        return nullptr;
    if (allPages_)
        return &pages_[static_cast<size_t>(number - 1)];
    // On demand the two slots hold the pages shown: current, then current + 1.
    const int slot = number - current_;
    return slot == 0 || slot == 1 ? &pages_[static_cast<size_t>(slot)] : nullptr;
}

const BookPageText* CBookGump::page(int number) const
{
    return const_cast<CBookGump*>(this)->pageSlot(number);
}

const BookPageText* CBookGump::leftPage() const
{
    // Page 0 is the title page, so it has no text page on the left.
    return current_ >= 1 ? page(current_) : nullptr;
}

const BookPageText* CBookGump::rightPage() const
{
    return page(current_ + 1);
}

void CBookGump::Redraw()
{
    GumpBitmap* frame = Frame(0);
    if (frame == nullptr)
        return;
    frame->clear();
    // The art id is stored negated, so it is turned back here.
    const int art = -artId;
    DrawGumpArtAt(art, *frame, 0, 0);
    if (current_ > 0)
        DrawGumpArtAt(kPreviousArt, *frame, 0, 0);
    // The next corner is drawn only while the right page is not the last: with 5 pages and current
    // 4, the check 5 < 5 fails.
    if (current_ + 1 < pageCount_) {
        int32_t w = 0, h = 0;
        GetGumpArtSize(kNextArt, &w, &h);
        DrawGumpArtAt(kNextArt, *frame, width - w, 0);
    }
    const PixelSurface surface = BitmapSurface(*frame);
    const BlitRect clip{0, 0, frame->width, frame->height};
    if (current_ == 0) {
        FontManager::DrawString(78, 32, kTextFont, kLabelHue, "TITLE", surface, clip);
        FontManager::DrawString(88, 132, kTextFont, kLabelHue, "by", surface, clip);
    }
    const int h = lineHeight();
    // The caret is drawn only while the book is editable and holds the keyboard focus.
    const bool caretShown = editable() && CGumpManager::Focus() == this;
    const auto drawPage = [&](const BookPageText* p, int number, int left) {
        if (p == nullptr)
            return;
        int lineY = kTextTop;
        // Lines that would reach below kTextBottom stay in the page but are not drawn.
        for (size_t i = 0; i < p->lines.size() && lineY + h <= kTextBottom; ++i, lineY += h)
            FontManager::DrawString(left, lineY, kTextFont, kTextHue, p->lines[i].c_str(), surface, clip);
        const BookPageEditor::Caret& c = editor_->caret();
        if (!caretShown || !allPages_ || c.page + 1 != static_cast<size_t>(number))
            return;
        // The underscore sits 4 pixels below its line, after the width of the text left of the
        // column; past the last line the text before it is empty, so it sits at the left edge.
        const int caretY = kTextTop + static_cast<int>(c.line) * h + 4;
        const std::string before = c.line < p->lines.size() ? p->lines[c.line].substr(0, c.column) : std::string();
        if (caretY + h <= kTextBottom + 4)
            FontManager::DrawString(left + textWidth(kTextFont, before), caretY, kTextFont, kCaretHue, "_", surface, clip);
    };
    drawPage(leftPage(), current_, kLeftTextX);
    drawPage(rightPage(), current_ + 1, kRightTextX);
    const auto drawNumber = [&](int number, int centre) {
        const std::string text = std::to_string(number);
        FontManager::DrawString(centre - textWidth(kNumberFont, text) / 2, kNumberY, kNumberFont, kLabelHue,
                                text.c_str(), surface, clip);
    };
    // Each page number is centred on its x, and only for a page within the count.
    if (current_ >= 1 && current_ <= pageCount_)
        drawNumber(current_, kLeftNumberX);
    if (current_ + 1 <= pageCount_)
        drawNumber(current_ + 1, kRightNumberX);
    CGumpManager::AddDirty(OwnScreenRect());
}

void CBookGump::requestShownPages()
{
    if (allPages_)
        return;
    if (current_ >= 1 && current_ <= pageCount_)
        sendPageRequest(serial_, current_);
    if (current_ + 1 <= pageCount_)
        sendPageRequest(serial_, current_ + 1);
}

// Saving first sends the player's edits before an on-demand book's slots are cleared for the new
// pair.
void CBookGump::turnTo(int current)
{
    Save();
    current_ = current;
    const bool titlePage = current_ == 0;
    titleField_->visible = authorField_->visible = titlePage ? 1 : 0;
    if (!allPages_) {
        for (BookPageText& p : pages_)
            p = BookPageText{};
        requestShownPages();
    } else if (editable()) {
        // The caret stays on a page shown.
        const BookPageEditor::Caret& c = editor_->caret();
        const int number = static_cast<int>(c.page) + 1;
        if (number != current_ && number != current_ + 1)
            editor_->SetCaret({static_cast<size_t>(std::max(current_ == 0 ? 0 : current_ - 1, 0)), 0, 0});
    }
    PlayGumpSound(kBookSound);
    Redraw();
}

void CBookGump::NextPages()
{
    // With 6 pages and current 4, 5 >= 6 fails, so the book turns to 6; the right page is then
    // past the count and shows empty.
    if (current_ + 1 >= pageCount_)
        return;
    turnTo(current_ + 2);
}

void CBookGump::PreviousPages()
{
    if (current_ <= 0)
        return;
    turnTo(current_ - 2);
}

void CBookGump::Save()
{
    if (!editable())
        return;
    // Each save sends only what carries a changed flag, so saving again sends nothing new.
    saveHeader();
    for (size_t i = 0; i < pages_.size(); ++i)
        savePage(i);
}

void CBookGump::saveHeader()
{
    if (!editable() || !headerChanged_)
        return;
    // The flag is cleared before sending, so the header goes once per change.
    headerChanged_ = false;
    // Each field is read only while it is still a live gump; otherwise the last copy held is sent.
    if (titleField_ != nullptr && IsLiveGump(titleField_))
        title_ = titleField_->Text();
    if (authorField_ != nullptr && IsLiveGump(authorField_))
        author_ = authorField_->Text();
    std::array<uint8_t, 100> packet{};
    BuildBookHeaderPacket(packet.data(), serial_, title_.c_str(), author_.c_str());
    gamepackets::sendBuilt(packet.data());
}

void CBookGump::savePage(size_t slot)
{
    // Only a whole book is written in, so its slots are its pages in order.
    if (!editable() || slot >= pages_.size() || !pages_[slot].changed)
        return;
    pages_[slot].changed = false;
    // 13 bytes of head, then at most 20 lines of 79 characters and their terminators.
    std::vector<uint8_t> packet(13 + kBookPageSlots * kBookPageLineBytes);
    // At most kBookPageSlots lines are sent, each cut to kBookPageLineBytes - 1 so its terminator
    // fits.
    std::vector<std::string> lines(pages_[slot].lines.begin(),
                                   pages_[slot].lines.begin() +
                                       static_cast<std::ptrdiff_t>(std::min(pages_[slot].lines.size(), kBookPageSlots)));
    for (std::string& line : lines)
        line.resize(std::min(line.size(), kBookPageLineBytes - 1));
    // The page number is the slot plus one, since a whole book's slots are its pages in order.
    BuildBookPagePacket(packet.data(), serial_, static_cast<uint16_t>(slot + 1), lines);
    gamepackets::sendBuilt(packet.data());
}

void CBookGump::SetHeader(const std::string& title, const std::string& author)
{
    // A title or author the player changed goes to the server before its copy replaces it.
    saveHeader();
    title_ = title.substr(0, 59);
    author_ = author.substr(0, 29);
    titleField_->SetText(title_);
    authorField_->SetText(author_);
    // Cleared after the fields take the server's text, so that text counts as unchanged.
    headerChanged_ = false;
    Redraw();
}

void CBookGump::SetPage(int number, const std::vector<std::string>& lines)
{
    BookPageText* slot = pageSlot(number);
    // A page out of range, or an on-demand page no longer shown (such as a late answer after a
    // turn), is dropped.
    if (slot == nullptr)
        return;
    // A page the player wrote in goes to the server before its copy replaces it.
    if (editable())
        savePage(static_cast<size_t>(number - 1));
    slot->lines.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(lines.size(), kBookPageSlots)));
    for (std::string& line : slot->lines)
        line.resize(std::min(line.size(), kBookPageLineBytes - 1));
    slot->changed = false;
    // An on-demand slot is always one of the pair shown; a whole book redraws only for a page in
    // view.
    if (!allPages_ || number == current_ || number == current_ + 1)
        Redraw();
}

bool CBookGump::onPreviousCorner(int px, int py) const
{
    int32_t w = 0, h = 0;
    GetGumpArtSize(kPreviousArt, &w, &h);
    return px >= 0 && py >= 0 && px < w && py < h;
}

bool CBookGump::onNextCorner(int px, int py) const
{
    int32_t w = 0, h = 0;
    GetGumpArtSize(kNextArt, &w, &h);
    // The next corner is the size of its art, placed against the window's right edge.
    return px >= width - w && px < width && py >= 0 && py < h;
}

bool CBookGump::HitTest(int px, int py)
{
    // The text areas are the pages' whatever the letters' pixels: a press between letters places the caret.
    if (py >= kTextTop && py <= kTextBottom && px > kLeftTextX && px <= kRightTextX + kTextWidth && px < width &&
        py < height)
        return true;
    return CDraggableGump::HitTest(px, py);
}

void CBookGump::OnLButtonDown(int px, int py)
{
    // The base handler may take the window away, so the caret is placed only if the reference
    // still holds it.
    const GumpRef<CGump> self = this;
    CDraggableGump::OnLButtonDown(px, py);
    if (self != nullptr)
        placeCaret(px, py);
}

void CBookGump::placeCaret(int px, int py)
{
    if (!editable() || py < kTextTop || py > kTextBottom)
        return;
    int left = 0, number = 0;
    // The left area starts just past x 38, while the right area includes x 224 itself.
    if (px > kLeftTextX && px <= kLeftTextX + kTextWidth && leftPage() != nullptr) {
        left = kLeftTextX;
        number = current_;
    } else if (px >= kRightTextX && px <= kRightTextX + kTextWidth && rightPage() != nullptr) {
        left = kRightTextX;
        number = current_ + 1;
    } else {
        return;
    }
    const BookPageText& p = *page(number);
    const size_t line = std::min(static_cast<size_t>((py - kTextTop) / lineHeight()), p.lines.size());
    size_t column = 0;
    if (line < p.lines.size()) {
        // The characters that fit left of the press.
        const std::string& text = p.lines[line];
        // For example, if "ab" is 10 pixels wide and "abc" 16, a press 12 pixels in stops at
        // column 2.
        while (column < text.size() && textWidth(kTextFont, text.substr(0, column + 1)) <= px - left)
            ++column;
    }
    editor_->SetCaret({static_cast<size_t>(number - 1), line, column});
    CGumpManager::SetFocus(this);
    Redraw();
}

void CBookGump::OnChar(uint16_t character)
{
    if (!editable() || titleField_ == nullptr)
        return;
    uint16_t key = character;
    // Codes below 0xE000, other than backspace and enter, are turned into 8-bit codes, and any
    // below 32 are dropped; codes from 0xE000 up go to the editor as they are.
    if (character < 0xE000 && character != BookPageEditor::kBackspace && character != BookPageEditor::kEnter) {
        const int code = EightBitCodeOfTypedChar(character);
        if (code < 32)
            return;
        key = static_cast<uint16_t>(code);
    }
    // A key the editor refuses changes nothing, so the window is not redrawn.
    if (!editor_->Key(key))
        return;
    // The caret may have gone to a page not shown (a line pushed on, an arrow): the book turns to it.
    const int number = static_cast<int>(editor_->caret().page) + 1;
    if (number != current_ && number != current_ + 1)
        turnTo(number & ~1);
    Redraw();
}

void CBookGump::OnChildChanged(CGump* child)
{
    if (child == titleField_ || child == authorField_)
        headerChanged_ = true;
}

void CBookGump::OnSingleClick(int px, int py)
{
    if (onNextCorner(px, py))
        NextPages();
    else if (current_ > 0 && onPreviousCorner(px, py))
        PreviousPages();
}

void CBookGump::OnDoubleClick(int px, int py)
{
    // A double click on a corner jumps: the title page, or the last pair of pages.
    if (current_ > 0 && onPreviousCorner(px, py))
        turnTo(0);
    else if (onNextCorner(px, py) && current_ + 1 < pageCount_)
        turnTo(pageCount_ & ~1);
}

CBookGump* FindBookGump(uint32_t serial)
{
    // Only top-level gumps that are not closing are searched.
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (g->IsKind(GumpKind::Book) != 0 && !g->closing)
            if (auto* book = dynamic_cast<CBookGump*>(g); book != nullptr && book->serial() == serial)
                return book;
    return nullptr;
}

void OpenBookGump(uint32_t serial, const std::string& title, const std::string& author, int pageCount, bool allPages,
                  bool writable)
{
    // A second open of the same serial changes only the header; the page count and mode stay as
    // they were.
    if (CBookGump* open = FindBookGump(serial)) {
        open->SetHeader(title, author);
        return;
    }
    if (allPages) {
        size_t whole = 0;
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (auto* open = dynamic_cast<CBookGump*>(g); open != nullptr && !g->closing && open->allPages())
                ++whole;
        // The message is logged once for each run of refusals, and logged again only after a whole
        // book has been allowed to open.
        static bool fullSaid = false;
        if (whole >= CBookGump::kMostWholeBooks) {
            if (!fullSaid)
                KZReport::message("OpenBookGump: %zu whole books are open, the most there may be: no other opens until "
                                  "one closes.\n",
                                  whole);
            fullSaid = true;
            return;
        }
        fullSaid = false;
    }
    auto* book = new CBookGump(0, 0, CBookGump::kBookArt, serial, title, author, pageCount, allPages, writable);
    book->AttachToParent(nullptr);
    CGumpManager::AddDirty(book->TreeRect());
}

void FillBookPage(uint32_t serial, int page, const std::vector<std::string>& lines)
{
    // Without a window for the serial, the page is dropped.
    if (CBookGump* open = FindBookGump(serial))
        open->SetPage(page, lines);
}
