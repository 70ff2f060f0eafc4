/** @file The tooltip: a text in the tooltip font and colour, outlined, inside a nine-piece frame of arts 3000-3008. */
#pragma once

#include "client/core/unicode_string.h"
#include "client/gumps/framework/gump.h"
#include "client/gumps/framework/gump_manager.h"

#include <string_view>

/**
 * The framed popup the gump manager shows while the pointer rests on a gump. Its frame arts must
 * have their fixed sizes (3000 4 x 4, 3001 245 x 4, 3002 4 x 4, 3003 4 x 244, 3004 240 x 240,
 * 3005 4 x 244, 3006 4 x 4, 3007 245 x 4, 3008 4 x 4): otherwise the client says so in a message
 * box and ends with code 1. The text wraps so that the box is about twice as wide as high.
 */
class ToolTipGump : public CGump {
public:
    /** Made at (x, y) and attached at the top level. */
    ToolTipGump(int x, int y, std::u16string_view text);

    void OnLButtonDown(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnMouseLeave() override;
    GumpTraits Traits() const override { return {GumpKind::ToolTip}; }

    /** Whether the nine frame arts have their sizes. */
    static bool FrameArtIsRight();
    /**
     * The wrap width and the text box (widest line + 2, height + 2) of a text in the present
     * Unicode font; false for a text that lays out as nothing (an empty one), which shows no tooltip.
     */
    static bool Layout(std::u16string_view text, int& wrapWidth, int& textWidth, int& textHeight);

    int textX = 4;
    int textY = 4;
    int textWidth = 0;
    int textHeight = 0;
    int frameX = 4;
    int frameY = 4;

private:
    friend class ToolTipMakerOfTheWindows;
    /** A tooltip not attached anywhere (the maker's: the manager keeps it for one frame). */
    ToolTipGump(std::u16string_view text, int wrapWidth, int textWidth, int textHeight);
    void build(std::u16string_view text, int wrapWidth);
};

/** The maker the gump manager calls for a tooltip: a ToolTipGump, or none for an empty text. */
class ToolTipMakerOfTheWindows final : public ToolTipMaker {
public:
    CGump* MakeToolTip(const CUnicodeString& text) override;
};
ToolTipMakerOfTheWindows& WindowToolTipMaker();
