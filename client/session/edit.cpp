/** @file The edit-server data packets applied. */
#include "client/session/edit.h"

#include "client/core/config_store.h"
#include "client/data/cdhd_cache.h"
#include "client/data/data_files.h"
#include "client/net/packet_table.h"
#include "client/render/graphic_manager.h"
#include "client/world/object_manager.h"

namespace {

// Applies edit-server packets. Each handler returns at once unless an edit server is given. Multi
// and skill data go into the versioned-item cache under their index and data file pair, tile data
// replaces one group of item or land tile data, and art goes through GraphicManager::UpdateArt.
// Each then calls EmptyHook, which does nothing. InstallEditHandlers binds six record packet ids
// to the one ApplyEditRecord.
bool editServer()
{
    return EditServerGiven();
}

} // namespace

void EmptyHook(uint32_t, uint32_t) {}

void ApplyMultiData(const MultiDataPacket& p)
{
    if (!editServer())
        return;
    // The multi id and extra value are narrowed to int32, and the record count is taken from the
    // decoded vector's size.
    CDHDCache::AddVersionedItem(FILE_MULTIIDX, FILE_MULTI, static_cast<int32_t>(p.multi), static_cast<int32_t>(p.extra),
                                p.records.data(), static_cast<int32_t>(p.records.size()));
    EmptyHook();
}

void ApplySkillData(const SkillDataPacket& p)
{
    if (!editServer())
        return;
    CDHDCache::AddVersionedItem(FILE_SKILLSIDX, FILE_SKILLS, p.skill, static_cast<int32_t>(p.extra), p.text,
                                static_cast<int32_t>(p.length));
    EmptyHook();
}

void ApplyTileDataUpdate(const TileDataPacket& p)
{
    if (!editServer())
        return;
    // The items flag picks between the item and land tile tables; the group selects which group of
    // that table the data replaces.
    if (p.items)
        CObjectManager::SetItemTileData(static_cast<int32_t>(p.group), p.data.data(), p.data.size());
    else
        CObjectManager::SetLandTileData(static_cast<int32_t>(p.group), p.data.data(), p.data.size());
    // Only the group goes to the hook here; the second value stays 0.
    EmptyHook(p.group);
}

void ApplyArtUpdate(const ArtUpdatePacket& p)
{
    if (!editServer())
        return;
    // A packet marked none passes length -1 instead of its own length.
    GraphicManager::UpdateArt(p.image, static_cast<int32_t>(p.id), p.none ? -1 : static_cast<int32_t>(p.length),
                              static_cast<int32_t>(p.extra));
    EmptyHook();
}

void ApplyEditRecord(const EditRecordPacket& p)
{
    if (editServer())
        EmptyHook(p.first, p.second);
}

void InstallEditHandlers()
{
    SetPacketHandler<DecodeMultiData, ApplyMultiData>(PKT_VersionedData92);
    SetPacketHandler<DecodeSkillData, ApplySkillData>(PKT_VersionedData94);
    SetPacketHandler<DecodeTileDataUpdate, ApplyTileDataUpdate>(PKT_TileDataUpdate);
    SetPacketHandler<DecodeArtUpdate, ApplyArtUpdate>(PKT_Id42);
    // Six ids are read by their own decoders but share ApplyEditRecord, because each yields the
    // same two values for the hook.
    SetPacketHandler<DecodeEditData3E, ApplyEditRecord>(PKT_Id3E);
    SetPacketHandler<DecodeEditData3F, ApplyEditRecord>(PKT_Id3F);
    SetPacketHandler<DecodeEditData40, ApplyEditRecord>(PKT_Id40);
    SetPacketHandler<DecodeEditData43, ApplyEditRecord>(PKT_Id43);
    SetPacketHandler<DecodeEditData44, ApplyEditRecord>(PKT_Id44);
    SetPacketHandler<DecodeEditData45, ApplyEditRecord>(PKT_Id45);
}
