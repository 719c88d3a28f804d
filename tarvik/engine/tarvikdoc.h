#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "channels.h"

// The sample store: one day at one sample per second for ten channels, as
// temperature and as relative humidity, with one time stamp per sample. The
// arrays are allocated once, in the constructor (about 14 MB), and the object
// is never copied: the window, the files and the command-line tool all work
// on this one store. The chart's scale lives in GraphState.
//
// Series are channel-major: Temperatures(k)[i] is channel k + 1 at sample i;
// slot i of both series and TimeStamps()[i] belong to the same sample.
class CTarvikDoc {
public:
    static constexpr int kChannels = kChannelCount;
    static constexpr int kSlots = 86400;
    static constexpr int kLastSlot = kSlots - 1;  // the sample count never passes it
    static constexpr double kNoValue = -1000.0;   // a slot without a reading

    using ChannelValues = std::array<double, kChannels>;

    CTarvikDoc();  // every slot kNoValue, count 0, time stamps 0
    ~CTarvikDoc();
    CTarvikDoc(const CTarvikDoc&) = delete;
    CTarvikDoc& operator=(const CTarvikDoc&) = delete;

    // The reset: count 0, every slot of both series kNoValue, nothing
    // held. Time stamps are kept.
    void Clear();

    // Every humidity kNoValue, count and temperatures as they are. Costs
    // nothing when no humidity was handed out for writing since the last
    // fill (a restore into a store that has held nothing yet).
    void ClearHumidities();

    double* Temperatures(int channel);
    const double* Temperatures(int channel) const;
    double* Humidities(int channel);  // counts as written
    const double* Humidities(int channel) const;
    std::int32_t* TimeStamps();
    const std::int32_t* TimeStamps() const;
    // Per slot, the channels whose value there is held: their reading was
    // refused and the value before it kept, so it is no measurement. Only
    // the run (and a journal's restore) knows; a file's slots hold none.
    std::uint16_t* HeldChannels();
    const std::uint16_t* HeldChannels() const;

    // Number of samples stored; while a sample is being stored, its slot.
    int SampleCount() const { return sampleCount_; }
    void SetSampleCount(int count);  // clamped to 0..kLastSlot

    // Storing one sample in slot i = SampleCount(): the temperatures of the
    // channels set in mask (the others keep what the slot held), the time
    // stamp, then AdvanceSampleCount(), which returns false and keeps the
    // count when slot i was the last one (the store is full).
    void StoreTemperatures(int slot, std::uint16_t mask, const ChannelValues& values);
    void SetTimeStamp(int slot, std::int32_t stamp);
    bool AdvanceSampleCount();

private:
    struct Store;
    std::unique_ptr<Store> store_;
    int sampleCount_ = 0;
    bool humiditiesClear_ = true;  // every humidity is kNoValue
};
