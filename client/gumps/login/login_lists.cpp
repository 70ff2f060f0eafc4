/** @file The login lists and the shard sort. */
#include "client/gumps/login/login_lists.h"

#include <cstdlib>
#include <utility>

namespace {

LoginLists g_lists;

} // namespace

LoginLists& TheLoginLists()
{
    return g_lists;
}

void ResetLoginLists()
{
    g_lists = LoginLists{};
}

// The result is the nearer of two distances around the 24-hour day: d is the direct difference,
// and w wraps the other way, with its direction chosen by 12 - tz < tz + 12, which holds for every
// tz above 0. Example: tz 9 and local -8 give d 17 and w -8 - 9 + 24 = 7, so 7.
uint8_t ShardDistance(int32_t tz, int32_t local)
{
    const int32_t d = std::abs(tz - local);
    const int32_t w = 12 - tz < tz + 12 ? local - tz + 24 : tz - local + 24;
    return static_cast<uint8_t>(d < w ? d : w);
}

void SortShardOrder(const std::vector<ShardEntry>& shards, const std::vector<bool>& skip, std::vector<size_t>& order)
{
    for (size_t position = 0; position < order.size(); ++position) {
        size_t best = order.size();
        for (size_t j = position; j < order.size(); ++j) {
            const size_t shard = order[j];
            if (shard < skip.size() && skip[shard])
                continue;
            // best == order.size() means no usable shard has been found yet. The strict < keeps
            // the earlier position on a tie. When every remaining shard is skipped, the position
            // is left as it is.
            if (best == order.size() || shards[shard].distance < shards[order[best]].distance)
                best = j;
        }
        if (best != order.size())
            std::swap(order[position], order[best]);
    }
}
