/** @file The 8-bit multi-line text editor. */
#include "client/gumps/framework/text_editor8.h"

#include "client/data/font_manager.h"
#include "client/gumps/framework/input_control.h"

#include <algorithm>

// Limits below 1 are raised to 1, so the editor always allows at least one line of at least one
// byte.
TextEditor8::TextEditor8(int font, int wrapWidth, size_t maxLines, size_t maxLineBytes)
    : font_(font), wrap_(wrapWidth), maxLines_(std::max<size_t>(maxLines, 1)), maxLineBytes_(std::max<size_t>(maxLineBytes, 1))
{
}

// Sums each byte's glyph width, counting a negative width as 0; the bytes are read unsigned so
// that codes 128 to 255 index the font.
int TextEditor8::Width(const std::string& text) const
{
    int sum = 0;
    for (unsigned char c : text)
        sum += std::max(FontManager::GetCharWidth(font_, c), 0);
    return sum;
}

// Returns the first index where the running width passes x, so a character counts only when it
// fits whole: with widths 5, 5, 5 and x = 7 the sum first passes 7 at index 1, which is returned.
// A line past the end gives 0, and an x past the text gives its length.
size_t TextEditor8::ColumnAt(size_t line, int x) const
{
    if (line >= lines_.size())
        return 0;
    const std::string& text = lines_[line];
    int sum = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        sum += std::max(FontManager::GetCharWidth(font_, static_cast<unsigned char>(text[i])), 0);
        if (sum > x)
            return i;
    }
    return text.size();
}

bool TextEditor8::drawable(uint16_t code) const
{
    // Control codes and anything above 255 never go in, since a line holds single bytes.
    return code >= 32 && code < 256 && FontManager::HasGlyph(font_, code) != 0;
}

void TextEditor8::SetLines(const std::vector<std::string>& lines)
{
    lines_.clear();
    for (const std::string& l : lines) {
        if (lines_.size() == maxLines_)
            break;
        // Each line ends at its first NUL byte or at the line bytes, whichever comes first; find
        // gives npos when there is no NUL, so then only the byte limit cuts.
        lines_.push_back(l.substr(0, std::min(l.find('\0'), maxLineBytes_)));
    }
    // Rewrapping runs before the caret is set, so the caret lands at the end of the lines as they
    // are after wrapping.
    rewrap(0);
    line_ = lines_.empty() ? 0 : lines_.size() - 1;
    column_ = lines_.empty() ? 0 : lines_.back().size();
}

void TextEditor8::SetCaret(size_t line, size_t column)
{
    // The line may equal the line count, the place after the last line, where clampColumn sets the
    // column to 0.
    line_ = std::min(line, lines_.size());
    column_ = column;
    clampColumn();
}

void TextEditor8::clampColumn()
{
    column_ = line_ < lines_.size() ? std::min(column_, lines_[line_].size()) : 0;
}

void TextEditor8::rewrap(size_t from)
{
    for (size_t k = from; k < lines_.size(); ++k) {
        std::string& text = lines_[k];
        // Where the width (or the line's bytes) runs out.
        size_t over = text.size();
        int sum = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            sum += std::max(FontManager::GetCharWidth(font_, static_cast<unsigned char>(text[i])), 0);
            // A line also breaks once its bytes reach the line limit, even if the width has not
            // run out.
            if (sum > wrap_ || i >= maxLineBytes_) {
                over = i;
                break;
            }
        }
        if (over >= text.size())
            continue;
        // Example: in "hello world" with the width running out at index 8, the last space before
        // it is at 5, so the cut is at 6 and "world" moves down. A line with no usable space is
        // cut where the width ran out, at least 1 byte in, so each pass shortens it.
        size_t cut = text.rfind(' ', over > 0 ? over - 1 : 0);
        cut = cut != std::string::npos && cut > 0 && cut < over ? cut + 1 : std::max<size_t>(over, 1);
        std::string rest = text.substr(cut);
        text.resize(cut);
        // A caret past the cut follows the moved text onto the next line; a caret exactly at the
        // cut stays at the end of this line.
        if (line_ == k && column_ > cut) {
            ++line_;
            column_ -= cut;
        }
        // The rest goes in front of the next line, which the loop's next pass wraps in turn, so
        // one insertion can ripple down several lines.
        if (k + 1 < lines_.size()) {
            lines_[k + 1] = rest + lines_[k + 1];
        } else if (lines_.size() < maxLines_) {
            lines_.push_back(rest);
        } else {
            // At the line limit the rest leaves the editor; the hook's answer is not used here, so
            // the text is gone either way.
            if (overflow_)
                overflow_(rest);
            if (line_ >= lines_.size()) {
                // The caret was in what went: it stays at the end of the last line.
                line_ = lines_.size() - 1;
                column_ = lines_[line_].size();
            }
        }
    }
    clampColumn();
}

TextEditor8::Result TextEditor8::Key(uint16_t code)
{
    switch (code) {
    case 8:
        // The place after the last line has no text, so Backspace there falls to the join case,
        // which only moves the caret to the end of the line above.
        if (column_ > 0 && line_ < lines_.size()) {
            lines_[line_].erase(--column_, 1);
        } else if (line_ > 0) {
            const size_t joined = line_ - 1;
            column_ = lines_[joined].size();
            if (line_ < lines_.size()) {
                lines_[joined] += lines_[line_];
                lines_.erase(lines_.begin() + static_cast<long>(line_));
            }
            line_ = joined;
        } else {
            return Result::None;
        }
        // A single empty line left by the edit is removed, so an emptied editor has no lines.
        if (lines_.size() == 1 && lines_[0].empty())
            lines_.clear();
        rewrap(line_);
        return Result::Changed;
    case 13:
        // Enter is refused once the lines reach limit - 1: with a limit of 5, four lines refuse
        // it.
        if (lines_.size() + 1 >= maxLines_)
            return Result::None;
        if (line_ >= lines_.size()) {
            lines_.emplace_back();
        } else {
            std::string rest = lines_[line_].substr(column_);
            lines_[line_].resize(column_);
            lines_.insert(lines_.begin() + static_cast<long>(line_) + 1, rest);
        }
        ++line_;
        column_ = 0;
        return Result::Changed;
    case kKeyPageUp: line_ = 0; clampColumn(); return Result::CaretMoved;
    case kKeyPageDown: line_ = lines_.empty() ? 0 : lines_.size() - 1; clampColumn(); return Result::CaretMoved;
    case kKeyHome: column_ = 0; return Result::CaretMoved;
    case kKeyEnd: clampColumn(); column_ = line_ < lines_.size() ? lines_[line_].size() : 0; return Result::CaretMoved;
    case kKeyLeft:
        if (column_ > 0) {
            --column_;
        } else if (line_ > 0) {
            --line_;
            column_ = lines_[line_].size();
        }
        return Result::CaretMoved;
    case kKeyRight:
        if (line_ < lines_.size() && column_ < lines_[line_].size()) {
            ++column_;
        } else if (line_ + 1 < lines_.size()) {
            ++line_;
            column_ = 0;
        }
        return Result::CaretMoved;
    case kKeyUp:
        if (line_ > 0)
            --line_;
        clampColumn();
        return Result::CaretMoved;
    case kKeyDown:
        if (line_ + 1 < lines_.size())
            ++line_;
        clampColumn();
        return Result::CaretMoved;
    default: break;
    }
    if (!drawable(code))
        return Result::None;
    // Typing in the place after the last line starts a new line, refused on the same limit as
    // Enter unless there are no lines yet.
    if (line_ >= lines_.size()) {
        if (lines_.size() + 1 >= maxLines_ && !lines_.empty())
            return Result::None;
        lines_.emplace_back();
        line_ = lines_.size() - 1;
        column_ = 0;
    }
    lines_[line_].insert(column_, 1, static_cast<char>(code));
    ++column_;
    // Rewrapping from the caret's line can carry the caret down along with the character that just
    // went in.
    rewrap(line_);
    return Result::Changed;
}
