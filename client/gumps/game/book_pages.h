/** @file A book's text pages and their editing: a small line editor per page, lines wrapped at a pixel width, and the flow of lines between pages. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/** A book page keeps at most this many lines, each of at most kBookPageLineBytes - 1 characters. */
inline constexpr size_t kBookPageSlots = 20;
inline constexpr size_t kBookPageLineBytes = 80;

/** One text page of a book: its lines and whether the player changed it since it was last sent. */
struct BookPageText {
    std::vector<std::string> lines;
    bool changed = false;
};

/**
 * The editing of a book's pages, kept apart from the window so that it can stand on any per-page
 * line editor. A line never grows past the wrap width (in pixels, by the given measure) nor past
 * 79 characters: typing past that moves the rest of the line, from its last blank, onto a new line
 * below. A page holds at most `pageLines` lines: a line pushed below a full page moves to the top
 * of the next page, which may push on in turn; an edit that would push a line off the last page
 * (every page from its own to the last full) is refused, so no written line is lost. A line
 * removed from a page pulls the next page's first line back (and so on to the end of the book).
 * Every page an edit touches is marked changed.
 *
 * The caret is a page, a line and a column; a line equal to the page's line count is the start of
 * a line not written yet. Main thread only; the pages are the caller's and must outlive the editor.
 */
class BookPageEditor {
public:
    using Measure = std::function<int(const std::string&)>;

    struct Caret {
        size_t page = 0;
        size_t line = 0;
        size_t column = 0;
        bool operator==(const Caret&) const = default;
    };

    /** Special keys arrive as this base plus the virtual-key code (the frame's typed-character map). */
    static constexpr uint16_t kBackspace = 8, kEnter = 13, kLeft = 0xE025, kUp = 0xE026, kRight = 0xE027,
                              kDown = 0xE028, kHome = 0xE024, kEnd = 0xE023, kDelete = 0xE02E;

    BookPageEditor(std::vector<BookPageText>& pages, Measure measure, int wrapWidth, size_t pageLines);

    /** Puts the caret at a place (held to the pages, lines and line length). */
    void SetCaret(const Caret& caret);
    const Caret& caret() const { return caret_; }
    size_t pageLines() const { return pageLines_; }

    /** A typed character (32-255) or special key; false for a key the editor does not take. */
    bool Key(uint16_t key);

private:
    std::string& lineAt(size_t page, size_t line) { return pages_[page].lines[line]; }
    void clampCaret();
    void typeCharacter(char c);
    void newLine();
    void backspace();
    void deleteForward();
    void moveLeft();
    void moveRight();
    void moveUp();
    void moveDown();
    /** Inserts a line on a page; a page past its room pushes its last line on. */
    void insertLine(size_t page, size_t at, std::string text);
    /** Removes a line from a page, which pulls the next page's first line back. */
    void removeLine(size_t page, size_t at);
    /** Splits a line too long for the page at its wrap point; the rest goes on a new line below. */
    void wrapLine(size_t page, size_t line);
    /** Where a line that does not fit is cut: after its last blank that fits, else at what fits. */
    size_t wrapPoint(const std::string& text) const;
    bool fits(const std::string& text) const;
    /** This page and every page after it are full: a line added here would push the book's last line out. */
    bool noRoomFrom(size_t page) const;
    /** The lines free on this page and every page after it. */
    size_t roomFrom(size_t page) const;
    /** The lines a text takes once wrapped (a line wider than the page may take several). */
    size_t wrappedLines(std::string text) const;
    /** Joins line b onto line a (the caret at the seam); the join is wrapped again when too long. */
    void join(size_t pageA, size_t lineA, size_t pageB, size_t lineB);

    std::vector<BookPageText>& pages_;
    Measure measure_;
    int wrapWidth_;
    size_t pageLines_;
    Caret caret_;
};
