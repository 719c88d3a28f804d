/*
 * Answers requests in memory: each call scans the request bytes for frames, passes their payloads
 * to one simulated instrument and joins the framed replies in request order.
 */
#include "instrumentresponder.h"

#include <memory>

#include "framescanner.h"
#include "instrument.h"

FakeSerialLine::Bytes ReplyFrame(const std::vector<std::uint8_t>& payload, std::uint8_t link1,
                                 std::uint8_t link2) {
    return sim::BuildFrameBytes(0xFFFF, link1, link2, payload);
}

std::function<FakeSerialLine::Bytes(const FakeSerialLine::Bytes&)> InstrumentResponder(
    const sim::Options& options) {
    // Held by shared_ptr because std::function copies its target: all copies continue with this
    // one instrument.
    auto instrument = std::make_shared<sim::Instrument>(options);
    const bool silent = options.silent;
    return [instrument, silent](const FakeSerialLine::Bytes& request) {
        FakeSerialLine::Bytes reply;
        if (silent) return reply;
        // New for each call, so a frame split over two requests is never joined.
        sim::FrameScanner scanner;
        scanner.Append(request.data(), request.size());
        while (const auto frame = scanner.Next()) {
            if (const auto payload = instrument->Answer(frame->payload)) {
                const auto bytes = ReplyFrame(*payload, frame->link1, frame->link2);
                reply.insert(reply.end(), bytes.begin(), bytes.end());
            }
        }
        return reply;
    };
}
