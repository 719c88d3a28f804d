#include "archivedecoder.h"

#include <utility>

#include "tools.h"

namespace {

std::string ValueText(float value) {
    return CTools::CommaNumber(static_cast<double>(value));
}

}  // namespace

std::size_t ArchiveDecoder::RecordLength(ArchiveDevice device) {
    return ArchiveRecordLength(device);
}

void ArchiveDecoder::BeginRun() {
    pending_ = false;
    for (std::string& text : channelTexts_) text.clear();
}

std::optional<std::string> ArchiveDecoder::Decode(ArchiveDevice device, const std::uint8_t* payload,
                                                  std::size_t length, std::int64_t counter) {
    auto record = ParseArchiveRecord(device, payload, length);
    if (!record) return std::nullopt;
    if (corrections) corrections->ApplyTo(*record);
    return Format(device, *record, counter);
}

std::optional<std::string> ArchiveDecoder::Format(ArchiveDevice device, const ArchiveRecord& record,
                                                  std::int64_t counter) {
    if (device == ArchiveDevice::Klv7306_8) return FormatEightChannel(record, counter);
    return FormatTenChannel(record, counter);
}

std::optional<std::string> ArchiveDecoder::TakePending(std::int64_t counter) {
    if (!pending_) return std::nullopt;
    pending_ = false;
    return CloseGroup(counter);
}

std::optional<std::string> ArchiveDecoder::FormatTenChannel(const ArchiveRecord& record,
                                                            std::int64_t counter) {
    std::optional<std::string> line;
    if (pending_ && record.stamp != previous_) line = CloseGroup(counter);

    // Channels outside 1..12 still open or close a group, but carry no value.
    const int channel = record.firstChannel;
    if (channel >= 1 && channel <= kChannels)
        channelTexts_[static_cast<std::size_t>(channel - 1)] = ValueText(record.values[0]);

    previous_ = record.stamp;
    pending_ = true;
    return line;
}

std::string ArchiveDecoder::FormatEightChannel(const ArchiveRecord& record, std::int64_t counter) {
    // Each line carries its own record's time stamp.
    previous_ = record.stamp;
    std::string line = LineHead(counter, previous_);
    for (int k = 0; k < record.valueCount; ++k) {
        line += ValueText(record.values[static_cast<std::size_t>(k)]);
        line += ';';
    }
    return line;
}

std::string ArchiveDecoder::LineHead(std::int64_t counter, const TimeStamp& t) {
    // Appended piece by piece: gcc 12 at -O3 warns falsely on a chain of '+'.
    std::string head = "\n";
    head += std::to_string(counter);
    head += ';';
    // Time t2:t1:t0, then date t3.t5.t4.
    for (const auto& [index, separator] :
         {std::pair{2, ':'}, {1, ':'}, {0, ';'}, {3, '.'}, {5, '.'}, {4, ';'}}) {
        head += std::to_string(int{t[static_cast<std::size_t>(index)]});
        head += separator;
    }
    return head;
}

std::string ArchiveDecoder::CloseGroup(std::int64_t counter) {
    std::string line = LineHead(counter, previous_);
    for (std::string& text : channelTexts_) {
        line += text;
        line += ';';
        text.clear();
    }
    return line;
}
