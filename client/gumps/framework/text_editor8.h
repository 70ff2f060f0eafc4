/** @file The 8-bit multi-line text editor that wraps its lines at a pixel width (bulletin board bodies, book pages). */
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/**
 * Lines of 8-bit text in one font with a caret (line, column), edited by the typed-character
 * codes. A character the font can draw goes in at the caret; a line wider than the wrap width
 * is cut at its last space before the width (or where the width runs out) and the rest goes in
 * front of the next line, down to the last line the limit allows; what the last line pushes out
 * goes to the overflow hook (a book's next page), else it is dropped. Backspace at a line's start
 * joins it to the line above; Enter splits the line at the caret (while fewer than limit - 1 lines
 * exist); Left and Right cross line ends; Up and Down move a line; Home and End go to the line's
 * ends; Page Up and Page Down to the first and last line. The caret may stand on the line after
 * the last (column 0): typing there starts a new line. Main thread only.
 */
class TextEditor8 {
public:
    enum class Result { None, Changed, CaretMoved };
    /** Receives the text the last line pushed out; true when it was taken. */
    using OverflowHook = std::function<bool(const std::string& pushedOut)>;
    static constexpr uint16_t kKeyPageUp = 0xE021, kKeyPageDown = 0xE022;

    /** font: the 8-bit font measured; wrapWidth in pixels; maxLines and the bytes a line may hold. */
    TextEditor8(int font, int wrapWidth, size_t maxLines, size_t maxLineBytes = 79);

    Result Key(uint16_t code);
    /** The lines as given (each cut to the line bytes, at most maxLines), rewrapped, the caret at the end. */
    void SetLines(const std::vector<std::string>& lines);
    const std::vector<std::string>& Lines() const { return lines_; }
    size_t CaretLine() const { return line_; }
    size_t CaretColumn() const { return column_; }
    /** Puts the caret at (line, column), held to the lines (line may be the one after the last). */
    void SetCaret(size_t line, size_t column);
    void SetWrapWidth(int width) { wrap_ = width; }
    int WrapWidth() const { return wrap_; }
    size_t MaxLines() const { return maxLines_; }
    void SetOverflowHook(OverflowHook hook) { overflow_ = std::move(hook); }
    /** The pixel width of a text in the editor's font. */
    int Width(const std::string& text) const;
    /** The column of line whose text up to it fits x pixels. */
    size_t ColumnAt(size_t line, int x) const;

private:
    /** Cuts too-wide lines from line on, pushing their rest down. */
    void rewrap(size_t line);
    bool drawable(uint16_t code) const;
    void clampColumn();

    int font_;
    int wrap_;
    size_t maxLines_;
    size_t maxLineBytes_;
    std::vector<std::string> lines_;
    size_t line_ = 0;
    size_t column_ = 0;
    OverflowHook overflow_;
};
