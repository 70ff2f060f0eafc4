/** @file The help escalation window. */
#include "client/gumps/game/escalate_gump.h"

#include "client/data/unicode_font.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"

#include <algorithm>

namespace {

constexpr uint16_t kTextColour = 2144;
const char16_t kPrompt[] = u"Enter call escalation text to be passed to the GQ menu.";

} // namespace

CEscalateGump::CEscalateGump(int32_t callNumber, CGump* owner) : CWideEditWindow(170, 90, kMinimizedArt, kLimit)
{
    name = "escalate gump";
    call_ = callNumber;
    owner_ = owner;
    // Both buttons report through ForwardButtonPress to HandleButtonPress, which tells them apart
    // by the buttonId values kOk and kCancel.
    auto* ok = new CButtonGump(65, 240, this, CButtonGump::Push, 0, &CGump::ForwardButtonPress, 2074, 2075, 0);
    ok->hoverArt = 2076;
    ok->buttonId = kOk;
    ok->reportId = 1;
    auto* cancel = new CButtonGump(190, 240, this, CButtonGump::Push, 0, &CGump::ForwardButtonPress, 2071, 2072, 0);
    cancel->hoverArt = 2073;
    cancel->buttonId = kCancel;
    cancel->reportId = 1;
}

void CEscalateGump::HandleButtonPress(int buttonId)
{
    switch (buttonId) {
    case kOk: {
        uint8_t packet[kMaxPacketSize];
        // The text is read from the editor at the moment OK is pressed.
        BuildEscalationPacket(packet, call_, editor_.Text());
        gamepackets::sendBuilt(packet);
        // The owner reference is null once the page-queue window is gone, so only a window that
        // still exists is destroyed.
        if (CGump* owner = owner_)
            CGumpManager::DestroyGump(owner);
        CGumpManager::DestroyGump(this);
        break;
    }
    case kCancel: CGumpManager::DestroyGump(this); break;
    // Any other button id is left to the edit window's own handling.
    default: CWideEditWindow::HandleButtonPress(buttonId); break;
    }
}

int CEscalateGump::DrawScrolled(GumpBitmap& frame, int& caretBottom)
{
    const PixelSurface surface = BitmapSurface(frame);
    const BlitRect clip{90, ClipTop(), width - 70, ClipBottom()};
    // Content positions move up by the scroll offset, so everything below is drawn relative to the
    // scrolled top.
    const int top = 60 - scroll_;
    const int prompt = UnicodeDrawStringWrapped(surface, std::max(width - 160, 1), kPrompt, 90, top, kTextColour, clip, false);
    const int field = prompt + 35 - scroll_;
    const BlitRect wide{0, ClipTop(), width, ClipBottom()};
    // The art bar is drawn only when its row falls in the clip band, or up to 10 pixels above it.
    if (field >= ClipTop() - 10 && field < ClipBottom())
        DrawArtBarAt(frame, 92, 40, field, width - 85 + 40);
    const int text = DrawEditedText(surface, 40, field + 50, std::max(width - 90, 1), kTextColour, wide, caretBottom);
    // Gives the content height measured from the prompt's top, from which the edit window works
    // out its scrolling.
    return field + 50 + text - top;
}

CEscalateGump* OpenEscalateGump(int32_t callNumber, CGump* owner)
{
    auto* window = new CEscalateGump(callNumber, owner);
    window->AttachToParent(nullptr);
    // The whole tree is dirtied so that the new window and its buttons draw at once.
    CGumpManager::AddDirty(window->TreeRect());
    return window;
}
