#pragma once

#include <optional>
#include <string>

// `archive --tz`: the zone the instrument's clock keeps. A name of the zone
// database ("Europe/Moscow", "UTC") or a fixed offset from UTC written
// "UTC+hh" or "UTC+hh:mm" (east of Greenwich positive, at most 14 hours).
// Gives the TZ value that makes the C library read times in that zone, or
// nothing for anything else: a POSIX rule such as "Foo9" or a bare "3"
// would be taken silently with an offset nobody meant.
std::optional<std::string> ArchiveZoneTz(const std::string& zone);

// The fixed offset form of seconds east of UTC: "UTC+01:00", "UTC-03:30".
std::string FixedZoneName(long secondsEast);
