/** @file Item art with the hue rules into window bitmaps, the 5-5-5 to display conversion and the art remap. */
#include "client/gumps/game/item_art.h"

#include "client/core/config_store.h"
#include "client/data/art_blit.h"
#include "client/data/art_image.h"
#include "client/data/def_tables.h"
#include "client/data/gump_art.h"
#include "client/data/span_routines.h"
#include "client/world/tile_data.h"
#include "client/world/world_objects.h"

namespace {

constexpr int kHoverHue = 53;
constexpr int kFleshArt = 0x2127;

} // namespace

// The id is the graphic's low 14 bits plus 0x4000. A pile graphic g first steps by amount: 0 or 1
// stays g, 2 to 5 gives g + 1, and 6 or more gives g + 2. So amount 3 yields (g + 1) + 0x4000.
int32_t ItemArtFor(uint16_t graphic, uint16_t amount, bool flesh)
{
    // The censor check comes first, so for censored flesh the graphic and the pile step play no
    // part.
    if (flesh && CensorFlesh != 0)
        return kFleshArt + 0x4000;
    int32_t art = graphic;
    if (IsPileGraphicId(graphic))
        art += amount < 2 ? 0 : amount <= 5 ? 1 : 2;
    // The mask keeps every id from 0x4000 to 0x7FFF: graphic 0x4005 masks to 5 and comes back as
    // 0x4005.
    return (art & 0x3FFF) + 0x4000;
}

void DrawItemArtInto(GumpBitmap& bitmap, int32_t artId, uint16_t hue, uint32_t tileFlags, bool /*flesh*/, bool blood,
                     bool hovered, bool asStack, int x, int y)
{
    const ArtImage* image = GetArtImage(artId);
    // 0x4000 is the id that ItemArtFor gives graphic 0.
    if (image == nullptr)
        image = GetArtImage(0x4000);
    // This returns before the blit target is touched, so an empty bitmap leaves the renderer's
    // target and hue as they were.
    if (image == nullptr || bitmap.width == 0 || bitmap.height == 0)
        return;
    // The art blits draw into the global target: keep the renderer's and put it back.
    uint16_t* previous = GetBlitTarget();
    const int32_t previousPitch = GetBlitPitch();
    const BlitRect previousRect = GetBlitTargetRect();
    const int32_t previousHue = spanHue();
    SetBlitTarget(bitmap.pixels.data(), bitmap.stride(), bitmap.width, bitmap.height);
    // Hover wins over the blood censor, which wins over the item's hue. With none of them, the art
    // is copied as it is, skipping transparent pixels.
    SpanRoutine span = CopySpanTransparent;
    if (hovered) {
        setSpanHue(kHoverHue);
        span = HueSpan;
    } else if (blood && CensorBlood != 0) {
        span = censoredBloodSpan;
    } else if (hue != 0) {
        // Worked values: hue 1 becomes span hue 0, hue 300 becomes 299, and any hue of 60001 or
        // more becomes 1.
        setSpanHue(hue >= 60001 ? 1 : hue - 1);
        span = (tileFlags & 0x40000) != 0 ? partialHueSpanTransparent : HueSpan;
    }
    const BlitRect clip{0, 0, bitmap.width, bitmap.height};
    BlitArtClipped(span, image, clip, x, y);
    // Both copies share one clip, so the second is cut off unless the bitmap has 5 spare pixels
    // right and below.
    if (asStack)
        BlitArtClipped(span, image, clip, x + 5, y + 5);
    // The hue is restored on every call, but the target only when there was one before the call.
    setSpanHue(previousHue);
    if (previous != nullptr)
        SetBlitTarget(previous, previousPitch, previousRect.right, previousRect.bottom);
}

void LayItemPixelsOver(GumpBitmap& bitmap, const GumpBitmap& items)
{
    // In place with 5-6-5, each non-zero pixel is converted once where it stands; in place with
    // 5-5-5, the copy would change nothing.
    if (&items == &bitmap && use565 == 0)
        return;
    // Only the shorter length is walked; the larger bitmap's pixels beyond it keep their values.
    const size_t n = std::min(bitmap.pixels.size(), items.pixels.size());
    for (size_t i = 0; i < n; ++i)
        if (const uint16_t p = items.pixels[i]; p != 0)
            bitmap.pixels[i] = use565 != 0 ? Convert555To565(p) : p;
}

bool ItemArtSize(uint16_t graphic, int& w, int& h)
{
    // Amount 1 makes a pile graphic measure as its own, unstepped art.
    const ArtImage* image = GetArtImage(ItemArtFor(graphic, 1, false));
    if (image == nullptr)
        image = GetArtImage(0x4000);
    w = image != nullptr ? image->width : 0;
    h = image != nullptr ? image->height : 0;
    return image != nullptr;
}

// The art is drawn through a work bitmap because DrawItemArtInto writes 5-5-5 pixels into the
// global target. The copy then clips to the destination, skips transparent 0 pixels and converts
// to the display format.
void DrawItemArtAt(GumpBitmap& bitmap, uint16_t graphic, uint16_t hue, int x, int y, int* wOut, int* hOut)
{
    int w = 0, h = 0;
    ItemArtSize(graphic, w, h);
    if (wOut != nullptr)
        *wOut = w;
    if (hOut != nullptr)
        *hOut = h;
    // With no art, the sizes are still reported (as 0) but nothing is drawn.
    if (w <= 0 || h <= 0)
        return;
    GumpBitmap work(w, h);
    // The tile flags decide the partial hue; the item is drawn as not hovered and not as a stack.
    DrawItemArtInto(work, ItemArtFor(graphic, 1, false), hue, TileData::Item(graphic).flags, false, false, false,
                    false, 0, 0);
    for (int row = 0; row < h; ++row) {
        const int ty = y + row;
        if (ty < 0 || ty >= bitmap.height)
            continue;
        for (int col = 0; col < w; ++col) {
            const int tx = x + col;
            const uint16_t p = work.pixel(col, row);
            if (p == 0 || tx < 0 || tx >= bitmap.width)
                continue;
            bitmap.row(ty)[tx] = use565 != 0 ? Convert555To565(p) : p;
        }
    }
}

// The lookup key is graphic + 0x4000 in 16 bits. A found entry always replaces the graphic with
// PickAlternate's id less 0x4000. Its number becomes the hue only when the hue is 0, so an item
// with its own hue keeps it.
void RemapItemArt(uint16_t& graphic, uint16_t& hue)
{
    const DefTable* art = DefTables::Get(DEF_ART);
    const uint16_t key = static_cast<uint16_t>(graphic + 0x4000);
    if (const DefEntry* entry = art != nullptr ? art->Find(key) : nullptr) {
        if (hue == 0)
            hue = static_cast<uint16_t>(entry->number);
        graphic = static_cast<uint16_t>(art->PickAlternate(key, 0) - 0x4000);
    }
}
