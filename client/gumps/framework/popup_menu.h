/** @file A popup menu at the pointer: one row of text per item; a click on a row that is not greyed chooses it. */
#pragma once

#include "client/gumps/framework/gump.h"

#include <functional>
#include <string>
#include <vector>

struct PopupMenuItem {
    std::string text;
    /** Shown in grey and never chosen. */
    bool greyed = false;
};

/**
 * A small menu window of rows, one per item, opened at a point of the screen and kept on it. A
 * left click on a row that is not greyed closes the menu and then runs the callback with the
 * row's index; a right click on it, a press of either button beside it, or closing the
 * closable windows closes it without a choice. Main thread only.
 */
class CPopupMenuGump : public CGump {
public:
    using Chosen = std::function<void(int index)>;
    static constexpr int kFont = 1;
    static constexpr int kTextHue = 902;
    static constexpr int kGreyedHue = 960;
    static constexpr int kRowHeight = 20;
    static constexpr int kPadding = 6;

    /** Attached at the top level with its top-left corner at screen (x, y), moved to lie wholly on the screen. */
    CPopupMenuGump(std::vector<PopupMenuItem> items, int x, int y, Chosen chosen);

    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;

    /** The row under a point of the gump, or -1. */
    int RowAt(int x, int y) const;
    /** The screen rectangle of a row. */
    GumpRect RowRect(int row) const;
    const std::vector<PopupMenuItem>& Items() const { return items_; }

private:
    std::vector<PopupMenuItem> items_;
    Chosen chosen_;
};

/**
 * A press of either button at screen (x, y) beside the open popup menus: they close without a
 * choice. True when one closed (the press then does nothing else).
 */
bool ClosePopupMenusBeside(int x, int y);

/** Opens a popup menu at the pointer. */
CPopupMenuGump* ShowPopupMenuAtPointer(std::vector<PopupMenuItem> items, CPopupMenuGump::Chosen chosen);
