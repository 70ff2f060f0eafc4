/** @file Calendar arithmetic of the C library: broken-down UTC time to seconds, and seconds to local time. */
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace platform {

/**
 * The seconds since the epoch of a broken-down time read as UTC (fields out of their range are
 * carried over, as the C library does); nullopt when the result does not fit.
 */
std::optional<int64_t> utcSecondsOf(const std::tm& fields);

/** The broken-down local time (the TZ setting's zone) of seconds since the epoch; nullopt when it cannot be formed. */
std::optional<std::tm> localTimeOf(int64_t seconds);

} // namespace platform
