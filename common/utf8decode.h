#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// Decodes the UTF-8 sequence at `pos` and moves past it. A malformed,
// truncated or overlong sequence, a surrogate or a value past U+10FFFF gives
// nullopt and moves one byte, so bad input never stalls a loop.
std::optional<char32_t> NextUtf8CodePoint(std::string_view text, std::size_t& pos);

// Whether the whole text is well-formed UTF-8.
bool IsUtf8(std::string_view text);
