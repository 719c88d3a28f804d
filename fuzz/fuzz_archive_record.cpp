// Reply payloads of any length and content through the archive record
// decoder of both models, several records per input so grouping is exercised.
//
// Input: byte 0 picks the model (bit 0) and whether a run begins first
// (bit 1); then records, each a length byte followed by that many payload
// bytes (fewer at the end of the input).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "archivedecoder.h"

namespace {

// Every line is "\n" + 3 fields + one field per channel, each ended by ';'.
void CheckLine(const std::string& line, ArchiveDevice device) {
    const long fields = device == ArchiveDevice::Klv7306_8 ? 3 + ArchiveDecoder::kChannels8
                                                           : 3 + ArchiveDecoder::kChannels;
    if (line.empty() || line.front() != '\n' || line.back() != ';') std::abort();
    if (std::count(line.begin(), line.end(), ';') != fields) std::abort();
    if (std::count(line.begin(), line.end(), '\n') != 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Grouping state outlives a run, so it carries over from input to input.
    static ArchiveDecoder decoder;
    if (size == 0) return 0;
    const ArchiveDevice device =
        (data[0] & 1) != 0 ? ArchiveDevice::Klv7306_8 : ArchiveDevice::Klv7306;
    if ((data[0] & 2) != 0) decoder.BeginRun();

    std::size_t at = 1;
    std::int64_t counter = 0;
    while (at < size) {
        const std::size_t wanted = data[at++];
        const std::size_t length = std::min(wanted, size - at);
        // An exactly-sized copy, so a read past the payload is caught.
        const std::vector<std::uint8_t> payload(data + at, data + at + length);
        at += length;
        const std::uint8_t* bytes = payload.empty() ? nullptr : payload.data();
        const auto line = decoder.Decode(device, bytes, payload.size(), ++counter);
        if (line) CheckLine(*line, device);
        if (payload.size() < ArchiveDecoder::RecordLength(device) && line) std::abort();
        if (device == ArchiveDevice::Klv7306_8 &&
            payload.size() >= ArchiveDecoder::kRecordLength8 && !line)
            std::abort();
    }
    if (const auto pending = decoder.TakePending(counter + 1))
        CheckLine(*pending, ArchiveDevice::Klv7306);
    return 0;
}
