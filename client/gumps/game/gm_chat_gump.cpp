/** @file The game-master chat window. */
#include "client/gumps/game/gm_chat_gump.h"
#include "client/gumps/game/open_windows.h"
#include "client/gumps/game/window_requests.h"

#include "client/core/config_store.h"
#include "client/data/gump_art.h"
#include "client/data/unicode_font.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/game/chat_translation.h"
#include "client/net/message_line.h"
#include "platform/platform.h"

#include <algorithm>

namespace {

constexpr int kRow = ChatTextBox::kRowHeight;
constexpr int kBackground = 2642;

uint16_t colour(int32_t value)
{
    // Keeps the low 15 bits of the configured colour, so 0xFFFF becomes 0x7FFF.
    return static_cast<uint16_t>(value & 0x7FFF);
}

/** The corner handle (art 2703): dragging it sizes the window. */
class GmChatResizeHandle final : public CGump {
public:
    explicit GmChatResizeHandle(CGMChatGump* owner) : owner_(owner)
    {
        name = "GmChatResizeHandle";
        artId = 2703;
        // The handle is at least 4 x 4, so it can still be grabbed when art 2703 is missing or
        // tiny.
        width = std::max(GumpArtWidth(2703), 4);
        height = std::max(GumpArtHeight(2703), 4);
        AttachToParent(owner);
    }
    bool HitTest(int px, int py) override { return px >= 0 && py >= 0 && px < width && py < height; }
    void OnLButtonDown(int px, int py) override
    {
        // The press point is kept, and the mouse is captured so drag events keep arriving when the
        // pointer leaves the small handle.
        grabX = px;
        grabY = py;
        held_ = true;
        MouseManager::SetCapture(this);
    }
    void OnLButtonUp(int, int) override
    {
        held_ = false;
        if (MouseManager::Capture() == this)
            MouseManager::SetCapture(nullptr);
    }
    void OnDrag(int px, int py) override
    {
        // Layout moves the handle with the window's corner, so the grab point stays under the
        // pointer. Example: grabbed at 3, 3 and dragged to 13, 8, the window grows by 10 x 5,
        // subject to Resize's minimums.
        const int dx = px - grabX, dy = py - grabY;
        if (held_ && (dx != 0 || dy != 0))
            owner_->Resize(owner_->width + dx, owner_->height + dy, 0);
    }

private:
    CGMChatGump* owner_;
    bool held_ = false;
};

} // namespace

GmChatSession& GmChat()
{
    return GameWindowRequestState().gmChat;
}

CGMChatGump::CGMChatGump(int nx, int ny, int w, int h)
    : session_(GmChat().id), name_(GmChat().name.substr(0, kMaxName))
{
    name = "CGMChatGump";
    x = nx;
    y = ny;
    // The minimum here is 200 x 200, while Resize keeps a height of at least kHeightReserve + 90.
    width = std::max(w, 200);
    height = std::max(h, 200);
    minimizedWidth = 96;
    minimizedHeight = 20;
    // The window registers itself as the open one before its children exist. FindGMChatGump finds
    // it from this point on.
    OpenGameWindows().gmChat = this;
    // Frame 0 is the full window, drawn by drawBackground. Frame 1 is the 96 x 20 minimized bar,
    // with the tiled art and the "GM Chat" label.
    SetFrameCount(2);
    drawBackground();
    if (GumpBitmap* small = MakeFrame(1, minimizedWidth, minimizedHeight)) {
        TileGumpArt(kBackground, *small);
        ChatFontScope font;
        UnicodeDrawString(BitmapSurface(*small), u"GM Chat", 4, 1, 0x7FFF, BlitRect{0, 0, small->width, small->height});
    }
    for (const auto& [id, normal, pressed] : {std::tuple{kMinimize, 2710, 2711}, std::tuple{kClose, 2708, 2709}}) {
        // Both push buttons forward their press to HandleButtonPress with buttonId kMinimize or
        // kClose. The minimize button is first in buttons_, which Layout relies on.
        auto* b = new CButtonGump(0, 0, this, CButtonGump::Push, 0, &CGump::ForwardButtonPress, normal, pressed, 0);
        b->buttonId = id;
        b->reportId = 1;
        buttons_.push_back(b);
    }
    for (int i = 0; i < 7; ++i) {
        // Four horizontal strips, two vertical ones and the strip beside the scroll bar.
        const bool vertical = i >= 4;
        // Strips 0 to 3 use art 2700, strips 4 and 5 art 2701, and strip 6 art 256. Layout places
        // them by these indices.
        borders_.push_back(new ChatBorder(this, vertical, i == 6 ? 256 : vertical ? 2701 : 2700, 0, 0, 1));
    }
    title_ = new ChatTextBox(this, false, false, 1, 0, ChatColorConferenceMenuBackground);
    text_ = new ChatTextBox(this, true, false, 256, 1, ChatColorTextBackground);
    translations_ = AddChatTranslationTarget(this, text_);
    input_ = new ChatTextBox(this, true, false, 12, 0, ChatColorInputBackground);
    bar_ = new ChatScrollBar(this);
    resizeHandle_ = new GmChatResizeHandle(this);
    // Layout runs once every child exists, since it reads the bar's width and the buttons' sizes.
    Layout();
    const uint16_t system = colour(ChatColorSystemMessage);
    title_->AddLine(u"TAVORN VEVOVO GM CHAT", system, system, -1, -1, nullptr);
    text_->AddLine(u"Welcome to Tavorn Vevovo GM chat!", system, system, -1, -1, nullptr);
    input_->AddLine(u"", colour(ChatColorInput), colour(ChatColorInput), -1, -1, nullptr);
    input_->StartEditing();
    AttachToParent(nullptr);
    CGumpManager::AddDirty(TreeRect());
    SendGMSCommand(kGmsChatJoin, SessionText());
}

CGMChatGump::~CGMChatGump()
{
    // The registry is cleared only when it still points at this window.
    if (OpenGameWindows().gmChat == this)
        OpenGameWindows().gmChat = nullptr;
    // Lines still waiting for their translation are dropped with the window.
    RemoveChatTranslationTarget(translations_);
    SendGMSCommand(kGmsChatEnd, SessionText());
}

std::u16string CGMChatGump::SessionText() const
{
    std::u16string text;
    // The id is written in decimal, one char16_t per digit. Session 42 with the name "Ann" gives
    // "42 Ann".
    for (char c : std::to_string(session_))
        text.push_back(static_cast<char16_t>(c));
    text.push_back(u' ');
    text.append(name_);
    return text;
}

void CGMChatGump::drawBackground()
{
    GumpBitmap* frame = MakeFrame(0, width, height);
    if (frame == nullptr)
        return;
    std::fill(frame->pixels.begin(), frame->pixels.end(), static_cast<uint16_t>(1));
    TileGumpArt(kBackground, *frame);
    CGumpManager::AddDirty(ScreenRect());
}

void CGMChatGump::Layout()
{
    CGumpManager::AddDirty(TreeRect());
    const int side = std::max(GumpArtWidth(2701), 1), edge = std::max(GumpArtHeight(2700), 1);
    const int bar = bar_->width;
    // The text area starts below the top strip, the title row and the strip under it.
    const int top = edge + kRow + edge;
    // The input keeps its reserve while at least 90 pixels remain for the text area.
    const int textBottom = std::max(height - kHeightReserve, top + 90);
    CButtonGump* minimize = buttons_[0];
    CButtonGump* close = buttons_[1];
    // Close sits against the right strip, with minimize 2 pixels to its left. The title fills the
    // space up to minimize.
    close->x = width - side - close->width;
    close->y = edge;
    minimize->x = close->x - minimize->width - 2;
    minimize->y = edge;
    title_->SetRect(side, edge, std::max(minimize->x - side, 1), kRow);
    const int textWidth = std::max(width - 2 * side - bar, 1);
    text_->SetRect(side, top, textWidth, textBottom - top);
    bar_->Place(side + textWidth, top, textBottom - top);
    // The input fills the space from just below strip 3 to just above the bottom strip, and is
    // never narrower or lower than 1.
    input_->SetRect(side, textBottom + edge, std::max(width - 2 * side, 1), std::max(height - textBottom - 2 * edge, 1));
    borders_[0]->Place(0, 0, width);
    borders_[1]->Place(0, height - edge, width);
    borders_[2]->Place(0, top - edge, width);
    borders_[3]->Place(0, textBottom, width);
    borders_[4]->Place(0, edge, height - 2 * edge);
    borders_[5]->Place(width - side, edge, height - 2 * edge);
    // Strip 6 lies inside the text area's right end, against the scroll bar.
    borders_[6]->Place(side + textWidth - std::max(GumpArtWidth(256), 1), top, textBottom - top);
    resizeHandle_->x = width - resizeHandle_->width;
    resizeHandle_->y = height - resizeHandle_->height;
    CGumpManager::AddDirty(TreeRect());
}

void CGMChatGump::Resize(int w, int h, int)
{
    CGumpManager::AddDirty(TreeRect());
    width = std::max(w, 200);
    // The height floor of kHeightReserve + 90 (210) matches Layout's 90-pixel text area, so the
    // input keeps its full reserve.
    height = std::max(h, kHeightReserve + 90);
    drawBackground();
    Layout();
}

void CGMChatGump::AddLine(const std::u16string& line)
{
    text_->AddLine(line, colour(ChatColorText), colour(ChatColorName), -1, -1, nullptr);
}

void CGMChatGump::Draw(const GumpCanvas& canvas)
{
    DrawPictureOrIcon(canvas);
}

bool CGMChatGump::HitTest(int px, int py)
{
    return HitsShownSize(px, py);
}

CGump* CGMChatGump::GetGumpAt(int px, int py, CGump* excluded)
{
    return GumpAtShownSize(px, py, excluded);
}

void CGMChatGump::OnLButtonDown(int px, int py)
{
    // A double press while minimized restores the window and ends the press.
    if (MinimizedDoublePress()) {
        Restore();
        CGumpManager::AddDirty(TreeRect());
        return;
    }
    // With manual translation a press on a line of the text area asks for that line's translation.
    TranslateChatLineAt(translations_, px, py);
    CChatFrameGump::OnLButtonDown(px, py);
}

void CGMChatGump::HandleButtonPress(int id)
{
    switch (id) {
    case kMinimize: Minimize(); break;
    case kClose: CGumpManager::DestroyGump(this); break;
    default: break;
    }
}

bool CGMChatGump::Submit(const std::u16string& typed, ChatTextBox* box)
{
    // Only text submitted from the input line is sent. Any other box gets false.
    if (box != input_)
        return false;
    std::u16string line = SessionText();
    line.push_back(u' ');
    line.append(typed);
    SendGMSCommand(kGmsChatLine, line);
    return true;
}

void CGMChatGump::ScrollChanged(int position, int total, int notify)
{
    // Only a change with notify 1 moves the bar.
    if (notify != 1)
        return;
    // The bar's range leaves out the first screenful. With 1000 pixels of lines and a 300-pixel
    // area, the thumb is set to position - 300 of 700.
    const int low = std::min(total, text_->height);
    bar_->SetThumb(position - low, total - low);
}

void CGMChatGump::ScrollBarMoved(int position, int range, ChatScrollBar* bar)
{
    if (bar != bar_)
        return;
    const int low = std::min(text_->TotalHeight(), text_->height);
    // This is the inverse of ScrollChanged. With range 700 and position 350, it scrolls to 300 +
    // 700 * 350 / 700 = 650. The 64-bit product avoids overflow, and a range of 0 is treated as 1.
    text_->ScrollTo(low + static_cast<int>(static_cast<int64_t>(text_->TotalHeight() - low) * position / std::max(range, 1)));
}

void CGMChatGump::ScrollBarStep(bool down, ChatScrollBar* bar)
{
    if (bar == bar_)
        text_->ScrollStep(down);
}

CGMChatGump* FindGMChatGump()
{
    auto* window = OpenGameWindows().gmChat;
    // A window that is closing counts as not open.
    return window != nullptr && !window->closing ? window : nullptr;
}

CGMChatGump* OpenGMChatGump()
{
    if (CGMChatGump* open = FindGMChatGump()) {
        open->BringToFront(false);
        return open;
    }
    if (!MessageSocketConnected())
        return nullptr;
    // The remembered window: x, y, width, height, minimized, open.
    const std::array<int32_t, 6>& saved = Desktop().gmChat;
    // A remembered rectangle counts only when its width and height are both positive. saved[4] ==
    // 1 means it was minimized.
    const bool remembered = saved[2] > 0 && saved[3] > 0;
    auto* chat = remembered ? new CGMChatGump(saved[0], saved[1], saved[2], saved[3]) : new CGMChatGump(0, 0, 640, 480);
    if (remembered && saved[4] == 1)
        chat->Minimize();
    // The join goes out a second time, as the service has always heard it.
    SendGMSCommand(kGmsChatJoin, chat->SessionText());
    return chat;
}
