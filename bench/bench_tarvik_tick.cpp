// One acquisition tick's own work with the serial wait left out: check a
// 58-byte ten-channel reply, decode it, store the sample through the
// session with its humidities and time stamp, weigh it against alarm
// limits, and tell the owner to redraw and the live service and the MQTT
// publisher (observers of the session) to publish it. Reported as a share of the 250 ms tick (bar:
// under 1 %), without and with the capture journal (one record appended per
// sample, a push to the disk every two seconds of a clock that moves one
// second per sample).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench_tarvik_ratio.h"
#include "comport.h"
#include "currentvalues.h"
#include "currentvaluesreply.h"
#include "kro7306.h"
#include "livepublisher.h"
#include "measuringsession.h"
#include "mqttpublisher.h"
#include "wireframe.h"

namespace {

class NoNotice : public Notice {
public:
    void Show(const std::string&) override {}
};

// A reply frame as the instrument sends it, all ten channels present.
std::vector<std::uint8_t> TenChannelReply() {
    current_values_reply::Reply reply;
    reply.mask = static_cast<std::uint16_t>(kAllChannelsMask);
    for (int k = 0; k < 10; ++k)
        reply.values[static_cast<std::size_t>(k)] = 20.0f + 0.37f * static_cast<float>(k);
    const std::vector<std::uint8_t> payload = current_values_reply::Encode(reply);
    std::vector<std::uint8_t> frame(payload.size() + wire_frame::kOverhead);
    wire_frame::Write(frame.data(), 0xFFFF, 0, 0, payload.data(),
                      static_cast<std::uint8_t>(payload.size()));
    return frame;
}

// One second later at every sample.
class SteppingClock : public Clock {
public:
    std::int64_t Now() const override { return now; }
    std::int64_t now = 1767333930;
};

// The session's tick with the read of the reply already done, with every
// output a sample goes to: the journal (when started) gets a record for each
// stored sample and pushes when due; alarm limits are weighed; the live
// service's publisher builds its snapshot.
void TickWork(benchmark::State& bench, bool withJournal) {
    NoNotice notice;
    ProgramState program;
    CComPort port;
    SteppingClock clock;
    MeasuringSession session(program, port, notice, clock);
    const auto path = std::filesystem::temp_directory_path() / "bench_tick.journal";
    if (withJournal) {
        std::filesystem::remove(path);
        std::string error;
        if (!session.StartJournalAt(path.string(), &error)) bench.SkipWithError(error.c_str());
    }
    alarm_limits::LimitsSettings limits;
    for (alarm_limits::ChannelLimits& channel : limits.channels) {
        channel.enabled = true;
        channel.temperature.high = 30.0;
        channel.humidity.low = 20.0;
    }
    session.SetAlarmLimits(limits);
    web::SnapshotBoard board;
    web::LivePublisher publisher(session, program, board, {"COM1", true});
    // The broker publisher beside it, its broker away (a closed loopback
    // port): the tick only hands each sample over to its network thread.
    MqttSettings broker;
    broker.host = "127.0.0.1";
    broker.port = 9;  // discard: nothing listens
    mqtt::Plan plan;
    plan.humidity = true;
    plan.temperatureLimits.fill(true);
    plan.humidityLimits.fill(true);
    MqttPublisher mqttPublisher(broker, "COM1", plan,
                                [](ProgramState::Severity, const std::string&) {});
    if (!mqttPublisher.Start()) bench.SkipWithError("no MQTT client");
    mqttPublisher.Follow(session);
    const CTarvikDoc& doc = session.Doc();
    Readings& readings = session.LatestReadings();
    int redraws = 0;
    session.onSampleStored = [&](int) {
        ++redraws;
        ++clock.now;
    };
    const std::vector<std::uint8_t> reply = TenChannelReply();
    if (reply.size() != 58) bench.SkipWithError("reply frame is not 58 bytes");

    for (auto _ : bench) {
        std::uint8_t rx[AcquisitionRun::kReplyBytes] = {};
        std::copy(reply.begin(), reply.end(), rx);
        Kro7306 protocol;
        const bool valid =
            protocol.CheckReply(rx, reply.size()) &&
            DecodeCurrentValues(protocol.Payload(), protocol.PayloadLength(), readings);
        if (!valid) bench.SkipWithError("reply refused");
        session.StoreLatestReadings();
        if (doc.SampleCount() == CTarvikDoc::kLastSlot) session.Reset();
        benchmark::DoNotOptimize(doc.Humidities(3));
    }
    session.Stop();  // pushes the journal, as the end of a run does
    if (board.Count() <= static_cast<std::uint64_t>(bench.iterations()))
        bench.SkipWithError("the live service missed samples");
    benchmark::DoNotOptimize(redraws);
}  // the clean end deletes the journal

void BM_TickWork(benchmark::State& bench) {
    TickWork(bench, false);
}
BENCHMARK(BM_TickWork)->Unit(benchmark::kNanosecond)->UseRealTime();

void BM_TickWorkWithJournal(benchmark::State& bench) {
    TickWork(bench, true);
}
// A bounded count keeps the journal file small (about 20 MB).
BENCHMARK(BM_TickWorkWithJournal)->Unit(benchmark::kNanosecond)->UseRealTime()->Iterations(200000);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"BM_TickWork", "BM_TickWorkWithJournal"}) {
        const double seconds = reporter.Seconds(name);
        if (seconds <= 0) continue;
        const double share = seconds / 0.250;
        std::printf("%s / 250 ms tick = %.6f %% (bar < 1 %%)%s\n", name, share * 100,
                    share < 0.01 ? "" : "  OVER THE BAR");
    }
    benchmark::Shutdown();
    return 0;
}
