#include "archivedecoder.h"

#include <utility>

#include "byteorder.h"
#include "channels.h"
#include "tools.h"

namespace {

constexpr std::size_t kTimeAt = 3;
constexpr std::size_t kChannelAt = 13;
constexpr std::size_t kValueAt = 14;
constexpr std::size_t kValuesAt8 = 9;

std::string ValueText(const std::uint8_t* bytes) {
    return CTools::CommaNumber(static_cast<double>(BigEndianFloat(bytes)));
}

}  // namespace

std::size_t ArchiveDecoder::RecordLength(ArchiveDevice device) {
    return device == ArchiveDevice::Klv7306_8 ? kRecordLength8 : kRecordLength;
}

void ArchiveDecoder::BeginRun() {
    pending_ = false;
    for (std::string& text : channelTexts_) text.clear();
}

std::optional<std::string> ArchiveDecoder::Decode(ArchiveDevice device, const std::uint8_t* payload,
                                                  std::size_t length, std::int64_t counter) {
    if (payload == nullptr || length < RecordLength(device)) return std::nullopt;
    if (device == ArchiveDevice::Klv7306_8) return DecodeEightChannel(payload, counter);
    return DecodeTenChannel(payload, counter);
}

std::optional<std::string> ArchiveDecoder::TakePending(std::int64_t counter) {
    if (!pending_) return std::nullopt;
    pending_ = false;
    return CloseGroup(counter);
}

std::optional<std::string> ArchiveDecoder::DecodeTenChannel(const std::uint8_t* payload,
                                                            std::int64_t counter) {
    TimeStamp stamp;
    for (std::size_t i = 0; i < stamp.size(); ++i)
        stamp[i] = static_cast<std::int8_t>(payload[kTimeAt + i]);

    std::optional<std::string> line;
    if (pending_ && stamp != previous_) line = CloseGroup(counter);

    // Channels outside 1..12 still open or close a group, but carry no value.
    const auto channel = static_cast<std::int8_t>(payload[kChannelAt]);
    if (channel >= 1 && channel <= kChannels)
        channelTexts_[static_cast<std::size_t>(channel - 1)] = ValueText(payload + kValueAt);

    previous_ = stamp;
    pending_ = true;
    return line;
}

std::string ArchiveDecoder::DecodeEightChannel(const std::uint8_t* payload, std::int64_t counter) {
    // Each line carries its own record's time stamp.
    for (std::size_t i = 0; i < previous_.size(); ++i)
        previous_[i] = static_cast<std::int8_t>(payload[kTimeAt + i]);
    std::string line = LineHead(counter, previous_);
    for (int k = 0; k < kChannels8; ++k) {
        line += ValueText(payload + kValuesAt8 + 4 * static_cast<std::size_t>(k));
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
