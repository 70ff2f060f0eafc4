/** @file The messenger window frame: tiled frame art, a title, header lines, buttons by kind and placement code, a content area; and the question and notice boxes built on it. */
#pragma once

#include "client/gumps/framework/chat_widgets.h"

#include <array>
#include <functional>
#include <string>

class CButtonGump;

/**
 * The x of a frame button by its placement code (1-9): W the window's width, w the button's, B the
 * width of the frame's top-right art. Code 0 and unknown codes give -1 (placed by the frame itself).
 */
int HtmlButtonX(int code, int windowWidth, int buttonWidth, int border);

/**
 * The frame every messenger window shares. The window is drawn into its own bitmap on every size
 * change: frame art 2600-2608, the title, the caption and the header lines. Buttons are added by
 * kind (0-14; the id of a button is its kind and its press goes to HandleButtonPress) with a
 * placement code along the bottom edge. Minimized, the window is the messenger icon (art 4000
 * while unread mail waits, else 4001); a double click on it restores the window with sound 0x51.
 * Main thread only.
 */
class HTMLGump : public CChatFrameGump {
public:
    static constexpr int kButtonKinds = 15;
    enum Header { kTo = 0, kFrom = 1, kDate = 2, kSubject = 3 };
    static constexpr size_t kMaxText = 256;

    /** A window at (x, y) of at least the minimum size; attached at the top level. */
    HTMLGump(int x, int y, int width, int height, int kind);
    ~HTMLGump() override;

    /** Adds the button of a kind at a placement code; a kind outside 0-14, or one already added, is ignored. */
    CButtonGump* AddButton(int kind, int code);
    CButtonGump* Button(int kind) const;
    int ButtonCode(int kind) const;
    void SetTitle(std::u16string_view title, bool centre);
    const std::u16string& Title() const { return title_; }
    void SetCaption(std::u16string_view caption);
    const std::u16string& Caption() const { return caption_; }
    void SetHeader(int line, bool shown, std::u16string_view value);
    /** The label drawn right of the check box (kind 14) in the input colour. */
    void SetCheckBoxLabel(std::u16string_view label);
    void SetMinimumSize(int width, int height);
    int MinimumWidth() const { return minWidth_; }
    int MinimumHeight() const { return minHeight_; }
    /** The kind the opener gave (the question kind of the question and notice boxes). */
    int Kind() const { return kind_; }
    /** The content area: below the header lines, above the bottom border, inside the side borders. */
    GumpRect ContentRect() const;
    /** The y (in the window) at which a shown header line is drawn; -1 for a line not shown. */
    int HeaderLineY(int line) const;

    /** A value of 0 or less keeps the present one; the size is raised to the minimum, the frame drawn, the parts placed. */
    void Resize(int width, int height, int flag) override;
    void Relayout() { Resize(width, height, 0); }

    /** The answer of a question box the window opened; true when the asking window may close. */
    virtual bool QuestionAnswered(int kind, int value, int index);
    /** Sets the disabled flags of the picture buttons; called at the start of every draw. */
    virtual void UpdateButtonStates() {}

    void Draw(const GumpCanvas& canvas) override;
    bool HitTest(int x, int y) override;
    CGump* GetGumpAt(int x, int y, CGump* excluded) override;
    void OnLButtonDown(int x, int y) override;
    /** Closes the window, as its close button does. */
    void OnRButtonUp(int x, int y) override;
    void OnChar(uint16_t character) override;
    void HandleButtonPress(int buttonId) override;
    GumpTraits Traits() const override { return {GumpKind::Plain, GumpFlag::ChatFramed}; }

protected:
    /** Places the content widgets in the content area (after every size change). */
    virtual void LayoutContent(const GumpRect& /*content*/) {}
    /** The widget typed characters go to, or null. */
    virtual CGump* ContentWidget() const { return nullptr; }

private:
    void drawFrame();
    void placeButtons();
    int headerBottom() const;

    std::u16string title_;
    bool centreTitle_ = false;
    std::u16string caption_;
    std::u16string checkLabel_;
    std::array<bool, 4> headerShown_{};
    std::array<std::u16string, 4> headerValue_{};
    std::array<CButtonGump*, kButtonKinds> buttons_{};
    std::array<int, kButtonKinds> codes_{};
    int minWidth_ = 320;
    int minHeight_ = 160;
    int kind_ = 0;
    int iconArt_ = 0;
};

/**
 * The question box (yes: id 3, no: id 4) and the notice box (one button, id 3) of the messenger
 * windows: a text of at most 256 units on a window of at least 150 x 100. Yes (or the notice's
 * button) asks the owner's QuestionAnswered(kind, 0, 0) and closes the box when that returns
 * true; a box without owner runs its `answered` action (when set) and closes at once. No closes
 * the box.
 */
class CMessengerBoxGump : public HTMLGump {
public:
    enum BoxButton { kYes = 3, kNo = 4 };
    CMessengerBoxGump(HTMLGump* owner, bool question, int kind, std::u16string_view text, int x, int y, int width,
                      int height);

    const std::u16string& Text() const { return text_; }
    bool IsQuestion() const { return question_; }
    std::function<void()> answered;

    void HandleButtonPress(int buttonId) override;

private:
    GumpRef<HTMLGump> owner_;
    bool question_;
    std::u16string text_;
};

/** A question box of width x height centred on a rectangle of the screen. */
CMessengerBoxGump* OpenQuestionBox(HTMLGump* owner, int kind, std::u16string_view text, const GumpRect& over);
/** A notice box of width x height centred on a rectangle of the screen. */
CMessengerBoxGump* OpenNoticeBox(HTMLGump* owner, int kind, std::u16string_view text, const GumpRect& over);
/**
 * The question a messenger window asks about itself: a 260 x 190 box centred in the window, a
 * child of it (it moves and goes with the window); yes answers the window's QuestionAnswered.
 */
CMessengerBoxGump* OpenChildQuestionBox(HTMLGump* owner, int kind, std::u16string_view text);
