#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "acquisitionrun.h"
#include "comport.h"
#include "runfixture.h"
#include "tarviktexts.h"

namespace {

// The run through the real port: the simulator on a pseudo-terminal, linked
// as COM1 in the test's own ports folder, with the port's real time-outs.
class AcquisitionRunTest : public RunFixture<CComPort> {
protected:
    void StartInstrument(sim::Options options) {
        options.link = (work.Path() / "COM1").string();
        instrument = std::make_unique<sim::Simulator>(std::move(options));
        std::string error;
        ASSERT_TRUE(instrument->Start(&error)) << error;
    }

    ScopedEnv ports{"KLV7306_PORTS_DIR", work.Path().c_str()};
    std::unique_ptr<sim::Simulator> instrument;
};

TEST_F(AcquisitionRunTest, AnsweringInstrumentGivesOneSamplePerPeriod) {
    sim::Options options;
    options.readings = {Channels({{1, 21.5f}, {10, 18.25f}}), Channels({{1, 22.5f}, {10, 19.0f}})};
    StartInstrument(options);
    std::vector<int> stored;
    run.onSampleStored = [&](int slot) {
        EXPECT_EQ(doc.SampleCount(), slot);  // told before the count moves on
        stored.push_back(slot);
    };

    run.StartStop();
    ASSERT_TRUE(run.Running());
    EXPECT_EQ(program.pendingMessage, "09:05:30  Запущен мониторинг");
    EXPECT_TRUE(program.infoMark);

    for (int period = 0; period < 3; ++period) {
        Tick(4);
        EXPECT_EQ(doc.SampleCount(), period + 1);
        EXPECT_EQ(run.FailureCount(), 0);
        EXPECT_FALSE(run.AwaitingReply());
    }
    EXPECT_EQ(stored, (std::vector<int>{0, 1, 2}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(doc.TimeStamps()[i], kStart + i);
    EXPECT_EQ(Temperature(1, 0), 21.5);
    EXPECT_EQ(Temperature(10, 1), 19.0);
    EXPECT_EQ(Temperature(1, 2), 21.5);
    EXPECT_EQ(readings.presentMask, 0x201);

    // Stop and start again: the samples follow the stored ones.
    run.StartStop();
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(program.pendingMessage, "09:05:32  Мониторинг остановлен");
    settings.pollingPeriod = 2;
    run.StartStop();
    ASSERT_TRUE(run.Running());
    Tick(8 * 2);
    EXPECT_EQ(doc.SampleCount(), 5);
    EXPECT_EQ(doc.TimeStamps()[4] - doc.TimeStamps()[3], 2);
    EXPECT_TRUE(notice.texts.empty());
    EXPECT_FALSE(program.errorMark);
}

TEST_F(AcquisitionRunTest, SilentInstrumentEndsRunOnTenthFailedRead) {
    sim::Options options;
    options.silent = true;
    StartInstrument(options);
    std::size_t noticesAtStopPost = 0;
    run.onSampleStored = [](int) { ADD_FAILURE() << "no sample without a reply"; };
    ASSERT_TRUE(run.Start());
    program.onPost = [&](const std::string&, ProgramState::Severity) {
        noticesAtStopPost = notice.texts.size();
    };

    int ticks = 0;
    while (run.Running() && ticks < 20) {
        Tick();
        ++ticks;
    }
    EXPECT_FALSE(run.Running());
    // Four ticks per period, one of them a period start that reads nothing:
    // the tenth read comes on tick 14.
    EXPECT_EQ(ticks, 14);
    EXPECT_EQ(run.FailureCount(), 10);
    EXPECT_EQ(notice.texts, std::vector<std::string>{"Ошибка связи с устройством"});
    EXPECT_EQ(noticesAtStopPost, 1u);  // the message box comes first
    EXPECT_EQ(program.pendingMessage.substr(9), " Мониторинг остановлен");
    // Every empty read but the last sent the request again at once, besides
    // the four period starts.
    EXPECT_EQ(instrument->RequestsSeen(), 4 + 9);
    EXPECT_EQ(doc.SampleCount(), 0);
}

TEST_F(AcquisitionRunTest, LineClosedMidRunEndsByTheFailureLimitAndKeepsTheSamples) {
    sim::Options options;
    options.readings = {Channels({{1, 11.0f}, {2, -5.5f}}), Channels({{1, 12.0f}, {2, -6.5f}}),
                        Channels({{1, 13.0f}, {2, -7.5f}}), Channels({{1, 14.0f}, {2, -8.5f}})};
    options.hangupAfter = 3;
    StartInstrument(options);
    ASSERT_TRUE(run.Start());
    for (int i = 0; i < 3; ++i) TickToNextSample();
    ASSERT_EQ(doc.SampleCount(), 3);
    const std::vector<std::int32_t> stamps(doc.TimeStamps(), doc.TimeStamps() + 3);
    run.onSampleStored = [](int) { ADD_FAILURE() << "no sample after the line closed"; };

    for (int ticks = 0; run.Running() && ticks < 20; ++ticks) Tick();
    EXPECT_TRUE(instrument->LineDropped());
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

}  // namespace
