/** @file The journal window: the text manager's last 100 lines in a scroll column, scrolled by pixels. */
#pragma once

#include "client/gumps/framework/column_window.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/render/text_manager.h"

/**
 * The single journal window (gump id 7). It shows the journal from its first shown line, that
 * line's wrapped text scrolled up by a pixel offset; 8-bit lines in font 9 with their hue, 16-bit
 * lines in the Unicode font in their hue's text colour. The arrows move 6 pixels, a press in the
 * track column pages 10 lines on every second tick while held, the thumb picks a line by the
 * share of the summed wrapped heights. The stay toggle keeps the view where it is when lines
 * come; turning it off goes to the end. Main thread only.
 */
class CTextGump final : public CColumnWindow, public JournalView {
public:
    static constexpr int kStayButton = 1, kScrollStep = 6, kPageEntries = 10;
    static constexpr int kTitleArt = 2090, kStayArt = 2092, kMinimizedArt = 2096;

    CTextGump(int x, int y);
    ~CTextGump() override;

    // The journal's view of the window.
    const JournalEntry* FirstShown() const override { return first_; }
    void SetFirstShown(const JournalEntry* entry) override;
    bool Held() const override;
    void ScrollToEnd() override;
    void SyncThumb() override;
    void Redraw() override { CColumnWindow::Redraw(); }

    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnMouseTick() override;
    bool OnDragStart(int px, int) override { return !paging_ && (px < width - 48 || px > width - 25); }
    void OnThumbMove(int position, int range, CGump* thumb) override;
    void Resize(int width, int height, int flag) override;
    void HandleButtonPress(int buttonId) override;
    GumpTraits Traits() const override { return {GumpKind::Text}; }

    /** The text area (right and bottom excluded). */
    GumpRect TextArea() const;
    /** A line's height wrapped to the text area's width (at least 1). */
    int WrappedHeight(const JournalEntry& entry) const;
    int Offset() const { return offset_; }
    CButtonGump* StayButton() const { return stay_; }
    void ScrollDown();
    void ScrollUp();
    /** One page: 10 lines back (up) or on. */
    void Page(bool up);

protected:
    void DrawContent(GumpBitmap& frame) override;
    void OnScrollUp() override { ScrollUp(); }
    void OnScrollDown() override { ScrollDown(); }

private:
    void hold();
    /** The view whose scrolled height from the oldest line is at (clamped to the end). */
    void showFrom(int64_t scrolled);
    int64_t scrolledHeight() const;
    int64_t totalHeight() const;

    const JournalEntry* first_ = nullptr;
    int offset_ = 0;
    CButtonGump* stay_ = nullptr;
    bool paging_ = false;
    bool pageUp_ = false;
    int pageY_ = 0;
    int pagingTicks_ = 0;
};

/** The journal window, or null. */
CTextGump* FindJournalGump();
/** The factory of gump id 7: the journal window at the request's place (none while one is open). */
CGump* MakeJournalGump(const GumpOpenRequest& request);
