/** @file The chat widgets: a list of coloured UTF-16 lines, a scroll bar, border strips, a drop-down menu and a prompt dialog, with the window base they report to. */
#pragma once

#include "client/core/gump_services.h"
#include "client/gumps/framework/gump.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class ChatTextBox;
class ChatScrollBar;
class ChatDialog;

/**
 * While one of these lives, every chat text box measures and draws with PopupHelpTextFont instead
 * of the chat font settings. The popup help window holds one around each of its own calls into its
 * text box; the switch is never left on past the scope.
 */
class HelpTextFontScope {
public:
    HelpTextFontScope();
    ~HelpTextFontScope();
    HelpTextFontScope(const HelpTextFontScope&) = delete;
    HelpTextFontScope& operator=(const HelpTextFontScope&) = delete;

private:
    bool previous_;
};
/** True while a HelpTextFontScope lives. */
bool HelpTextFontOn();

/**
 * The Unicode font state a chat text box works in: the chat font, space width and plain style
 * (or the popup help font while its scope is on), the caller's state put back at the end.
 */
class ChatFontScope {
public:
    ChatFontScope();
    ~ChatFontScope();
    ChatFontScope(const ChatFontScope&) = delete;
    ChatFontScope& operator=(const ChatFontScope&) = delete;

private:
    int32_t font_;
    int32_t space_;
    uint32_t style_;
};

/**
 * The base of the windows built from the chat widgets. The widgets report to the window that
 * holds them through these operations; each does nothing here. A window of this kind moves when
 * it is dragged by a spot no child takes.
 */
class CChatFrameGump : public CGump {
public:
    /** A line of a selectable box was clicked. */
    virtual void LineChosen(const std::u16string& text, ChatTextBox* box);
    /** A box's scroll position or height changed (after every change). */
    virtual void ScrollChanged(int position, int total, int notify);
    /** Enter in an editing box (or a text put in that ends in '$'); true starts a new empty line. */
    virtual bool Submit(const std::u16string& text, ChatTextBox* box);
    /** The thumb of a scroll bar was dragged to position out of range. */
    virtual void ScrollBarMoved(int position, int range, ChatScrollBar* bar);
    /** A scroll bar's up or down button. */
    virtual void ScrollBarStep(bool down, ChatScrollBar* bar);
    virtual void DialogCancelled(ChatDialog* dialog);
    /** OK on a dialog: its first input and its second (null when it has one input). */
    virtual void DialogDone(ChatDialog* dialog, const std::u16string& first, const std::u16string* second);

    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnDrag(int x, int y) override;
    bool HitTest(int x, int y) override;
    GumpTraits Traits() const override { return {GumpKind::Plain, GumpFlag::ChatFramed}; }

protected:
    CChatFrameGump() = default;

    // For a window that minimizes to an icon (frame 1): its picture or its icon, a hit anywhere
    // on the size it shows, and a double press that restores it.
    /** Draws frame 0 with the children, or the icon alone while minimized. */
    void DrawPictureOrIcon(const GumpCanvas& canvas);
    /** A point on the window's shown size (the icon's while minimized). */
    bool HitsShownSize(int x, int y) const;
    /** While minimized only the window itself is hit. */
    CGump* GumpAtShownSize(int x, int y, CGump* excluded);
    /** Notes a press; true when it is the second of a double press on the minimized window. */
    bool MinimizedDoublePress();

    bool dragging_ = false;

private:
    uint32_t lastPress_ = 0;
    bool pressedBefore_ = false;
};

/**
 * A list of coloured UTF-16 lines, newest at the bottom, with pixel scrolling. It may wrap its
 * lines to its width, let a click select a line (drawn inverted) and edit its newest line (the
 * caret). It keeps at most its maximum of lines: a new line past it drops the oldest. Each change
 * redraws the box's own picture and tells its window the scroll position (ScrollChanged).
 */
class ChatTextBox : public CGump, public CFocusedControl {
public:
    static constexpr int kRowHeight = 18;
    /** An edited line takes a typed character while it holds at most this many units. */
    static constexpr size_t kMostEditedUnits = 1022;

    struct Line {
        std::u16string text;
        uint16_t colour = 0;
        uint16_t second = 0;
        /** The characters drawn in the second colour, both included; -1, -1 for none. */
        int first = -1;
        int last = -1;
        int height = kRowHeight;
        /** The first three letters of the line's language, or empty. */
        char tag[4] = {};
    };

    /** background: a colour (0 or more) or minus a gump art id tiled behind the text. */
    ChatTextBox(CChatFrameGump* parent, bool wrap, bool selectable, int maxLines, int notify, int32_t background);
    ~ChatTextBox() override;

    /** Places the box (at least 1 x 1), lays its lines out again and redraws. */
    void SetRect(int x, int y, int width, int height);
    void AddLine(const std::u16string& text, uint16_t colour, uint16_t second, int first, int last, const char* tag);
    /** Updates the colours, range and tag of the first line with this text; adds the line when there is none. */
    void SetOrAddLine(const std::u16string& text, uint16_t colour, uint16_t second, int first, int last,
                      const char* tag);
    /** Removes the first line with this text; false when there is none. */
    bool RemoveLine(const std::u16string& text);
    void Clear();
    /** The newest line's text becomes text (a line is made when there is none); a text ending in '$' is submitted. */
    void SetText(const std::u16string& text);
    /** Appends to the newest line's text; a text then ending in '$' is submitted. */
    void AppendText(const std::u16string& text);
    void ScrollTo(int pixels);
    /** Scrolls to position * total / range when both are positive. */
    void ScrollToFraction(int position, int range);
    /** One row down or up. */
    void ScrollStep(bool down);
    /** The newest line's text (empty when there is none). */
    std::u16string GetText() const;
    /** The newest line's height in pixels (a row when there is none). */
    int GetLineHeight() const;
    /** The width of a text in the box's font. */
    int GetTextWidth(const std::u16string& text) const;
    /** The index of the selected line counted from the oldest, or -1. */
    int GetSelectedLine() const { return selected_; }
    /** The index (from the oldest) of the line drawn at y inside the box, or -1. */
    int LineAt(int py) const { return lineAt(py); }
    /** Makes the box an editing one: the caret at the end of its newest line. */
    void StartEditing();

    const std::deque<Line>& Lines() const { return lines_; }
    int TotalHeight() const { return total_; }
    int ScrollPosition() const { return scroll_; }
    bool AtBottom() const { return scroll_ >= total_; }
    int Caret() const { return caret_; }
    int MaxLines() const { return maxLines_; }
    /** Draws the box's picture again now. */
    void Redraw();

    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    /** Passed on to the window. */
    void OnRButtonUp(int x, int y) override;
    void OnChar(uint16_t character) override;
    bool HitTest(int x, int y) override;
    void EndEditOnFocusLoss() override;
    /** The caret shows only while the box has the keyboard. */
    void OnFocusGained() override { changed(); }
    CFocusedControl* AsFocusedControl() override { return caret_ >= 0 ? this : nullptr; }
    GumpTraits Traits() const override
    {
        return {GumpKind::Plain, GumpFlags(GumpFlag::Opaque).with(GumpFlag::InputControl, caret_ >= 0)};
    }

    // CFocusedControl
    bool IsSingleLine() const override { return false; }
    bool IsMultiLine() const override { return true; }
    void OnTypedChar(uint16_t character) override { OnChar(character); }
    bool TakesRawKeys() const override { return false; }
    void OnRawKey(uint32_t, uint32_t) override {}

private:
    int measure(const std::u16string& text) const;
    void changed();
    void submit();
    /** The line index (from the oldest) at y, or -1. */
    int lineAt(int y) const;

    CChatFrameGump* owner_;
    bool wrap_;
    bool selectable_;
    int maxLines_;
    int notify_;
    int32_t background_;
    std::deque<Line> lines_;
    int total_ = 0;
    int scroll_ = 0;
    int caret_ = -1;
    int selected_ = -1;
    bool editing_ = false;
};

/**
 * A vertical scroll bar: an up button (art 250/251) at the top, a down button (252/253) at the
 * bottom and a thumb (254) over a background tiled from art 256. The buttons call the window's
 * ScrollBarStep, dragging the thumb its ScrollBarMoved.
 */
class ChatScrollBar : public CGump {
public:
    enum Button { kUp = 1, kDown = 2 };
    explicit ChatScrollBar(CChatFrameGump* parent);

    /** Places the bar at (x, y) with this height; the width is the buttons'. */
    void Place(int x, int y, int height);
    /** Moves the thumb to position out of range (a range of 0 counts as 1). */
    void SetThumb(int position, int range);
    /** The thumb's top inside the bar. */
    int ThumbTop() const { return thumbTop_; }
    /** The span the thumb's top moves in: from trackTop() to trackTop() + trackLength(). */
    int TrackTop() const;
    int TrackLength() const;

    void HandleButtonPress(int buttonId) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnDrag(int x, int y) override;
    bool HitTest(int x, int y) override;

private:
    void redraw();
    CChatFrameGump* owner_;
    CGump* up_ = nullptr;
    CGump* down_ = nullptr;
    int thumbTop_ = 0;
    int grab_ = -1;
};

/** A strip tiled from one gump art: the art's width by the length when vertical, the length by its height otherwise. */
class ChatBorder : public CGump {
public:
    ChatBorder(CGump* parent, bool vertical, int art, int x, int y, int length);
    void Place(int x, int y, int length);

private:
    bool vertical_;
    int art_;
};

/**
 * A drop-down list of labels (at most 11 rows of 18 pixels shown, as wide as the widest label)
 * with four border strips and a scroll bar. A chosen label goes to the window that opened the
 * menu (LineChosen, with the menu's box), and the menu closes.
 */
class ChatMenu : public CChatFrameGump {
public:
    static constexpr int kRowsShown = 11;
    /** The most rows a menu keeps: a longer list loses its first rows. */
    static constexpr int kMostRows = 2048;
    ChatMenu(CChatFrameGump* owner, int x, int y, const std::vector<std::u16string>& labels, uint16_t colour,
             int32_t background);
    ChatTextBox* Box() const { return box_; }

    void LineChosen(const std::u16string& text, ChatTextBox* box) override;
    void ScrollChanged(int position, int total, int notify) override;
    void ScrollBarMoved(int position, int range, ChatScrollBar* bar) override;
    void ScrollBarStep(bool down, ChatScrollBar* bar) override;

private:
    CChatFrameGump* owner_;
    ChatTextBox* box_ = nullptr;
    ChatScrollBar* bar_ = nullptr;
};

/**
 * A prompt box: a title, a prompt and an input line, optionally a second prompt and input, an OK
 * (2714/2715) and a cancel button (2708/2709), inside border strips. It is 200 x 200 or larger to
 * fit, centred on its owner (or the 640 x 480 screen). OK or Enter in an input closes it done,
 * cancel closes it cancelled; then its owner hears DialogDone or DialogCancelled, and a dialog
 * without an owner calls its done action with its first input when it was not cancelled.
 */
class ChatDialog : public CChatFrameGump {
public:
    enum Button { kCancel = 0, kOk = 1 };
    ChatDialog(CChatFrameGump* owner, int value, const std::u16string& title, const std::u16string& prompt,
               const std::u16string* secondPrompt, uint16_t colour, int32_t background);
    ~ChatDialog() override;

    int Value() const { return value_; }
    bool Cancelled() const { return cancelled_; }
    ChatTextBox* Input(int which) const { return which == 0 ? input_ : second_; }
    /** What a dialog without an owner does with its first input on OK. */
    std::function<void(const std::u16string& first)> doneWithoutOwner;

    /** Closes the dialog: done (OK) or cancelled. */
    void Finish(bool ok);
    void HandleButtonPress(int buttonId) override;
    bool Submit(const std::u16string& text, ChatTextBox* box) override;
    /** Its background colour is drawn, black included. */
    GumpTraits Traits() const override { return {GumpKind::Plain, GumpFlag::ChatFramed | GumpFlag::Opaque}; }

private:
    CChatFrameGump* owner_;
    int value_;
    bool cancelled_ = true;
    bool finished_ = false;
    ChatTextBox* input_ = nullptr;
    ChatTextBox* second_ = nullptr;
};
