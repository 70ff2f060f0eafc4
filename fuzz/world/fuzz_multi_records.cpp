/** @file Fuzz target: multi files as the fuzzer shapes them (the index and the records), read through the data cache into multis placed, moved and deleted in the world, and the same bytes as a packet's records. */
#include "client/core/kz_report.h"
#include "client/data/cdhd_cache.h"
#include "client/data/data_files.h"
#include "client/data/map_manager.h"
#include "client/world/draw_item.h"
#include "client/world/multi.h"
#include "client/world/object_manager.h"
#include "platform/clock/clock.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool once = [] {
        KZReport::setStateForTests(true, false);
        static platform::ManualClock clock;
        World().clock = &clock;
        MapManager::SetMap(0);
        DrawMapThingie::Clear();
        return true;
    }();
    (void)once;
    if (size < 2)
        return 0;
    // Bytes 0-1: the length of multi.idx (cut to what is left); the rest is multi.mul.
    const size_t indexLength = std::min<size_t>(static_cast<size_t>(data[0] | data[1] << 8), size - 2);
    const uint8_t* index = data + 2;
    const uint8_t* records = index + indexLength;
    const size_t recordsLength = size - 2 - indexLength;
    (void)DecodeMultiRecords(records, recordsLength);
    (void)ConvertMultiRecords(records, recordsLength);
    CDHDCache::startup();
    CDHDCache::AttachMemoryFile(FILE_MULTIIDX, index, static_cast<uint32_t>(indexLength), true);
    CDHDCache::AttachMemoryFile(FILE_MULTI, records, static_cast<uint32_t>(recordsLength), true);

    // One multi object per index entry (at most eight), placed beside the player, then moved onto
    // another's cell and turned into another multi; the world goes at the end.
    MapManager::CenterX = 100;
    MapManager::CenterY = 100;
    CObjectManager::CreatePlayer(1, 400)->PlaceAt(100, 100, 0);
    const int32_t entries = static_cast<int32_t>(std::min<size_t>(indexLength / 12 + 1, 8));
    for (int32_t id = 0; id < entries; ++id) {
        (void)ReadMultiRecords(id);
        ObjectRecord r;
        r.serial = kItemSerialBit | static_cast<uint32_t>(id + 1);
        r.graphic = static_cast<uint16_t>(0x4000 + id);
        r.x = static_cast<uint16_t>(98 + id);
        r.y = 101;
        CObjectManager::HandleMove(r);
        r.x = 100;
        r.graphic = static_cast<uint16_t>(0x4000 + (id + 1) % entries);
        CObjectManager::HandleMove(r);
    }
    CObjectManager::DeleteObject(kItemSerialBit | 1);
    CObjectManager::shutdown();
    DrawMapThingie::Clear();
    return 0;
}
