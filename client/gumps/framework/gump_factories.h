/** @file The window kinds the gump manager can make by id: the ids of the registered factories. */
#pragma once

#include <vector>

/** The gump ids that have a factory now (CGumpManager::kContainerFactory among them), smallest first. */
std::vector<int> RegisteredGumpIds();
