#include "statsoutput.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iomanip>

#include "alarmwatch.h"
#include "decimaltext.h"

namespace stats_output {
namespace {

// A figure for people and spreadsheets: four decimals, a point.
std::string Decimal(const std::optional<double>& value) {
    return value ? FixedDecimal(*value, 4) : std::string();
}

// A figure for programs: the shortest text that reads back as the same double.
std::string JsonNumber(const std::optional<double>& value) {
    if (!value || !std::isfinite(*value)) return "null";  // JSON has no infinity
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, *value).ptr;
    return std::string(text, end);
}

std::string Time(const SeriesFigures& figures, bool ofMax) {
    if (figures.count == 0) return {};
    return IsoLocalTime(ofMax ? figures.maxTime : figures.minTime);
}

std::string JsonText(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

std::string JsonTime(const SeriesFigures& figures, bool ofMax) {
    return figures.count == 0 ? "null" : JsonText(Time(figures, ofMax));
}

// The figures of one quantity, each with its JSON key.
std::string JsonFigures(const SeriesFigures& f, bool withMkt) {
    std::string text = "\"count\": " + std::to_string(f.count) + ", \"min\": " + JsonNumber(f.min) +
                       ", \"min_time\": " + JsonTime(f, false) + ", \"max\": " + JsonNumber(f.max) +
                       ", \"max_time\": " + JsonTime(f, true) +
                       ", \"mean\": " + JsonNumber(f.mean) +
                       ", \"std\": " + JsonNumber(f.deviation);
    if (withMkt) text += ", \"mkt\": " + JsonNumber(f.mkt);
    return text;
}

std::string JsonMoment(const std::optional<std::int32_t>& stamp) {
    return stamp ? JsonText(IsoLocalTime(*stamp)) : "null";
}

// One line of the table or the CSV: channel, quantity and the figures.
std::vector<std::string> Fields(int channel, const char* quantity, const SeriesFigures& f) {
    return {std::to_string(channel), quantity,       std::to_string(f.count), Decimal(f.min),
            Time(f, false),          Decimal(f.max), Time(f, true),           Decimal(f.mean),
            Decimal(f.deviation),    Decimal(f.mkt)};
}

const std::vector<std::string> kHeader = {"channel", "quantity", "count", "min", "min_time",
                                          "max",     "max_time", "mean",  "std", "mkt"};

std::vector<std::vector<std::string>> Lines(const Report& report) {
    std::vector<std::vector<std::string>> lines = {kHeader};
    for (const ChannelRow& row : report.rows) {
        lines.push_back(Fields(row.channel, "temperature", row.temperature));
        if (row.humidity) lines.push_back(Fields(row.channel, "humidity", *row.humidity));
    }
    return lines;
}

void WriteJson(std::ostream& out, const Report& report) {
    out << "{\"file\": " << JsonText(report.file) << ", \"from\": " << JsonMoment(report.from)
        << ", \"to\": " << JsonMoment(report.to) << ", \"channels\": [";
    for (std::size_t i = 0; i < report.rows.size(); ++i) {
        const ChannelRow& row = report.rows[i];
        out << (i ? ", " : "") << "{\"channel\": " << row.channel << ", "
            << JsonFigures(row.temperature, true);
        if (row.humidity) out << ", \"humidity\": {" << JsonFigures(*row.humidity, false) << "}";
        out << "}";
    }
    out << "]}\n";
}

}  // namespace

void Write(std::ostream& out, const Report& report, Format format) {
    if (format == Format::Json) return WriteJson(out, report);
    const std::vector<std::vector<std::string>> lines = Lines(report);
    if (format == Format::Csv) {
        for (const auto& line : lines)
            for (std::size_t i = 0; i < line.size(); ++i)
                out << line[i] << (i + 1 < line.size() ? ',' : '\n');
        return;
    }
    out << "file " << report.file << '\n'
        << "from " << (report.from ? IsoLocalTime(*report.from) : "-") << " to "
        << (report.to ? IsoLocalTime(*report.to) : "-") << "\n\n";
    std::vector<std::size_t> widths(kHeader.size(), 0);
    for (const auto& line : lines)
        for (std::size_t i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], line[i].empty() ? 1 : line[i].size());
    for (const auto& line : lines) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            const std::string cell = line[i].empty() ? "-" : line[i];
            // Names to the left, numbers to the right.
            const bool left = i == 1 || &line == &lines.front();
            out << (left ? std::left : std::right) << std::setw(static_cast<int>(widths[i])) << cell
                << (i + 1 < line.size() ? "  " : "\n");
        }
    }
    out << std::right;
}

}  // namespace stats_output
