/** @file The character profile window. */
#include "client/gumps/game/profile_gump.h"

#include "client/core/config_store.h"
#include "client/data/unicode_font.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/net/packets_windows.h"

#include <algorithm>

namespace {

constexpr uint16_t kTitleColour = 0x0860;

// A configured colour from 1 to 0x7FFF is used as given. Zero, negative or larger values fall back
// to the title colour 0x0860.
uint16_t settingColour(int32_t value)
{
    return value > 0 && value <= 0x7FFF ? static_cast<uint16_t>(value) : kTitleColour;
}

} // namespace

CProfileGump::CProfileGump(uint32_t serial, bool own, const std::string& title, const std::u16string& fixedText,
                           const std::u16string& profileText)
    : CWideEditWindow(170, 90, kMinimizedArt, kLimit)
{
    name = "profile gump";
    serial_ = serial;
    own_ = own;
    // Each byte of the title becomes one UTF-16 unit with the same value.
    for (unsigned char c : title)
        title_.push_back(static_cast<char16_t>(c));
    // The fixed text and the profile text are both cut to kProfileTextUnits units.
    fixed_ = fixedText.substr(0, kProfileTextUnits);
    editor_.SetText(profileText.substr(0, kProfileTextUnits));
    // The text as loaded is kept, so closing can tell whether it was edited.
    received_ = editor_.Text();
}

CProfileGump::~CProfileGump()
{
    // Only the player's own profile is sent back, and only when its text differs from what was
    // received.
    if (own_ && editor_.Text() != received_) {
        uint8_t packet[kMaxPacketSize];
        BuildProfileUpdatePacket(packet, serial_, editor_.Text());
        gamepackets::sendBuilt(packet);
    }
}

int CProfileGump::DrawScrolled(GumpBitmap& frame, int& caretBottom)
{
    const PixelSurface surface = BitmapSurface(frame);
    const BlitRect clip{90, ClipTop(), width - 70, ClipBottom()};
    // Everything is laid out from row 56 moved up by the scroll, and each section adds its height
    // to at.
    const int top = 56 - scroll_;
    int at = top + UnicodeDrawStringWrapped(surface, std::max(width - 160, 1), title_.c_str(), 90, top, kTitleColour, clip,
                                           false);
    // The bars and texts below reach the window's left side; they are clipped at its edges only.
    const BlitRect wide{0, ClipTop(), width, ClipBottom()};
    at += 30;
    // A bar is drawn only when its row lies from 10 above the clip's top down to the clip's
    // bottom.
    if (at >= ClipTop() - 10 && at < ClipBottom())
        DrawArtBarAt(frame, 92, 40, at, width - 85);
    at += 44;
    at += DrawEditedText(surface, 40, at, std::max(width - 90, 1), settingColour(ProfileColor1), wide, caretBottom);
    if (!fixed_.empty()) {
        if (at >= ClipTop() - 10 && at < ClipBottom())
            DrawArtBarAt(frame, 95, 40, at, width - 85);
        at += 26;
        at += UnicodeDrawStringWrapped(surface, std::max(width - 90, 1), fixed_.c_str(), 40, at, settingColour(ProfileColor2),
                                      wide, false);
    }
    // Returns the height of the whole scrolled content, measured from the title's top.
    return at - top;
}

CProfileGump* FindProfileGump(uint32_t serial)
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (g->IsProfileGump() != 0 && !g->closing && static_cast<CProfileGump*>(g)->Serial() == serial)
            return static_cast<CProfileGump*>(g);
    return nullptr;
}

CProfileGump* OpenProfileGump(const ProfilePacket& p, uint32_t playerSerial)
{
    // An open window for the same serial is raised and restored instead of opening a second one.
    if (CProfileGump* open = FindProfileGump(p.serial)) {
        open->BringToFront(false);
        if (open->minimized != 0)
            open->Restore();
        return open;
    }
    // A serial of 0 never counts as the player's own, so an unknown player serial cannot make a
    // profile editable.
    auto* window = new CProfileGump(p.serial, p.serial == playerSerial && playerSerial != 0, p.title, p.fixedText,
                                    p.profileText);
    window->AttachToParent(nullptr);
    CGumpManager::AddDirty(window->TreeRect());
    return window;
}
