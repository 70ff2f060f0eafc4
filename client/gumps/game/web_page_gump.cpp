/** @file The web page window and the desktop records of the message-line windows. */
#include "client/gumps/game/web_page_gump.h"
#include "client/gumps/game/open_windows.h"
#include "client/gumps/game/window_requests.h"

#include "client/core/app.h"
#include "client/core/main_loop.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/html_box.h"
#include "client/gumps/game/gm_chat_gump.h"
#include "client/net/message_line.h"

#include <algorithm>

namespace {

// This placeholder is shown until SetPage supplies a page.
constexpr char16_t kLoading[] = u"<TITLE>LOADING</TITLE><BODY>Loading page, please wait...</BODY>";

} // namespace

WebPageHistory& WebHistory()
{
    return GameWindowRequestState().webHistory;
}

CWebPageGump::CWebPageGump(int nx, int ny, int w, int h) : HTMLGump(nx, ny, w, h, 0)
{
    name = "CWebPageGump";
    // The window registers itself as the open web page. The destructor clears that entry only if
    // it still names this window.
    OpenGameWindows().webPage = this;
    SetMinimumSize(320, 160);
    box_ = new HTMLBox(this, 0, html_flags::ReadOnly, false, true);
    box_->SetText(kLoading, 1);
    SetTitle(u"LOADING", false);
    WebPageHistory& history = WebHistory();
    // An empty history is seeded once with the default page, cut to kMaxAddress; the count becomes
    // 1 and the index 0.
    if (history.count == 0) {
        history.ring[0] = std::u16string(kDefaultWebPage).substr(0, WebPageHistory::kMaxAddress);
        history.count = 1;
        history.index = 0;
    }
    AddButton(kClose, 0);
    AddButton(kResize, 0);
    AddButton(kBack, 5);
    Resize(w, h, 0);
}

CWebPageGump::~CWebPageGump()
{
    if (OpenGameWindows().webPage == this)
        OpenGameWindows().webPage = nullptr;
    // The "leaving" echo is sent only while in game and not shutting down.
    if (g_bInGame && ShuttingDown == 0)
        SendGMSCommand(kGmsEcho, u"leaving");
}

void CWebPageGump::SetPage(std::u16string_view html)
{
    box_->SetText(html, 1);
    // The title comes from the new document and is capped at kMaxText characters.
    SetTitle(std::u16string_view(box_->Document().title).substr(0, kMaxText), false);
    Relayout();
}

void CWebPageGump::LayoutContent(const GumpRect& content)
{
    if (box_ != nullptr)
        box_->ResizeTo(content);
}

CGump* CWebPageGump::ContentWidget() const
{
    return box_;
}

void CWebPageGump::UpdateButtonStates()
{
    if (CButtonGump* back = Button(kBack))
        back->disabled = WebHistory().index < 0 ? 1 : 0;
}

void CWebPageGump::HandleButtonPress(int buttonId)
{
    if (buttonId != kBack) {
        HTMLGump::HandleButtonPress(buttonId);
        return;
    }
    WebPageHistory& history = WebHistory();
    if (history.index < 0)
        return;
    // The index is walked after sending its entry. With count 1 and index 0, ring[0] is sent and
    // the index becomes -1, which disables Back. With count 3 and index 1, the index moves up to
    // 2.
    SendGMSCommand(kGmsWebPage, history.ring[static_cast<size_t>(history.index) % WebPageHistory::kSize]);
    if (history.count == history.index + 1)
        --history.index;
    else
        ++history.index;
}

CWebPageGump* FindWebPageGump()
{
    auto* window = OpenGameWindows().webPage;
    // A window that is closing counts as not open.
    return window != nullptr && !window->closing ? window : nullptr;
}

CWebPageGump* OpenWebPageGump()
{
    if (CWebPageGump* open = FindWebPageGump()) {
        open->BringToFront(false);
        return open;
    }
    // The remembered window: x, y, width, height, minimized, open.
    const std::array<int32_t, 6>& saved = Desktop().webPage;
    // A saved layout is used only when both its width and height are positive; otherwise the
    // window opens at 640 x 480 at the origin.
    const bool remembered = saved[2] > 0 && saved[3] > 0;
    auto* page = remembered ? new CWebPageGump(saved[0], saved[1], saved[2], saved[3]) : new CWebPageGump(0, 0, 640, 480);
    if (remembered && saved[4] == 1)
        page->Minimize();
    // Opening always requests the first history entry.
    SendGMSCommand(kGmsWebPage, WebHistory().ring[0]);
    return page;
}

bool DescribeMessageLineWindow(CGump* gump, DesktopRecord& record)
{
    uint8_t kind = 0;
    // The GM chat window is recorded as kind 12 and the web page as kind 13; any other gump is not
    // described.
    if (gump != nullptr && gump == FindGMChatGump())
        kind = 12;
    else if (gump != nullptr && gump == FindWebPageGump())
        kind = 13;
    else
        return false;
    // A minimized window records its normal position with its current size, and the fifth value
    // marks it minimized.
    const bool small = gump->minimized != 0;
    record.kind = kind;
    record.v = {small ? gump->normalX : gump->x, small ? gump->normalY : gump->y, gump->width, gump->height,
                small ? 1 : 0, 1, 0, 0};
    return true;
}
