/** @file Calendar arithmetic through timegm and localtime_r. */
#include "platform/clock/calendar.h"

#include <cerrno>
#include <limits>
#include <time.h>

namespace platform {

std::optional<int64_t> utcSecondsOf(const std::tm& fields)
{
    std::tm copy = fields;
    errno = 0;
    const time_t seconds = ::timegm(&copy);
    // -1 is also a second of 1969; only the error number tells the two apart.
    if (seconds == static_cast<time_t>(-1) && errno != 0)
        return std::nullopt;
    return static_cast<int64_t>(seconds);
}

std::optional<std::tm> localTimeOf(int64_t seconds)
{
    if (seconds < std::numeric_limits<time_t>::min() || seconds > std::numeric_limits<time_t>::max())
        return std::nullopt;
    const time_t at = static_cast<time_t>(seconds);
    std::tm local{};
    if (::localtime_r(&at, &local) == nullptr)
        return std::nullopt;
    return local;
}

} // namespace platform
