#include "chartpicture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

#include "atomicfile.h"
#include "chartgeometry.h"
#include "colorref.h"
#include "decimaltext.h"
#include "derivedseries.h"
#include "seriesstatistics.h"
#include "storedstamp.h"
#include "tarvikdoc.h"
#include "tarviktexts.h"

namespace {

constexpr int kLegendInset = 8;  // from the frame's top right corner
constexpr int kLegendRow = 15;
constexpr int kLegendSwatch = 18;
constexpr int kDateDrop = 27;  // a date stands under its time label

// A value as the window writes it: two decimals and a decimal comma.
QString CommaValue(double value) {
    return QString::fromStdString(FixedDecimal(value, 2))
        .replace(QLatin1Char('.'), QLatin1Char(','));
}

QString DateText(std::int32_t stamp) {
    return QString::fromStdString(LocalStampText(stamp, "%d.%m"));
}

// The axis of `slotCount` slots over a plot `plotWidth` wide: the first slot
// on the value axis, the last on the time axis's last pixel; ticks at least
// 10 pixels apart and on a group's first slot (groups of `groupSlots`),
// dotted lines at least 100 apart, as the window's at 10 pixels a sample.
TimeAxis SpreadAxis(int slotCount, int plotWidth, int groupSlots) {
    TimeAxis axis;
    axis.pixelsPerSample =
        static_cast<double>(plotWidth - 1) / static_cast<double>(std::max(1, slotCount - 1));
    const double tick = chart::kTickStep;
    const double dotted = chart::kTickStep * chart::kDottedEvery;
    if (axis.pixelsPerSample >= tick) {
        axis.samplesPerTick = 1;
        axis.dottedEvery = static_cast<int>(std::ceil(dotted / axis.pixelsPerSample));
    } else {
        const int samples = static_cast<int>(std::ceil(tick / axis.pixelsPerSample));
        axis.samplesPerTick = (samples + groupSlots - 1) / groupSlots * groupSlots;
        axis.dottedEvery = chart::kDottedEvery;
    }
    return axis;
}

}  // namespace

ChartPicture::ChartPicture(const CTarvikDoc& doc, const DerivedSeries& derived,
                           ShownQuantity quantity, const PictureRequest& request)
    : request_(request) {
    request_.size = request.size.expandedTo(QSize(chart::kPlotExtra + 2, chart::kPlotExtra + 2));
    ChannelSeries series{};
    for (int k = 0; k < kChannelCount; ++k)
        series[static_cast<std::size_t>(k)] = derived.Series(quantity, k);
    FillStore(doc, series, quantity);
}

ChartPicture::~ChartPicture() = default;

bool ChartPicture::SizeAllowed(QSize size) {
    return size.width() >= kSmallestSide && size.height() >= kSmallestSide &&
           size.width() <= kLargestSide && size.height() <= kLargestSide &&
           static_cast<long long>(size.width()) * size.height() <= kMostPixels;
}

void ChartPicture::FillStore(const CTarvikDoc& doc, const ChannelSeries& from,
                             ShownQuantity quantity) {
    const int first = std::max(request_.first, 0);
    const int last = std::min(request_.last, doc.SampleCount() - 1);
    const int count = last - first + 1;
    const int plotWidth = request_.size.width() - chart::kPlotExtra;
    const std::int32_t* stamps = doc.TimeStamps();
    if (count <= 0) return;

    if (count <= plotWidth) {
        // Every sample in a column of its own.
        stamps_.assign(stamps + first, stamps + first + count);
        for (int k = 0; k < kChannelCount; ++k) {
            const double* series = from[static_cast<std::size_t>(k)];
            series_[static_cast<std::size_t>(k)].assign(series + first, series + first + count);
        }
        axis_ = SpreadAxis(count, plotWidth, 1);
    } else {
        // Two columns a group, its lowest and highest value in their order;
        // the groups share the samples out evenly.
        const int groups = std::max(1, plotWidth / 2);
        const auto groupStart = [&](int g) {
            return first + static_cast<int>(static_cast<long long>(g) * count / groups);
        };
        stamps_.resize(2 * static_cast<std::size_t>(groups));
        for (auto& values : series_) values.assign(stamps_.size(), CTarvikDoc::kNoValue);
        for (int g = 0; g < groups; ++g) {
            const int start = groupStart(g);
            const int end = groupStart(g + 1) - 1;
            const auto slot = static_cast<std::size_t>(2 * g);
            stamps_[slot] = stamps[start];
            stamps_[slot + 1] = stamps[end];
            for (int k = 0; k < kChannelCount; ++k) {
                const double* series = from[static_cast<std::size_t>(k)];
                int low = -1;
                int high = -1;
                for (int i = start; i <= end; ++i) {
                    if (!SeriesStatistics::Counts(series[i])) continue;
                    if (low < 0 || series[i] < series[low]) low = i;
                    if (high < 0 || series[i] > series[high]) high = i;
                }
                if (low < 0) continue;  // both stay without a value
                std::vector<double>& target = series_[static_cast<std::size_t>(k)];
                target[slot] = series[std::min(low, high)];
                target[slot + 1] = series[std::max(low, high)];
            }
        }
        axis_ = SpreadAxis(2 * groups, plotWidth, 2);
    }
    const int stored = static_cast<int>(stamps_.size());

    // The Y limits: as asked, else the values' own with a margin.
    SeriesStatistics statistics;
    std::optional<double> low;
    std::optional<double> high;
    for (int k = 0; k < kChannelCount; ++k) {
        if (!(request_.channels & (1u << k))) continue;
        const std::vector<double>& values = series_[static_cast<std::size_t>(k)];
        const SeriesFigures f =
            statistics.Of(values.data(), stamps_.data(), {0, stored - 1}, false);
        if (!f.count) continue;
        low = low ? std::min(*low, *f.min) : *f.min;
        high = high ? std::max(*high, *f.max) : *f.max;
        for (int i = stored - 1; i >= 0; --i)
            if (SeriesStatistics::Counts(values[static_cast<std::size_t>(i)])) {
                lastValues_[static_cast<std::size_t>(k)] =
                    CommaValue(values[static_cast<std::size_t>(i)]) + QLatin1Char(' ') +
                    QString::fromUtf8(UnitOf(quantity));
                break;
            }
    }
    if (low && high) {
        const double margin = *high > *low ? (*high - *low) * 0.05 : 1.0;
        yMin_ = *low - margin;
        yMax_ = *high + margin;
    }
    if (request_.yMin) yMin_ = *request_.yMin;
    if (request_.yMax) yMax_ = *request_.yMax;
}

void ChartPicture::Paint(QPainter& painter) const {
    const QRect all(QPoint(0, 0), request_.size);
    const int W = request_.size.width();
    const int H = request_.size.height();
    const int n = static_cast<int>(stamps_.size());
    painter.fillRect(all, Qt::white);
    ToolsGraf tools(painter, all);
    const float u = tools.DrawGrid(W, H, yMax_, yMin_, axis_, n, stamps_.data());
    const chart::ValueScale scale = chart::MakeValueScale(yMax_, yMin_, H);
    for (int k = 0; k < kChannelCount; ++k) {
        if (!(request_.channels & (1u << k))) continue;
        tools.DrawCurve(H, series_[static_cast<std::size_t>(k)].data(), n - 1, u, scale.yMin,
                        scale.yMax, axis_,
                        ToolsGraf::CurvePen(request_.colors[static_cast<std::size_t>(k)]));
    }
    tools.DrawValueLabels(H, yMax_, yMin_);
    DrawDates(painter, all, H, axis_, n, stamps_.data());
    DrawLegend(painter, W, request_.channels, request_.colors, lastValues_);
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

QByteArray ChartPicture::Svg(const QString& title) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(request_.size);
        svg.setViewBox(QRect(QPoint(0, 0), request_.size));
        svg.setTitle(title);
        QPainter painter(&svg);
        Paint(painter);
    }
    // The generator gives the size in millimetres at its resolution, which
    // viewers turn into other pixels than the picture's: give it in pixels.
    static const QRegularExpression kSize(
        QStringLiteral(R"(<svg width="[0-9.]+mm" height="[0-9.]+mm")"));
    const QString size = QStringLiteral(R"(<svg width="%1" height="%2")")
                             .arg(request_.size.width())
                             .arg(request_.size.height());
    const qsizetype head = std::min<qsizetype>(bytes.size(), 4096);
    QString start = QString::fromUtf8(bytes.left(head));
    start.replace(kSize, size);
    return start.toUtf8() + bytes.mid(head);
}

QString ChartPicture::Save(const QString& path) const {
    QByteArray bytes;
    if (QFileInfo(path).suffix().toLower() == QLatin1String("svg")) {
        bytes = Svg(QFileInfo(path).completeBaseName());
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!ToImage().save(&buffer, "PNG")) return QStringLiteral("the picture could not be made");
    }
    const FileResult written =
        ReplaceFileAtomically(QFile::encodeName(path).toStdString(), bytes.constData(),
                              static_cast<std::size_t>(bytes.size()));
    return written.ok ? QString() : QString::fromStdString(written.message);
}

void ChartPicture::DrawDates(QPainter& painter, const QRect& area, int H, const TimeAxis& axis,
                             int n, const std::int32_t* stamps) {
    using namespace chart;
    if (n <= 0 || axis.pixelsPerSample <= 0) return;
    // Only a range that spans midnight needs its dates.
    const int firstShown = std::clamp(axis.SampleAt(area.left()), 0, n - 1);
    const int lastShown = std::clamp(axis.SampleAt(area.right()), 0, n - 1);
    if (DateText(stamps[firstShown]) == DateText(stamps[lastShown]) &&
        LocalStampText(stamps[firstShown], "%Y") == LocalStampText(stamps[lastShown], "%Y"))
        return;
    painter.setFont(ToolsGraf::ChartFont());
    const auto put = [&](int x, std::int32_t stamp) {
        const QString text = DateText(stamp);
        const QRect rect = ToolsGraf::TextRect(x - ToolsGraf::kTimeLabelLeft, H - kDateDrop, text);
        if (!rect.intersects(area)) return;
        painter.fillRect(rect, Qt::white);
        painter.setPen(Qt::black);
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    // The time labels' own places (sample 0 and the labelled dotted ticks).
    if (firstShown == 0) put(kMargin, stamps[0]);
    const int stride = ToolsGraf::TimeLabelStride(axis);
    const int perTick = axis.samplesPerTick;
    const int reach = axis.dottedEvery * stride;  // ticks between two labels
    for (int j = std::max(1, firstShown / perTick - reach); j <= lastShown / perTick + reach; ++j)
        if (axis.Labelled(j, n, stride)) put(axis.TickX(j), stamps[j * perTick]);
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
