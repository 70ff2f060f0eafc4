/** @file The web page window: pages of the message service in an HTML box, with a history walked by its back button. */
#pragma once

#include "client/gumps/framework/html_gump.h"

#include <string>
#include <vector>

class HTMLBox;
struct DesktopRecord;

/** The addresses requested by the web page windows of this run: a ring of 500, a count and the current index (-1: none). */
struct WebPageHistory {
    static constexpr size_t kSize = 500;
    static constexpr size_t kMaxAddress = 256;
    std::vector<std::u16string> ring = std::vector<std::u16string>(kSize);
    int count = 0;
    int index = -1;

    bool operator==(const WebPageHistory&) const = default;
};
WebPageHistory& WebHistory();

/** The page a new window asks for when the history is empty (the message service's start page). */
inline constexpr char16_t kDefaultWebPage[] = u"home";

/**
 * The single web page window. It opens showing "Loading page, please wait..." and shows each page
 * the message service sends ("/h"); "/f" shows that the page could not be loaded. The back button
 * (kind 5) asks for the address at the history's index and then steps the index back while it
 * stands on the last entry, else forward; it is disabled while the index is below 0. Closing it
 * sends the echo line "leaving" while the player is in the world.
 */
class CWebPageGump final : public HTMLGump {
public:
    enum ButtonKind { kResize = 0, kClose = 2, kBack = 5 };

    CWebPageGump(int x, int y, int width, int height);
    ~CWebPageGump() override;

    /** Replaces the page, takes its title (at most 256 units) as the window's title and lays the window out. */
    void SetPage(std::u16string_view html);
    HTMLBox* Box() const { return box_; }

    void HandleButtonPress(int buttonId) override;
    void UpdateButtonStates() override;

protected:
    void LayoutContent(const GumpRect& content) override;
    CGump* ContentWidget() const override;

private:
    HTMLBox* box_ = nullptr;
};

/** The web page window, or null. */
CWebPageGump* FindWebPageGump();
/**
 * Raises an open web page window; otherwise opens one at the remembered rectangle (minimized
 * again when it was) or at 0, 0 with 640 x 480, and asks for the history's first page (type 1).
 */
CWebPageGump* OpenWebPageGump();

/**
 * The desktop record of a message-line window: kind 12 for the game-master chat, 13 for the web
 * page window (x, y, width, height, minimized, open); false for any other gump.
 */
bool DescribeMessageLineWindow(CGump* gump, DesktopRecord& record);
