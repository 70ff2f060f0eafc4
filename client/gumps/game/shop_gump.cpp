/** @file The shop and bill windows: goods, the list of chosen goods, scrolling, signing, the order and the world's notices. */
#include "client/gumps/game/shop_gump.h"

#include "client/gumps/game/item_art.h"
#include "client/gumps/game/speech_display.h"
#include "client/gumps/game/world_view.h"

#include "client/core/config_store.h"
#include "client/data/font_manager.h"
#include "client/data/gump_art.h"
#include "client/data/span_routines.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/framework/thumb_gump.h"
#include "client/gumps/login/login_flow.h"
#include "client/gumps/login/login_state.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/world/game_state.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"
#include "client/world/world_services.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

constexpr int kFont = 9;
constexpr int kRowHue = 543;
constexpr int kSelectedHue = 33;
constexpr int kTotalHue = 902;
constexpr int kSignatureFont = 5;
constexpr int kSeparatorArt = 57;
constexpr int kPlusArt = 55;
constexpr int kMinusArt = 56;
constexpr int kThumbArt = 2088;
// The minimum height of a goods row; rowHeight and the art centring in Redraw both use it.
constexpr int kMinRow = 44;
constexpr int kRowGap = 18;
// Wrap width in pixels for a goods row's text; rowHeight and Redraw must agree on it.
constexpr int kTextWrap = 100;
constexpr int kBillRow = 28;
// The bill's offset from the shop window. Both windows' OnDrag handlers keep this offset when
// either one is moved.
constexpr int kBillOffsetX = 170, kBillOffsetY = 214;

uint32_t tickNow()
{
    return platform::current().clock->tickCount();
}

PixelSurface surfaceOf(GumpBitmap& b)
{
    return PixelSurface{b.pixels.data(), b.stride(), b.width, b.height};
}

/** The separator bar (left cap, middle repeated, right cap) across width pixels at (x, y). */
void drawSeparator(GumpBitmap& bitmap, int x, int y, int width)
{
    int32_t w = 0, h = 0;
    // The bar's height is taken from the art after kSeparatorArt.
    GetGumpArtSize(kSeparatorArt + 1, &w, &h);
    if (width <= 0 || h <= 0)
        return;
    GumpBitmap bar(width, h);
    DrawGumpArtBar(kSeparatorArt, bar);
    // Zero pixels of the bar are skipped; pixels past the target's right or bottom edge, or at
    // negative coordinates, are not written.
    for (int row = 0; row < h && y + row < bitmap.height; ++row)
        for (int col = 0; col < width && x + col < bitmap.width; ++col)
            if (const uint16_t p = bar.pixel(col, row); p != 0 && y + row >= 0 && x + col >= 0)
                bitmap.row(y + row)[x + col] = p;
}

int separatorHeight()
{
    int32_t w = 0, h = 0;
    GetGumpArtSize(kSeparatorArt + 1, &w, &h);
    return h;
}

/** The height of a good's row: art, wrapped text, at least 44. */
int rowHeight(const CShopGump::Good& good, const std::string& text)
{
    int w = 0, h = 0;
    ItemArtSize(good.graphic, w, h);
    int32_t widest = 0, textHeight = 0, baseline = 0;
    FontManager::CalcInfoWrap(kFont, text.c_str(), kTextWrap, &widest, &textHeight, &baseline, 0);
    // For example, art 30 pixels high and text 26 pixels high give the minimum of 44.
    return std::max({h, static_cast<int>(textHeight), kMinRow});
}

std::string rowText(const CShopGump::Good& good)
{
    char text[320];
    // snprintf truncates the name and price to at most 319 characters.
    std::snprintf(text, sizeof text, "%s at %ugp", good.name.c_str(), static_cast<unsigned>(good.price));
    return text;
}

void addDirty(CGump& g)
{
    int sx = 0, sy = 0;
    g.GumpToScreenCoords(sx, sy);
    // Marks the gump's own rectangle, converted to screen coordinates.
    CGumpManager::AddDirty({sx, sy, sx + g.width, sy + g.height});
}

/** The front shop windows in the top-level list. */
std::vector<CShopGump*> allShops()
{
    std::vector<CShopGump*> out;
    // Only walks the top-level list and skips windows already closing. The static_cast relies on
    // IsShopGump.
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (g->IsShopGump() != 0 && !g->closing)
            out.push_back(static_cast<CShopGump*>(g));
    return out;
}

void makeWindowFrame(CGump& g, int art)
{
    int32_t w = 0, h = 0;
    // The window size comes from its art, with a single frame of that size.
    GetGumpArtSize(art, &w, &h);
    g.width = w;
    g.height = h;
    g.SetFrameCount(1);
    g.MakeFrame(0, w, h);
}

} // namespace

// ---------------------------------------------------------------- the shop

CShopGump::CShopGump(int x0, int y0, CMobile* vendor)
{
    x = x0;
    y = y0;
    build(vendor);
}

CShopGump::CShopGump(int x0, int y0, CMobile* vendor, std::vector<SellRecord> records)
{
    x = x0;
    y = y0;
    sellMode_ = true;
    records_ = std::move(records);
    build(vendor);
}

void CShopGump::build(CMobile* vendor)
{
    name = "shop gump";
    object = vendor;
    vendorSerial_ = vendor != nullptr ? vendor->serial : 0;
    // The vendor remembers the window in its first free slot of two.
    if (vendor != nullptr) {
        // Only the first free of the vendor's two slots takes the window; with both slots full,
        // the window is not recorded there.
        if (vendor->gumps[0] == nullptr)
            vendor->gumps[0] = this;
        else if (vendor->gumps[1] == nullptr)
            vendor->gumps[1] = this;
    }
    makeWindowFrame(*this, sellMode_ ? 2162 : 2160);
    new CButtonGump(232, 48, 251, 61, this, CButtonGump::Repeat, 0, static_cast<ButtonCallback>(&CShopGump::ScrollUp),
                    0);
    new CButtonGump(234, 192, 252, 206, this, CButtonGump::Repeat, 0,
                    static_cast<ButtonCallback>(&CShopGump::ScrollDown), 0);
    thumb_ = new CThumbGump(236, 66, this, 1, 66 + 188, kThumbArt);
    // The bill is a separate top-level window at a fixed offset from the shop, linked to it
    // through bill_ and shop_.
    bill_ = new CBillGump(x + kBillOffsetX, y + kBillOffsetY, this, sellMode_);
    bill_->AttachToParent(nullptr);
    // Both windows are drawn after bill_ is set, because the bill's Redraw needs its shop.
    Redraw();
    bill_->Redraw();
}

CShopGump::~CShopGump()
{
    // Set first, so Redraw and SyncItem do nothing while the containers are emptied or notices
    // arrive during teardown.
    tearingDown_ = true;
    if (CMobile* v = vendor()) {
        for (CGump*& held : v->gumps)
            if (held == this)
                held = nullptr;
        // The vendor's shop containers are emptied; the server sends them again for the next shop.
        CContainerObj* goods = shopContainer(26);
        CContainerObj* bought = shopContainer(27);
        // Only a buy window empties the two containers, and only when both are present.
        if (!sellMode_ && goods != nullptr && bought != nullptr) {
            goods->DeleteContents();
            bought->DeleteContents();
        }
    }
    if (CBillGump* b = Bill()) {
        // The links are cut before the bill is destroyed, so the bill's destructor finds no shop
        // and does not destroy this window again.
        b->shop_ = nullptr;
        bill_ = nullptr;
        if (!b->closing)
            CGumpManager::DestroyGump(b);
    }
    bill_ = nullptr;
}

CBillGump* CShopGump::Bill() const
{
    return bill_;
}

CMobile* CShopGump::vendor() const
{
    if (vendorSerial_ == 0)
        return nullptr;
    // The vendor is looked up by serial on each call, so a vendor gone from the world gives null
    // instead of a stale pointer.
    return dynamic_cast<CMobile*>(CObjectManager::FindObject(vendorSerial_));
}

CContainerObj* CShopGump::shopContainer(int layer) const
{
    CMobile* v = vendor();
    if (v == nullptr)
        return nullptr;
    return dynamic_cast<CContainerObj*>(v->layers[static_cast<size_t>(layer)]);
}

std::vector<CShopGump::Good> CShopGump::Goods() const
{
    std::vector<Good> goods;
    if (sellMode_) {
        goods.reserve(records_.size());
        // In sell mode, each record becomes a good that keeps its record index; the index
        // identifies it, not the serial.
        for (size_t i = 0; i < records_.size(); ++i) {
            const SellRecord& r = records_[i];
            Good g;
            g.serial = r.serial;
            g.record = static_cast<int>(i);
            g.graphic = r.graphic;
            g.hue = r.hue;
            g.stock = r.amount;
            g.price = r.price;
            g.name = r.name;
            goods.push_back(std::move(g));
        }
        return goods;
    }
    // In buy mode, goods come from the vendor's two containers in that order, each remembering its
    // layer.
    for (int layer : {26, 27}) {
        CContainerObj* c = shopContainer(layer);
        if (c == nullptr)
            continue;
        for (CObj* o = c->contents.head; o != nullptr; o = o->worldLinks.next) {
            const auto* item = dynamic_cast<const CDynamicObj*>(o);
            if (item == nullptr)
                continue;
            Good g;
            g.serial = item->serial;
            g.layer = static_cast<uint8_t>(layer);
            // A non-zero display graphic or hue overrides the item's own.
            g.graphic = item->displayGraphic != 0 ? item->displayGraphic : item->graphic;
            g.hue = item->displayHue != 0 ? item->displayHue : item->hue;
            g.stock = item->amount;
            g.price = item->price;
            g.name = item->priceText;
            goods.push_back(std::move(g));
        }
    }
    return goods;
}

int CShopGump::findEntry(uint32_t serial, int record) const
{
    // Sell entries match by record index and buy entries by serial, so two sell records with the
    // same serial stay separate.
    for (size_t i = 0; i < list_.size(); ++i)
        if (sellMode_ ? list_[i].record == record : list_[i].serial == serial)
            return static_cast<int>(i);
    return -1;
}

uint32_t CShopGump::PriceOf(const Entry& e) const
{
    // A record index out of range gives price 0; in buy mode, an item no longer found also gives
    // 0.
    if (sellMode_)
        return e.record >= 0 && static_cast<size_t>(e.record) < records_.size() ? records_[static_cast<size_t>(e.record)].price
                                                                                 : 0;
    const CDynamicObj* item = CObjectManager::FindObject(e.serial);
    return item != nullptr ? item->price : 0;
}

std::string CShopGump::NameOf(const Entry& e) const
{
    if (sellMode_)
        return e.record >= 0 && static_cast<size_t>(e.record) < records_.size() ? records_[static_cast<size_t>(e.record)].name
                                                                                 : std::string();
    const CDynamicObj* item = CObjectManager::FindObject(e.serial);
    return item != nullptr ? item->priceText : std::string();
}

uint64_t CShopGump::Total() const
{
    uint64_t total = 0;
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    for (const Entry& e : list_) {
        const uint64_t line = static_cast<uint64_t>(e.amount) * PriceOf(e);
        // The sum saturates at the largest uint64 value instead of wrapping.
        total = kMax - total < line ? kMax : total + line;
    }
    return total;
}

int CShopGump::Selected() const
{
    const std::vector<Good> goods = Goods();
    for (size_t i = 0; i < goods.size(); ++i)
        if (sellMode_ ? goods[i].record == selectedRecord_ && selectedRecord_ >= 0
                      : goods[i].serial == selectedSerial_ && selectedSerial_ != 0 && goods[i].layer == selectedLayer_)
            return static_cast<int>(i);
    return -1;
}

int CShopGump::StepFor(int counter)
{
    // For example, counters 1..9 step by 1, 10..19 by 2, 20..49 by 5, and 50 or more by 10.
    return counter <= 9 ? 1 : counter <= 19 ? 2 : counter <= 49 ? 5 : 10;
}

int CShopGump::NextStep()
{
    // Each call raises the press counter, capped at 100, so held buttons speed up.
    childPressFlag = std::min(childPressFlag + 1, 100);
    return StepFor(childPressFlag);
}

void CShopGump::removeEntry(size_t index)
{
    list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(index));
    // The bill is told the removed index so its scroll position stays valid. Callers still call
    // afterListChange to redraw.
    if (CBillGump* b = Bill())
        b->ListChanged(static_cast<int>(index));
}

void CShopGump::afterListChange()
{
    Redraw();
    if (CBillGump* b = Bill())
        b->Redraw();
}

void CShopGump::ChangeAmount(const Good& good, int delta)
{
    const int index = findEntry(good.serial, good.record);
    const int64_t stock = good.stock;
    if (index >= 0) {
        Entry& e = list_[static_cast<size_t>(index)];
        int64_t amount = static_cast<int64_t>(e.amount) + delta;
        // A buy good from layer 27 can be listed only once. Other goods are capped at their stock,
        // then at kMaxAmount.
        if (!sellMode_ && good.layer == 27) {
            amount = std::min<int64_t>(amount, 1);
        } else {
            amount = std::min(amount, stock);
        }
        amount = std::min<int64_t>(amount, kMaxAmount);
        // For example, stock 3 with 2 listed and delta +5 gives 3; delta -5 gives -3, which
        // removes the line.
        if (amount > 0)
            e.amount = static_cast<uint16_t>(amount);
        else
            removeEntry(static_cast<size_t>(index));
    } else {
        // A missing entry is only created by a positive delta, and never for a good with no stock
        // except a layer-27 buy good.
        if (delta <= 0)
            return;
        if ((sellMode_ || good.layer != 27) && stock == 0)
            return;
        int64_t amount = delta;
        amount = !sellMode_ && good.layer == 27 ? 1 : std::min(amount, stock);
        amount = std::min<int64_t>(amount, kMaxAmount);
        Entry e;
        e.layer = good.layer;
        e.serial = good.serial;
        e.record = good.record;
        e.amount = static_cast<uint16_t>(amount);
        e.graphic = good.graphic;
        list_.push_back(e);
    }
    afterListChange();
}

void CShopGump::ChangeAmountOf(uint32_t key, int delta)
{
    for (const Good& g : Goods())
        if (LineKey({g.layer, g.serial, g.record, 0}) == key) {
            ChangeAmount(g, delta);
            return;
        }
    // A good no longer shown leaves the list.
    for (size_t i = 0; i < list_.size(); ++i)
        if (LineKey(list_[i]) == key && delta < 0) {
            removeEntry(i);
            afterListChange();
            return;
        }
}

void CShopGump::ClearList()
{
    list_.clear();
    if (CBillGump* b = Bill()) {
        // The bill's scroll returns to the top before both windows redraw.
        b->firstShown_ = 0;
        b->placeThumb();
    }
    afterListChange();
}

void CShopGump::Update()
{
    CGump::Update();
    // recheck_ is set by RecheckSoon when items may have left; the check runs once on the next
    // tick.
    if (!recheck_)
        return;
    recheck_ = false;
    if (sellMode_)
        return;
    // The serials are copied first because SyncItem may erase entries from list_ while this loops.
    std::vector<uint32_t> serials;
    for (const Entry& e : list_)
        serials.push_back(e.serial);
    for (uint32_t serial : serials)
        SyncItem(serial);
    Redraw();
}

void CShopGump::SyncItem(uint32_t serial)
{
    if (sellMode_ || tearingDown_)
        return;
    const int index = findEntry(serial, -1);
    if (index < 0)
        return;
    const Entry e = list_[static_cast<size_t>(index)];
    const CDynamicObj* item = CObjectManager::FindObject(serial);
    const CContainerObj* holder = shopContainer(e.layer);
    // Gone, moved out of the vendor's goods, or another good given the serial: not what the player chose.
    if (item == nullptr || holder == nullptr || item->parent != holder ||
        (item->displayGraphic != 0 ? item->displayGraphic : item->graphic) != e.graphic) {
        removeEntry(static_cast<size_t>(index));
        ShowSystemLine("Item removed from shopping list.", 0, 3);
        afterListChange();
        return;
    }
    // Only layer-26 lines shrink to the stock. For example, 5 listed with 3 left become 3, and 0
    // left removes the line.
    if (e.layer == 26 && e.amount > item->amount) {
        list_[static_cast<size_t>(index)].amount = item->amount;
        char text[320];
        std::snprintf(text, sizeof text, "%s dropped to quantity (%u).", item->priceText.c_str(),
                      static_cast<unsigned>(item->amount));
        ShowSystemLine(text, 0, 3);
        if (item->amount == 0)
            removeEntry(static_cast<size_t>(index));
        afterListChange();
    }
}

void CShopGump::SendOrder()
{
    if (sellMode_) {
        std::vector<SellItem> items;
        for (const Entry& e : list_)
            items.push_back({e.serial, e.amount});
        // The buffer is sized as a fixed head plus a fixed size per item, 6 bytes when selling and
        // 7 when buying.
        std::vector<uint8_t> buffer(16 + 6 * items.size());
        BuildSellItemsPacket(buffer.data(), vendorSerial_, items);
        gamepackets::sendBuilt(buffer.data());
        return;
    }
    std::vector<BuyItem> items;
    for (const Entry& e : list_)
        items.push_back({e.layer, e.serial, e.amount});
    std::vector<uint8_t> buffer(16 + 7 * items.size());
    BuildBuyItemsPacket(buffer.data(), vendorSerial_, 2, items);
    gamepackets::sendBuilt(buffer.data());
}

void CShopGump::Redraw()
{
    GumpBitmap* bitmap = Frame(0);
    if (bitmap == nullptr || bitmap->height == 0 || tearingDown_)
        return;
    bitmap->clear();
    DrawGumpArtAt(sellMode_ ? 2162 : 2160, *bitmap, 0, 0);
    const std::vector<Good> goods = Goods();
    const int selected = Selected();
    const int left = kListLeft + 2, right = kListRight - 2, bottom = kListBottom;
    const PixelSurface surface = surfaceOf(*bitmap);
    const BlitRect clip{left, kListTop, right, bottom};
    const int sep = separatorHeight();
    int32_t w = 0, h = 0, baseline = 0;
    FontManager::GetStringExtent(kFont, "Aq", &w, &h, &baseline);
    int top = kListTop + 8;
    // Keeps the scroll start within the goods, at 0 for an empty list.
    firstShown_ = std::clamp(firstShown_, 0, std::max(0, static_cast<int>(goods.size()) - 1));
    // Item art is drawn clipped to the list: into a bitmap of the list's size, laid over at the end.
    GumpBitmap arts(right - left, bottom - kListTop);
    for (size_t i = static_cast<size_t>(firstShown_); i < goods.size(); ++i) {
        const Good& g = goods[i];
        // Every row after the first is preceded by a separator (if it fits) and an 18-pixel gap.
        if (static_cast<int>(i) != firstShown_) {
            if (top + sep <= bottom)
                drawSeparator(*bitmap, left, top, right - left);
            top += kRowGap;
        }
        if (top >= bottom)
            break;
        const std::string text = rowText(g);
        const int rowH = rowHeight(g, text);
        const int hue = static_cast<int>(i) == selected ? kSelectedHue : kRowHue;
        FontManager::DrawstringBuf(left + 50, top + 2, kFont, hue, text.c_str(), kTextWrap, surface, clip, 0, 0, 0);
        uint32_t onList = 0;
        if (const int e = findEntry(g.serial, g.record); e >= 0)
            onList = list_[static_cast<size_t>(e)].amount;
        // The count still available is the stock (or 1 for a layer-27 buy good) minus the amount
        // already on the list.
        const int64_t left64 = (!sellMode_ && g.layer == 27 ? 1 : static_cast<int64_t>(g.stock)) - onList;
        const std::string available = std::to_string(left64);
        const int aw = FontManager::GetStringWidthN(kFont, static_cast<int32_t>(available.size()), available.c_str());
        // The available count is right-aligned 2 pixels inside the list's right edge.
        FontManager::DrawString(right - 2 - aw, top + rowH - 29 - baseline + h, kFont, hue, available.c_str(), surface,
                                clip);
        int artW = 0, artH = 0;
        ItemArtSize(g.graphic, artW, artH);
        // Art shorter than kMinRow is centred vertically. For example, height 20 is drawn 12
        // pixels down.
        const int artY = artH < kMinRow ? top + (kMinRow - artH) / 2 : top;
        DrawItemArtAt(arts, g.graphic, g.hue, 0, artY - kListTop);
        top += rowH;
        // A closing separator follows the last good if it fits above the list's bottom.
        if (i + 1 == goods.size() && top + sep <= bottom)
            drawSeparator(*bitmap, left, top, right - left);
    }
    for (int row = 0; row < arts.height; ++row)
        for (int col = 0; col < arts.width; ++col)
            if (const uint16_t p = arts.pixel(col, row); p != 0)
                bitmap->row(kListTop + row)[left + col] = p;
    addDirty(*this);
}

void CShopGump::placeThumb()
{
    if (thumb_ == nullptr)
        return;
    const int count = static_cast<int>(Goods().size());
    // The thumb is placed from the first shown good and the number of goods.
    static_cast<CThumbGump*>(thumb_.get())->SetPosition(firstShown_, count);
    addDirty(*this);
}

void CShopGump::ScrollBy(int rows)
{
    // Scrolling is refused while the bill is being signed.
    if (CBillGump* b = Bill(); b != nullptr && b->Signing())
        return;
    const int count = static_cast<int>(Goods().size());
    firstShown_ = std::clamp(firstShown_ + rows, 0, std::max(0, count - 1));
    Redraw();
    placeThumb();
}

void CShopGump::ScrollUp()
{
    ScrollBy(-1);
}

void CShopGump::ScrollDown()
{
    ScrollBy(1);
}

void CShopGump::OnThumbMove(int position, int range, CGump*)
{
    if (CBillGump* b = Bill(); b != nullptr && b->Signing())
        return;
    const int count = static_cast<int>(Goods().size());
    if (count == 0)
        return;
    // The position is mapped to a good with 64-bit maths. For example, position 50 of range 100
    // with 7 goods gives 3, and the result is capped at the last good.
    const int64_t chosen = range > 0 ? static_cast<int64_t>(position) * count / range : 0;
    firstShown_ = static_cast<int>(std::min<int64_t>(chosen, count - 1));
    Redraw();
}

bool CShopGump::HitTest(int px, int py)
{
    const GumpBitmap* b = Frame(0);
    return b != nullptr && px >= 0 && py >= 0 && px < b->width && py < b->height && b->pixel(px, py) != 0;
}

int CShopGump::goodAt(int px, int py) const
{
    // Points outside the list area hit nothing.
    if (px < kListLeft || px >= kListRight || py < kListTop + 6 || py >= kListBottom)
        return -1;
    const std::vector<Good> goods = Goods();
    int top = kListTop + 8;
    // Repeats Redraw's layout: rows and gaps from the same start, so a hit matches the drawn row.
    for (size_t i = static_cast<size_t>(std::max(firstShown_, 0)); i < goods.size(); ++i) {
        if (static_cast<int>(i) != firstShown_)
            top += kRowGap;
        const int rowH = rowHeight(goods[i], rowText(goods[i]));
        // Each row's hit band reaches half a gap above and below it. A point in a gap goes to the
        // earlier row, since that row is checked first.
        if (py >= top - kRowGap / 2 && py < top + rowH + kRowGap / 2)
            return static_cast<int>(i);
        top += rowH;
        if (top >= kListBottom)
            break;
    }
    return -1;
}

void CShopGump::OnLButtonDown(int px, int py)
{
    BringToFront(false);
    if (CBillGump* b = Bill())
        b->BringToFront(false);
    pressX_ = px;
    pressY_ = py;
    held_ = true;
    dragging_ = false;
    // A press while a first press is pending is the second of a double click (state 2); otherwise
    // a new first press starts, with its time recorded.
    if (clickState_ == 1) {
        clickState_ = 2;
    } else {
        clickState_ = 1;
        firstPressTime_ = tickNow();
    }
    // Whether the press landed on a good decides whether a later drag moves the window.
    entryHit_ = false;
    const int hit = goodAt(px, py);
    if (hit >= 0) {
        const std::vector<Good> goods = Goods();
        const Good& g = goods[static_cast<size_t>(hit)];
        selectedSerial_ = g.serial;
        selectedLayer_ = g.layer;
        selectedRecord_ = g.record;
        entryHit_ = true;
        Redraw();
    }
}

void CShopGump::OnDrag(int px, int py)
{
    if (!held_)
        return;
    // Movement beyond 4 pixels starts a drag and cancels any click in progress.
    if (!dragging_ && (std::abs(px - pressX_) > 4 || std::abs(py - pressY_) > 4)) {
        dragging_ = true;
        clickState_ = 0;
    }
    if (dragging_ && !entryHit_) {
        const int dx = px - pressX_, dy = py - pressY_;
        MoveBy(dx, dy, true, nullptr, true);
        // The bill is moved to keep its fixed offset from this window.
        if (CBillGump* b = Bill())
            b->MoveBy(x + kBillOffsetX - b->x, y + kBillOffsetY - b->y, true, nullptr, false);
    }
}

void CShopGump::OnLButtonUp(int, int)
{
    held_ = false;
    if (dragging_) {
        dragging_ = false;
    } else if (clickState_ == 2) {
        clickState_ = 0;
        const int selected = Selected();
        CBillGump* b = Bill();
        if (selected >= 0 && (b == nullptr || !b->Signing())) {
            const std::vector<Good> goods = Goods();
            ChangeAmount(goods[static_cast<size_t>(selected)], NextStep());
        }
    }
    MouseManager::SetCapture(nullptr);
}

void CShopGump::OnMouseTick()
{
    // Acts only on a single press that is older than the double-click time.
    if (clickState_ != 1 || tickNow() - firstPressTime_ <= MouseManager::DoubleClickTime())
        return;
    clickState_ = 0;
    // A press still held past the double-click time becomes a drag.
    if (held_) {
        dragging_ = true;
        return;
    }
    const int selected = Selected();
    // With a target cursor up, the selected good's item is given to the target callback.
    if (selected >= 0 && TargetCursorUp()) {
        const std::vector<Good> goods = Goods();
        if (CDynamicObj* item = CObjectManager::FindObject(goods[static_cast<size_t>(selected)].serial))
            CallTargetCallback(item);
    }
}

void CShopGump::OnRButtonUp(int, int)
{
    MouseManager::SetCapture(nullptr);
    CGumpManager::DestroyGump(this);
}

// ---------------------------------------------------------------- the bill

CBillGump::CBillGump(int x0, int y0, CShopGump* shop, bool sellMode)
{
    name = "bill gump";
    x = x0;
    y = y0;
    shop_ = shop;
    sellMode_ = sellMode;
    makeWindowFrame(*this, sellMode_ ? 2163 : 2161);
    new CButtonGump(232, 50, 251, 62, this, CButtonGump::Repeat, 0, static_cast<ButtonCallback>(&CBillGump::ScrollUp),
                    0);
    new CButtonGump(232, 156, 251, 171, this, CButtonGump::Repeat, 0,
                    static_cast<ButtonCallback>(&CBillGump::ScrollDown), 0);
    // Accept starts the signature and Clear empties the list; both are push buttons, while the
    // scroll buttons repeat.
    new CButtonGump(34, 196, 54, 218, this, CButtonGump::Push, 0, static_cast<ButtonCallback>(&CBillGump::Accept), 0);
    new CButtonGump(207, 200, 223, 215, this, CButtonGump::Push, 0, static_cast<ButtonCallback>(&CBillGump::Clear), 0);
    thumb_ = new CThumbGump(236, 66, this, 1, 66 + 154, kThumbArt);
}

CBillGump::~CBillGump()
{
    // Mirrors the shop's destructor: links are cut before the shop is destroyed, so neither
    // destroys the other twice.
    if (CShopGump* s = Shop()) {
        s->bill_ = nullptr;
        shop_ = nullptr;
        if (!s->closing)
            CGumpManager::DestroyGump(s);
    }
    shop_ = nullptr;
}

CShopGump* CBillGump::Shop() const
{
    return shop_;
}

void CBillGump::ListChanged(int removedIndex)
{
    CShopGump* s = Shop();
    const int count = s != nullptr ? static_cast<int>(s->List().size()) : 0;
    // The removed first line gives its place to the next one, else to the one before.
    if (removedIndex < firstShown_)
        --firstShown_;
    firstShown_ = std::clamp(firstShown_, 0, std::max(0, count - 1));
}

void CBillGump::Redraw()
{
    GumpBitmap* bitmap = Frame(0);
    CShopGump* s = Shop();
    if (bitmap == nullptr || bitmap->height == 0 || s == nullptr)
        return;
    bitmap->clear();
    DrawGumpArtAt(sellMode_ ? 2163 : 2161, *bitmap, 0, 0);
    const PixelSurface surface = surfaceOf(*bitmap);
    const BlitRect list{kListLeft, kListTop, kListRight, kListBottom};
    const std::vector<CShopGump::Entry>& entries = s->List();
    int top = kListTop + 2;
    // Each line is kBillRow pixels high: the amount, the name clipped with an ellipsis, then the
    // price 13 pixels below.
    for (size_t i = static_cast<size_t>(firstShown_); i < entries.size() && top < kListBottom; ++i, top += kBillRow) {
        const CShopGump::Entry& e = entries[i];
        FontManager::DrawString(kListLeft, top, kFont, kRowHue, std::to_string(e.amount).c_str(), surface, list);
        const BlitRect nameClip{kListLeft + 30, kListTop, kListRight - 40, kListBottom};
        FontManager::DrawStringBufEllips(kListLeft + 30, top, kFont, kRowHue, s->NameOf(e).c_str(), surface, nameClip);
        char price[48];
        std::snprintf(price, sizeof price, "at %u g.p.", static_cast<unsigned>(s->PriceOf(e)));
        FontManager::DrawString(kListLeft + 30, top + 13, kFont, kRowHue, price, surface, list);
    }
    const BlitRect all{0, 0, bitmap->width, bitmap->height};
    const std::string total = std::to_string(s->Total());
    // Sell mode shows only the total. Buy mode shows the total and the player's gold.
    if (sellMode_) {
        FontManager::DrawString(188, 172, kFont, kTotalHue, total.c_str(), surface, all);
    } else {
        FontManager::DrawString(70, 171, kFont, kTotalHue, total.c_str(), surface, all);
        FontManager::DrawString(188, 171, kFont, kTotalHue, std::to_string(Game().playerGold).c_str(), surface, all);
    }
    // A signature already under way is drawn again after the clear.
    if (revealed_ > 0)
        drawSignature();
    // The line buttons are laid out after the lines are drawn, so they match the rows now shown.
    layoutButtons();
    addDirty(*this);
}

void CBillGump::layoutButtons()
{
    CShopGump* s = Shop();
    std::vector<uint32_t> shown;
    if (s != nullptr) {
        const auto& entries = s->List();
        int top = kListTop + 10;
        // The shown-line test starts at kListTop + 10 and stops 2 pixels earlier than Redraw's, so
        // a button needs room under the list's bottom.
        for (size_t i = static_cast<size_t>(firstShown_); i < entries.size() && top < kListBottom - 2; ++i, top += kBillRow)
            shown.push_back(s->LineKey(entries[i]));
    }
    // Buttons are made, moved or closed to match the shown lines; their id is the line's key (two
    // sell records may share a serial, never a record). A line's buttons are known by what they
    // do, not by their id: a serial may well be 0.
    const auto plus = static_cast<ButtonCallback>(&CBillGump::Plus);
    const auto minus = static_cast<ButtonCallback>(&CBillGump::Minus);
    std::vector<CButtonGump*> keep;
    std::vector<CGump*> going;
    for (CGump* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
        auto* b = dynamic_cast<CButtonGump*>(c);
        // Only plus and minus buttons that are not closing are matched; the scroll, accept and
        // clear buttons are kept as they are.
        if (b == nullptr || (b->callback != plus && b->callback != minus) || c->closing)
            continue;
        const auto at = std::find(shown.begin(), shown.end(), static_cast<uint32_t>(b->buttonId));
        if (at == shown.end())
            going.push_back(c);
        else
            keep.push_back(b);
    }
    // Buttons for lines no longer shown are destroyed.
    for (CGump* g : going)
        CGumpManager::DestroyGump(g);
    for (size_t row = 0; row < shown.size(); ++row) {
        const int top = kListTop + 10 + static_cast<int>(row) * kBillRow;
        for (int art : {kPlusArt, kMinusArt}) {
            CButtonGump* found = nullptr;
            for (CButtonGump* b : keep)
                if (static_cast<uint32_t>(b->buttonId) == shown[row] && b->pressedArt == art)
                    found = b;
            // The plus button sits 42 pixels and the minus button 22 pixels left of the list's
            // right edge.
            const int bx = kListRight - (art == kPlusArt ? 42 : 22);
            if (found == nullptr) {
                found = new CButtonGump(bx, top, this, CButtonGump::Repeat, 0, art == kPlusArt ? plus : minus, art, art, 0);
                found->buttonId = static_cast<int>(shown[row]);
                found->reportId = 1;
            }
            found->x = bx;
            found->y = top;
            // The button height is capped at 17 so it stays within a 28-pixel line.
            found->height = std::min(found->height, 17);
        }
    }
}

void CBillGump::placeThumb()
{
    CShopGump* s = Shop();
    if (thumb_ == nullptr || s == nullptr)
        return;
    static_cast<CThumbGump*>(thumb_.get())->SetPosition(firstShown_, static_cast<int>(s->List().size()));
    addDirty(*this);
}

void CBillGump::Plus()
{
    CShopGump* s = Shop();
    if (s == nullptr || signing_)
        return;
    childPressFlag = std::min(childPressFlag + 1, 100);
    // The pressed button's id is the line key, so ChangeAmountOf finds its good. Steps grow while
    // the button repeats.
    s->ChangeAmountOf(static_cast<uint32_t>(lastPressedId), CShopGump::StepFor(childPressFlag));
}

void CBillGump::Minus()
{
    CShopGump* s = Shop();
    if (s == nullptr || signing_)
        return;
    childPressFlag = std::min(childPressFlag + 1, 100);
    s->ChangeAmountOf(static_cast<uint32_t>(lastPressedId), -CShopGump::StepFor(childPressFlag));
}

void CBillGump::ScrollUp()
{
    if (signing_ || firstShown_ == 0)
        return;
    --firstShown_;
    Redraw();
    placeThumb();
}

void CBillGump::ScrollDown()
{
    CShopGump* s = Shop();
    // Scrolling stops once the last line is the first one shown.
    if (signing_ || s == nullptr || firstShown_ + 1 >= static_cast<int>(s->List().size()))
        return;
    ++firstShown_;
    Redraw();
    placeThumb();
}

void CBillGump::OnThumbMove(int position, int range, CGump*)
{
    CShopGump* s = Shop();
    if (signing_ || s == nullptr || s->List().empty())
        return;
    const int count = static_cast<int>(s->List().size());
    // The same mapping as the shop's thumb, over the list's lines instead of the goods.
    const int64_t chosen = range > 0 ? static_cast<int64_t>(position) * count / range : 0;
    firstShown_ = static_cast<int>(std::min<int64_t>(chosen, count - 1));
    Redraw();
}

void CBillGump::Accept()
{
    if (signing_)
        return;
    signing_ = true;
    revealed_ = 0;
    // The signature: the player's name in font 5, its width + 2 at most 124 pixels.
    const char* who = loginState().characterName[0] != '\0' ? loginState().characterName : "NoName";
    int32_t w = 0, h = 0, baseline = 0;
    FontManager::GetStringExtent(kSignatureFont, who, &w, &h, &baseline);
    // The width is the text width plus 2, capped at kSignatureMaxWidth; both sides are at least 1.
    const int sw = std::min(static_cast<int>(w) + 2, kSignatureMaxWidth);
    signature_ = GumpBitmap(std::max(sw, 1), std::max(static_cast<int>(h), 1));
    FontManager::DrawString(0, 0, kSignatureFont, kTotalHue, who, surfaceOf(signature_),
                            {0, 0, signature_.width, signature_.height});
}

void CBillGump::Clear()
{
    CShopGump* s = Shop();
    if (s == nullptr || signing_)
        return;
    s->ClearList();
}

void CBillGump::drawSignature()
{
    GumpBitmap* bitmap = Frame(0);
    if (bitmap == nullptr)
        return;
    // Only the first revealed_ columns of the signature are copied, so it appears from left to
    // right.
    const int cols = std::min<int>(revealed_, signature_.width);
    for (int row = 0; row < signature_.height && kSignatureY + row < bitmap->height; ++row)
        for (int col = 0; col < cols && kSignatureX + col < bitmap->width; ++col)
            if (const uint16_t p = signature_.pixel(col, row); p != 0)
                bitmap->row(kSignatureY + row)[kSignatureX + col] = p;
}

void CBillGump::Update()
{
    CGump::Update();
    if (!signing_)
        return;
    // Each tick reveals kSignatureStep more columns. Once the whole width shows, signing ends and
    // the order is sent.
    revealed_ += kSignatureStep;
    drawSignature();
    addDirty(*this);
    if (revealed_ < signature_.width)
        return;
    signing_ = false;
    if (CShopGump* s = Shop())
        s->SendOrder();
}

bool CBillGump::HitTest(int px, int py)
{
    const GumpBitmap* b = Frame(0);
    return b != nullptr && px >= 0 && py >= 0 && px < b->width && py < b->height && b->pixel(px, py) != 0;
}

void CBillGump::OnLButtonDown(int px, int py)
{
    BringToFront(false);
    pressX_ = px;
    pressY_ = py;
    held_ = true;
}

void CBillGump::OnDrag(int px, int py)
{
    if (!held_)
        return;
    // Moves by the distance from the press point; the shop follows and keeps its fixed offset.
    MoveBy(px - pressX_, py - pressY_, true, nullptr, true);
    if (CShopGump* s = Shop())
        s->MoveBy(x - kBillOffsetX - s->x, y - kBillOffsetY - s->y, true, nullptr, false);
}

void CBillGump::OnLButtonUp(int, int)
{
    held_ = false;
    MouseManager::SetCapture(nullptr);
}

void CBillGump::OnRButtonUp(int, int)
{
    MouseManager::SetCapture(nullptr);
    CGumpManager::DestroyGump(this);
}

// ---------------------------------------------------------------- opening and the world's notices

CGump* MakeShopGump(const GumpOpenRequest& request)
{
    auto* vendor = dynamic_cast<CMobile*>(request.object);
    // A request whose object is not a mobile opens nothing.
    if (vendor == nullptr)
        return nullptr;
    return new CShopGump(request.x, request.y, vendor);
}

std::vector<CShopGump*> ShopsOfVendor(uint32_t vendor)
{
    std::vector<CShopGump*> out;
    // A vendor serial of 0 matches no window.
    for (CShopGump* s : allShops())
        if (s->VendorSerial() == vendor && vendor != 0)
            out.push_back(s);
    return out;
}

CShopGump* OpenSellWindow(uint32_t vendorSerial, std::vector<SellRecord> records)
{
    auto* vendor = dynamic_cast<CMobile*>(CObjectManager::FindObject(vendorSerial));
    if (vendor == nullptr)
        return nullptr;
    // Any window already open for this vendor is closed before the sell window opens.
    for (CShopGump* s : ShopsOfVendor(vendorSerial))
        CGumpManager::DestroyGump(s);
    auto* shop = new CShopGump(100, 0, vendor, std::move(records));
    shop->AttachToParent(nullptr);
    // The bill is brought to the front after the shop is attached, so it sits above its shop.
    if (CBillGump* b = shop->Bill())
        b->BringToFront(false);
    CGumpManager::AddDirty(shop->TreeRect());
    return shop;
}

void ShopOrderAnswered(uint32_t vendor, uint8_t flag)
{
    for (CShopGump* s : ShopsOfVendor(vendor)) {
        // Flag 0 closes the vendor's windows and flag 1 redraws them; other values do nothing.
        if (flag == 0)
            CGumpManager::DestroyGump(s);
        else if (flag == 1)
            s->RedrawBoth();
    }
}

void ShopPricesChanged(uint32_t container)
{
    // The shop containers are worn by the vendor.
    const CDynamicObj* priced = CObjectManager::FindObject(container);
    // The vendor is the container's parent. A container that is not found, or has no parent,
    // changes nothing.
    if (priced == nullptr || priced->parent == nullptr)
        return;
    for (CShopGump* s : ShopsOfVendor(priced->parent->GetSerial()))
        if (!s->SellMode())
            s->RedrawBoth();
}

void ShopGoldChanged()
{
    // Every bill redraws, because buy bills show the player's gold.
    for (CShopGump* s : allShops())
        if (CBillGump* b = s->Bill())
            b->Redraw();
}

namespace {

/** The shops' and the trade window's part of the world's window services; the rest goes on. */
class ShopWorldServices final : public ForwardingWorldGumpServices {
public:
    void ForgetObject(CDynamicObj& object) override
    {
        const uint32_t serial = object.serial;
        for (CShopGump* s : allShops()) {
            // The window stops holding its vendor before it is destroyed, so its destructor does
            // not touch the object being forgotten.
            if (s->VendorSerial() == serial) {
                // The vendor is being destroyed: the window lets go of it before it closes.
                s->ForgetVendor();
                s->object = nullptr;
                CGumpManager::DestroyGump(s);
                continue;
            }
            // The object is still in the world's tables: it is looked for again at the next tick.
            s->RecheckSoon();
        }
        next->ForgetObject(object);
    }
    void DeleteGump(CGump* gump) override
    {
        // A trade partner leaves the world: its trade window closes.
        if (gump != nullptr && IsLiveGump(gump) && gump->IsTradeGump() != 0) {
            // A trade window is closed here and the notice is not passed on; other gumps go to the
            // next service.
            if (!gump->closing)
                CGumpManager::DestroyGump(gump);
            return;
        }
        next->DeleteGump(gump);
    }
    void ContentsChanged(CContainerObj& container, CObj* item) override
    {
        const CObj* holder = container.parent;
        for (CShopGump* s : allShops()) {
            // An item that arrived or changed is checked now; one leaving (it may come back
            // replaced) at the next tick.
            if (item != nullptr && item->parent == &container)
                s->SyncItem(item->GetSerial());
            else
                s->RecheckSoon();
            // The vendor's own shop containers changed: the goods are drawn again.
            if (holder != nullptr && holder->GetSerial() == s->VendorSerial() && !s->SellMode() && !s->TearingDown())
                s->Redraw();
        }
        // The notice is passed on after every shop has seen it.
        next->ContentsChanged(container, item);
    }
};

} // namespace

ForwardingWorldGumpServices& ShopWorldGumps()
{
    // A single instance lives for the program and forwards to `next` after its own handling.
    static ShopWorldServices services;
    return services;
}
