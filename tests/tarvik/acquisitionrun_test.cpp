#include "acquisitionrun.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "fakeserialline.h"
#include "instrumentresponder.h"
#include "kro7306.h"
#include "psychrometry.h"
#include "runfixture.h"
#include "runoneitherline.h"
#include "tarviktexts.h"
#include "tools.h"

namespace {

// The run on a scripted line: every tick is as long as the test makes it.
class AcquisitionRunTest : public RunFixture<FakeSerialLine> {
protected:
    void StartInstrument(const sim::Options& options) {
        line.responder = InstrumentResponder(options);
    }
    int RequestsSent() const { return static_cast<int>(line.writes.size()); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(ScriptedLine, RunOnEitherLine, AcquisitionRunTest);

TEST_F(AcquisitionRunTest, DamagedReplyCountsOneFailureAndTheNextTickReadsWithoutANewRequest) {
    sim::Options options;
    for (float value : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f})
        options.readings.push_back(Channels({{4, value}}));
    // The replies carrying 2.0 and 4.0 arrive with a wrong payload sum.
    auto answer = InstrumentResponder(options);
    int replies = 0;
    line.responder = [&](const FakeSerialLine::Bytes& request) {
        FakeSerialLine::Bytes reply = answer(request);
        if (!reply.empty() && ++replies % 2 == 0) reply[reply.size() - 2] ^= 0xFF;
        return reply;
    };
    run.onSampleStored = [&](int) { EXPECT_EQ(run.FailureCount(), 0); };
    ASSERT_TRUE(run.Start());
    Tick(4);
    ASSERT_EQ(doc.SampleCount(), 1);

    for (int period = 1; period <= 2; ++period) {
        SCOPED_TRACE(period);
        Tick(2);  // the request, then the read of its damaged reply
        EXPECT_EQ(run.FailureCount(), 1);
        EXPECT_TRUE(run.AwaitingReply());
        EXPECT_EQ(doc.SampleCount(), period);
        // Had the damaged reply been answered by a new request, this read
        // would find its good answer; it finds nothing and asks again.
        Tick();
        EXPECT_EQ(run.FailureCount(), 2);
        EXPECT_EQ(doc.SampleCount(), period);
        Tick();
        EXPECT_EQ(run.FailureCount(), 0);
        EXPECT_FALSE(run.AwaitingReply());
        EXPECT_EQ(doc.SampleCount(), period + 1);
    }
    EXPECT_TRUE(run.Running());
    EXPECT_EQ(Temperature(4, 0), 1.0);
    EXPECT_EQ(Temperature(4, 1), 3.0);
    EXPECT_EQ(Temperature(4, 2), 5.0);
    // Three period starts and one request after each empty read; every one
    // of them has been answered and read, so none is still on its way.
    EXPECT_EQ(line.writes.size(), 5u);
    EXPECT_TRUE(notice.texts.empty());
}

// A reply still on its way from a period before, or one an instrument that
// was paused sends once the line is back, carries old readings: a period
// start drops what waits on the line before it asks.
TEST_F(AcquisitionRunTest, APeriodStartDropsAnOldReplyWaitingOnTheLine) {
    sim::Options now;
    now.readings = {Channels({{4, 2.0f}})};
    StartInstrument(now);
    ASSERT_TRUE(run.Start());
    sim::Options before;
    before.readings = {Channels({{4, 1.0f}})};
    Kro7306 protocol;
    std::uint8_t request[16];
    const std::uint8_t length =
        protocol.RequestCurrentValues(request, AcquisitionRun::kRequestAddress);
    line.QueueStale(InstrumentResponder(before)({request, request + length}));
    TickToNextSample();
    ASSERT_EQ(doc.SampleCount(), 1);
    EXPECT_EQ(Temperature(4, 0), 2.0);
    EXPECT_EQ(line.discards, 1);
}

TEST_F(AcquisitionRunTest, LineErrorMidRunEndsByTheFailureLimitAndKeepsTheSamples) {
    sim::Options options;
    options.readings = {Channels({{1, 11.0f}, {2, -5.5f}}), Channels({{1, 12.0f}, {2, -6.5f}}),
                        Channels({{1, 13.0f}, {2, -7.5f}}), Channels({{1, 14.0f}, {2, -8.5f}})};
    StartInstrument(options);
    ASSERT_TRUE(run.Start());
    for (int i = 0; i < 3; ++i) TickToNextSample();
    ASSERT_EQ(doc.SampleCount(), 3);
    const std::vector<std::int32_t> stamps(doc.TimeStamps(), doc.TimeStamps() + 3);
    run.onSampleStored = [](int) { ADD_FAILURE() << "no sample after the line error"; };
    line.FailLine();  // a frame or parity error: nothing moves until the port is reopened

    for (int ticks = 0; run.Running() && ticks < 20; ++ticks) Tick();
    EXPECT_FALSE(line.IsOpen());
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(run.FailureCount(), 10);
    EXPECT_EQ(notice.texts, std::vector<std::string>{"Ошибка связи с устройством"});
    EXPECT_EQ(program.pendingMessage.substr(9), " Мониторинг остановлен");

    EXPECT_EQ(doc.SampleCount(), 3);
    for (int slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(Temperature(1, slot), 11.0 + slot);
        EXPECT_EQ(Temperature(2, slot), -5.5 - slot);
        EXPECT_EQ(doc.TimeStamps()[slot], stamps[static_cast<std::size_t>(slot)]);
    }
    EXPECT_EQ(Temperature(1, 3), CTarvikDoc::kNoValue);
}

TEST_F(AcquisitionRunTest, ReplySplitAcrossReadsIsNotPiecedTogether) {
    sim::Options options;
    options.readings = {Channels({{3, 7.5f}})};
    StartInstrument(options);
    settings.pollingPeriod = 2;  // no period start in between
    ASSERT_TRUE(run.Start());
    Tick();  // the request
    ASSERT_EQ(line.writes.size(), 1u);
    line.QueueSplit(InstrumentResponder(options)(line.writes[0]), 20);

    Tick(2);  // each half alone is no valid reply; nothing is asked again
    EXPECT_EQ(run.FailureCount(), 2);
    EXPECT_EQ(line.writes.size(), 1u);
    Tick();  // an empty read asks again
    EXPECT_EQ(line.writes.size(), 2u);
    Tick();
    EXPECT_EQ(doc.SampleCount(), 1);
    EXPECT_EQ(run.FailureCount(), 0);
    EXPECT_EQ(Temperature(3, 0), 7.5);
}

TEST_F(AcquisitionRunTest, ReplyFillsOnlyPresentChannelsAndDropsReadingsOutOfRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    sim::Options options;
    options.readings = {
        Channels({{1, 1.5f}, {3, 3.5f}, {8, 8.5f}}),            // mask 0x0085
        Channels({{1, 5000.0f}, {3, -1000.0f}, {8, nan}}),      // all three dropped
        Channels({{1, 4999.5f}, {3, -999.5f}, {8, -1000.5f}}),  // the last one dropped
    };
    StartInstrument(options);
    ASSERT_TRUE(run.Start());
    for (int i = 0; i < 3; ++i) TickToNextSample();
    ASSERT_EQ(doc.SampleCount(), 3);

    EXPECT_EQ(readings.presentMask, 0x0085);
    struct Expected {
        int slot;
        double channel1, channel3, channel8;
    };
    for (const Expected& e : {Expected{0, 1.5, 3.5, 8.5}, Expected{1, 1.5, 3.5, 8.5},
                              Expected{2, 4999.5, -999.5, 8.5}}) {
        SCOPED_TRACE(e.slot);
        EXPECT_EQ(Temperature(1, e.slot), e.channel1);
        EXPECT_EQ(Temperature(3, e.slot), e.channel3);
        EXPECT_EQ(Temperature(8, e.slot), e.channel8);
        for (int channel : {2, 4, 5, 6, 7, 9, 10})
            EXPECT_EQ(Temperature(channel, e.slot), CTarvikDoc::kNoValue) << channel;
    }
}

TEST_F(AcquisitionRunTest, CorrectionsGoOnAcceptedReadingsBeforeTheHumidity) {
    sim::Options options;
    options.readings = {
        Channels({{1, 20.0f}, {2, 20.0f}, {10, 15.0f}}),
        Channels({{1, 20.0f}, {2, -1000.0f}, {10, -1000.0f}}),  // 2 and 10 refused
    };
    StartInstrument(options);
    ChannelCorrections corrections;
    corrections.Set(1, {{0, 0.1}, {40, 0.5}});  // 0.3 at 20 °C
    corrections.Set(9, {{10, 0.5}});            // a wet bulb reading 0.5 K low
    run.corrections = &corrections;
    ASSERT_TRUE(run.Start());
    TickToNextSample();
    TickToNextSample();
    ASSERT_EQ(doc.SampleCount(), 2);

    EXPECT_NEAR(Temperature(2, 0), 20.3, 1e-6);
    EXPECT_NEAR(Temperature(10, 0), 15.5, 1e-6);
    EXPECT_EQ(Temperature(1, 0), 20.0);  // channel 1 has no points
    const CTools tools;
    EXPECT_DOUBLE_EQ(doc.Humidities(0)[0], tools.RelativeHumidity(20.0, 15.5, 0.7f, 1000));
    EXPECT_NEAR(doc.Humidities(0)[0], 61.84, 0.01);  // 57.97 % uncorrected
    // A refused reading keeps the corrected value before it, not corrected twice.
    EXPECT_NEAR(Temperature(2, 1), 20.3, 1e-6);
    EXPECT_NEAR(Temperature(10, 1), 15.5, 1e-6);
    // The store knows those values as held, no measurement.
    EXPECT_EQ(doc.HeldChannels()[0], 0);
    EXPECT_EQ(doc.HeldChannels()[1], (1u << 1) | (1u << 9));
}

TEST_F(AcquisitionRunTest, MissingPortGivesOneNoticeAndOneErrorPost) {
    line.failOpen = true;
    int posts = 0;
    program.onPost = [&](const std::string&, ProgramState::Severity severity) {
        ++posts;
        EXPECT_EQ(severity, ProgramState::Severity::Error);
    };

    run.Start();
    EXPECT_FALSE(run.Running());
    ASSERT_EQ(notice.texts.size(), 1u);
    EXPECT_NE(notice.texts[0].find("COM1"), std::string::npos) << notice.texts[0];
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(program.pendingMessage, "09:05:30  Ошибка при обращении к порту");
    EXPECT_TRUE(program.errorMark);
    EXPECT_FALSE(program.infoMark);

    EXPECT_EQ(line.openedSpeed, "9600");  // the default of a missing ComPort.ini

    // An explicit device path fails the same way.
    EXPECT_FALSE(run.Start("/dev/ttyNone", "9600"));
    EXPECT_EQ(line.openedName, "/dev/ttyNone");
    EXPECT_EQ(notice.texts.size(), 2u);
    EXPECT_EQ(posts, 2);
}

// A file holds kLastSlot samples at most: the sample after them finds the
// store full and is not taken at all (nothing prints or journals it).
TEST_F(AcquisitionRunTest, FullStoreTakesNoSampleNoFileCanHoldAndEndsRun) {
    sim::Options options;
    options.readings = {Channels({{2, 12.0f}}), Channels({{2, 13.0f}})};
    StartInstrument(options);
    doc.SetSampleCount(CTarvikDoc::kLastSlot - 1);
    std::vector<int> stored;
    run.onSampleStored = [&](int slot) { stored.push_back(slot); };
    ASSERT_TRUE(run.Start());
    const std::string startPost = program.pendingMessage;

    TickToNextSample();
    EXPECT_EQ(doc.SampleCount(), CTarvikDoc::kLastSlot);
    EXPECT_TRUE(run.Running());
    TickToNextSample();
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(doc.SampleCount(), CTarvikDoc::kLastSlot);
    EXPECT_EQ(Temperature(2, CTarvikDoc::kLastSlot - 1), 12.0);
    EXPECT_EQ(Temperature(2, CTarvikDoc::kLastSlot), CTarvikDoc::kNoValue);
    EXPECT_EQ(stored, std::vector<int>{CTarvikDoc::kLastSlot - 1});
    EXPECT_EQ(notice.texts, std::vector<std::string>{"Переполнение буфера данных"});
    EXPECT_EQ(program.pendingMessage, startPost);  // nothing posted

    EXPECT_FALSE(line.IsOpen());
    // The port was released: after a reset a new run opens it and starts at 0.
    run.Reset();
    ASSERT_TRUE(run.Start());
    TickToNextSample();
    EXPECT_EQ(doc.SampleCount(), 1);
    EXPECT_EQ(Temperature(2, 0), 12.0);
}

TEST_F(AcquisitionRunTest, ResetDuringRunWritesNextSampleIntoSlotZero) {
    sim::Options options;
    options.readings = {Channels({{5, 30.0f}}), Channels({{5, 31.0f}}), Channels({{5, 32.0f}})};
    StartInstrument(options);
    ASSERT_TRUE(run.Start());
    TickToNextSample();
    TickToNextSample();
    ASSERT_EQ(doc.SampleCount(), 2);
    const std::int32_t oldStamp = doc.TimeStamps()[1];

    run.Reset();
    EXPECT_TRUE(run.Running());
    TickToNextSample();
    EXPECT_EQ(doc.SampleCount(), 1);
    EXPECT_EQ(Temperature(5, 0), 32.0);
    EXPECT_EQ(Temperature(5, 1), CTarvikDoc::kNoValue);
    EXPECT_EQ(doc.TimeStamps()[1], oldStamp);  // stamps survive a reset
}

TEST_F(AcquisitionRunTest, PeriodOfZeroRequestsEveryTickAndNeverStores) {
    sim::Options options;
    StartInstrument(options);
    settings.pollingPeriod = 0;
    ASSERT_TRUE(run.Start());
    Tick(12);
    EXPECT_TRUE(run.Running());
    EXPECT_EQ(doc.SampleCount(), 0);
    EXPECT_EQ(run.FailureCount(), 0);
    EXPECT_EQ(run.Phase(), 0);
    EXPECT_TRUE(run.AwaitingReply());
    // One request a tick; its answers are never read.
    EXPECT_EQ(line.writes.size(), 12u);
    EXPECT_EQ(line.readCalls, 0);
}

// Storing without a port: what a tick does once a reply is decoded.
using StoreSampleTest = RunFixture<FakeSerialLine>;

TEST_F(StoreSampleTest, HumidityFromDryAndWetChannels) {
    readings.presentMask = 0x203;  // channels 1, 2 and the wet channel 10
    readings.currentTemperatures[0] = 20.0;
    readings.currentTemperatures[1] = 25.0;
    readings.currentTemperatures[9] = 15.0;
    doc.Humidities(4)[0] = 42.0;  // stale: the slot has no reading of channel 5
    ASSERT_TRUE(run.StoreSample());
    EXPECT_NEAR(doc.Humidities(0)[0], 57.97, 0.005);
    EXPECT_EQ(doc.Humidities(9)[0], CTarvikDoc::kNoValue);  // the wet bulb has none of its own
    EXPECT_EQ(doc.Humidities(4)[0], CTarvikDoc::kNoValue);
    EXPECT_EQ(doc.Humidities(2)[0], CTarvikDoc::kNoValue);

    // The wet channel silent in this sample: its slot is empty, and no
    // channel has a humidity.
    readings.presentMask = 0x001;
    ASSERT_TRUE(run.StoreSample());
    EXPECT_EQ(doc.Humidities(0)[1], CTarvikDoc::kNoValue);
    EXPECT_EQ(doc.Humidities(9)[1], CTarvikDoc::kNoValue);

    // A wet channel outside 0..9 computes nothing.
    settings.wetChannel = 10;
    ASSERT_TRUE(run.StoreSample());
    EXPECT_EQ(doc.Humidities(0)[2], CTarvikDoc::kNoValue);
}

TEST_F(StoreSampleTest, IceBulbOnlyWhenAskedAndBelowFreezing) {
    readings.presentMask = 0x201;
    readings.currentTemperatures[0] = -2.0;
    readings.currentTemperatures[9] = -4.0;
    ASSERT_TRUE(run.StoreSample());
    settings.iceBulb = true;
    ASSERT_TRUE(run.StoreSample());
    readings.currentTemperatures[0] = 12.0;
    readings.currentTemperatures[9] = 8.0;
    ASSERT_TRUE(run.StoreSample());

    const CTools tools;
    EXPECT_EQ(doc.Humidities(0)[0], tools.RelativeHumidity(-2.0, -4.0, 0.7f, 1000));
    EXPECT_EQ(doc.Humidities(0)[1], psychrometry::RelativeHumidity(-2.0, -4.0, {0.7f, 1000, true}));
    // By hand: e = ei(-4) - A_ice p (t - tw) with the WMO ice curve
    // 6.112 exp(22.46 t / (272.62 + t)) = 4.3747 hPa and A_ice = 0.7e-3 * 5.75 / 6.53,
    // so e = 4.3747 - 1.2328 = 3.1419 hPa, over the water curve's 5.283 hPa at -2 °C.
    // (The water bulb's 59.66 % lies close by: the two equations nearly agree here.)
    EXPECT_NEAR(doc.Humidities(0)[1], 59.47, 0.05);
    EXPECT_EQ(doc.Humidities(0)[2], tools.RelativeHumidity(12.0, 8.0, 0.7f, 1000));
}

TEST_F(StoreSampleTest, StampAfter2038StaysItsThirtyTwoBits) {
    clock.now = 0x80000010LL;  // February 2038
    run.StoreSample();
    EXPECT_EQ(static_cast<std::uint32_t>(doc.TimeStamps()[0]), 0x80000010u);
}

}  // namespace
