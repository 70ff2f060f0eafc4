/** @file The walk over every window kind that the checks by kind share: each kind is taken by a row of the check or excused with a reason, so that a new kind cannot pass a check unseen. */
#pragma once

#include "client/gumps/framework/gump_kind.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

/** Every window kind, from the first to the last above GumpKind::Count. */
inline std::vector<GumpKind> EveryGumpKind()
{
    std::vector<GumpKind> kinds;
    for (int k = 0; k < static_cast<int>(GumpKind::Count); ++k)
        kinds.push_back(static_cast<GumpKind>(k));
    return kinds;
}

/**
 * The kinds a check leaves unaccounted, by number: those no row took and no reason excuses, and
 * those both taken and excused (a kind is on one side only). Empty when the check sees every kind.
 */
inline std::vector<int> KindsUnaccounted(const std::set<GumpKind>& taken, const std::map<GumpKind, std::string>& excused)
{
    std::vector<int> out;
    for (const GumpKind kind : EveryGumpKind()) {
        const bool isTaken = taken.count(kind) != 0;
        const auto reason = excused.find(kind);
        const bool isExcused = reason != excused.end();
        if (isTaken == isExcused || (isExcused && reason->second.empty()))
            out.push_back(static_cast<int>(kind));
    }
    return out;
}

} // namespace testsupport
