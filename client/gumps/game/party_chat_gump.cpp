/** @file The party chat window and the party's messages. */
#include "client/gumps/game/party_chat_gump.h"
#include "client/gumps/game/open_windows.h"

#include "client/core/config_store.h"
#include "client/data/gump_art.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/game/bark_gump.h"
#include "client/gumps/game/speech_display.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"

#include <algorithm>
#include <cstring>

namespace {

bool playerInParty()
{
    const CPlayerMobile* player = World().player;
    return player != nullptr && Game().party.find(player->serial) != nullptr;
}

} // namespace

// Registers itself as the open party chat window before building its children, so
// FindPartyChatGump already sees it. Then it creates the two horizontal border strips (art 2700),
// the two vertical ones (art 2701), the title and text boxes, the scroll bar and the close button.
// layout() sizes all of them from width and height, and the window attaches itself at top level.
PartyChatGump::PartyChatGump()
{
    name = "PartyChatGump";
    x = 1;
    y = 1;
    width = kWidth;
    height = kHeight;
    OpenGameWindows().partyChat = this;
    borders_[0] = new ChatBorder(this, false, 2700, 0, 0, 1);
    borders_[1] = new ChatBorder(this, false, 2700, 0, 0, 1);
    borders_[2] = new ChatBorder(this, true, 2701, 0, 0, 1);
    borders_[3] = new ChatBorder(this, true, 2701, 0, 0, 1);
    title_ = new ChatTextBox(this, false, false, 1, 0, 0);
    text_ = new ChatTextBox(this, true, false, 256, 1, 0);
    bar_ = new ChatScrollBar(this);
    // Presses are forwarded with buttonId kClose, which HandleButtonPress turns into closing the
    // window.
    auto* close = new CButtonGump(0, 0, this, CButtonGump::Push, 0, &CGump::ForwardButtonPress, 2703, 2703, 0);
    close->buttonId = kClose;
    close->reportId = 1;
    close_ = close;
    layout();
    title_->AddLine(u"Party Chat", 0x7FFF, 0x7FFF, -1, -1, nullptr);
    AttachToParent(nullptr);
    CGumpManager::AddDirty(TreeRect());
}

// Clears the registry only while it still points here, so a window that has replaced this one
// stays registered.
PartyChatGump::~PartyChatGump()
{
    if (OpenGameWindows().partyChat == this)
        OpenGameWindows().partyChat = nullptr;
}

// The area is marked dirty both before and after placing, so a shrink leaves no stale pixels. Art
// sizes are clamped to at least 1 so a zero size still gives positive rectangles.
void PartyChatGump::layout()
{
    CGumpManager::AddDirty(TreeRect());
    const int side = std::max(GumpArtWidth(2701), 1), edge = std::max(GumpArtHeight(2700), 1);
    const int row = ChatTextBox::kRowHeight, bar = bar_->width;
    // Top and bottom strips span the full width; the side strips fill only the height between
    // them, height - 2 * edge.
    borders_[0]->Place(0, 0, width);
    borders_[1]->Place(0, height - edge, width);
    borders_[2]->Place(0, edge, height - 2 * edge);
    borders_[3]->Place(width - side, edge, height - 2 * edge);
    title_->SetRect(side, edge, std::max(width - 2 * side, 1), row);
    const int top = edge + row;
    text_->SetRect(side, top, std::max(width - 2 * side - bar, 1), std::max(height - top - edge, 1));
    // The scroll bar ends above the close button, which is pinned to the lower right corner.
    bar_->Place(width - side - bar, top, std::max(height - top - edge - close_->height, 1));
    close_->x = width - close_->width;
    close_->y = height - close_->height;
    CGumpManager::AddDirty(TreeRect());
}

// The size is clamped to at least 100 by 60, and the third argument is ignored; Resize(50, 200)
// gives 100 by 200.
void PartyChatGump::Resize(int w, int h, int)
{
    width = std::max(w, 100);
    height = std::max(h, 60);
    layout();
}

void PartyChatGump::AppendText(const std::u16string& text)
{
    // The hue's text colour, taken once for the line.
    const uint16_t colour = UnicodeTextColour(PartyMessageColor);
    text_->AddLine(text, colour, colour, -1, -1, nullptr);
}

// Mouse capture is released first so it is not left on a destroyed gump; the window is destroyed
// only when IsClosable() is nonzero.
void PartyChatGump::OnRButtonUp(int, int)
{
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    if (IsClosable() != 0)
        CGumpManager::DestroyGump(this);
}

void PartyChatGump::HandleButtonPress(int buttonId)
{
    if (buttonId == kClose)
        CGumpManager::DestroyGump(this);
}

// Only notify 1 moves the thumb. low is the visible height, or the total when the text is shorter,
// and the thumb runs over total - low. For example, with 500 pixels of text in an 80-pixel box,
// position 300 puts the thumb at 220 of 420.
void PartyChatGump::ScrollChanged(int position, int total, int notify)
{
    if (notify != 1 || bar_ == nullptr || text_ == nullptr)
        return;
    const int low = std::min(total, text_->height);
    bar_->SetThumb(position - low, total - low);
}

// The inverse of ScrollChanged, computed in 64 bits with the range clamped to 1. Thumb 210 of 420,
// with 500 pixels of text in 80, scrolls to 80 + 420 * 210 / 420 = 290.
void PartyChatGump::ScrollBarMoved(int position, int range, ChatScrollBar*)
{
    const int low = std::min(text_->TotalHeight(), text_->height);
    text_->ScrollTo(low + static_cast<int>(static_cast<int64_t>(text_->TotalHeight() - low) * position / std::max(range, 1)));
}

void PartyChatGump::ScrollBarStep(bool down, ChatScrollBar*)
{
    text_->ScrollStep(down);
}

// A window already closing counts as absent, so opening builds a fresh one.
PartyChatGump* FindPartyChatGump()
{
    auto* window = OpenGameWindows().partyChat;
    return window != nullptr && !window->closing ? window : nullptr;
}

PartyChatGump* OpenPartyChatGump()
{
    if (PartyChatGump* open = FindPartyChatGump()) {
        open->BringToFront(false);
        return open;
    }
    if (!playerInParty())
        return nullptr;
    return new PartyChatGump();
}

// The member name is bounded by its array with strnlen and widened one byte per UTF-16 unit. A
// sender not found in the party gives the plain text.
void ShowPartyMessage(uint32_t sender, const std::u16string& text)
{
    std::u16string line = text;
    if (const PartyMember* member = Game().party.find(sender)) {
        const size_t length = strnlen(member->name, sizeof member->name);
        std::u16string name;
        for (size_t i = 0; i < length; ++i)
            name.push_back(static_cast<unsigned char>(member->name[i]));
        line = u"[" + name + u"]: " + text;
    }
    if (playerInParty())
        if (PartyChatGump* window = OpenPartyChatGump())
            window->AppendText(line);
    // The system text is shown whether or not the player is in the party.
    AddSystemUnicodeText(static_cast<uint16_t>(PartyMessageColor), 3, line, "ENU");
}
