/** @file The item property window: a small overhead text over an item (or at the press point in its container's window) naming it and its numbered properties. */
#include "client/gumps/game/item_prop_gump.h"

#include "client/core/config_store.h"
#include "client/core/unicode_string.h"
#include "client/data/language_manager.h"
#include "client/data/unicode_font.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/render/text_manager.h"
#include "client/world/tile_data.h"
#include "client/world/world_objects.h"

#include <algorithm>
#include <string>

namespace {

// This is the room above the details line: the window's height is 36 plus the measured height of
// the details.
constexpr int kTitleArea = 36;
// The y of the details line in the frame, inside the title area.
constexpr int kDetailsTop = 18;
// All five-bit fields set: white in 5-5-5.
constexpr uint16_t kWhite = 0x7FFF;

// A numbered text with no buffer gives an empty string, and the length comes from the string
// object, not from a terminator.
std::u16string numberedText(uint32_t number)
{
    const CUnicodeString text = GetClilocString(static_cast<int32_t>(number));
    const WideChar* units = text.GetStringBuffer();
    return units != nullptr ? std::u16string(units, static_cast<size_t>(text.GetLength())) : std::u16string();
}

// Each byte becomes one code unit from 0 to 255. The unsigned cast keeps a byte such as 0xE9 as
// U+00E9 rather than a sign-extended 0xFFE9.
std::u16string widened(const std::string& text)
{
    std::u16string out;
    for (char c : text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

// Empty text is measured as 0 by 0 without calling the font.
void measure(const std::u16string& text, int32_t& width, int32_t& height)
{
    int32_t third = 0;
    width = height = 0;
    if (!text.empty())
        UnicodeCalcInfo(text.c_str(), &width, &height, &third);
}

/**
 * The window's title: the numbered text, led by the amount for a stack ("60 gold coins"). A
 * numbered title is one fixed text for every amount, so the count a stack's name label gave
 * would otherwise be lost.
 */
std::u16string titleOf(const CObj* item, uint32_t titleNumber)
{
    std::u16string title = numberedText(titleNumber);
    // For example, amount 60 of a stackable item titled "gold coins" gives "60 gold coins". An
    // empty title stays empty rather than becoming a bare number.
    if (item != nullptr && item->amount > 1 && (item->GetTileFlags() & TILE_STACKABLE) != 0 && !title.empty())
        title = widened(std::to_string(item->amount)) + u" " + title;
    return title;
}

} // namespace

// The title is fixed here from the amount at construction; Build does not rebuild it.
CItemPropGump::CItemPropGump(CObj* item, uint32_t titleNumber)
    : CBarkGump(item, kHue, 0, nullptr, 0), title_(titleOf(item, titleNumber))
{
    name = "item property gump";
}

CItemPropGump::~CItemPropGump() = default;

// Properties past the tenth are dropped without notice.
void CItemPropGump::AddProperty(uint32_t number, uint16_t value)
{
    if (properties_.size() < kMostProperties)
        properties_.emplace_back(number, value);
}

// A null text or a length of 0 or less keeps the crafter already set.
void CItemPropGump::SetCrafterName(const char* text, int length)
{
    if (text != nullptr && length > 0)
        crafter_.assign(text, static_cast<size_t>(length));
}

bool CItemPropGump::Build()
{
    // The details are cleared first, so building twice does not repeat them.
    details_.clear();
    if (!crafter_.empty())
        details_ += numberedText(kCraftedBy) + u" " + widened(crafter_) + u" ";
    // The bracket part appears when there are properties or the item is unidentified. Unidentified
    // shows its one text even when properties were added. For example, (A, 5) and (B, 0xFFFF) give
    // "[A: 5/B]".
    if (!properties_.empty() || !identified) {
        details_ += u"[";
        if (identified) {
            for (size_t i = 0; i < properties_.size(); ++i) {
                if (i > 0)
                    details_ += u"/";
                details_ += numberedText(properties_[i].first);
                if (properties_[i].second != kNoValue)
                    details_ += u": " + widened(std::to_string(properties_[i].second));
            }
        } else {
            details_ += numberedText(kUnidentified);
        }
        details_ += u"]";
    }

    // The bark font and the colour-code mode are set around each measure exactly as RenderText
    // sets them for drawing, so the sizes match what is drawn.
    const int32_t saved = UnicodeGetFont();
    UnicodeSetFont(BarkUnicodeFont());
    int32_t titleHeight = 0, detailsHeight = 0;
    measure(title_, titleWidth_, titleHeight);
    setUnicodeColorCodes(true);
    measure(details_, detailsWidth_, detailsHeight);
    setUnicodeColorCodes(false);
    UnicodeSetFont(saved);

    // The width is the wider line plus 4 and the height is 36 plus the details. When Place fails,
    // nothing reaches the journal and the caller gets false.
    if (!Place(std::max(titleWidth_, detailsWidth_) + 4, kTitleArea + detailsHeight, 48))
        return false;
    // A window shown goes to the journal too (one that deleted itself at once shows nothing).
    TextManager::AddUnicodeJournalLine(title_.c_str(), kHue);
    if (!details_.empty())
        TextManager::AddUnicodeJournalLine(details_.c_str(), kHue);
    // The lifetime is BarkTimeModifier x 40 ms, so 100 gives 4000 ms. The product is taken in 64
    // bits and a negative modifier clamps to 0.
    KeepTiming(StartTick(), static_cast<uint32_t>(std::max<int64_t>(static_cast<int64_t>(BarkTimeModifier) * 4000 / 100, 0)));
    return true;
}

// Each line is centred in the frame: a frame 100 wide and a title 60 wide put the title at x 20.
// The one-pixel outline then goes round all drawn text.
void CItemPropGump::RenderText(int32_t hue)
{
    PixelSurface surface;
    BlitRect clip;
    GumpBitmap* frame = ClearedFrame(surface, clip);
    if (frame == nullptr)
        return;
    const int32_t saved = UnicodeGetFont();
    UnicodeSetFont(BarkUnicodeFont());
    if (!title_.empty())
        UnicodeDrawString(surface, title_.c_str(), frame->width / 2 - titleWidth_ / 2, 0, UnicodeTextColour(hue), clip);
    if (!details_.empty()) {
        setUnicodeColorCodes(true);
        UnicodeDrawString(surface, details_.c_str(), frame->width / 2 - detailsWidth_ / 2, kDetailsTop, kWhite, clip);
        setUnicodeColorCodes(false);
    }
    UnicodeSetFont(saved);
    OutlineTextPixels(frame->pixels.data(), frame->width, frame->height, frame->stride(), 1);
    CGumpManager::AddDirty(ScreenRect());
}

std::u16string CItemPropGump::WideText() const
{
    // The journal-style wide text is the two lines joined by a space, or the title alone.
    return details_.empty() ? title_ : title_ + u" " + details_;
}

GumpTraits CItemPropGump::Traits() const
{
    // Only the kind changes; the bark's flags are kept.
    GumpTraits traits = CBarkGump::Traits();
    traits.kind = GumpKind::ItemProp;
    return traits;
}

void CloseItemPropGumps(uint32_t serial)
{
    // The matches are gathered before any is closed, so the walk over the sibling chain ends
    // before windows start closing. Windows already closing are skipped.
    std::vector<GumpRef<CItemPropGump>> closing;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (auto* props = dynamic_cast<CItemPropGump*>(g);
            props != nullptr && !g->closing && props->Speaker() != nullptr && props->Speaker()->GetSerial() == serial)
            closing.push_back(props);
    for (CItemPropGump* props : closing)
        if (props != nullptr)
            props->Close();
}
