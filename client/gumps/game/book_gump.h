/** @file The book window: title and author, the text pages two at a time, page turning and the page requests, editing a writable book and sending it back. */
#pragma once

#include "client/core/gump_services.h"
#include "client/gumps/framework/draggable_gump.h"
#include "client/gumps/game/book_pages.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CInputControlGump;

/**
 * An open book. A book is either sent whole (every page arrives; the player may write in it when
 * it is writable) or read on demand (the window asks for the two pages it is about to show and
 * keeps only those). The current page is the left page's number, always even: 0 shows the title
 * page with the title and author fields on the left, and the right page is current + 1. The
 * window finds its book by serial and never holds the world's object, so a book the world drops
 * leaves a window that still shows and sends what it had. Main thread only.
 */
class CBookGump : public CDraggableGump, public CFocusedControl {
public:
    /** The most pages a book shows (a page count past it is cut): a whole book keeps every page. */
    static constexpr int kMostPages = 1000;
    /** The most whole books open at once: each may hold every page full, 2 MB of text. */
    static constexpr size_t kMostWholeBooks = 8;
    static constexpr int kBookArt = 510, kPreviousArt = 511, kNextArt = 512;
    static constexpr int kTextFont = 4, kNumberFont = 9;
    /** Lines are wrapped at this width; a page holds the lines whose heights stay within kPageHeight. */
    static constexpr int kWrapWidth = 156, kPageHeight = 178;
    static constexpr int kBookSound = 85;

    CBookGump(int x, int y, int art, uint32_t serial, const std::string& title, const std::string& author,
              int pageCount, bool allPages, bool writable);
    ~CBookGump() override;

    bool HitTest(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnChar(uint16_t character) override;
    void OnChildChanged(CGump* child) override;
    void OnSingleClick(int x, int y) override;
    void OnDoubleClick(int x, int y) override;
    GumpTraits Traits() const override { return {GumpKind::Book}; }
    void EndEditOnFocusLoss() override { Redraw(); }
    void OnFocusGained() override { Redraw(); }
    CFocusedControl* AsFocusedControl() override { return editable() ? this : nullptr; }

    bool IsSingleLine() const override { return false; }
    bool IsMultiLine() const override { return true; }
    void OnTypedChar(uint16_t character) override { OnChar(character); }
    bool TakesRawKeys() const override { return false; }
    void OnRawKey(uint32_t, uint32_t) override {}

    /** Paints the open book: corners, the title page or the left page, the right page, the page numbers and the caret. */
    void Redraw();
    /** Turns to the next pair of pages (unless the right page is the last) or the previous one (unless on the title page). */
    void NextPages();
    void PreviousPages();
    /** A book sent whole and writable sends a changed title and author (0x93) and every changed page (0x66). */
    void Save();

    /** A second header for the open book: a changed title and author are sent first, then the server's are shown. */
    void SetHeader(const std::string& title, const std::string& author);
    /**
     * A page's lines from the server: the page's slot (a whole book's page, or one of the two
     * shown) takes them; a page the player changed is sent first.
     */
    void SetPage(int number, const std::vector<std::string>& lines);

    uint32_t serial() const { return serial_; }
    int currentPage() const { return current_; }
    int pageCount() const { return pageCount_; }
    bool allPages() const { return allPages_; }
    bool writable() const { return writable_; }
    /** The player may type into the pages and the header: the book was sent whole and is writable. */
    bool editable() const { return allPages_ && writable_; }
    bool headerChanged() const { return headerChanged_; }
    const std::string& title() const { return title_; }
    const std::string& author() const { return author_; }
    /** The pages shown: the left page is none on the title page, the right page none past the last. */
    const BookPageText* leftPage() const;
    const BookPageText* rightPage() const;
    /** The text page of a number (1-based) while the book holds it, else null. */
    const BookPageText* page(int number) const;
    CInputControlGump* titleField() const { return titleField_; }
    CInputControlGump* authorField() const { return authorField_; }
    /** The caret: its page (the page number less 1), line and column, while the book is written in. */
    const BookPageEditor::Caret& caret() const { return editor_->caret(); }
    /** The lines a page holds: those whose height stays within kPageHeight (at most 20). */
    size_t pageLines() const { return editor_->pageLines(); }

private:
    BookPageText* pageSlot(int number);
    /** Packet 0x93 when the title or author changed; packet 0x66 when the page of a slot changed. */
    void saveHeader();
    void savePage(size_t slot);
    /** Shows the pair of pages whose left page is `current` (even): saved first, the fields shown on the title page, the pages loaded. */
    void turnTo(int current);
    /** An on-demand book asks for the pages shown (page current when 1 or more, current + 1 within the count). */
    void requestShownPages();
    bool onPreviousCorner(int x, int y) const;
    bool onNextCorner(int x, int y) const;
    /** A press in a text area of a writable book takes the keyboard focus and places the caret. */
    void placeCaret(int x, int y);
    int lineHeight() const;

    uint32_t serial_ = 0;
    int current_ = 0;
    int pageCount_ = 0;
    bool allPages_ = false;
    bool writable_ = false;
    bool headerChanged_ = false;
    std::string title_, author_;
    std::vector<BookPageText> pages_;
    std::unique_ptr<BookPageEditor> editor_;
    CInputControlGump* titleField_ = nullptr;
    CInputControlGump* authorField_ = nullptr;
};

/** The open book window of a serial, or null. */
CBookGump* FindBookGump(uint32_t serial);
/**
 * 0x93: the book's window opens at (0, 0) (at most kMostPages pages; a whole book not while
 * kMostWholeBooks are open, one logged line), or the open one of the book
 * takes the new title and author.
 */
void OpenBookGump(uint32_t serial, const std::string& title, const std::string& author, int pageCount, bool allPages,
                  bool writable);
/** 0x66: a page's lines go to the book's open window; without one they are dropped. */
void FillBookPage(uint32_t serial, int page, const std::vector<std::string>& lines);
