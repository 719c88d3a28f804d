/*
 * Checks how a current-values payload is decoded into a Readings. Payload builds the bytes, and
 * the tests pass them, whole or damaged, to DecodeCurrentValues over a state that already holds
 * values, so that untouched fields can be told from written ones.
 */
#include "currentvalues.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A current-values payload: sub-code, mask high byte first, the singles.
Bytes Payload(std::uint16_t mask, const std::vector<float>& values) {
    // The mask sits in bytes 7 and 8, so the values start at byte 9.
    Bytes bytes = {0x40,
                   0x05,
                   0,
                   0,
                   0,
                   0,
                   0,
                   static_cast<std::uint8_t>(mask >> 8),
                   static_cast<std::uint8_t>(mask)};
    for (float v : values) {
        // The bits go out highest byte first: -12.5 is 0xC1480000 and is sent as C1 48 00 00.
        const auto bits = std::bit_cast<std::uint32_t>(v);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    return bytes;
}

TEST(DecodeCurrentValues, ValuesGoToTheirChannelsInAscendingOrder) {
    Readings state;
    state.currentTemperatures[1] = 7.0;
    // Bits 10-15 name no channel and carry no value.
    const Bytes payload = Payload(0xFC85, {-12.5f, 0.25f, 36.75f});
    ASSERT_TRUE(DecodeCurrentValues(payload.data(), payload.size(), state));
    EXPECT_EQ(state.presentMask, 0xFC85);
    EXPECT_EQ(state.currentTemperatures[0], -12.5);
    EXPECT_EQ(state.currentTemperatures[1], 7.0);
    EXPECT_EQ(state.currentTemperatures[2], 0.25);
    EXPECT_EQ(state.currentTemperatures[7], 36.75);
}

TEST(DecodeCurrentValues, PayloadsThatAreNoReplyChangeNothing) {
    Bytes wrongCode = Payload(0x0001, {20.0f});
    wrongCode[1] = 0x06;
    // Two whole values are present, yet not even the first may be stored.
    Bytes shortByOne = Payload(0x0007, {1.0f, 2.0f, 3.0f});
    shortByOne.pop_back();
    const struct {
        const char* name;
        Bytes payload;
    } cases[] = {
        {"sub-code other than 0x05", wrongCode},
        {"no room for the mask", Bytes{0x40, 0x05, 0, 0, 0, 0, 0, 0}},
        {"mask names three values, two and a bit came", shortByOne},
        {"mask names ten values, none came", Payload(0x03FF, {})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Readings state;
        // No case sends mask 0x0200 or the value 11, so any partial write would show.
        state.presentMask = 0x0200;
        state.currentTemperatures[0] = 11.0;
        EXPECT_FALSE(DecodeCurrentValues(c.payload.data(), c.payload.size(), state));
        EXPECT_EQ(state.presentMask, 0x0200);
        EXPECT_EQ(state.currentTemperatures[0], 11.0);
    }
}

}  // namespace
