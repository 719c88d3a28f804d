#pragma once

#include "fakeserialline.h"
#include "simulator.h"

// A responder for FakeSerialLine that answers each request frame the way the
// simulator's instrument does (readings, archive records, link bytes echoed),
// without a pseudo-terminal or a thread. Silent options give silence.
std::function<FakeSerialLine::Bytes(const FakeSerialLine::Bytes&)> InstrumentResponder(
    const sim::Options& options);

// The frame an instrument sends for a reply payload (link bytes 0).
FakeSerialLine::Bytes ReplyFrame(const std::vector<std::uint8_t>& payload, std::uint8_t link1 = 0,
                                 std::uint8_t link2 = 0);
