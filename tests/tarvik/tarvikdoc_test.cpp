/*
 * Checks the store's empty state, its masked writes and the upper limit of its sample count,
 * reading the slots directly through the channel pointers.
 */
#include "tarvikdoc.h"

#include <gtest/gtest.h>


namespace {

// Scans all kSlots of both quantities, whatever SampleCount says, so values beyond the count are
// found too.
bool AllSlotsEmpty(const CTarvikDoc& doc) {
    for (int k = 0; k < CTarvikDoc::kChannels; ++k)
        for (int i = 0; i < CTarvikDoc::kSlots; ++i)
            if (doc.Temperatures(k)[i] != CTarvikDoc::kNoValue ||
                doc.Humidities(k)[i] != CTarvikDoc::kNoValue)
                return false;
    return true;
}

TEST(CTarvikDoc, StartsEmpty) {
    const CTarvikDoc doc;
    EXPECT_TRUE(AllSlotsEmpty(doc));
    EXPECT_EQ(doc.SampleCount(), 0);
}

TEST(CTarvikDoc, ClearEmptiesEverySlotAndKeepsStamps) {
    CTarvikDoc doc;
    CTarvikDoc::ChannelValues values;
    values.fill(21.0);
    doc.StoreTemperatures(0, 0x3FF, values);
    // Lies far beyond the count of 500 set below, so a Clear that stopped at the count would fail.
    doc.Temperatures(9)[CTarvikDoc::kLastSlot] = 5.0;
    doc.Humidities(9)[CTarvikDoc::kLastSlot] = 50.0;
    doc.SetTimeStamp(0, 1234);
    doc.SetSampleCount(500);

    doc.Clear();
    EXPECT_TRUE(AllSlotsEmpty(doc));
    EXPECT_EQ(doc.SampleCount(), 0);
    EXPECT_EQ(doc.TimeStamps()[0], 1234);
}

TEST(CTarvikDoc, StoringTouchesOnlyMaskedChannelsAndCountStopsAtLastSlot) {
    CTarvikDoc doc;
    CTarvikDoc::ChannelValues values;
    values.fill(3.0);
    // 0x0084 = 4 + 128 sets bits 2 and 7, one bit per channel.
    doc.StoreTemperatures(7, 0x0084, values);
    for (int k = 0; k < CTarvikDoc::kChannels; ++k)
        EXPECT_EQ(doc.Temperatures(k)[7], (k == 2 || k == 7) ? 3.0 : CTarvikDoc::kNoValue) << k;

    // From one below the limit, the first advance reaches kLastSlot; the second returns false and
    // leaves the count there.
    doc.SetSampleCount(CTarvikDoc::kLastSlot - 1);
    EXPECT_TRUE(doc.AdvanceSampleCount());
    EXPECT_FALSE(doc.AdvanceSampleCount());
    EXPECT_EQ(doc.SampleCount(), CTarvikDoc::kLastSlot);
    doc.SetSampleCount(CTarvikDoc::kSlots + 5);
    EXPECT_EQ(doc.SampleCount(), CTarvikDoc::kLastSlot);
}

}  // namespace
