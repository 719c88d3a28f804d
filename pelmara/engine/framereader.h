#pragma once

#include <cstddef>
#include <cstdint>

#include "openedline.h"

// The archive reader's fast pace: a reply is taken as soon as its whole frame
// is in (the header, then as many bytes as its length byte names), instead of
// after the 50 ms quiet gap that ends a read of 60 bytes. It waits for the
// first byte as long as that read would (50 + 10 x 60 ms); a gap inside the
// frame still ends the read. Bytes before a frame start (a header whose sum
// holds) are skipped, so junk on the line cannot hide the frame behind it.
// Returns the bytes read from the frame start, as OpenedLine::Read does.
std::uint32_t ReadWholeFrame(OpenedLine& port, std::uint8_t* buffer, std::size_t size);
