/** @file Pieces the login screens share. */
#include "client/gumps/login/login_widgets.h"

#include "client/core/display_mode.h"
#include "client/core/kz_report.h"
#include "client/core/main_window.h"
#include "client/core/shared_functions.h"
#include "client/data/art_blit.h"
#include "client/data/font_manager.h"
#include "client/data/gump_art.h"
#include "client/data/span_routines.h"
#include "client/gumps/framework/art_frame.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/login/credits_roll.h"
#include "client/gumps/login/login_flow.h"
#include "platform/exit/exit.h"
#include "platform/memory/prefault.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstring>

const char* const kHomePageAddress = "https://www.tavorn-vevovo.example/";
const char* const kSignUpAddress = "https://accounts.tavorn-vevovo.example/signup";
const char* const kHelpAddress = "https://www.tavorn-vevovo.example/help";
const char* const kGameMasterFormAddress = "https://support.tavorn-vevovo.example/cgi-bin/gms_web.pl";

namespace {

PixelSurface surfaceOf(GumpBitmap& bitmap)
{
    // Wraps the bitmap's own pixel buffer, so the font routines draw straight into it.
    return PixelSurface{bitmap.pixels.data(), bitmap.stride(), bitmap.width, bitmap.height};
}

} // namespace

void DrawArtInto(GumpBitmap& bitmap, int art, int x, int y, CombineFunc combine)
{
    // A negative art number or an empty bitmap draws nothing; the clip is the whole bitmap, so art
    // that reaches past an edge is cut there.
    if (art < 0 || bitmap.width == 0 || bitmap.height == 0)
        return;
    const ClipRect clip{0, 0, bitmap.width, bitmap.height};
    // Without a combine routine, the art is copied with its transparent pixels skipped.
    DrawGumpArtClipped(combine != nullptr ? combine : CopySpanTransparent, art, clip, x, y, bitmap.pixels.data(),
                       bitmap.stride(), bitmap.height);
}

void DrawHuedArtInto(GumpBitmap& bitmap, int art, int x, int y, int hue)
{
    // A hue of 0 or below means no hue; otherwise the span routines take the hue less one, so hue
    // 1 becomes span hue 0.
    if (hue <= 0) {
        DrawArtInto(bitmap, art, x, y);
        return;
    }
    // The span hue is shared by the span routines, so the value in force before is put back after
    // this drawing.
    const int32_t previous = spanHue();
    setSpanHue(hue - 1);
    DrawArtInto(bitmap, art, x, y, HueSpan);
    setSpanHue(previous);
}

void DrawTextInto(GumpBitmap& bitmap, int font, int hue, int x, int y, const char* text)
{
    if (text == nullptr || bitmap.width == 0)
        return;
    const BlitRect clip{0, 0, bitmap.width, bitmap.height};
    FontManager::DrawString(x, y, font, hue, text, surfaceOf(bitmap), clip);
}

std::string CutToWidth(int font, const std::string& text, int room)
{
    std::string shown = text;
    // Text that fits comes back unchanged. Otherwise characters are dropped from the end until the
    // text with "..." fits. If even "..." alone is too wide, the loop stops on an empty string and
    // "..." is returned anyway.
    if (FontManager::GetStringWidthN(font, static_cast<int32_t>(shown.size()), shown.c_str()) > room) {
        while (!shown.empty() &&
               FontManager::GetStringWidthN(font, static_cast<int32_t>(shown.size() + 3), (shown + "...").c_str()) > room)
            shown.pop_back();
        shown += "...";
    }
    return shown;
}

int DrawWrappedTextInto(GumpBitmap& bitmap, int font, int hue, int x, int y, int width, const char* text)
{
    if (text == nullptr || bitmap.width == 0)
        return 0;
    const BlitRect clip{0, 0, bitmap.width, bitmap.height};
    return FontManager::DrawstringBuf(x, y, font, hue, text, width, surfaceOf(bitmap), clip, 0, 0, 0);
}

void FillInto(GumpBitmap& bitmap, int x, int y, int width, int height, uint16_t colour)
{
    // The rectangle is clamped to the bitmap, and max(left, right) keeps the range from running
    // backwards. For example, x = -20 with width 10 gives left 0 and right -10, so nothing is
    // filled.
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min<int>(x + width, bitmap.width), bottom = std::min<int>(y + height, bitmap.height);
    for (int row = top; row < bottom; ++row)
        std::fill(bitmap.row(row) + left, bitmap.row(row) + std::max(left, right), colour);
}

void DrawFrameInto(GumpBitmap& bitmap, int base, int x, int y, int width, int height)
{
    DrawArtFrame(bitmap, base, x, y, width, height, CopySpanTransparent);
}

void TileArtInto(GumpBitmap& bitmap, int art)
{
    int32_t w = 0, h = 0;
    GetGumpArtSize(art, &w, &h);
    if (w <= 0 || h <= 0)
        return;
    // Every pixel is written: the bitmap's pages are backed in one call. The art is decoded once,
    // into the top left corner; every other tile is a copy of that corner (a plain copy writes
    // every pixel of the art, so each tile holds the same pixels).
    platform::prefaultForWriting(bitmap.pixels.data(), bitmap.pixels.size() * 2);
    // A plain copy rather than the transparent one, so the corner holds only the art's own pixels
    // and nothing left in the buffer is copied into the other tiles.
    DrawArtInto(bitmap, art, 0, 0, CopySpan);
    // In the top band, each row's first w pixels are copied rightwards, with the last tile cut at
    // the right edge. For example, w = 100 and width 250 copy 100 and then 50 pixels.
    const int bandHeight = std::min<int>(h, bitmap.height);
    for (int row = 0; row < bandHeight; ++row) {
        uint16_t* line = bitmap.row(row);
        for (int x = w; x < bitmap.width; x += w)
            std::memcpy(line + x, line, static_cast<size_t>(std::min<int>(w, bitmap.width - x)) * 2);
    }
    // Each lower row copies a band row that is already fully tiled: row r takes row r % h, so with
    // h = 64 row 130 copies row 2. When the art is taller than the bitmap, this loop does not run.
    for (int row = bandHeight; row < bitmap.height; ++row)
        std::memcpy(bitmap.row(row), bitmap.row(row % h), static_cast<size_t>(bitmap.width) * 2);
}

// ---- The full-screen gump -------------------------------------------------------------------

CLoginScreenGump::CLoginScreenGump(const char* gumpName, int art)
{
    // Every login screen covers the 640 by 480 area at the origin with one frame; screenArt keeps
    // the art number it was given.
    name = gumpName;
    x = 0;
    y = 0;
    width = 640;
    height = 480;
    SetFrameCount(1);
    MakeFrame(0, 640, 480);
    screenArt = art;
}

bool CLoginScreenGump::HitTest(int px, int py)
{
    // A hidden screen takes no clicks; otherwise any point inside its own area hits.
    return visible != 0 && px >= 0 && py >= 0 && px < width && py < height;
}

void CLoginScreenGump::OnLButtonDown(int, int)
{
    BringToFront(true);
}

void CLoginScreenGump::OnLButtonUp(int, int)
{
    // The capture is released only when this screen holds it, leaving another gump's capture
    // alone.
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
}

void CLoginScreenGump::OnRButtonUp(int px, int py)
{
    OnLButtonUp(px, py);
}

void CLoginScreenGump::HandleButtonPress(int id)
{
    // Ids above kStandardButtonBase are the standard buttons and are passed on with the base taken
    // off; the base itself and lower ids are ignored here.
    if (id > kStandardButtonBase)
        RunStandardLoginButton(this, id - kStandardButtonBase);
}

void CLoginScreenGump::Update()
{
    // Children marked closing are skipped, so only live children are updated.
    for (CGump* child = FirstChild(); child != nullptr; child = child->NextSibling())
        if (!child->closing)
            child->Update();
}

void CLoginScreenGump::Redraw()
{
    // Marks the whole screen rectangle dirty rather than drawing at once.
    CGumpManager::AddDirty(ScreenRect());
}

CButtonGump* AddArtButton(CGump* owner, int x, int y, int normal, int hover, int pressed, int id, int toolTip)
{
    auto* button = new CButtonGump(x, y, owner, CButtonGump::Push, 0, &CGump::ForwardButtonPress, normal, pressed, 0);
    button->hoverArt = hover;
    button->buttonId = id;
    button->reportId = 1;
    // A negative toolTip keeps the button's own tool tip.
    if (toolTip >= 0)
        button->toolTipOverride = toolTip;
    return button;
}

// ---- The standard buttons -------------------------------------------------------------------

namespace {

// These are the ids AddLoginScreenButtons adds to kStandardButtonBase, and the ones
// RunStandardLoginButton receives after the base is taken off.
enum StandardButton { kGmForm = 1, kHome, kQuit, kSignUp, kHelp, kReplayIntro, kCredits };

void openAddress(const char* address)
{
    // Full-screen mode is left before the system is asked to open the page.
    LeaveFullScreen();
    OpenWebPage(address);
}

} // namespace

void RunStandardLoginButton(CGump* gump, int id)
{
    switch (id) {
    case kGmForm:
        openAddress(kGameMasterFormAddress);
        break;
    case kHome:
        openAddress(kHomePageAddress);
        break;
    case kSignUp:
        openAddress(kSignUpAddress);
        break;
    case kHelp:
        openAddress(kHelpAddress);
        break;
    case kQuit:
        // Ends the process at once, without the exit list; the report log is written through.
        KZReport::message("Quit from the login screens.\n");
        KZReport::stop();
        platform::exitProcess(0);
    case kReplayIntro:
        ReplayIntro(gump);
        break;
    case kCredits:
        RollCredits();
        // After the credits roll, the whole screen is marked dirty so that it is drawn again.
        CGumpManager::AddDirty({0, 0, ScreenWidth, ScreenHeight});
        break;
    default:
        break;
    }
}

void AddLoginScreenButtons(CGump* gump)
{
    struct Spec {
        int x, y, normal, hover, pressed, tip, id;
    };
    // Each row gives the position, the normal, hover and pressed art, the tool-tip number and the
    // button id.
    static constexpr Spec kButtons[] = {
        {14, 268, 5516, 5517, 5518, 100003, kGmForm}, {14, 146, 5519, 5520, 5521, 100000, kHome},
        {555, 4, 5513, 5514, 5515, 100011, kQuit},    {14, 205, 5522, 5523, 5524, 100001, kSignUp},
        {14, 434, 5525, 5526, 5527, 100002, kHelp},   {14, 386, 5510, 5511, 5512, 100005, kReplayIntro},
        {14, 410, 5507, 5508, 5509, 100006, kCredits},
    };
    for (const Spec& spec : kButtons) {
        // The replay-intro button is added only to the account login gump; the other six go on
        // every gump passed in.
        if (spec.id == kReplayIntro && gump->IsAcctLoginGump() == 0)
            continue;
        AddArtButton(gump, spec.x, spec.y, spec.normal, spec.hover, spec.pressed, kStandardButtonBase + spec.id,
                     spec.tip);
    }
}
