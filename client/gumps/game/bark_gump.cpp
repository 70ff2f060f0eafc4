/** @file Texts over objects and system texts in the game area: the bark gumps, their chains and stacking, and the glyph outline. */
#include "client/gumps/game/bark_gump.h"
#include "client/gumps/game/open_windows.h"

#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/game/speech_display.h"
#include "client/gumps/game/world_view.h"
#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/core/kz_report.h"
#include "client/data/font_manager.h"
#include "client/data/hue_manager.h"
#include "client/data/language_manager.h"
#include "client/data/translation_link.h"
#include "client/data/unicode_font.h"
#include "client/render/draw_grid.h"
#include "client/render/text_manager.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Hue that RenderText redraws the text in while the pointer is over a bark whose speaker is a
// mobile or corpse; OnMouseLeave draws it again in hue_.
constexpr int32_t kHoverHue = 53;

// Platform tick count, used for a bark's start tick and for click timing; LifetimeOver compares
// ticks by unsigned difference.
uint32_t tickNow()
{
    return platform::current().clock->tickCount();
}

// Starts from 640 x 480, so any value GetPlaySize does not overwrite keeps that default.
void playSize(int& width, int& height)
{
    width = 640;
    height = 480;
    GetPlaySize(width, height);
}

// An item whose parent is not a mobile; an item held by a mobile has a mobile parent and is not
// counted.
bool isItemInContainer(const CObj* speaker)
{
    return speaker != nullptr && speaker->parent != nullptr && speaker->parent->IsMobile() == 0;
}

bool isMobileOrCorpse(const CObj* object)
{
    return object != nullptr && (object->IsMobile() != 0 || object->IsCorpse() != 0);
}

/** Deletes a bark now, or at the end of the running pass (hidden until then). */
void destroyBark(CBarkGump* bark)
{
    CGumpManager::DestroyGump(bark);
}

/** Closes the oldest texts until one of `bytes` more fits within the count and the budget of all texts. */
void makeRoomForText(int64_t bytes)
{
    std::vector<CBarkGump*> texts; // the oldest first: each new text is put at the front
    // Bytes of the frame bitmaps held by the barks found, at two bytes per 16-bit pixel.
    int64_t held = 0;
    // Walks the top-level list; barks already closing are left out of both the count and the byte
    // total.
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (auto* bark = dynamic_cast<CBarkGump*>(g); bark != nullptr && !g->closing) {
            texts.push_back(bark);
            if (const GumpBitmap* frame = bark->Frame(0))
                held += static_cast<int64_t>(frame->pixels.size()) * 2;
        }
    // Closes entries from the front of the vector while the remaining count would reach kMaxTexts
    // with the new text, or the bytes would pass the budget. With 512 open and the budget met, one
    // is closed; 511 are left and the new one makes 512.
    for (size_t i = 0; i < texts.size() && (texts.size() - i >= CBarkGump::kMaxTexts ||
                                            held + bytes > CBarkGump::kHeldBytesBudget);
         ++i) {
        // Takes the closed bark's bytes off the total so the budget test sees only what stays.
        if (const GumpBitmap* frame = texts[i]->Frame(0))
            held -= static_cast<int64_t>(frame->pixels.size()) * 2;
        texts[i]->Close();
    }
}

} // namespace


int32_t BarkUnicodeFont()
{
    // Keeps the configured font inside the fonts there are, e.g. a negative number gives font 0.
    return std::clamp<int32_t>(BarkFontNumber, 0, kUnicodeFontCount - 1);
}

uint16_t UnicodeTextColour(int32_t hue)
{
    // Colour 30 of the hue's ramp, or 0 when the hue is unknown.
    const HueEntry* entry = HueManager::GetHue(hue);
    const uint16_t colour = entry != nullptr ? entry->colors[30] : 0;
    // 0 would read as background and 1 as the outline key, so both become 0x7FFF (white in 5-5-5);
    // the ink then never matches either.
    return colour == 0 || colour == 1 ? uint16_t{0x7FFF} : colour;
}

uint32_t BarkLifetime(int lines)
{
    // 64-bit so the product cannot overflow: a modifier of 100 gives 4000.
    const int64_t base = static_cast<int64_t>(BarkTimeModifier) * 4000 / 100;
    // With scaling, each line adds a full base: 3 lines at modifier 100 give 12000. Fewer than one
    // line counts as one.
    const int64_t total = ScaleBarkTimes != 0 ? base * std::max(lines, 1) : base;
    // A negative modifier yields a lifetime of 0.
    return static_cast<uint32_t>(std::max<int64_t>(total, 0));
}

void OutlineTextPixels(uint16_t* pixels, int width, int height, int stride, uint16_t key)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint16_t p = pixels[y * stride + x];
            // Background pixels and pixels already set to the key are not sources, so key pixels
            // written earlier in this pass do not spread and the outline stays one pixel wide
            // whatever the scan order.
            if (p == 0 || p == key)
                continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue;
                    uint16_t& n = pixels[ny * stride + nx];
                    // Only background pixels become outline; ink next to ink is left as it is.
                    if (n == 0)
                        n = key;
                }
        }
}

uint16_t OutlineFor(const PixelSurface& surface, bool rgb565)
{
    // The mean relative luminance of the ink (sRGB channels of 5 bits; green has 6 on a 5-6-5 surface).
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    double sum = 0;
    int count = 0;
    for (int y = 0; y < surface.height; ++y)
        for (int x = 0; x < surface.width; ++x) {
            // Pixels of 0 are the cleared background and take no part in the mean.
            const uint16_t p = surface.pixels[y * surface.pitch + x];
            if (p == 0)
                continue;
            // Red starts at bit 11 on a 5-6-5 surface and at bit 10 on a 5-5-5 one.
            const double r = ((p >> (rgb565 ? 11 : 10)) & 31) / 31.0;
            const double g = rgb565 ? ((p >> 5) & 63) / 63.0 : ((p >> 5) & 31) / 31.0;
            const double b = (p & 31) / 31.0;
            sum += 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
            ++count;
        }
    // Below this an ink reads worse than 4.5 : 1 on black, and better than that on white.
    constexpr double kDarkInk = 0.175;
    // A dark ink gets a white outline in the surface's format; a light ink, or a surface with no
    // ink at all (count 0), gets colour 1.
    if (count > 0 && sum / count < kDarkInk)
        return rgb565 ? uint16_t{0xFFFF} : uint16_t{0x7FFF};
    return 1;
}

int IsCovered(CBarkGump* bark)
{
    // A null bark is reported through KZReport and counted as not covered.
    if (bark == nullptr) {
        KZReport::message("IsCovered: pBark == NULL\n");
        return 0;
    }
    const GumpRect mine = bark->ScreenRect();
    // Looks only at the barks after this one in the top-level list, skipping any that are closing.
    for (CGump* g = bark->NextSibling(); g != nullptr; g = g->NextSibling())
        if (g->IsBarkGump() != 0 && !g->closing && !g->ScreenRect().intersect(mine).empty())
            return 1;
    return 0;
}

// ---- Construction ---------------------------------------------------------------------------

CBarkGump::CBarkGump(CObj* speaker, int32_t hue, int32_t font, void* extra, uint32_t kind)
    : font_(font), kind_(kind), hue_(hue), extra_(extra), speaker_(speaker)
{
    name = "bark gump";
    // One frame: frame 0 holds the whole text picture.
    SetFrameCount(1);
}

CBarkGump::CBarkGump(CObj* speaker, const char* text, int32_t hue, int32_t font, void* extra, uint32_t kind)
    : CBarkGump(speaker, hue, font, extra, kind)
{
    // A null text is stored as empty; measuring and drawing then use a single space, so the bitmap
    // is never sized from nothing.
    text_ = text != nullptr ? text : "";
    // Read before TakeJournalPrefix, which resets the prefix mode to 1.
    const bool youSee = TextManager::PrefixMode() == 3;
    const std::string line = TakeJournalPrefix() + text_;
    TextManager::AddJournalLine(line.c_str(), hue);
    const char* language = LanguageManager::getUserLanguageCode();
    // Copies at most three letters; language_ is zero-filled and four long, so its terminator
    // stays.
    if (language != nullptr)
        std::strncpy(language_, language, 3);
    youSee_ = youSee;
    int32_t widest = 0, total = 0, baseline = 0;
    // Measured with the bark's wrap width; the sizes go to Place.
    FontManager::CalcInfoWrap(font_, text_.empty() ? " " : text_.c_str(), WrapWidth(), &widest, &total, &baseline, 0);
    // A pixel on every side for the outline.
    Place(widest + 2, total + 2, 45);
}

std::string CBarkGump::TakeJournalPrefix()
{
    // Mode 2 gives "name: ", mode 3 gives "You see: ", any other mode no prefix.
    std::string prefix;
    if (TextManager::PrefixMode() == 2)
        prefix = TextManager::SpeakerName() + ": ";
    else if (TextManager::PrefixMode() == 3)
        prefix = "You see: ";
    // Reset at once so the prefix belongs to this one bark only.
    TextManager::PrefixMode() = 1;
    TextManager::SpeakerName().clear();
    return prefix;
}

bool CBarkGump::Place(int textWidth, int textHeight, int systemBottomMargin)
{
    // A text taller than the area it stands in is never seen past that height: its picture holds
    // what the area can show.
    int w = std::max(textWidth, 1), h = std::max(std::min(textHeight, BottomBound() + 1), 1);
    // Room is made before the bitmap exists, for w * h pixels of two bytes each.
    makeRoomForText(static_cast<int64_t>(w) * h * 2);
    int ax = 0, ay = 0;
    const bool inContainer = isItemInContainer(speaker_);
    if (speaker_ != nullptr) {
        // The new bark becomes the head of the speaker's chain; the previous head is now older
        // than it.
        older_ = speaker_->overheadMessages;
        if (older_ != nullptr)
            older_->newer_ = this;
        speaker_->overheadMessages = this;
        linked_ = true;
        if (inContainer) {
            // The anchor is the container gump's grab point, turned into screen coordinates. With
            // no container gump open the bark closes itself and Place returns false.
            CGump* container = CGumpManager::FindGumpOfContainer(speaker_);
            if (container == nullptr) {
                AttachToParent(nullptr);
                Close();
                return false;
            }
            ax = container->grabX;
            ay = container->grabY;
            container->GumpToScreenCoords(ax, ay);
        } else {
            SpeakerAnchor(ax, ay, speaker_->IsMobile() != 0);
            // A "You see: " name of a ground item shows where the world view was last pressed.
            const CMapGump* view = MapGump();
            if (youSee_ && speaker_->IsMobile() == 0 && speaker_->IsCorpse() == 0 && view != nullptr) {
                ax = view->LastPointerX();
                ay = view->LastPointerY();
            }
        }
    } else {
        // Without a speaker the bark heads the system chain instead.
        older_ = OpenGameWindows().systemBark;
        if (older_ != nullptr)
            older_->newer_ = this;
        OpenGameWindows().systemBark = this;
        linked_ = true;
        int pw = 0, ph = 0;
        playSize(pw, ph);
        ax = 0;
        // System text stands at the left edge, its bottom systemBottomMargin rows above the lower
        // of the play height and the screen height (45 here, 48 for the Unicode kind).
        ay = std::min(ph, ScreenHeight) - systemBottomMargin;
    }
    anchorX_ = ax;
    anchorY_ = ay;
    width = w;
    height = h;
    // About one line per 15 rows, at least one: a height of 47 gives 3. It sets the lifetime.
    lines_ = std::max(h / 15, 1);

    const int right = RightBound(), bottom = BottomBound();
    int px = ax, py = ay;
    // Centred over a speaker; a system text starts at its anchor x.
    if (speaker_ != nullptr)
        px -= w / 2;
    // The unclamped place is kept so Reposition can shift it and clamp again without the clamping
    // adding up.
    unclampedX_ = px;
    if (px + w > right)
        px = right - w;
    if (px < 0)
        px = 0;
    py -= h;
    unclampedY_ = py;
    // ay is py + h before the subtraction, so this tests whether the bark's bottom passes the
    // bound.
    if (ay > bottom)
        py = bottom - h;
    if (py < 0)
        py = 0;
    x = px;
    y = py;

    MakeFrame(0, w, h);
    RenderText(hue_);

    // Each older bark moves up by the new bark's height and is held between 0 and bottom + 1 -
    // height: with h = 17, an unclamped y of 200 becomes 183.
    for (CBarkGump* b = older_; b != nullptr; b = b->older_) {
        b->unclampedY_ -= h;
        b->y = std::min(std::max(b->unclampedY_, 0), bottom + 1 - b->height);
    }
    AttachToParent(nullptr);
    // Attached at the top level first, then the chain is trimmed and laid out.
    RestackChain(this);
    // Timing starts only once the bark is placed and drawn.
    startTick_ = tickNow();
    lifetime_ = BarkLifetime(lines_);
    return true;
}

CBarkGump::~CBarkGump()
{
    // Not quiet: the speaker's remaining barks are placed and stacked again.
    Detach(false);
}

void CBarkGump::Close()
{
    // Leaves the chain first, so the rest closes up now even when deletion waits for the end of
    // the pass.
    Detach(false);
    destroyBark(this);
}

void CBarkGump::Detach(bool quiet)
{
    // An unlinked bark does nothing here, so a bark that was closed and is then destroyed does not
    // detach twice.
    if (!linked_)
        return;
    // Kept aside because Unlink needs speaker_ to find the right chain head, and speaker_ is
    // cleared right after.
    CObj* speaker = speaker_;
    Unlink();
    // A bark out of its chain is on its way out; its speaker may go first (the object is deleted).
    speaker_ = nullptr;
    // Quiet detaching skips the new layout; DeleteChain and the trimming in RestackChain use it
    // while they walk a chain.
    if (quiet || speaker == nullptr || speaker->overheadMessages == nullptr)
        return;
    for (CBarkGump* b = speaker->overheadMessages; b != nullptr; b = b->older_)
        b->Reposition();
    RestackChain(speaker->overheadMessages);
}

void CBarkGump::Unlink()
{
    if (!linked_)
        return;
    linked_ = false;
    // With no newer bark this one is the head, so the speaker's head (or the system head) moves to
    // the older bark.
    if (newer_ != nullptr)
        newer_->older_ = older_;
    else if (speaker_ != nullptr)
        speaker_->overheadMessages = older_;
    else
        OpenGameWindows().systemBark = older_;
    if (older_ != nullptr)
        older_->newer_ = newer_;
    older_ = newer_ = nullptr;
}

CBarkGump* CBarkGump::SystemHead()
{
    return OpenGameWindows().systemBark;
}

void CBarkGump::DeleteChain(CObj& speaker, bool keepPersistent)
{
    for (CBarkGump* b = speaker.overheadMessages; b != nullptr;) {
        // Read before the bark may be deleted.
        CBarkGump* older = b->older_;
        if (!keepPersistent || !b->persistent) {
            b->Detach(true);
            destroyBark(b);
        }
        b = older;
    }
}

// ---- Placement ------------------------------------------------------------------------------

GumpTraits CBarkGump::Traits() const
{
    return {GumpKind::Bark,
            GumpFlags(GumpFlag::NotClosable).with(GumpFlag::GameAreaRelative, !isItemInContainer(speaker_))};
}

int CBarkGump::BottomBound()
{
    // Screen-relative barks are bounded by the screen's last row, the others by the play area's.
    if (IsGameAreaRelative() == 0)
        return ScreenHeight - 1;
    int w = 0, h = 0;
    playSize(w, h);
    return h - 1;
}

int CBarkGump::RightBound()
{
    if (IsGameAreaRelative() == 0)
        return ScreenWidth - 1;
    int w = 0, h = 0;
    playSize(w, h);
    return w - 1;
}

bool CBarkGump::SpeakerAnchor(int& ax, int& ay, bool withMountCorrection)
{
    (void)withMountCorrection; // mounted sprites report their full height in their rectangle
    if (speaker_ == nullptr)
        return false;
    const WorldRect& r = speaker_->rect;
    // Horizontal centre of the speaker's rectangle, 4 rows below its top, with the view's scroll
    // taken off; withMountCorrection has no effect.
    ax = (r.left + r.right) / 2 - DrawGrid::scrollX;
    ay = r.top - DrawGrid::scrollY + 4;
    return true;
}

void CBarkGump::ClampToBounds()
{
    const int right = RightBound(), bottom = BottomBound();
    // Always starts from the unclamped place, so earlier clamps leave no trace.
    int px = unclampedX_, py = unclampedY_;
    if (px + width > right)
        px = right - width;
    if (px < 0)
        px = 0;
    if (py + height > bottom + 1)
        py = bottom + 1 - height;
    if (py < 0)
        py = 0;
    x = px;
    y = py;
}

void CBarkGump::Reposition()
{
    // System texts, texts over the player and texts over container items keep their place.
    if (speaker_ == nullptr || speaker_->IsPlayer() != 0 || isItemInContainer(speaker_))
        return;
    int ax = 0, ay = 0;
    SpeakerAnchor(ax, ay, false);
    // No movement: nothing is moved or marked dirty.
    if (ax == anchorX_ && ay == anchorY_)
        return;
    // The old rectangle and the new one are both marked dirty, so the old place is repainted.
    CGumpManager::AddDirty(ScreenRect());
    unclampedX_ += ax - anchorX_;
    unclampedY_ += ay - anchorY_;
    anchorX_ = ax;
    anchorY_ = ay;
    ClampToBounds();
    CGumpManager::AddDirty(ScreenRect());
}

void CBarkGump::Update()
{
    Reposition();
    // The pointer may be over another window, which then has the ticks: a pending click still
    // resolves when its time is up.
    if (!closing)
        CBarkGump::OnMouseTick();
}

void CBarkGump::RestackChain(CBarkGump* bark)
{
    if (bark == nullptr)
        return;
    CBarkGump* newest = bark;
    // Any member of a chain may be passed; the walk first finds its newest bark.
    while (newest->newer_ != nullptr)
        newest = newest->newer_;
    CBarkGump* oldest = newest;
    int sum = 0;
    for (CBarkGump* b = newest; b != nullptr; b = b->older_) {
        sum += b->height;
        oldest = b;
    }
    const int bound = bark->BottomBound();
    // Deletes the oldest barks while the chain is taller than the bound, but never the bark passed
    // or any newer one. With a bound of 479 and heights 200, 200 and 100, the oldest 200 goes and
    // 300 remains.
    while (sum > bound && oldest != bark && oldest != nullptr) {
        CBarkGump* next = oldest->newer_;
        sum -= oldest->height;
        oldest->Detach(true);
        destroyBark(oldest);
        oldest = next;
    }
    if (oldest == nullptr)
        return;
    // An oldest bark pushed above the top: the chain is stacked down from row 0, each bark right
    // below its older one.
    if (oldest->unclampedY_ < 0) {
        oldest->y = 0;
        for (CBarkGump* b = oldest->newer_; b != nullptr; b = b->newer_)
            b->y = b->older_->y + b->older_->height;
        return;
    }
    // Otherwise a newest bark past the bottom: the chain is stacked up from the bound. If neither
    // applies, the places from Place or Reposition stand.
    if (newest->unclampedY_ + newest->height > bound + 1) {
        newest->y = bound + 1 - newest->height;
        for (CBarkGump* b = newest->older_; b != nullptr; b = b->older_)
            b->y = b->newer_->y - b->height;
    }
}

CGump* CBarkGump::TiedOwner()
{
    // Only a text over a container item is tied, to that container's gump.
    return isItemInContainer(speaker_) ? CGumpManager::FindGumpOfContainer(speaker_) : nullptr;
}

bool CBarkGump::HasSpeaker()
{
    return isMobileOrCorpse(speaker_);
}

bool CBarkGump::LifetimeOver(uint32_t now)
{
    // Unsigned subtraction stays right across wraparound: a start of 0xFFFFFF00 and a now of 0x100
    // give 0x200.
    return now - startTick_ > lifetime_;
}

// ---- Drawing --------------------------------------------------------------------------------

GumpBitmap* CBarkGump::ClearedFrame(PixelSurface& surface, BlitRect& clip)
{
    GumpBitmap* frame = Frame(0);
    if (frame == nullptr)
        return nullptr;
    // Zero is the background that the outline and the luminance mean skip.
    std::fill(frame->pixels.begin(), frame->pixels.end(), uint16_t{0});
    surface = PixelSurface{frame->pixels.data(), frame->stride(), frame->width, frame->height};
    clip = BlitRect{0, 0, frame->width, frame->height};
    return frame;
}

void CBarkGump::RenderText(int32_t hue)
{
    PixelSurface surface;
    BlitRect clip;
    if (ClearedFrame(surface, clip) == nullptr)
        return;
    // Drawn at (1, 1), leaving the one-pixel margin that takes the outline.
    FontManager::DrawstringBuf(1, 1, font_, hue, text_.empty() ? " " : text_.c_str(), WrapWidth(), surface, clip, 0, 0,
                               0);
    // Over the world, whose colours may be any, the text stands in an outline: a dark one as the
    // Unicode twin's, or a light one when the hue writes a dark ink (a notice in a parchment hue).
    OutlineTextPixels(surface.pixels, surface.width, surface.height, surface.pitch,
                      OutlineFor(surface, FontManager::use565()));
    CGumpManager::AddDirty(ScreenRect());
}

void CBarkGump::Draw(const GumpCanvas& canvas)
{
    if (visible == 0 || closing)
        return;
    GumpBitmap* frame = Frame(0);
    if (frame == nullptr)
        return;
    const GumpRect screen = ScreenRect();
    const GumpRect r = screen.intersect(canvas.clip);
    if (r.empty())
        return;
    // Under a later bark that overlaps it, the bark is blended at half strength, row by row, over
    // what is already there.
    if (IsCovered(this) != 0) {
        for (int row = r.top; row < r.bottom; ++row)
            BlendSpanHalf(canvas.at(r.left, row), frame->row(row - screen.top) + (r.left - screen.left), r.width());
        return;
    }
    // Transparent barks copy with the transparent span; the size drawn is held to the smaller of
    // the frame and the gump.
    canvas.drawImage(IsTransparent() != 0 ? CopySpanTransparent : CopySpan, frame->pixels.data(),
                     std::min<int>(frame->width, width), std::min<int>(frame->height, height), frame->stride(),
                     screen.left, screen.top);
}

// ---- Mouse ----------------------------------------------------------------------------------

void CBarkGump::OnMouseOver(int, int)
{
    // Hovering brings the bark to the front of the top-level list unless it is already first.
    if (CGumpManager::First() != this)
        BringToFront(true);
    // hovered_ stops a new render on every pointer move; only texts over mobiles or corpses are
    // lit, and not item property gumps.
    if (!hovered_ && HasSpeaker() && IsItemPropGump() == 0) {
        hovered_ = true;
        RenderText(kHoverHue);
    }
}

void CBarkGump::OnMouseLeave()
{
    if (hovered_) {
        hovered_ = false;
        RenderText(hue_);
    }
}

void CBarkGump::OnLButtonDown(int px, int py)
{
    // A second press within the double-click time is the double click; a single click is decided
    // later, in OnMouseTick.
    if (clicks_.press(px, py, tickNow(), MouseManager::DoubleClickTime()) == GumpClickState::Event::DoubleClick)
        DoubleClick();
}

void CBarkGump::OnMouseTick()
{
    // The single click fires once the double-click time runs out without a second press.
    if (clicks_.tick(tickNow(), MouseManager::DoubleClickTime()) == GumpClickState::Event::SingleClick)
        SingleClick();
}

void CBarkGump::OnLButtonUp(int, int)
{
    clicks_.release();
    // Releases the mouse capture only if this bark holds it.
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
}

void CBarkGump::OnRButtonUp(int, int)
{
    // A right click closes the bark.
    Close();
}

void CBarkGump::DoubleClick()
{
    // Only texts over mobiles or corpses act on their speaker.
    if (!isMobileOrCorpse(speaker_))
        return;
    // The world view uses the object when there is one, or else the object manager double-clicks
    // it.
    if (CMapGump* view = MapGump())
        view->UseObject(speaker_);
    else
        CObjectManager::DoubleClick(speaker_);
}

void CBarkGump::SingleClick()
{
    // A target cursor up takes the click on a mobile or corpse (not while a modal window holds the input).
    if (isMobileOrCorpse(speaker_) && TargetCursorUp() && CGumpManager::Modal() == nullptr)
        AnswerTarget(speaker_);
    // A text in another language than the player's goes to the translation helper; the answer
    // shows over the speaker if it is still there (its serial rides along as the request's value,
    // serials staying below the sign bit).
    const uint32_t serial = speaker_ != nullptr ? speaker_->GetSerial() : 0;
    if (TranslationServerAutomatic == 0 || serial == 0 || !LanguageTranslationServer::setSourceLanguage(language_))
        return;
    const std::u16string text = WideText();
    LanguageTranslationServer::Packet::request(nullptr, text.c_str(), ShowClickedTranslation, nullptr,
                                               static_cast<int32_t>(serial & 0x7FFFFFFF));
}

std::u16string CBarkGump::WideText() const
{
    std::u16string wide;
    // Each byte becomes the UTF-16 unit of the same value, 0 to 255.
    for (char c : text_)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return wide;
}

// ---- The Unicode twin -----------------------------------------------------------------------

CUnicodeBarkGump::CUnicodeBarkGump(CObj* speaker, const std::u16string& text, int32_t hue, int32_t font,
                                   const char* language, void* extra)
    : CBarkGump(speaker, hue, font, extra, 0), wideText_(text)
{
    name = "unicode bark gump";
    const bool youSee = TextManager::PrefixMode() == 3;
    const std::string prefix = TakeJournalPrefix();
    std::u16string line;
    // The 8-bit prefix is widened in the same way as WideText widens the text.
    for (char c : prefix)
        line.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    line += wideText_;
    TextManager::AddUnicodeJournalLine(line.c_str(), hue);
    if (language != nullptr)
        std::strncpy(language_, language, 3);
    youSee_ = youSee;
    // The current Unicode font is saved and put back, so measuring in the bark font leaves the
    // shared font setting as it was.
    const int32_t saved = UnicodeGetFont();
    UnicodeSetFont(BarkUnicodeFont());
    int32_t widest = 0, total = 0, third = 0;
    const std::u16string measured = wideText_.empty() ? std::u16string(u" ") : wideText_;
    UnicodeCalcInfoWrap(measured.c_str(), WrapWidth(), &widest, &total, &third);
    UnicodeSetFont(saved);
    // The same placement as the 8-bit bark, with a bottom margin of 48 for system text.
    Place(widest + 2, total + 2, 48);
}

CUnicodeBarkGump::~CUnicodeBarkGump() = default;

void CUnicodeBarkGump::RenderText(int32_t hue)
{
    PixelSurface surface;
    BlitRect clip;
    GumpBitmap* frame = ClearedFrame(surface, clip);
    if (frame == nullptr)
        return;
    const int32_t saved = UnicodeGetFont();
    UnicodeSetFont(BarkUnicodeFont());
    const std::u16string shown = wideText_.empty() ? std::u16string(u" ") : wideText_;
    // UnicodeTextColour never returns 0 or 1, so ink can't be mistaken for background or outline.
    UnicodeDrawStringWrapped(surface, WrapWidth(), shown.c_str(), 1, 1, UnicodeTextColour(hue), clip, false);
    UnicodeSetFont(saved);
    // Unlike the 8-bit bark, the outline is always colour 1; OutlineFor is not consulted.
    OutlineTextPixels(frame->pixels.data(), frame->width, frame->height, frame->stride(), 1);
    CGumpManager::AddDirty(ScreenRect());
}
