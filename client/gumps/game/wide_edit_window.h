/** @file The scroll-column windows that type UTF-16 text: the character profile and the help escalation. */
#pragma once

#include "client/core/gump_services.h"
#include "client/gumps/framework/column_window.h"
#include "client/gumps/framework/text_editor16.h"
#include "client/gumps/framework/gump_manager.h"

#include <cstdint>
#include <string>

struct PixelSurface;
struct BlitRect;

/**
 * A column window with one UTF-16 text the player may type into (when Editable): a single click
 * (a release that is no double click) takes the keyboard focus and shows the caret, the keys go
 * to the editor, Escape or the loss of the focus ends editing. The content is scrolled by a
 * pixel offset that the thumb sets; a caret below the visible area scrolls it into view.
 */
class CWideEditWindow : public CColumnWindow, public CFocusedControl {
public:
    ~CWideEditWindow() override;

    bool Editing() const { return editing_; }
    const WideTextEditor& Editor() const { return editor_; }
    int Scroll() const { return scroll_; }
    int ScrollRange() const { return scrollRange_; }

    void OnLButtonUp(int x, int y) override;
    void OnThumbMove(int position, int range, CGump* thumb) override;
    CFocusedControl* AsFocusedControl() override { return editing_ ? this : nullptr; }
    void EndEditOnFocusLoss() override;
    void OnChar(uint16_t character) override { OnTypedChar(character); }

    // The focused control.
    bool IsSingleLine() const override { return false; }
    bool IsMultiLine() const override { return true; }
    void OnTypedChar(uint16_t character) override;
    bool TakesRawKeys() const override { return false; }
    void OnRawKey(uint32_t, uint32_t) override {}

protected:
    CWideEditWindow(int x, int y, int minimizedArt, size_t limit);
    virtual bool Editable() const { return true; }
    /** Draws the content at the present scroll; returns the content's height and sets caretBottom (-1 without caret). */
    virtual int DrawScrolled(GumpBitmap& frame, int& caretBottom) = 0;
    /** The visible area's top and bottom in the window. */
    virtual int ClipTop() const = 0;
    virtual int ClipBottom() const = 0;
    /** Extra room below the content that the scroll may reach. */
    virtual int ScrollSlack() const { return 0; }
    void DrawContent(GumpBitmap& frame) override;
    /** The edited text wrapped at (x, y) in colour, with the caret "_" while editing; its height. */
    int DrawEditedText(const PixelSurface& surface, int x, int y, int wrap, uint16_t colour, const BlitRect& clip,
                       int& caretBottom) const;

    WideTextEditor editor_;
    int scroll_ = 0;
    int scrollRange_ = 0;
    bool editing_ = false;
};

/** Draws art, art + 1 repeated and art + 2 as one bar from x to right at y. */
void DrawArtBarAt(GumpBitmap& frame, int art, int x, int y, int right);
