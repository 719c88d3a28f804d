// The files of a full store (86 399 samples, ten channels), each against
// plain file I/O of the same bytes in the same run:
//   export                     vs one buffered write of its bytes (bar <= 2x)
//   .kr save + open            vs writing and reading back as many bytes (bar <= 3x)
// Both files are pushed to the disk before they replace the old one, so that
// a power cut never leaves an empty file; the plain writes are pushed to the
// disk alike, or the ratios would time the disk rather than the code.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_tarvik_ratio.h"
#include "measurementfile.h"
#include "spreadsheetexport.h"

namespace fs = std::filesystem;

namespace {

// A full store of plausible readings, built once: the instrument sends
// single-precision values, which the store holds widened to double.
const CTarvikDoc& FullStore() {
    static const CTarvikDoc* doc = [] {
        auto* d = new CTarvikDoc;
        for (int i = 0; i < CTarvikDoc::kLastSlot; ++i) {
            d->TimeStamps()[i] = 1767333930 + i;
            for (int k = 0; k < CTarvikDoc::kChannels; ++k)
                d->Temperatures(k)[i] = static_cast<float>(18.0 + k * 0.731 + (i % 977) * 0.00731);
        }
        d->SetSampleCount(CTarvikDoc::kLastSlot);
        return d;
    }();
    return *doc;
}

const fs::path& Folder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "bench-tarvik-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

// One buffered write of the bytes, on the disk when it returns.
void WriteOnce(const std::string& path, const void* data, std::size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fflush(file) != 0 ||
        fsync(fileno(file)) != 0)
        std::abort();
    std::fclose(file);
}

void ReadBack(const std::string& path, std::vector<char>& into) {
    const int fd = open(path.c_str(), O_RDONLY);
    std::size_t got = 0;
    while (got < into.size()) {
        const ssize_t n = read(fd, into.data() + got, into.size() - got);
        if (n <= 0) std::abort();
        got += static_cast<std::size_t>(n);
    }
    close(fd);
}

void BM_Export(benchmark::State& bench) {
    const std::string path = (Folder() / "export.csv").string();
    for (auto _ : bench)
        if (!spreadsheet_export::Export(path, FullStore()).ok) bench.SkipWithError("export failed");
}
// Disk flushes vary run to run: the fastest of several repetitions counts.
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(7);

void BM_ExportBytesOneWrite(benchmark::State& bench) {
    const std::string text = spreadsheet_export::Build(FullStore());
    const std::string path = (Folder() / "plain.csv").string();
    for (auto _ : bench) WriteOnce(path, text.data(), text.size());
    bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * text.size()));
}
BENCHMARK(BM_ExportBytesOneWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(7);

void BM_SaveOpen(benchmark::State& bench) {
    static CTarvikDoc loaded;
    const std::string path = (Folder() / "full.kr").string();
    for (auto _ : bench) {
        if (!measurement_file::Save(path, FullStore(), kAllChannelsMask).ok ||
            !measurement_file::Open(path, loaded, SystemClock::Instance()).ok)
            bench.SkipWithError("save or open failed");
    }
}
BENCHMARK(BM_SaveOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteReadSameBytes(benchmark::State& bench) {
    const std::vector<std::uint8_t> bytes =
        measurement_file::Serialize(FullStore(), kAllChannelsMask);
    std::vector<char> back(bytes.size());
    const std::string path = (Folder() / "plain.kr").string();
    for (auto _ : bench) {
        WriteOnce(path, bytes.data(), bytes.size());
        ReadBack(path, back);
    }
    bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * bytes.size()));
}
BENCHMARK(BM_WriteReadSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    FullStore();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_Export", "BM_ExportBytesOneWrite", 2.0);
    reporter.PrintRatio("BM_SaveOpen", "BM_WriteReadSameBytes", 3.0);
    fs::remove_all(Folder());
    benchmark::Shutdown();
    return 0;
}
