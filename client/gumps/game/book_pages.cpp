/** @file The book's page editor: typing, wrapping, and lines flowing between pages. */
#include "client/gumps/game/book_pages.h"

#include <algorithm>
#include <optional>
#include <utility>

BookPageEditor::BookPageEditor(std::vector<BookPageText>& pages, Measure measure, int wrapWidth, size_t pageLines)
    : pages_(pages), measure_(std::move(measure)), wrapWidth_(wrapWidth),
      pageLines_(std::clamp<size_t>(pageLines, 1, kBookPageSlots))
{
}

void BookPageEditor::SetCaret(const Caret& caret)
{
    caret_ = caret;
    clampCaret();
}

void BookPageEditor::clampCaret()
{
    if (pages_.empty()) {
        caret_ = {};
        return;
    }
    caret_.page = std::min(caret_.page, pages_.size() - 1);
    const auto& lines = pages_[caret_.page].lines;
    caret_.line = std::min(caret_.line, lines.size());
    caret_.column = caret_.line < lines.size() ? std::min(caret_.column, lines[caret_.line].size()) : 0;
}

bool BookPageEditor::fits(const std::string& text) const
{
    return text.size() < kBookPageLineBytes && measure_(text) <= wrapWidth_;
}

size_t BookPageEditor::wrapPoint(const std::string& text) const
{
    size_t n = 0;
    while (n < text.size() && fits(text.substr(0, n + 1)))
        ++n;
    n = std::max<size_t>(n, 1);
    const size_t blank = text.rfind(' ', n - 1);
    // After the last blank that fits; a word longer than the line is cut where the line ends.
    return blank != std::string::npos && blank + 1 < text.size() && blank > 0 ? blank + 1 : n;
}

void BookPageEditor::insertLine(size_t page, size_t at, std::string text)
{
    auto& lines = pages_[page].lines;
    at = std::min(at, lines.size());
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(text));
    pages_[page].changed = true;
    if (caret_.page == page && caret_.line >= at)
        ++caret_.line;
    // A page past its room pushes its last line to the top of the next one, which may push on.
    for (size_t p = page; p < pages_.size() && pages_[p].lines.size() > pageLines_; ++p) {
        auto& full = pages_[p].lines;
        std::string last = std::move(full.back());
        full.pop_back();
        const bool caretFollows = caret_.page == p && caret_.line >= full.size();
        if (p + 1 == pages_.size()) {
            // The last page has no page after it: the line is dropped.
            if (caretFollows)
                caret_ = {p, full.size() - 1, full.back().size()};
            break;
        }
        auto& next = pages_[p + 1].lines;
        next.insert(next.begin(), std::move(last));
        pages_[p + 1].changed = true;
        if (caretFollows)
            caret_ = {p + 1, caret_.line - full.size(), caret_.column};
        else if (caret_.page == p + 1)
            ++caret_.line;
    }
    clampCaret();
}

void BookPageEditor::removeLine(size_t page, size_t at)
{
    auto& lines = pages_[page].lines;
    if (at >= lines.size())
        return;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
    pages_[page].changed = true;
    if (caret_.page == page && caret_.line > at)
        --caret_.line;
    // The page has room again: the next page's first line comes back, and that page pulls in turn.
    for (size_t p = page; p + 1 < pages_.size(); ++p) {
        auto& next = pages_[p + 1].lines;
        if (next.empty() || pages_[p].lines.size() >= pageLines_)
            break;
        pages_[p].lines.push_back(std::move(next.front()));
        next.erase(next.begin());
        pages_[p].changed = pages_[p + 1].changed = true;
        if (caret_.page == p + 1) {
            if (caret_.line == 0)
                caret_ = {p, pages_[p].lines.size() - 1, caret_.column};
            else
                --caret_.line;
        }
    }
    clampCaret();
}

void BookPageEditor::wrapLine(size_t page, size_t line)
{
    // Each pass cuts one line in two; the rest is wrapped again where it went (a proportional
    // font can leave it too wide). A line has fewer than 80 characters, so this ends.
    for (int guard = 0; guard < static_cast<int>(kBookPageLineBytes); ++guard) {
        if (page >= pages_.size() || line >= pages_[page].lines.size())
            return;
        std::string& text = lineAt(page, line);
        if (fits(text))
            return;
        const size_t cut = wrapPoint(text);
        std::string rest = text.substr(cut);
        text.erase(cut);
        pages_[page].changed = true;
        const bool caretMoves = caret_.page == page && caret_.line == line && caret_.column > cut;
        const size_t column = caretMoves ? caret_.column - cut : 0;
        insertLine(page, line + 1, std::move(rest));
        if (caretMoves) {
            // The caret goes with the rest: it is the line after this one, on this page or pushed on.
            if (line + 1 < pages_[page].lines.size())
                caret_ = {page, line + 1, column};
            else if (page + 1 < pages_.size())
                caret_ = {page + 1, 0, column};
            clampCaret();
        }
        if (line + 1 < pages_[page].lines.size()) {
            ++line;
        } else {
            ++page;
            line = 0;
        }
    }
}

void BookPageEditor::join(size_t pageA, size_t lineA, size_t pageB, size_t lineB)
{
    const std::string a = lineAt(pageA, lineA);
    const std::string joined = a + lineAt(pageB, lineB);
    caret_ = {pageA, lineA, a.size()};
    if (fits(joined)) {
        lineAt(pageA, lineA) = joined;
        pages_[pageA].changed = true;
        removeLine(pageB, lineB);
        caret_ = {pageA, lineA, a.size()};
        return;
    }
    // Too long together: the first line takes what fits of the second.
    const size_t cut = wrapPoint(joined);
    if (cut <= a.size())
        return;
    lineAt(pageA, lineA) = joined.substr(0, cut);
    lineAt(pageB, lineB) = joined.substr(cut);
    pages_[pageA].changed = pages_[pageB].changed = true;
}

bool BookPageEditor::noRoomFrom(size_t page) const
{
    // A line added here pushes one on from each full page to the next: it is lost only when this
    // page and every page after it are full.
    return roomFrom(page) == 0;
}

size_t BookPageEditor::roomFrom(size_t page) const
{
    size_t room = 0;
    for (size_t p = page; p < pages_.size(); ++p)
        if (pages_[p].lines.size() < pageLines_)
            room += pageLines_ - pages_[p].lines.size();
    return room;
}

size_t BookPageEditor::wrappedLines(std::string text) const
{
    // As wrapLine cuts it: one piece at a time, the rest wrapped again.
    size_t lines = 1;
    for (size_t guard = 0; guard < kBookPageLineBytes && !text.empty() && !fits(text); ++guard) {
        text.erase(0, wrapPoint(text));
        ++lines;
    }
    return lines;
}

void BookPageEditor::typeCharacter(char c)
{
    const size_t page = caret_.page;
    const size_t count = pages_[page].lines.size();
    if (caret_.line >= count) {
        // A new line: none when the pages from here to the end are full.
        if (noRoomFrom(page))
            return;
        insertLine(page, count, std::string(1, c));
        // The caret, after the line not written yet, is now after the new line's character.
        if (caret_.line > 0)
            caret_ = {caret_.page, caret_.line - 1, 1};
        clampCaret();
        return;
    }
    std::string& text = lineAt(page, caret_.line);
    text.insert(caret_.column, 1, c);
    // A character that wraps its line adds as many lines as the wrapped line needs past its own
    // (a line wider than the page, as a server page may hold, needs several): refused when the
    // pages from here on have no room for them all, since the last page would drop the rest.
    if (!fits(text) && wrappedLines(text) - 1 > roomFrom(page)) {
        text.erase(caret_.column, 1);
        return;
    }
    ++caret_.column;
    pages_[page].changed = true;
    wrapLine(page, caret_.line);
}

void BookPageEditor::newLine()
{
    const size_t page = caret_.page, line = caret_.line;
    if (noRoomFrom(page))
        return;
    const size_t count = pages_[page].lines.size();
    if (line >= count) {
        insertLine(page, count, std::string());
        return;
    }
    std::string& text = lineAt(page, line);
    std::string rest = text.substr(caret_.column);
    text.erase(caret_.column);
    pages_[page].changed = true;
    caret_.column = text.size();
    insertLine(page, line + 1, std::move(rest));
    // The caret goes down with the rest of the line, on this page or at the top of the next.
    if (line + 1 < pages_[page].lines.size())
        caret_ = {page, line + 1, 0};
    else if (page + 1 < pages_.size())
        caret_ = {page + 1, 0, 0};
    clampCaret();
}

void BookPageEditor::backspace()
{
    const size_t page = caret_.page, line = caret_.line;
    const size_t count = pages_[page].lines.size();
    if (line >= count) {
        moveLeft();
        return;
    }
    if (caret_.column > 0) {
        lineAt(page, line).erase(caret_.column - 1, 1);
        --caret_.column;
        pages_[page].changed = true;
        return;
    }
    if (line > 0) {
        join(page, line - 1, page, line);
        return;
    }
    if (page > 0) {
        const size_t before = pages_[page - 1].lines.size();
        if (before > 0)
            join(page - 1, before - 1, page, 0);
        else
            caret_ = {page - 1, 0, 0};
    }
}

void BookPageEditor::deleteForward()
{
    const size_t page = caret_.page, line = caret_.line;
    const auto& lines = pages_[page].lines;
    if (line >= lines.size())
        return;
    if (caret_.column < lines[line].size()) {
        lineAt(page, line).erase(caret_.column, 1);
        pages_[page].changed = true;
        return;
    }
    const size_t column = caret_.column;
    if (line + 1 < lines.size())
        join(page, line, page, line + 1);
    else if (page + 1 < pages_.size() && !pages_[page + 1].lines.empty())
        join(page, line, page + 1, 0);
    caret_ = {page, line, column};
    clampCaret();
}

void BookPageEditor::moveLeft()
{
    if (caret_.column > 0) {
        --caret_.column;
    } else if (caret_.line > 0) {
        --caret_.line;
        caret_.column = lineAt(caret_.page, caret_.line).size();
    } else if (caret_.page > 0) {
        const auto& lines = pages_[caret_.page - 1].lines;
        caret_ = {caret_.page - 1, lines.empty() ? 0 : lines.size() - 1, lines.empty() ? 0 : lines.back().size()};
    }
}

void BookPageEditor::moveRight()
{
    const auto& lines = pages_[caret_.page].lines;
    if (caret_.line < lines.size() && caret_.column < lines[caret_.line].size())
        ++caret_.column;
    else if (caret_.line < lines.size())
        caret_ = {caret_.page, caret_.line + 1, 0};
    else if (caret_.page + 1 < pages_.size())
        caret_ = {caret_.page + 1, 0, 0};
}

void BookPageEditor::moveUp()
{
    if (caret_.line > 0)
        --caret_.line;
    else if (caret_.page > 0)
        caret_ = {caret_.page - 1, pages_[caret_.page - 1].lines.empty() ? 0 : pages_[caret_.page - 1].lines.size() - 1,
                  caret_.column};
    clampCaret();
}

void BookPageEditor::moveDown()
{
    if (caret_.line < pages_[caret_.page].lines.size())
        ++caret_.line;
    else if (caret_.page + 1 < pages_.size())
        caret_ = {caret_.page + 1, 0, caret_.column};
    clampCaret();
}

bool BookPageEditor::Key(uint16_t key)
{
    if (pages_.empty())
        return false;
    clampCaret();
    switch (key) {
    case kBackspace: backspace(); break;
    case kEnter: newLine(); break;
    case kDelete: deleteForward(); break;
    case kLeft: moveLeft(); break;
    case kRight: moveRight(); break;
    case kUp: moveUp(); break;
    case kDown: moveDown(); break;
    case kHome: caret_.column = 0; break;
    case kEnd:
        caret_.column = caret_.line < pages_[caret_.page].lines.size() ? lineAt(caret_.page, caret_.line).size() : 0;
        break;
    default:
        if (key < 32 || key > 255)
            return false;
        typeCharacter(static_cast<char>(key));
        break;
    }
    clampCaret();
    return true;
}
