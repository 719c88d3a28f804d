// The byte-level pieces every reader of the instrument's bytes shares:
// byte orders, the frame, the archive record, the stored stamp.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "archiverecord.h"
#include "byteorder.h"
#include "currentvaluesreply.h"
#include "requestpayload.h"
#include "storedstamp.h"
#include "wireframe.h"

namespace {

TEST(ByteOrder, FloatsGoMostSignificantByteFirstAndComeBackAlike) {
    struct Case {
        float value;
        std::array<std::uint8_t, 4> bytes;
    };
    for (const Case& c : {Case{1.0f, {0x3F, 0x80, 0x00, 0x00}},
                          Case{-1000.0f, {0xC4, 0x7A, 0x00, 0x00}},
                          Case{23.5f, {0x41, 0xBC, 0x00, 0x00}},
                          Case{0.0f, {0x00, 0x00, 0x00, 0x00}}}) {
        std::array<std::uint8_t, 4> written{};
        PutBigEndianFloat(written.data(), c.value);
        EXPECT_EQ(written, c.bytes) << c.value;
        EXPECT_EQ(BigEndianFloat(c.bytes.data()), c.value);
    }
    const std::uint8_t nan[] = {0x7F, 0xC0, 0x00, 0x00};
    EXPECT_TRUE(std::isnan(BigEndianFloat(nan)));
}

TEST(ByteOrder, SixteenBitsEitherWayAndLittleEndianNumbers) {
    const std::uint8_t twoBytes[] = {0x34, 0x12};
    EXPECT_EQ(LowFirst16(twoBytes), 0x1234);
    std::uint8_t out[8] = {};
    PutLowFirst16(out, 0xBEEF);
    EXPECT_EQ(out[0], 0xEF);
    EXPECT_EQ(out[1], 0xBE);

    const std::uint8_t mask[] = {0x03, 0xFF};  // a reply's channel mask: high byte first
    EXPECT_EQ(HighFirst16(mask), 0x03FF);
    PutHighFirst16(out, 0x1234);
    EXPECT_EQ(out[0], 0x12);
    EXPECT_EQ(out[1], 0x34);

    PutLittle(out, std::uint32_t{0x01020304});
    EXPECT_EQ((std::vector<std::uint8_t>(out, out + 4)),
              (std::vector<std::uint8_t>{0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(GetLittle<std::uint32_t>(out), 0x01020304u);
    PutLittle(out, -2.5);
    EXPECT_EQ(GetLittle<double>(out), -2.5);
}

TEST(WireFrame, AWrittenFrameParsesBackToItsFields) {
    const std::uint8_t payload[] = {0x06, 0x00, 0x07};
    std::uint8_t bytes[3 + wire_frame::kOverhead] = {};
    ASSERT_EQ(wire_frame::Write(bytes, 0x0102, 1, 0, payload, 3), sizeof bytes);
    // Address low byte first, the header's sum over bytes 0-4, the payload's after it.
    EXPECT_EQ(bytes[0], 0x02);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[5], 0x02 + 0x01 + 1 + 0 + 3);
    EXPECT_EQ(bytes[10], 0x06 + 0x07);

    const auto frame = wire_frame::Parse(bytes, sizeof bytes);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->address, 0x0102);
    EXPECT_EQ(frame->link1, 1);
    EXPECT_EQ(frame->link2, 0);
    EXPECT_EQ(frame->payloadLength, 3);
    EXPECT_EQ(frame->payload, bytes + wire_frame::kHeaderSize);  // in place, not copied
    EXPECT_TRUE(wire_frame::HeaderHolds(bytes));
    EXPECT_EQ(wire_frame::FrameSize(bytes), sizeof bytes);

    // Trailing bytes after a whole frame do not matter; a short one is no frame.
    std::vector<std::uint8_t> longer(bytes, bytes + sizeof bytes);
    longer.push_back(0xAA);
    EXPECT_TRUE(wire_frame::Parse(longer.data(), longer.size()));
    EXPECT_FALSE(wire_frame::Parse(bytes, sizeof bytes - 1));
    EXPECT_FALSE(wire_frame::Parse(nullptr, 0));
}

// Archive payloads: code 6 at byte 1, the stamp at 3..8.
std::vector<std::uint8_t> ArchivePayload(std::size_t length) {
    std::vector<std::uint8_t> p(length, 0);
    p[1] = 6;
    const std::uint8_t stamp[] = {5, 4, 3, 15, 26, 12};  // 03:04:05 on 15.12.26
    std::copy(stamp, stamp + 6, p.begin() + 3);
    return p;
}

TEST(ArchiveRecord, BothModelsParseToStampChannelAndValues) {
    auto ten = ArchivePayload(ArchiveRecord::kLength);
    ten[13] = 7;
    PutBigEndianFloat(ten.data() + 14, 21.25f);
    const auto one = ParseArchiveRecord(ArchiveDevice::Klv7306, ten.data(), ten.size());
    ASSERT_TRUE(one);
    EXPECT_EQ(one->stamp, (ArchiveRecord::TimeStamp{5, 4, 3, 15, 26, 12}));
    EXPECT_EQ(one->firstChannel, 7);
    EXPECT_EQ(one->valueCount, 1);
    EXPECT_EQ(one->values[0], 21.25f);

    ten[13] = 0xFF;  // signed: channel -1, left for the reader to refuse
    ten[3] = 0x80;   // stamp bytes are signed too
    const auto negative = ParseArchiveRecord(ArchiveDevice::Klv7306, ten.data(), ten.size());
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->firstChannel, -1);
    EXPECT_EQ(negative->stamp[0], -128);

    auto eight = ArchivePayload(ArchiveRecord::kLength8);
    for (std::size_t k = 0; k < 8; ++k)
        PutBigEndianFloat(eight.data() + 9 + 4 * k, static_cast<float>(k) + 0.5f);
    const auto all = ParseArchiveRecord(ArchiveDevice::Klv7306_8, eight.data(), eight.size());
    ASSERT_TRUE(all);
    EXPECT_EQ(all->firstChannel, 1);
    EXPECT_EQ(all->valueCount, 8);
    EXPECT_EQ(all->values[0], 0.5f);
    EXPECT_EQ(all->values[7], 7.5f);
}

TEST(ArchiveRecord, APayloadShortOfAWholeRecordGivesNothing) {
    for (const auto& [device, length] :
         {std::pair{ArchiveDevice::Klv7306, ArchiveRecord::kLength},
          std::pair{ArchiveDevice::Klv7306_8, ArchiveRecord::kLength8}}) {
        EXPECT_EQ(ArchiveRecordLength(device), length);
        const auto payload = ArchivePayload(length);
        EXPECT_FALSE(ParseArchiveRecord(device, payload.data(), length - 1));
        EXPECT_TRUE(ParseArchiveRecord(device, payload.data(), length));
        EXPECT_FALSE(ParseArchiveRecord(device, nullptr, length));
    }
}

// What one side writes the other reads back: the simulator writes these
// payloads, the programs read them.
TEST(ArchiveRecord, EachModelsRecordReadsBackAsWritten) {
    ArchiveRecord ten;
    ten.stamp = {59, 30, 23, 31, 26, 12};
    ten.firstChannel = 10;
    ten.valueCount = 1;
    ten.values[0] = -12.5f;
    ArchiveRecord eight;
    eight.stamp = {0, 0, 0, 1, 24, 2};
    eight.valueCount = 8;
    for (std::size_t k = 0; k < 8; ++k) eight.values[k] = 20.0f + static_cast<float>(k);
    for (const auto& [device, record] :
         {std::pair{ArchiveDevice::Klv7306, ten}, std::pair{ArchiveDevice::Klv7306_8, eight}}) {
        const auto payload = EncodeArchiveRecord(device, record);
        ASSERT_EQ(payload.size(), ArchiveRecordLength(device));
        EXPECT_EQ(payload[1], 6);  // the archive read's code echoed
        const auto back = ParseArchiveRecord(device, payload.data(), payload.size());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->stamp, record.stamp);
        EXPECT_EQ(back->firstChannel, record.firstChannel);
        EXPECT_EQ(back->valueCount, record.valueCount);
        EXPECT_EQ(back->values, record.values);
    }
}

TEST(CurrentValuesReply, WrittenRepliesReadBackAndShortOnesAreRefused) {
    current_values_reply::Reply reply;
    reply.mask = 0xFC01;  // channel 1, and bits above channel 10 that carry no value
    reply.values[0] = 21.5f;
    const auto payload = current_values_reply::Encode(reply);
    EXPECT_EQ(payload, (std::vector<std::uint8_t>{0x40, 0x05, 0, 0, 0, 0, 0, 0xFC, 0x01, 0x41, 0xAC,
                                                  0x00, 0x00}));
    const auto back = current_values_reply::Parse(payload.data(), payload.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->mask, 0xFC01);
    EXPECT_EQ(back->values[0], 21.5f);

    EXPECT_FALSE(current_values_reply::Parse(payload.data(), payload.size() - 1));
    auto other = payload;
    other[1] = 0x06;  // an archive reply is no current-values reply
    EXPECT_FALSE(current_values_reply::Parse(other.data(), other.size()));
}

TEST(RequestPayload, TheInstrumentReadsWhatTheProgramsAsk) {
    const auto archive = request_payload::ArchiveRead(0x1234, 3, request_payload::kArchiveCap);
    const auto read = request_payload::Parse(archive.data(), archive.size());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->code, request_payload::kArchiveRead);
    EXPECT_EQ(read->recordNumber, 0x1234);
    EXPECT_EQ(read->count, 3);
    const auto current = request_payload::Code(request_payload::kCurrentValues);
    ASSERT_TRUE(request_payload::Parse(current.data(), current.size()));
    EXPECT_EQ(request_payload::Parse(current.data(), current.size())->code,
              request_payload::kCurrentValues);

    struct Refused {
        const char* what;
        std::vector<std::uint8_t> payload;
    };
    for (const Refused& c :
         {Refused{"code 0x40/0x08", {0x40, 0x08}}, Refused{"another group", {0x41, 0x05}},
          Refused{"current values, too long", {0x40, 0x05, 0}},
          Refused{"archive read, too short", {0x40, 0x06, 0, 1}}, Refused{"empty", {}}})
        EXPECT_FALSE(request_payload::Parse(c.payload.data(), c.payload.size())) << c.what;
}

TEST(StoredStamp, ThirtyTwoBitsAreReadAsUnsignedSeconds) {
    EXPECT_EQ(StampTime(0), 0);
    EXPECT_EQ(StampTime(1'700'000'000), 1'700'000'000);
    // Past January 2038 the stored int32 is negative; the instant is not.
    EXPECT_EQ(StampTime(-1), std::time_t{4'294'967'295});
    EXPECT_EQ(StampTime(INT32_MIN), std::time_t{2'147'483'648});
}

}  // namespace
