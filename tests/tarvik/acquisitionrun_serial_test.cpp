/*
 * Drives the acquisition run through CComPort against a live simulator. The fixture directs the
 * port lookup to the test's working folder and links the instrument there, then the tests advance
 * the run tick by tick. The shared RunOnEitherLine suite runs on this fixture, followed by a test
 * that loses the line in mid-run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "acquisitionrun.h"
#include "comport.h"
#include "runfixture.h"
#include "runoneitherline.h"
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

    // Needs StartInstrument first: instrument is null until then.
    int RequestsSent() const { return instrument->RequestsSeen(); }

    // work belongs to the base class, so it already exists when this initializer takes its path.
    ScopedEnv ports{"KLV7306_PORTS_DIR", work.Path().c_str()};
    std::unique_ptr<sim::Simulator> instrument;
};

INSTANTIATE_TYPED_TEST_SUITE_P(RealPort, RunOnEitherLine, AcquisitionRunTest);

TEST_F(AcquisitionRunTest, LineClosedMidRunEndsByTheFailureLimitAndKeepsTheSamples) {
    sim::Options options;
    options.readings = {Channels({{1, 11.0f}, {2, -5.5f}}), Channels({{1, 12.0f}, {2, -6.5f}}),
                        Channels({{1, 13.0f}, {2, -7.5f}}), Channels({{1, 14.0f}, {2, -8.5f}})};
    // The fourth reading is left over, so a sample stored after the hang-up would fail the test.
    options.hangupAfter = 3;
    StartInstrument(options);
    ASSERT_TRUE(run.Start());
    for (int i = 0; i < 3; ++i) TickToNextSample();
    ASSERT_EQ(doc.SampleCount(), 3);
    const std::vector<std::int32_t> stamps(doc.TimeStamps(), doc.TimeStamps() + 3);
    run.onSampleStored = [](int) { ADD_FAILURE() << "no sample after the line closed"; };

    // The cap of 20 ticks ends the loop even if the run never stops; the failure limit checked
    // below is 10.
    for (int ticks = 0; run.Running() && ticks < 20; ++ticks) Tick();
    EXPECT_TRUE(instrument->LineDropped());
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(run.FailureCount(), 10);
    EXPECT_EQ(notice.texts, std::vector<std::string>{"Ошибка связи с устройством"});
    // Skips the eight-character time and one of the spaces after it, as the time varies.
    EXPECT_EQ(program.pendingMessage.substr(9), " Мониторинг остановлен");

    EXPECT_EQ(doc.SampleCount(), 3);
    for (int slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        // Slot 2, for example, must still hold 11.0 + 2 = 13.0 here and -5.5 - 2 = -7.5 in channel
        // 2.
        EXPECT_EQ(Temperature(1, slot), 11.0 + slot);
        EXPECT_EQ(Temperature(2, slot), -5.5 - slot);
        EXPECT_EQ(doc.TimeStamps()[slot], stamps[static_cast<std::size_t>(slot)]);
    }
    EXPECT_EQ(Temperature(1, 3), CTarvikDoc::kNoValue);
}

}  // namespace
