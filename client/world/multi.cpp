/** @file Multi pieces, wide-sprite bands, the placement preview and the marked-mobile list. */
#include "client/world/multi.h"

#include "client/world/object_manager.h"
#include "client/world/world_draw_services.h"
#include "client/world/world_objects.h"

#include "client/core/byte_reader.h"
#include "client/core/kz_report.h"
#include "client/data/cdhd_cache.h"
#include "client/data/data_files.h"
#include "client/data/map_manager.h"

#include <algorithm>

// Reads 12-byte little-endian records until fewer than 12 bytes remain, because the reader is
// bounded to size rounded down to a multiple of kMultiRecordSize. For example, size 30 gives two
// records and the last 6 bytes are skipped. Null data or a size under 12 gives an empty vector.
std::vector<MultiRecord> DecodeMultiRecords(const uint8_t* data, size_t size)
{
    std::vector<MultiRecord> out;
    if (data == nullptr) return out;
    out.reserve(size / kMultiRecordSize);
    ByteReader in(data, size - size % kMultiRecordSize);
    while (in.has(kMultiRecordSize)) {
        MultiRecord r;
        r.graphic = in.u16le();
        r.x = in.s16le();
        r.y = in.s16le();
        r.z = in.s16le();
        r.flags = in.u32le();
        out.push_back(r);
    }
    return out;
}

// This is the same walk and field order as DecodeMultiRecords, but every field is read big-endian.
// The output is not reserved ahead.
std::vector<MultiRecord> ConvertMultiRecords(const uint8_t* data, size_t byteLength)
{
    std::vector<MultiRecord> out;
    if (data == nullptr) return out;
    ByteReader in(data, byteLength - byteLength % kMultiRecordSize);
    while (in.has(kMultiRecordSize)) {
        MultiRecord r;
        r.graphic = in.u16be();
        r.x = in.s16be();
        r.y = in.s16be();
        r.z = in.s16be();
        r.flags = in.u32be();
        out.push_back(r);
    }
    return out;
}

// A null pointer or a non-positive size from the cache gives an empty list, which both LoadMulti
// callers treat as failure.
std::vector<MultiRecord> ReadMultiRecords(int32_t multiId)
{
    int32_t size = 0;
    int32_t extra = 0;
    const uint8_t* data = CDHDCache::GetListedItem(FILE_MULTIIDX, FILE_MULTI, multiId, &size, &extra);
    if (data == nullptr || size <= 0) return {};
    return DecodeMultiRecords(data, static_cast<size_t>(size));
}

// ---------------------------------------------------------------- component lists

CMultiCompList::~CMultiCompList()
{
    Clear();
}

// Swapping into a local leaves nodes empty before any piece is released.
void CMultiCompList::Clear()
{
    // With keep set the pieces outlive their multi (the world reset releases them through the
    // world list); the nodes are freed either way.
    std::vector<Node> old;
    old.swap(nodes);
    if (!keep)
        for (Node& n : old)
            if (n.object != nullptr) n.object->Release();
    // With multiId at -1, the next PlaceMulti sees a different id and builds the list anew.
    placed = false;
    multiId = -1;
}

// The inMultiCompList flag makes a second call for the same object do nothing, so no object is
// pushed twice.
void AddMultiComp(CObj* object)
{
    if (object == nullptr || !object->IsValid()) {
        KZReport::error("AddMultiComp: either pointer 'pObj' is not valid, or the data it points to is not valid. the "
                        "program may crash!\n");
        return;
    }
    if (object->inMultiCompList != 0) return;
    lists::pushHead(World().multiComponents, &CObj::multiCompLinks, object);
    object->inMultiCompList = 1;
}

// An existing list is kept without checking its id; PlaceMulti deletes a list of another id first.
// Record 0 supplies the multi's own graphic, and only later records with flags == 1 become pieces.
bool CDynamicObj::LoadMulti(int32_t multiId)
{
    if (multiComponents != nullptr) return true;
    const std::vector<MultiRecord> records = ReadMultiRecords(multiId);
    if (records.empty()) return false;
    // The pieces count toward the objects the world keeps: a multi whose pieces pass it is refused.
    const size_t pieces = static_cast<size_t>(
        std::count_if(records.begin() + 1, records.end(), [](const MultiRecord& r) { return r.flags == 1; }));
    // The room check runs before anything is allocated, so a refusal leaves multiComponents null
    // and the next call tries again.
    if (!CObjectManager::RoomForObjects(pieces)) return false;
    multiComponents = new CMultiCompList(multiId);
    SetGraphic(records[0].graphic);
    displayHue = 0;
    for (size_t i = 1; i < records.size(); ++i) {
        const MultiRecord& r = records[i];
        if (r.flags != 1) continue;
        auto* piece = new CObj(r.graphic);
        piece->displayHue = 0;
        piece->SetMultiComponent();
        multiComponents->nodes.push_back({piece, r.x, r.y, r.z});
        AddMultiComp(piece);
        multiComponents->extent =
            std::max(multiComponents->extent, MapManager::GetDistance(MapPoint{0, 0}, MapPoint{r.x, r.y}));
    }
    // Cleared placed flag makes PlaceMulti call PlaceComponents on its next pass.
    multiComponents->placed = false;
    return true;
}

// Each piece goes to the multi's cell plus its offsets; for example, a multi at (100, 200, 0) puts
// a piece with offsets (2, -1, 5) at (102, 199, 5). Pieces still on the map are removed first, so
// they are not placed twice.
void CDynamicObj::PlaceComponents(int32_t x, int32_t y, int32_t zz)
{
    if (multiComponents == nullptr) return;
    for (CMultiCompList::Node& n : multiComponents->nodes) {
        if (n.object == nullptr) continue; // released by a world reset
        if (n.object->offMap == 0) n.object->RemoveFromWorld();
        n.object->PlaceAt(x + n.dx, y + n.dy, zz + n.dz);
    }
    multiComponents->placed = true;
}

// A list for another multi id is deleted, which releases its pieces unless keep is set. If loading
// fails, only the object moves.
void PlaceMulti(CDynamicObj* object, int32_t x, int32_t y, int32_t z, int32_t multiId)
{
    if (object == nullptr) return;
    if (object->multiComponents != nullptr && object->multiComponents->multiId != multiId) {
        delete object->multiComponents;
        object->multiComponents = nullptr;
    }
    if (!object->LoadMulti(multiId)) {
        object->MoveTo(x, y, z);
        return;
    }
    // Pieces are moved only when they were never placed, the object is unlisted or off the map, or
    // its cell changed, so a repeated identical record does no work.
    if (!object->multiComponents->placed || object->inList == 0 || object->offMap != 0 || object->locX != x ||
        object->locY != y || object->z != z) {
        object->MoveTo(x, y, z);
        object->PlaceComponents(x, y, z);
    }
}

// ---------------------------------------------------------------- wide-sprite bands

CBigMobComponent::CBigMobComponent(int32_t x, int32_t y, int32_t bandTop_, int32_t bandBottom_, CContainerObj* owner_)
    : bandTop(bandTop_), bandBottom(bandBottom_), owner(owner_)
{
    // The position is set even when the owner is null, and then the band stays unlinked.
    locX = static_cast<int16_t>(x);
    locY = static_cast<int16_t>(y);
    if (owner == nullptr) {
        KZReport::error("CBigMobComponent::CBigMobComponent: myOwner == NULL\n");
        return;
    }
    // This pushes the band at the head of the owner's doubly linked band list.
    next = owner->bigMobComponents;
    if (next != nullptr) next->prev = this;
    owner->bigMobComponents = this;
    // The band spans the owner's full width but only its own vertical slice. Copied z and keys
    // sort it beside the owner.
    rect = {owner->rect.left, bandTop, owner->rect.right, bandBottom};
    z = owner->z;
    columnKey = owner->columnKey;
    orderKey = owner->orderKey;
}

CBigMobComponent::~CBigMobComponent()
{
    // The band is unlinked from the draw list first, then spliced out of the owner's list. If it
    // was the head, the owner's head moves to the next band.
    if (inList != 0) UnlinkFromDrawList();
    if (next != nullptr) next->prev = prev;
    if (prev != nullptr)
        prev->next = next;
    else if (owner != nullptr && owner->bigMobComponents == this)
        owner->bigMobComponents = next;
    next = prev = nullptr;
}

void CBigMobComponent::DrawClip(const WorldRect& clip)
{
    if (owner == nullptr) return;
    // The renderer cuts the clip to the band (less its view scroll) and draws the owner in it.
    worldDraw().DrawClip(*this, clip);
}

int CBigMobComponent::IsHidden() const
{
    // Without an owner, the band counts as hidden.
    return owner == nullptr ? 1 : owner->IsHidden();
}

int32_t CBigMobComponent::DrawOrderKey() const
{
    return owner != nullptr ? owner->orderKey : z;
}

// ---------------------------------------------------------------- placement preview

CPlacementPreview& PlacementPreview()
{
    // Built on first call and shared by every caller.
    static CPlacementPreview preview;
    return preview;
}

// Unlike CDynamicObj::LoadMulti, every record is used, including record 0 and whatever its flags.
// Offsets are stored relative to (dx, dy, dz). On failure, the earlier pieces and state stay as
// they were.
bool CPlacementPreview::LoadMulti(int32_t multiId, int32_t dx, int32_t dy, int32_t dz)
{
    const std::vector<MultiRecord> records = ReadMultiRecords(multiId);
    if (records.empty()) return false;
    pieces.clear();
    listName = "multi";
    for (const MultiRecord& r : records)
        pieces.push_back({static_cast<int16_t>(r.x - dx), static_cast<int16_t>(r.y - dy), static_cast<int16_t>(r.z - dz),
                          r.graphic, 0});
    // A cursorX of -1 marks that no cursor cell has been placed yet.
    cursorX = -1;
    active = true;
    return true;
}

// Records are five ints apart: graphic, extra, x, y, z. The low 16 bits of z are read as signed
// before dz is taken off, so 0xFFFB with dz 2 gives -7. Null records still make the preview active
// with no pieces.
bool CPlacementPreview::LoadObjectList(int32_t count, const int32_t* records, int32_t dx, int32_t dy, int32_t dz)
{
    pieces.clear();
    listName = "objlist";
    for (int32_t i = 0; records != nullptr && i < count; ++i) {
        const int32_t* r = records + 5 * i;
        pieces.push_back({static_cast<int16_t>((r[2] & 0xffff) - dx), static_cast<int16_t>((r[3] & 0xffff) - dy),
                          static_cast<int16_t>(static_cast<int16_t>(r[4] & 0xffff) - dz), static_cast<uint16_t>(r[0]),
                          static_cast<int16_t>(r[1])});
    }
    cursorX = -1;
    active = true;
    return true;
}

void CPlacementPreview::PlaceAt(int32_t x, int32_t y)
{
    // Pieces stand on the tallest visible object or the ground at the cursor cell, raised by
    // zOffset.
    baseZ = CObjectManager::GetHighestZAt(x, y) + zOffset;
    for (const Piece& p : pieces) {
        auto* o = new CPreviewObj(p.graphic, x + p.dx, y + p.dy);
        o->Invalidate();
    }
    cursorX = x;
    cursorY = y;
}

bool CPlacementPreview::Cancel()
{
    // When inactive, nothing changes. Cursor fields and baseZ are never reset here.
    if (!active) return false;
    pieces.clear();
    listName.clear();
    zOffset = 0;
    pieceZ = 0;
    active = false;
    return true;
}

void ClearPreviewObjects()
{
    List<CPreviewObj>& list = World().preview;
    // The head is re-read each pass, since deleting an object removes it from the list.
    while (list.head != nullptr) {
        CPreviewObj* o = list.head;
        o->Invalidate();
        delete o; // unlinks itself
    }
}

// ---------------------------------------------------------------- marked mobiles

namespace {

// Nothing in this file adds entries.
std::vector<CMobile*> g_marked;

void unmark(CMobile* mobile)
{
    mobile->mark = 0;
    mobile->Invalidate();
}

} // namespace

namespace MarkedMobileList {

// Entries are dropped without unmarking; shutdown calls this after the objects are released.
void Reset()
{
    g_marked.clear();
}

bool Find(const CMobile* mobile)
{
    return std::find(g_marked.begin(), g_marked.end(), mobile) != g_marked.end();
}

void RemoveMobile(CMobile* mobile)
{
    // Only the first matching entry is removed.
    auto it = std::find(g_marked.begin(), g_marked.end(), mobile);
    if (it == g_marked.end()) return;
    unmark(*it);
    g_marked.erase(it);
}

void Clear()
{
    // Every mobile is unmarked and invalidated before the list empties.
    for (CMobile* m : g_marked) unmark(m);
    g_marked.clear();
}

size_t Count()
{
    return g_marked.size();
}

} // namespace MarkedMobileList

namespace MdavaVenager {

void startup()
{
    // Only writes a trace line.
    DebugTrace(__FILE__, __LINE__, "MdavaVenager::startup: begin.\n");
}

} // namespace MdavaVenager
