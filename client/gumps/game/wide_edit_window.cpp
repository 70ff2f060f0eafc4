/** @file The scroll-column windows that type UTF-16 text. */
#include "client/gumps/game/wide_edit_window.h"

#include "client/data/gump_art.h"
#include "client/data/unicode_font.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/thumb_gump.h"

#include <algorithm>

// The column window is built with false as its last argument and the editor with limit; editing
// stays off and the scroll at 0 until a click and a draw change them.
CWideEditWindow::CWideEditWindow(int x0, int y0, int minimizedArt, size_t limit)
    : CColumnWindow(x0, y0, minimizedArt, false), editor_(limit)
{
}

CWideEditWindow::~CWideEditWindow()
{
    // A window that still holds the keyboard focus gives it up first, so the manager is not left
    // pointing at a destroyed control.
    if (CGumpManager::Focus() == this)
        CGumpManager::KillFocus();
}

void CWideEditWindow::OnLButtonUp(int px, int py)
{
    // Read before the base handler runs, since that handler may advance the click tracker this
    // test depends on.
    const bool single = clicks().state() == 1 && !clicks().dragging();
    CColumnWindow::OnLButtonUp(px, py);
    // Editing starts only in an open (not minimized), editable window that is not already editing;
    // scroll_ jumps to the last measured range so the end of the text, where the caret now is,
    // comes into view.
    if (single && minimized == 0 && Editable() && !editing_) {
        CGumpManager::SetFocus(this);
        editing_ = true;
        editor_.CaretToEnd();
        scroll_ = scrollRange_;
        Invalidate();
    }
}

void CWideEditWindow::EndEditOnFocusLoss()
{
    if (!editing_)
        return;
    editing_ = false;
    Invalidate();
}

void CWideEditWindow::OnTypedChar(uint16_t character)
{
    if (!editing_)
        return;
    // Font 1 is used both for the glyph test here and for the drawing; the caller's font is put
    // back afterwards.
    const int32_t font = UnicodeGetFont();
    UnicodeSetFont(1);
    const WideTextEditor::Result r = editor_.Key(character, [](char16_t c) { return UnicodeHasGlyph(c); });
    UnicodeSetFont(font);
    // Escape gives up the focus instead of clearing editing_ here, so editing ends through the
    // focus loss.
    if (r == WideTextEditor::Result::Escape) {
        CGumpManager::KillFocus();
        return;
    }
    if (r != WideTextEditor::Result::None)
        Invalidate();
}

void CWideEditWindow::OnThumbMove(int position, int range, CGump*)
{
    // Scales the thumb's position to a pixel offset in 64 bits, with a negative position taken as
    // 0 and the range as at least 1: position 50 of range 100 with scrollRange_ 300 gives 150.
    const int next = static_cast<int>(static_cast<int64_t>(std::max(position, 0)) * scrollRange_ / std::max(range, 1));
    if (next != scroll_) {
        scroll_ = next;
        Invalidate();
    }
}

int CWideEditWindow::DrawEditedText(const PixelSurface& surface, int x0, int y0, int wrap, uint16_t colour,
                                    const BlitRect& clip, int& caretBottom) const
{
    const std::u16string& text = editor_.Text();
    const int textHeight = UnicodeDrawStringWrapped(surface, wrap, text.c_str(), x0, y0, colour, clip, false);
    if (editing_) {
        int32_t cx = 0, cy = 0;
        // The caret sits where the wrapped text would end if cut at the caret's index.
        UnicodeGetStringWrapEndXY(static_cast<int32_t>(editor_.Caret()), text.c_str(), wrap, &cx, &cy);
        UnicodeDrawString(surface, u"_", x0 + cx, y0 + cy, colour, clip);
        caretBottom = y0 + cy + kUnicodeLineHeight;
    }
    // At least one line tall, so an empty text still leaves room for the caret.
    return std::max(textHeight, kUnicodeLineHeight);
}

void CWideEditWindow::DrawContent(GumpBitmap& frame)
{
    const int32_t font = UnicodeGetFont();
    UnicodeSetFont(1);
    // Drawn again (twice at most) when a caret below the area or a scroll past the content moves the scroll.
    GumpBitmap background = frame;
    for (int pass = 0; pass < 3; ++pass) {
        int caretBottom = -1;
        const int contentHeight = DrawScrolled(frame, caretBottom);
        const int shown = ClipBottom() - ClipTop();
        // With content 500 tall, 200 shown and no slack the range is 300; content shorter than the
        // area gives 0.
        scrollRange_ = std::max(contentHeight - shown + ScrollSlack(), 0);
        int wanted = std::min(scroll_, scrollRange_);
        // A caret bottom at 230 under a clip bottom of 200, with scroll_ 10, asks for 40.
        if (caretBottom > ClipBottom())
            wanted = scroll_ + caretBottom - ClipBottom();
        if (wanted == scroll_ || pass == 2)
            break;
        scroll_ = std::max(wanted, 0);
        frame = background;
    }
    UnicodeSetFont(font);
    // With nothing to scroll the thumb sits at 0 of a range of 1.
    if (CThumbGump* thumb = Thumb())
        thumb->SetPosition(scrollRange_ > 0 ? scroll_ : 0, std::max(scrollRange_, 1));
}

void DrawArtBarAt(GumpBitmap& frame, int art, int x0, int y0, int right)
{
    // The end pieces count as 0 wide when their width is negative; a middle width of 0 or less
    // skips the repeat, which would otherwise never advance.
    const int lw = std::max(GumpArtWidth(art), 0), mw = GumpArtWidth(art + 1), rw = std::max(GumpArtWidth(art + 2), 0);
    DrawGumpArtAt(art, frame, x0, y0);
    if (mw > 0)
        for (int at = x0 + lw; at < right - rw; at += mw)
            DrawGumpArtAt(art + 1, frame, at, y0);
    // The right piece is drawn last so it ends exactly at right, over any overhanging middle tile.
    DrawGumpArtAt(art + 2, frame, right - rw, y0);
}
