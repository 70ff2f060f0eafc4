/** @file The local shard's world as kzshard serves it. */
#pragma once

#include "tests/support/scripted_shard.h"

namespace testsupport {

/**
 * The local shard's world (kzshard): the default objects and every extra of the scripted shard,
 * the other character answering, war mode granted and the second shard served. Call after the
 * account, the characters and the body are set.
 */
void AddSampleWorld(ShardSettings& settings);

} // namespace testsupport
