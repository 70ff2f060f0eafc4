/** @file The animated-tile table and the per-tick advance of animated objects. */
#include "client/data/anim_data.h"

#include "client/core/kz_report.h"
#include "client/data/data_settings.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// The table keeps only the groups a file or the server wrote; every other record is the default
// one (not animated), shared. A short file then costs what it holds, not the 1.2 MB of the whole table.
using Group = std::array<AnimTileRecord, 8>;
std::array<std::unique_ptr<Group>, kAnimGroups> g_groups; // zero until a group is read
// animdata.mul is read whole at start-up (its whole groups are kept, so a file changed or cut short
// while the client runs is never read again) and each group is decoded at its first use: most are
// never asked for, and a client at its menus asks for none. Marked groups are those not decoded yet.
std::vector<uint8_t> g_file;
std::vector<bool> g_unread;
constexpr size_t kGroupBytes = 4 + 8 * 68;
const AnimTileRecord g_default{};
uint32_t g_counter = 0;
std::vector<AnimatedObject*> g_objects;

void readRecord(AnimTileRecord& r, const uint8_t* p)
{
    for (size_t i = 0; i < 64; ++i) r.offsets[i] = static_cast<int8_t>(p[i]);
    r.count = std::min<uint8_t>(p[65], 64);
    // A current frame outside the cycle would index past the offsets; start such a record at 0.
    r.current = r.count == 0 || p[64] >= r.count ? 0 : p[64];
    r.first = r.current;
    r.stamp = 0;
    r.interval = p[66];
    r.delay = p[67];
}

void readGroup(std::unique_ptr<Group>& records, const uint8_t* payload)
{
    if (!records) records = std::make_unique<Group>();
    for (size_t i = 0; i < 8; ++i) readRecord((*records)[i], payload + 4 + i * 68);
}

/** The group of records, read from the file first when it was not yet; null: every record is the default. */
Group* groupAt(size_t group)
{
    std::unique_ptr<Group>& records = g_groups[group];
    if (group < g_unread.size() && g_unread[group]) {
        g_unread[group] = false;
        readGroup(records, g_file.data() + group * kGroupBytes);
    }
    return records.get();
}

} // namespace

void animCrap::LoadAnimData()
{
    std::optional<std::vector<uint8_t>> bytes = kzdata::ReadDataFileHead("animdata.mul", static_cast<size_t>(kAnimGroups) * kGroupBytes);
    // Optional: without it no tile is animated, which the log says once.
    if (!bytes || bytes->size() < kGroupBytes) {
        KZReport::warning("animCrap::LoadAnimData: 'animdata.mul' is %s; no tile is animated.\n",
                          bytes ? "empty or shorter than one group" : "missing or not a file");
        LoadAnimDataFrom(nullptr, 0);
        return;
    }
    LoadAnimDataFrom(nullptr, 0);
    // The whole groups the file holds are decoded when first used; a short last one is left out.
    const size_t groups = std::min(bytes->size() / kGroupBytes, static_cast<size_t>(kAnimGroups));
    bytes->resize(groups * kGroupBytes);
    bytes->shrink_to_fit();
    g_file = std::move(*bytes);
    g_unread.assign(groups, true);
}

void animCrap::LoadAnimDataFrom(const uint8_t* data, size_t size)
{
    g_unread.clear();
    g_file = {};
    for (std::unique_ptr<Group>& group : g_groups)
        if (group) group.reset();
    for (int32_t g = 0; g < kAnimGroups; ++g) {
        const size_t at = static_cast<size_t>(g) * kGroupBytes;
        if (data == nullptr || size < at + kGroupBytes) break;
        ApplyGroup(g, data + at);
    }
}

void animCrap::ApplyGroup(int32_t group, const uint8_t* payload)
{
    if (group < 0 || group >= kAnimGroups) return;
    const auto g = static_cast<size_t>(group);
    // What the server (or a patch) sends replaces what the file holds, read or not.
    if (g < g_unread.size()) g_unread[g] = false;
    readGroup(g_groups[g], payload);
}

void animCrap::Update()
{
    ++g_counter;
    // Walk the live list by index, never a copy: an object that leaves the list (and may be
    // destroyed) while others are moved between draw lists is then never touched again.
    for (size_t i = 0; i < g_objects.size(); ++i) {
        AnimatedObject* obj = g_objects[i];
        if (obj == nullptr || !obj->isValidObject()) {
            KZReport::error("animCrap::Update: either pointer 'pObj' is not valid, or the data it points to is not "
                            "valid. breaking out of loop.\n");
            return;
        }
        if (obj->IsHidden()) continue;
        const size_t id = obj->animGraphic() & (kAnimRecords - 1);
        Group* group = groupAt(id / 8);
        if (group == nullptr) continue; // the default record: not animated
        AnimTileRecord& r = (*group)[id % 8];
        if (r.interval == 0 || r.count == 0 || (g_counter + r.delay) % r.interval != 0) continue;
        obj->removeFromDrawList();
        if (r.stamp != g_counter) {
            r.current = static_cast<uint8_t>(r.current + 1 >= r.count ? 0 : r.current + 1);
            r.stamp = g_counter;
        }
        obj->setGraphicOffset(r.offsets[std::min<size_t>(r.current, 63)]);
        obj->addToDrawList();
    }
}

const AnimTileRecord& animCrap::Record(uint16_t graphic)
{
    const size_t id = graphic & (kAnimRecords - 1);
    const Group* group = groupAt(id / 8);
    return group != nullptr ? (*group)[id % 8] : g_default;
}

uint32_t animCrap::Counter()
{
    return g_counter;
}

void animCrap::RestartCycles()
{
    g_counter = 0;
    for (std::unique_ptr<Group>& group : g_groups) {
        if (!group) continue;
        for (AnimTileRecord& r : *group) {
            r.current = r.first;
            r.stamp = 0;
        }
    }
}

bool animCrap::CyclesFresh()
{
    if (g_counter != 0) return false;
    for (const std::unique_ptr<Group>& group : g_groups)
        if (group)
            for (const AnimTileRecord& r : *group)
                if (r.current != r.first || r.stamp != 0) return false;
    return true;
}

void animCrap::AddObject(AnimatedObject* object)
{
    if (object != nullptr && std::find(g_objects.begin(), g_objects.end(), object) == g_objects.end())
        g_objects.push_back(object);
}

void animCrap::RemoveObject(AnimatedObject* object)
{
    g_objects.erase(std::remove(g_objects.begin(), g_objects.end(), object), g_objects.end());
}

void animCrap::ClearObjects()
{
    g_objects.clear();
}
