/** @file The one-buffer UTF-16 text editor. */
#include "client/gumps/framework/text_editor16.h"

#include "client/gumps/framework/input_control.h"

WideTextEditor::Result WideTextEditor::Key(uint16_t code, const std::function<bool(char16_t)>& drawable)
{
    switch (code) {
    case 8:
        if (caret_ == 0)
            return Result::None;
        // The caret steps back before the erase, so the unit before the caret is removed and the
        // caret stays on the same spot in the shorter text.
        text_.erase(--caret_, 1);
        return Result::Changed;
    case kKeyDelete:
        if (caret_ >= text_.size())
            return Result::None;
        text_.erase(caret_, 1);
        return Result::Changed;
    case 9: return Result::None;
    case 27: return Result::Escape;
    case kKeyEnd:
    // Down behaves like End, and Up like Home below, because there is only one line.
    case kKeyDown: caret_ = text_.size(); return Result::CaretMoved;
    case kKeyHome:
    case kKeyUp: caret_ = 0; return Result::CaretMoved;
    case kKeyLeft:
        if (caret_ > 0)
            --caret_;
        return Result::CaretMoved;
    case kKeyRight:
        if (caret_ < text_.size())
            ++caret_;
        return Result::CaretMoved;
    default: break;
    }
    if (code >= kSpecialKeyBase && code <= kSpecialKeyBase + 0xFF)
        return Result::None; // other special keys
    // Code 13 is let through even though it is below 32. Any other unit needs a drawable test that
    // exists and accepts it.
    if (code != 13 && (code < 32 || !drawable || !drawable(static_cast<char16_t>(code))))
        return Result::None;
    // The limit counts UTF-16 units; at the limit new input is refused, while deleting keys still
    // work.
    if (text_.size() >= limit_)
        return Result::None;
    // The unit goes in at the caret, and the caret then moves to just after it.
    text_.insert(caret_++, 1, static_cast<char16_t>(code));
    return Result::Changed;
}

void WideTextEditor::SetText(const std::u16string& text)
{
    text_ = text;
    // Setting the text puts the caret at its end.
    caret_ = text_.size();
}
