#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Values typed on the command lines of the tool and of Tarvik.

// A moment typed on a command line: ISO 8601 "YYYY-MM-DDTHH:MM" or
// "YYYY-MM-DDTHH:MM:SS", local time, or with a trailing offset that is then
// honoured: "Z", "+03:00", "-0530", "+03". Seconds since 1970-01-01 00:00
// UTC, or nothing for any other text and for a date or time that does not
// exist (February 30th, 24:00).
std::optional<std::int64_t> ParseIsoTime(const std::string& text);

// A list of channel numbers 1..10 such as "1,3,5" as a channel mask; nothing
// for an empty list, an empty item or anything else.
std::optional<std::uint32_t> ParseChannelList(const std::string& text);
