#include "chartpicture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <algorithm>

#include "chartgeometry.h"
#include "decimaltext.h"
#include "graphstate.h"
#include "programstate.h"
#include "seriesstatistics.h"
#include "storedstamp.h"
#include "tarvikdoc.h"
#include "tarviktexts.h"
#include "tarvikview.h"
#include "toolsgraf.h"

namespace {

constexpr int kLegendInset = 8;  // from the frame's top right corner
constexpr int kLegendRow = 15;
constexpr int kLegendSwatch = 18;
constexpr int kDateDrop = 27;  // a date stands under its time label

QColor FromColorRef(unsigned long color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// A value as the window writes it: two decimals and a decimal comma.
QString CommaValue(double value) {
    return QString::fromStdString(FixedDecimal(value, 2))
        .replace(QLatin1Char('.'), QLatin1Char(','));
}

QString DateText(std::int32_t stamp) {
    return QString::fromStdString(LocalStampText(stamp, "%d.%m"));
}

}  // namespace

ChartPicture::ChartPicture(const CTarvikDoc& doc, const PictureRequest& request)
    : request_(request),
      store_(std::make_unique<CTarvikDoc>()),
      graph_(std::make_unique<GraphState>()),
      program_(std::make_unique<ProgramState>()) {
    request_.size = request.size.expandedTo(QSize(chart::kPlotExtra + 2, chart::kPlotExtra + 2));
    FillStore(doc);
    program_->enabledMask = static_cast<std::int32_t>(request_.channels & kAllChannelsMask);
    for (std::size_t k = 0; k < program_->colors.size(); ++k)
        program_->colors[k] = request_.colors[k];
    graph_->temperatureMode = !request_.humidity;
    graph_->humidityMode = request_.humidity;
    graph_->autoScroll = false;
    graph_->scrollExtent = {request_.size.width(), request_.size.height()};
    view_ = std::make_unique<CTarvikView>(*store_, *graph_, *program_);
    view_->resize(request_.size);
}

ChartPicture::~ChartPicture() = default;

double ChartPicture::YMin() const {
    return graph_->yMin;
}
double ChartPicture::YMax() const {
    return graph_->yMax;
}

void ChartPicture::FillStore(const CTarvikDoc& doc) {
    const int first = std::max(request_.first, 0);
    const int last = std::min(request_.last, doc.SampleCount() - 1);
    const int count = last - first + 1;
    const int plotWidth = request_.size.width() - chart::kPlotExtra;
    const auto quantity =
        request_.humidity ? StatisticsQuantity::Humidity : StatisticsQuantity::Temperature;
    const auto target = [&](int k) {
        return request_.humidity ? store_->Humidities(k) : store_->Temperatures(k);
    };
    std::int32_t* stamps = store_->TimeStamps();
    const std::int32_t* from = doc.TimeStamps();
    if (count <= 0) return;

    int stored = 0;
    if (count - 1 <= plotWidth) {
        // Whole pixels per sample.
        for (int i = 0; i < count; ++i) stamps[i] = from[first + i];
        for (int k = 0; k < CTarvikDoc::kChannels; ++k)
            std::copy_n(SeriesStatistics::SeriesOf(doc, k, quantity) + first, count, target(k));
        stored = count;
        graph_->pixelsPerSample =
            static_cast<std::uint16_t>(std::clamp(plotWidth / std::max(1, count - 1), 1, 160));
    } else {
        // Two pixels a group: its lowest and highest value, in their order.
        const int groups = std::max(1, plotWidth / 2);
        const int size = (count + groups - 1) / groups;
        for (int start = first; start <= last; start += size, stored += 2) {
            const int end = std::min(last, start + size - 1);
            stamps[stored] = from[start];
            stamps[stored + 1] = from[end];
            for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
                const double* series = SeriesStatistics::SeriesOf(doc, k, quantity);
                int low = -1;
                int high = -1;
                for (int i = start; i <= end; ++i) {
                    if (!SeriesStatistics::Counts(series[i])) continue;
                    if (low < 0 || series[i] < series[low]) low = i;
                    if (high < 0 || series[i] > series[high]) high = i;
                }
                if (low < 0) continue;  // both stay without a value
                target(k)[stored] = series[std::min(low, high)];
                target(k)[stored + 1] = series[std::max(low, high)];
            }
        }
        graph_->pixelsPerSample = 1;
    }
    store_->SetSampleCount(stored);

    // The Y limits: as asked, else the values' own with a margin.
    SeriesStatistics statistics;
    std::optional<double> low;
    std::optional<double> high;
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        if (!(request_.channels & (1u << k))) continue;
        const SeriesFigures f = statistics.Of(target(k), stamps, {0, stored - 1}, false);
        if (!f.count) continue;
        low = low ? std::min(*low, *f.min) : *f.min;
        high = high ? std::max(*high, *f.max) : *f.max;
        for (int i = stored - 1; i >= 0; --i)
            if (SeriesStatistics::Counts(target(k)[i])) {
                lastValues_[static_cast<std::size_t>(k)] = CommaValue(target(k)[i]);
                break;
            }
    }
    if (low && high) {
        const double margin = *high > *low ? (*high - *low) * 0.05 : 1.0;
        graph_->yMin = *low - margin;
        graph_->yMax = *high + margin;
    }
    if (request_.yMin) graph_->yMin = *request_.yMin;
    if (request_.yMax) graph_->yMax = *request_.yMax;
}

void ChartPicture::Paint(QPainter& painter) const {
    const QRect all(QPoint(0, 0), request_.size);
    const int H = request_.size.height();
    painter.fillRect(all, Qt::white);
    view_->DrawChartArea(painter, all);
    ToolsGraf tools(painter, all);
    tools.DrawValueLabels(H, graph_->yMax, graph_->yMin);
    DrawDates(painter, all, H, graph_->pixelsPerSample, store_->SampleCount(),
              store_->TimeStamps());
    DrawLegend(painter, request_.size.width(), request_.channels, request_.colors, lastValues_);
}

QImage ChartPicture::ToImage() const {
    QImage image(request_.size, QImage::Format_RGB32);
    QPainter painter(&image);
    Paint(painter);
    return image;
}

bool ChartPicture::KnownExtension(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("png") || suffix == QLatin1String("svg");
}

QString ChartPicture::Save(const QString& path) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (QFileInfo(path).suffix().toLower() == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(request_.size);
        svg.setViewBox(QRect(QPoint(0, 0), request_.size));
        svg.setTitle(QFileInfo(path).completeBaseName());
        QPainter painter(&svg);
        Paint(painter);
    } else if (!ToImage().save(&buffer, "PNG")) {
        return QStringLiteral("the picture could not be made");
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return path + QStringLiteral(": ") + file.errorString();
    return {};
}

void ChartPicture::DrawDates(QPainter& painter, const QRect& area, int H, int s, int n,
                             const std::int32_t* stamps) {
    using namespace chart;
    if (n <= 0 || s <= 0) return;
    // Only a range that spans midnight needs its dates.
    const int firstShown = std::clamp(FloorDiv(area.left() - kMargin, s), 0, n - 1);
    const int lastShown = std::clamp(FloorDiv(area.right() - kMargin, s), 0, n - 1);
    if (DateText(stamps[firstShown]) == DateText(stamps[lastShown]) &&
        LocalStampText(stamps[firstShown], "%Y") == LocalStampText(stamps[lastShown], "%Y"))
        return;
    painter.setFont(ToolsGraf::ChartFont());
    const auto put = [&](int x, std::int32_t stamp) {
        const QString text = DateText(stamp);
        const QRect rect = ToolsGraf::TextRect(x, H - kDateDrop, text);
        if (!rect.intersects(area)) return;
        painter.fillRect(rect, Qt::white);
        painter.setPen(Qt::black);
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    // The time labels' own places (sample 0 and every kept tenth sample).
    if (firstShown == 0) put(kMargin - 20, stamps[0]);
    const int stride =
        TimeLabelStride(s, ToolsGraf::TextRect(0, 0, QStringLiteral("00:00:00")).width());
    for (int m = std::max(1, firstShown - kDottedEvery * stride); m <= lastShown + kDottedEvery;
         ++m)
        if (HasTimeLabel(m, n, stride)) put(SampleX(m, s) - 20, stamps[m]);
}

void ChartPicture::DrawLegend(QPainter& painter, int width, std::uint32_t channels,
                              const std::array<unsigned long, 10>& colors,
                              const std::array<QString, 10>& lastValues) {
    painter.setFont(ToolsGraf::ChartFont());
    QStringList lines;
    QList<int> shown;
    int textWidth = 0;
    for (int k = 0; k < kChannelCount; ++k) {
        if (!(channels & (1u << k))) continue;
        const QString line = QString::fromUtf8(tarvik_text::kChannelPrefix) +
                             QString::number(k + 1) +
                             (lastValues[static_cast<std::size_t>(k)].isEmpty()
                                  ? QString()
                                  : QStringLiteral("  ") + lastValues[static_cast<std::size_t>(k)]);
        textWidth = std::max(textWidth, ToolsGraf::TextRect(0, 0, line).width());
        lines << line;
        shown << k;
    }
    if (lines.isEmpty()) return;
    const int boxWidth = kLegendSwatch + 12 + textWidth + 8;
    const QRect box(width - chart::kMargin - kLegendInset - boxWidth, chart::kMargin + kLegendInset,
                    boxWidth, static_cast<int>(lines.size()) * kLegendRow + 6);
    painter.fillRect(box, Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    for (int row = 0; row < lines.size(); ++row) {
        const int y = box.top() + 3 + row * kLegendRow;
        const QColor colour = FromColorRef(colors[static_cast<std::size_t>(shown[row])]);
        painter.fillRect(QRect(box.left() + 6, y + kLegendRow / 2 - 1, kLegendSwatch, 3), colour);
        painter.setPen(Qt::black);
        painter.drawText(QRect(box.left() + 6 + kLegendSwatch + 6, y, textWidth + 4, kLegendRow),
                         Qt::AlignLeft | Qt::AlignVCenter, lines[row]);
    }
}
