/** @file The scroll-column window: column background, minimize button, resize handle and resize outline, thumb, arrows, drag to move. */
#pragma once

#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/draggable_gump.h"

class CThumbGump;

/** The windows whose resize handles open the resize outline, each with its own limits. */
enum class ResizeKind {
    /** Skills window, journal, tips, profile, escalation text. */
    TextWindow,
    /** A bulletin board message. */
    BoardMessage,
    /** The game-master chat, messenger, chat and party windows. */
    ChatWindow,
    /** The chat window's text pane (the handle's window is the pane, its parent the chat window). */
    ChatPane,
};

/** The smallest and largest size a resize may give, and the value handed back to the window. */
struct ResizeLimits {
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    int value = 0;
};

/** The limits of a window of that kind, from its present place and size and the screen's size. */
ResizeLimits ResizeLimitsFor(ResizeKind kind, const CGump& window);

/**
 * The outline a resize handle opens: four white 2-pixel edges over the window, following the
 * pointer while the button is held; on release the window's Resize gets the new size and the
 * value, and the outline closes. The pointer never hits it and closing by kind spares it; a
 * window closed under it is left alone at the release.
 */
class CResizeGump : public CGump {
public:
    /** Over owner at (x, y); its first size comes from the pointer, and it takes the mouse capture. */
    CResizeGump(int x, int y, int width, int height, int minWidth, int minHeight, int maxWidth, int maxHeight,
                CGump* owner, int value);
    ~CResizeGump() override;

    bool HitTest(int, int) override { return false; }
    void OnDrag(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    GumpTraits Traits() const override { return {GumpKind::Plain, GumpFlag::NotClosable}; }

    /** The size the window gets at the release: the pointer's place in the window, held to the limits, even. */
    void Follow(int pointerX, int pointerY);
    /** The window it resizes, or null once that window is gone. */
    CGump* Owner() const { return owner_; }
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    int previousWidth = 0, previousHeight = 0;

private:
    void drawEdges();
    GumpRef<CGump> owner_;
    int value_ = 0;
};

/** Opens the resize outline over window with the limits of its kind; the outline, or null. */
CResizeGump* OpenResizeGump(CGump& window, ResizeKind kind);

/** The pressed-for-size corner of a window (art 2094, 2095 while held): a press opens the resize outline. */
class CResizeHandleGump : public CButtonGump {
public:
    CResizeHandleGump(int x, int y, CGump* owner, ResizeKind kind);
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;

private:
    ResizeKind kind_;
};

/**
 * The base of the tall scroll windows (journal, tips, profile, escalation, the skills window):
 * the column of art 2080 as background, a minimize button at (137, 0) that shows the minimized
 * picture, a resize handle at the bottom, a scroll thumb (art 31) at (256, 72) and, when asked
 * for, the up and down arrows (2084, 2085). Its Resize moves the children in the right half by
 * the width change and those in the lower half by the height change (the width rounded up to a
 * multiple of 8) and draws again. A drag moves it; a double click on the minimized picture
 * restores it; a right click closes it. Main thread only.
 */
class CColumnWindow : public CDraggableGump {
public:
    /** Where the parts go; the defaults are the text windows'. Gaps are measured up from the handle's top. */
    struct Layout {
        bool minimize = true;
        bool arrows = true;
        int thumbX = 256, thumbY = 72, thumbArt = 31, trackGap = 56;
        int upX = 249, upY = 56, downX = 249, downGap = 52;
        int handleX = 137;
        ResizeKind resize = ResizeKind::TextWindow;
    };

    static constexpr int kColumnArt = 2080, kMinimizeArt = 2093, kHandleArt = 2094, kHandlePressedArt = 2095;
    static constexpr int kThumbArt = 31, kUpArt = 2084, kDownArt = 2085, kRuleArt = 2091;
    enum ColumnButton { kMinimizeButton = 9001, kScrollUpButton, kScrollDownButton };

    /** The column's width: art 2080's, rounded up to a multiple of 8. */
    static int ColumnWidth();

    void Draw(const GumpCanvas& canvas) override;
    bool HitTest(int x, int y) override;
    void OnDoubleClick(int x, int y) override;
    void Resize(int width, int height, int flag) override;
    void HandleButtonPress(int buttonId) override;

    /** Draws the background and the content now (Draw does when marked). */
    void Redraw();
    /** Marks the content for drawing before the next frame. */
    void Invalidate() { dirty_ = true; }
    CThumbGump* Thumb() const { return thumb_; }
    CButtonGump* ScrollUpButton() const { return up_; }
    CButtonGump* ScrollDownButton() const { return down_; }
    CButtonGump* MinimizeButton() const { return minimize_; }
    CResizeHandleGump* ResizeHandle() const { return handle_; }
    /** The thumb's track length (its travel in pixels), at least 1. */
    int TrackLength() const;

protected:
    /** Width ColumnWidth(), height 300, at (x, y); the picture minimizedArt while minimized. */
    CColumnWindow(int x, int y, int minimizedArt, bool arrows);
    CColumnWindow(int x, int y, int minimizedArt, const Layout& layout);
    /** The content over the background (called by Redraw). */
    virtual void DrawContent(GumpBitmap& frame) = 0;
    /** The arrows and a repeat press on them. */
    virtual void OnScrollUp() {}
    virtual void OnScrollDown() {}
    /** The column, the rules of art 2091 at its top and bottom. */
    virtual void DrawColumnBackground(GumpBitmap& frame) const;

private:
    CThumbGump* thumb_ = nullptr;
    CButtonGump* up_ = nullptr;
    CButtonGump* down_ = nullptr;
    CButtonGump* minimize_ = nullptr;
    CResizeHandleGump* handle_ = nullptr;
    bool dirty_ = true;
};
