#include "archivedecoder.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace {

using Stamp = std::array<std::uint8_t, 6>;  // t0..t5 as bytes on the line

const Stamp kA = {30, 5, 14, 12, 11, 7};
const Stamp kB = {31, 5, 14, 12, 11, 7};
const Stamp kC = {0, 6, 14, 12, 11, 7};

void PutSingle(std::vector<std::uint8_t>& payload, std::size_t at, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) payload[at + i] = static_cast<std::uint8_t>(bits >> (24 - 8 * i));
}

std::vector<std::uint8_t> TenChannel(const Stamp& stamp, std::uint8_t channel, float value) {
    std::vector<std::uint8_t> payload(ArchiveDecoder::kRecordLength, 0);
    payload[0] = 0x40;
    payload[1] = 6;
    std::copy(stamp.begin(), stamp.end(), payload.begin() + 3);
    payload[13] = channel;
    PutSingle(payload, 14, value);
    return payload;
}

std::vector<std::uint8_t> EightChannel(const Stamp& stamp, std::array<float, 8> values) {
    std::vector<std::uint8_t> payload(ArchiveDecoder::kRecordLength8, 0);
    payload[1] = 6;
    std::copy(stamp.begin(), stamp.end(), payload.begin() + 3);
    for (std::size_t k = 0; k < values.size(); ++k) PutSingle(payload, 9 + 4 * k, values[k]);
    return payload;
}

std::optional<std::string> Feed(ArchiveDecoder& decoder, const std::vector<std::uint8_t>& payload,
                                std::int64_t counter,
                                ArchiveDevice device = ArchiveDevice::Klv7306) {
    return decoder.Decode(device, payload.data(), payload.size(), counter);
}

TEST(ArchiveDecoder, GroupsRecordsByTimeStampAndWritesTheGroupWhenTheStampChanges) {
    ArchiveDecoder decoder;
    EXPECT_FALSE(Feed(decoder, TenChannel(kA, 1, 23.45671f), 150));
    EXPECT_FALSE(Feed(decoder, TenChannel(kA, 3, -1.25f), 151));
    EXPECT_FALSE(Feed(decoder, TenChannel(kA, 7, 5.0f), 152));
    // A later record of the same channel in the group replaces the earlier one.
    EXPECT_FALSE(Feed(decoder, TenChannel(kA, 7, 5.5f), 152));
    EXPECT_EQ(Feed(decoder, TenChannel(kB, 2, 1.0f), 153),
              "\n153;14:5:30;12.7.11;23,4567;;-1,2500;;;;5,5000;;;;;;");
    // B waits in the pending group until the run ends.
    EXPECT_TRUE(decoder.HasPending());
    EXPECT_EQ(decoder.TakePending(154), "\n154;14:5:31;12.7.11;;1,0000;;;;;;;;;;;");
    EXPECT_FALSE(decoder.HasPending());
    EXPECT_FALSE(decoder.TakePending(154));
}

TEST(ArchiveDecoder, ChannelsOutsideOneToTwelveGroupButCarryNoValue) {
    ArchiveDecoder decoder;
    EXPECT_FALSE(Feed(decoder, TenChannel(kA, 12, 9.0f), 1));
    EXPECT_EQ(Feed(decoder, TenChannel(kB, 0, 1.0f), 2), "\n2;14:5:30;12.7.11;;;;;;;;;;;;9,0000;");
    EXPECT_FALSE(Feed(decoder, TenChannel(kB, 13, 2.0f), 3));
    EXPECT_FALSE(Feed(decoder, TenChannel(kB, 0xFF, 3.0f), 4));  // channel -1
    EXPECT_EQ(Feed(decoder, TenChannel(kC, 11, 4.0f), 5), "\n5;14:5:31;12.7.11;;;;;;;;;;;;;");
}

TEST(ArchiveDecoder, ValueTextsHaveFourDecimalsAndAComma) {
    const std::pair<float, const char*> cases[] = {
        {23.45671f, "23,4567"},   {-1.25f, "-1,2500"},
        {0.0f, "0,0000"},         {-1000.0f, "-1000,0000"},
        {10000.0f, "10000,0000"}, {-123456.0f, "-123456,0000"},
        {-0.00004f, "-0,0000"},   {1.0e20f, "100000002004087734272,0000"},
    };
    for (const auto& [value, text] : cases) {
        ArchiveDecoder decoder;
        Feed(decoder, TenChannel(kA, 1, value), 1);
        EXPECT_EQ(decoder.TakePending(2),
                  std::string("\n2;14:5:30;12.7.11;") + text + ";;;;;;;;;;;;")
            << value;
    }
}

TEST(ArchiveDecoder, TimeStampBytesAbove127AreNegative) {
    ArchiveDecoder decoder;
    Feed(decoder, TenChannel({200, 255, 128, 127, 0, 129}, 1, 1.0f), 7);
    EXPECT_EQ(decoder.TakePending(7), "\n7;-128:-1:-56;127.-127.0;1,0000;;;;;;;;;;;;");
}

TEST(ArchiveDecoder, EightChannelRecordIsALineOfItsOwnWithItsOwnTime) {
    ArchiveDecoder decoder;
    const std::array<float, 8> values = {1.5f, -2.0f, 3.25f, 0.0f, 21.125f, 22.0f, -0.5f, 100.0f};
    EXPECT_EQ(Feed(decoder, EightChannel(kA, values), 11, ArchiveDevice::Klv7306_8),
              "\n11;14:5:30;12.7.11;1,5000;-2,0000;3,2500;0,0000;21,1250;22,0000;-0,5000;"
              "100,0000;");
    EXPECT_EQ(Feed(decoder, EightChannel(kA, values), 12, ArchiveDevice::Klv7306_8)->substr(0, 20),
              "\n12;14:5:30;12.7.11;");
    EXPECT_EQ(Feed(decoder, EightChannel(kC, values), 13, ArchiveDevice::Klv7306_8)->substr(0, 19),
              "\n13;14:6:0;12.7.11;");
    EXPECT_FALSE(decoder.TakePending(14));
}

TEST(ArchiveDecoder, ShortPayloadYieldsNothingAndLeavesTheGroupAlone) {
    ArchiveDecoder decoder;
    Feed(decoder, TenChannel(kA, 1, 1.0f), 1);
    auto shortTen = TenChannel(kB, 2, 2.0f);
    shortTen.pop_back();
    EXPECT_FALSE(Feed(decoder, shortTen, 2));
    auto shortEight = EightChannel(kB, {});
    shortEight.pop_back();
    EXPECT_FALSE(Feed(decoder, shortEight, 2, ArchiveDevice::Klv7306_8));
    EXPECT_FALSE(decoder.Decode(ArchiveDevice::Klv7306, nullptr, 100, 2));
    EXPECT_EQ(decoder.TakePending(3), "\n3;14:5:30;12.7.11;1,0000;;;;;;;;;;;;");
}

TEST(ArchiveDecoder, NewRunForgetsTheGroupOfTheLastOne) {
    ArchiveDecoder decoder;
    Feed(decoder, TenChannel(kA, 1, 1.0f), 1);  // a run that ended without writing it
    decoder.BeginRun();
    EXPECT_FALSE(decoder.HasPending());
    // The same stamp opens a new group, and channel 1 of the old one is gone.
    EXPECT_FALSE(Feed(decoder, TenChannel(kA, 2, 2.0f), 1));
    EXPECT_EQ(decoder.TakePending(2), "\n2;14:5:30;12.7.11;;2,0000;;;;;;;;;;;");
}

}  // namespace
