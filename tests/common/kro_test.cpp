#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "instrumentresponder.h"
#include "kro7306.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a frame with the builder and returns exactly its bytes.
Bytes Built(const std::function<std::uint8_t(Kro7306&, std::uint8_t*)>& builder,
            std::uint8_t linkBytes = 0) {
    Kro7306 kro;
    kro.SetLinkBytes(linkBytes, linkBytes);
    std::uint8_t out[300] = {};
    const std::uint8_t length = builder(kro, out);
    return Bytes(out, out + length);
}

using KroTest = ::testing::Test;

TEST_F(KroTest, WorkedFramesComeOutByteForByte) {
    EXPECT_EQ(
        Built([](Kro7306& k, std::uint8_t* out) { return k.RequestCurrentValues(out, 0xFFFF); }),
        (Bytes{0xFF, 0xFF, 0x00, 0x00, 0x02, 0x00, 0x02, 0x40, 0x05, 0x45, 0x00}));

    // The archive reader's link bytes.
    EXPECT_EQ(
        Built([](Kro7306& k,
                 std::uint8_t* out) { return k.RequestArchiveRecords(out, 0xFFFF, 0x0102, 1); },
              1),
        (Bytes{0xFF, 0xFF, 0x01, 0x01, 0x05, 0x05, 0x02, 0x40, 0x06, 0x01, 0x02, 0x01, 0x4A,
               0x00}));
}

TEST_F(KroTest, OtherRequestsCarryTheirCodes) {
    EXPECT_EQ(Built([](Kro7306& k, std::uint8_t* out) { return k.RequestCode40_08(out, 0xFFFF); }),
              (Bytes{0xFF, 0xFF, 0x00, 0x00, 0x02, 0x00, 0x02, 0x40, 0x08, 0x48, 0x00}));
    // Code 02 always goes to 0xFFFF and repeats it in its payload.
    Kro7306 kro;
    std::uint8_t out[16];
    kro.RequestCurrentValues(out, 0x1234);
    ASSERT_EQ(kro.RequestCode02(out), 12);
    EXPECT_EQ(Bytes(out, out + 12),
              (Bytes{0xFF, 0xFF, 0x00, 0x00, 0x03, 0x01, 0x02, 0x02, 0xFF, 0xFF, 0x00, 0x02}));
    // Code 03 keeps whatever address the object holds.
    kro.RequestCurrentValues(out, 0x1234);
    ASSERT_EQ(kro.RequestCode03(out), 10);
    EXPECT_EQ(Bytes(out, out + 10),
              (Bytes{0x34, 0x12, 0x00, 0x00, 0x01, 0x47, 0x00, 0x03, 0x03, 0x00}));
}

TEST_F(KroTest, ArchiveCountIsCorrectedPerModel) {
    struct Case {
        int count;
        std::uint8_t sent7306;
        std::uint8_t sent7306_8;
    };
    const Case cases[] = {{0, 1, 1},   {1, 1, 1},    {5, 5, 5},    {6, 6, 5},
                          {12, 12, 5}, {13, 12, 5},  {200, 12, 5}, {300, 12, 5},
                          {256, 1, 1}, {268, 12, 5}, {-1, 12, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Kro7306 kro;
        std::uint8_t out[16];
        ASSERT_EQ(kro.RequestArchiveRecords(out, 0xFFFF, 7, c.count), 14);
        EXPECT_EQ(out[11], c.sent7306);
        EXPECT_TRUE(kro.CheckReply(out, 14)) << "sums must cover the corrected count";
        ASSERT_EQ(kro.RequestArchiveRecords8(out, 0xFFFF, 7, c.count), 14);
        EXPECT_EQ(out[11], c.sent7306_8);
        EXPECT_TRUE(kro.CheckReply(out, 14));
    }
}

TEST_F(KroTest, RecordNumberGoesHighByteFirstAddressLowByteFirst) {
    const Bytes frame = Built([](Kro7306& k, std::uint8_t* out) {
        return k.RequestArchiveRecords(out, 0x1234, 0x1234, 1);
    });
    EXPECT_EQ(frame[0], 0x34);
    EXPECT_EQ(frame[1], 0x12);
    EXPECT_EQ(frame[9], 0x12);
    EXPECT_EQ(frame[10], 0x34);
}

TEST_F(KroTest, ChecksumIsSixteenBitSumOfUnsignedBytes) {
    const Bytes ff(255, 0xFF);
    EXPECT_EQ(Kro::FrameChecksum(ff.data(), 255), 65025);
    EXPECT_EQ(Kro::FrameChecksum(ff.data(), 0), 0);
}

TEST_F(KroTest, GoodReplyExposesItsPayloadInPlace) {
    // Readers ask for more bytes than a frame has: trailing bytes are fine.
    Bytes rx = ReplyFrame({0x01, 0x05, 0x00, 0xFE, 0x80});
    rx.push_back(0xAA);
    Kro7306 kro;
    ASSERT_TRUE(kro.CheckReply(rx.data(), rx.size()));
    EXPECT_EQ(kro.PayloadLength(), 5);
    EXPECT_EQ(kro.Payload(), rx.data() + 7);
    EXPECT_EQ(kro.StatusBits() & 1, 1);
}

TEST_F(KroTest, DamagedOrIncompleteRepliesAreRefused) {
    const Bytes good = ReplyFrame({0x01, 0x05, 0x10, 0x20});
    struct Case {
        const char* what;
        Bytes rx;
        bool valid;
    };
    Bytes headerBad = good;
    headerBad[2] ^= 0x01;
    Bytes payloadBad = good;
    payloadBad[9] ^= 0x40;
    Bytes sumBad = good;
    sumBad[good.size() - 1] ^= 0x01;
    Bytes emptyBadSum = ReplyFrame({});
    emptyBadSum[8] = 0x01;
    const Case cases[] = {
        {"good", good, true},
        {"header checksum wrong", headerBad, false},
        {"payload byte changed", payloadBad, false},
        {"payload checksum wrong", sumBad, false},
        {"empty payload, zero sum", ReplyFrame({}), true},
        {"empty payload, bytes 7-8 not zero", emptyBadSum, false},
        {"one byte short", Bytes(good.begin(), good.end() - 1), false},
        {"header only", Bytes(good.begin(), good.begin() + 7), false},
        {"eight bytes", Bytes(good.begin(), good.begin() + 8), false},
        {"nothing", Bytes{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Exactly-sized heap copies: a read past `received` shows under ASan.
        auto* exact = new std::uint8_t[c.rx.size() + (c.rx.empty() ? 1 : 0)];
        std::copy(c.rx.begin(), c.rx.end(), exact);
        Kro7306 kro;
        EXPECT_EQ(kro.CheckReply(exact, c.rx.size()), c.valid);
        EXPECT_EQ(kro.StatusBits() & 1, c.valid ? 1 : 0);
        delete[] exact;
    }
}

TEST_F(KroTest, LengthByteBeyondReceivedIsNoReply) {
    // Header sums right and claims 200 payload bytes, but only 20 arrived.
    Bytes rx = {0xFF, 0xFF, 0x00, 0x00, 200};
    const std::uint16_t sum = 0xFF + 0xFF + 200;
    rx.push_back(sum & 0xFF);
    rx.push_back(sum >> 8);
    rx.resize(20, 0);
    Kro7306 kro;
    EXPECT_FALSE(kro.CheckReply(rx.data(), rx.size()));
}

}  // namespace
