// One acquisition tick's own work with the serial wait left out: check a
// 58-byte ten-channel reply, decode it, store the sample with its humidities
// and time stamp, and tell the owner to redraw. Reported as a share of the
// 250 ms tick (bar: under 1 %).
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "acquisitionrun.h"
#include "bench_tarvik_ratio.h"
#include "comport.h"
#include "currentvalues.h"
#include "kro7306.h"

namespace {

class NoNotice : public Notice {
public:
    void Show(const std::string&) override {}
};

// A reply frame as the instrument sends it, all ten channels present.
std::vector<std::uint8_t> TenChannelReply() {
    std::vector<std::uint8_t> payload = {0x40, 0x05, 0, 0, 0, 0, 0, 0x03, 0xFF};
    for (int k = 0; k < 10; ++k) {
        const auto bits = std::bit_cast<std::uint32_t>(20.0f + 0.37f * static_cast<float>(k));
        for (int shift = 24; shift >= 0; shift -= 8)
            payload.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    std::vector<std::uint8_t> frame = {0xFF, 0xFF, 0, 0, static_cast<std::uint8_t>(payload.size())};
    const std::uint16_t headerSum = Kro::FrameChecksum(frame.data(), 5);
    frame.push_back(static_cast<std::uint8_t>(headerSum));
    frame.push_back(static_cast<std::uint8_t>(headerSum >> 8));
    frame.insert(frame.end(), payload.begin(), payload.end());
    const std::uint16_t payloadSum =
        Kro::FrameChecksum(payload.data(), static_cast<std::uint8_t>(payload.size()));
    frame.push_back(static_cast<std::uint8_t>(payloadSum));
    frame.push_back(static_cast<std::uint8_t>(payloadSum >> 8));
    return frame;
}

void BM_TickWork(benchmark::State& bench) {
    NoNotice notice;
    CTarvikDoc doc;
    AcquisitionSettings settings;
    Readings readings;
    ProgramState program;
    CComPort port(notice);
    CIniFile iniFile;
    AcquisitionRun run(doc, settings, readings, program, port, iniFile, notice,
                       SystemClock::Instance());
    int redraws = 0;
    run.onSampleStored = [&](int) { ++redraws; };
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
        run.StoreSample();
        if (doc.SampleCount() == CTarvikDoc::kLastSlot) doc.SetSampleCount(0);
        benchmark::DoNotOptimize(doc.Humidities(3));
    }
    benchmark::DoNotOptimize(redraws);
}
BENCHMARK(BM_TickWork)->Unit(benchmark::kNanosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double seconds = reporter.Seconds("BM_TickWork");
    if (seconds > 0) {
        const double share = seconds / 0.250;
        std::printf("tick work / 250 ms tick = %.6f %% (bar < 1 %%)%s\n", share * 100,
                    share < 0.01 ? "" : "  OVER THE BAR");
    }
    benchmark::Shutdown();
    return 0;
}
