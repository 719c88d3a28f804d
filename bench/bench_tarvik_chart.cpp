// The time chart with a full store: a full repaint of a 1280 x 800 view must
// cost what the window shows, not what the store holds, and the drawing of
// one acquisition tick what its newest segment costs.
//   - full repaint, 86 399 samples vs a store that just fills the window
//     (700 samples at s = 2, 140 at 10; bar <= 1.5 x); the figure against
//     100 samples, which leave most of the window empty, is told as well
//     but judges nothing
//   - full repaint vs drawing every stored segment as the window system
//     would clip it (bar: at least 100 x faster)
//   - one tick's drawing (the view's part of the tick and the paint of what
//     it changed) as a share of the 250 ms tick (bar < 1 %)
// and the memory the store takes (once: the view keeps no copy).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "bench_tarvik_ratio.h"
#include "chartgeometry.h"
#include "graphstate.h"
#include "programstate.h"
#include "tarvikdoc.h"
#include "tarvikview.h"
#include "toolsgraf.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kFull = CTarvikDoc::kLastSlot;  // 86 399 samples

long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

CTarvikDoc& FullStore() {
    static CTarvikDoc* doc = [] {
        auto* d = new CTarvikDoc;
        for (int k = 0; k < CTarvikDoc::kChannels; ++k)
            for (int i = 0; i <= kFull; ++i) {
                d->Temperatures(k)[i] = 20.0 + 5.0 * k + 30.0 * std::sin(i * 0.01 + k);
                d->Humidities(k)[i] = 50.0 + 20.0 * std::cos(i * 0.013 + k);
            }
        for (int i = 0; i <= kFull; ++i) d->SetTimeStamp(i, 1700000000 + i);
        return d;
    }();
    return *doc;
}

// A shown view of kWidth x kHeight over the full store with n samples
// counted, scrolled to the newest ones.
struct Chart {
    Chart(int s, int n) : view(FullStore(), derived, graph, program) {
        FullStore().SetSampleCount(n);
        graph.pixelsPerSample = static_cast<std::uint16_t>(s);
        view.resize(kWidth, kHeight);
        view.show();
        for (int i = 0; i < 3; ++i) {
            view.viewport()->repaint();
            QApplication::processEvents();
        }
    }
    GraphState graph;
    ProgramState program;
    DerivedSeries derived{FullStore()};
    CTarvikView view;
};

void BM_FullRepaint(benchmark::State& state) {
    Chart chart(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) chart.view.viewport()->repaint();
}
BENCHMARK(BM_FullRepaint)
    ->Args({2, 100})
    ->Args({2, 700})
    ->Args({2, kFull})
    ->Args({10, 100})
    ->Args({10, 140})
    ->Args({10, kFull})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The straightforward drawing the window system would clip: the grid over
// the whole extent, then every stored segment with its own 2-pixel line.
void BM_NaiveRepaint(benchmark::State& state) {
    const int s = static_cast<int>(state.range(0));
    Chart chart(s, kFull);
    const CTarvikDoc& doc = FullStore();
    const GraphState& graph = chart.graph;
    const int H = chart.view.WindowHeight();
    QImage image(chart.view.viewport()->size(), QImage::Format_RGB32);
    const int scroll = graph.scrollExtent.width - image.width();
    const chart::ValueScale scale = chart::MakeValueScale(graph.yMax, graph.yMin, H);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setClipRect(image.rect());
        painter.translate(-scroll, 0);
        ToolsGraf tools(painter);
        tools.DrawGrid(graph.scrollExtent.width, H, graph.yMax, graph.yMin, s, kFull,
                       doc.TimeStamps());
        for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
            painter.setPen(QPen(QColor::fromRgb(0x102030 * (k + 1)), 2));
            const double* series = doc.Temperatures(k);
            for (int i = 1; i <= kFull; ++i)
                painter.drawLine(chart::SampleX(i - 1, s), chart::ValueY(series[i - 1], scale),
                                 chart::SampleX(i, s), chart::ValueY(series[i], scale));
        }
    }
}
BENCHMARK(BM_NaiveRepaint)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// One tick with the store nearly full: the view's step and the paint of
// the rectangles it invalidated.
void BM_TickDrawing(benchmark::State& state) {
    Chart chart(static_cast<int>(state.range(0)), kFull - 1);
    for (auto _ : state) {
        chart.view.OnSampleStored(kFull - 1);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_TickDrawing)->Arg(2)->Arg(10)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const long before = ResidentBytes();
    FullStore();
    const long withStore = ResidentBytes();
    long withView = 0;
    {
        Chart chart(2, kFull);
        withView = ResidentBytes();
    }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bool ok = true;
    for (const char* s : {"2", "10"}) {
        const std::string full = std::string("BM_FullRepaint/") + s + "/" + std::to_string(kFull);
        // Against a store that just fills the window: the cost of what is
        // shown, the stored samples beyond it left aside.
        const char* window = std::string(s) == "2" ? "700" : "140";
        ok &= reporter.PrintRatio(full, std::string("BM_FullRepaint/") + s + "/" + window, 1.5);
        reporter.PrintInformation(full, std::string("BM_FullRepaint/") + s + "/100");
        ok &= reporter.PrintRatio(full, std::string("BM_NaiveRepaint/") + s, 0.01);
        const double tick = reporter.Seconds(std::string("BM_TickDrawing/") + s);
        if (tick > 0) {
            const double share = tick / 0.250;
            std::printf("tick drawing at s = %s / 250 ms tick = %.4f %% (bar < 1 %%)%s\n", s,
                        share * 100, share < 0.01 ? "" : "  OVER THE BAR");
            ok &= share < 0.01;
        }
    }
    std::printf(
        "store: %zu bytes of samples and stamps; resident memory +%.1f MB for the store, "
        "+%.1f MB more for a shown 1280 x 800 view over it\n",
        std::size_t{2} * CTarvikDoc::kChannels * CTarvikDoc::kSlots * sizeof(double) +
            CTarvikDoc::kSlots * sizeof(std::int32_t),
        static_cast<double>(withStore - before) / 1e6,
        static_cast<double>(withView - withStore) / 1e6);
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
