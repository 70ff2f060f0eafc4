/** @file The one-buffer UTF-16 text editor of the profile and help escalation windows. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

/**
 * A UTF-16 text with a caret, edited by the typed-character codes: Backspace (8) deletes before
 * the caret, Delete (kKeyDelete) at it; Left and Right move one; Home and Up go to the start,
 * End and Down to the end; Tab (9) does nothing; Escape (27) is reported for the window to drop
 * its focus; Enter (13) and every character the font can draw are inserted at the caret while
 * the text is shorter than its limit.
 */
class WideTextEditor {
public:
    enum class Result { None, Changed, CaretMoved, Escape };

    /** limit: the most characters the text may reach by typing (a text set longer is kept whole). */
    explicit WideTextEditor(size_t limit) : limit_(limit) {}

    /** One typed code; drawable answers whether the font has a character's glyph. */
    Result Key(uint16_t code, const std::function<bool(char16_t)>& drawable);
    /** The text, whole even past the limit, with the caret at its end. */
    void SetText(const std::u16string& text);
    const std::u16string& Text() const { return text_; }
    size_t Caret() const { return caret_; }
    void CaretToEnd() { caret_ = text_.size(); }
    void CaretToStart() { caret_ = 0; }
    size_t Limit() const { return limit_; }

private:
    std::u16string text_;
    size_t caret_ = 0;
    size_t limit_;
};
