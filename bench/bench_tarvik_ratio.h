#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Console output as usual, plus the real time per iteration of each
// benchmark (the fastest repetition, when repeated), so a program can print
// its figures as ratios of one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            // Of repeated runs the fastest: the one least disturbed by the
            // rest of the machine.
            const double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto [it, first] = seconds_.emplace(Name(run), seconds);
            if (!first) it->second = std::min(it->second, seconds);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints "what / baseline = r (bar <= limit)"; false when over the bar.
    bool PrintRatio(const std::string& what, const std::string& baseline, double limit) const {
        const std::optional<double> found = Ratio(what, baseline);
        if (!found) return true;  // filtered out
        const double ratio = *found;
        // A bar of a hundredth needs more digits than one of 1.5.
        const int digits = limit < 0.1 ? 4 : 2;
        std::printf("%s / %s = %.*f (bar <= %.*f)%s\n", what.c_str(), baseline.c_str(), digits,
                    ratio, digits, limit, ratio <= limit ? "" : "  OVER THE BAR");
        return ratio <= limit;
    }

    // Prints "what / baseline = r (for information)": a figure beside the
    // judged ones, with no bar.
    void PrintInformation(const std::string& what, const std::string& baseline) const {
        if (const std::optional<double> ratio = Ratio(what, baseline))
            std::printf("%s / %s = %.2f (for information)\n", what.c_str(), baseline.c_str(),
                        *ratio);
    }

    double Seconds(const std::string& name) const {
        const auto it = seconds_.find(name);
        return it == seconds_.end() ? 0.0 : it->second;
    }

private:
    // Nothing when either was filtered out.
    std::optional<double> Ratio(const std::string& what, const std::string& baseline) const {
        const auto a = seconds_.find(what);
        const auto b = seconds_.find(baseline);
        if (a == seconds_.end() || b == seconds_.end() || b->second <= 0) return std::nullopt;
        return a->second / b->second;
    }

    // "BM_Name" or "BM_Name/arg", without the "/real_time" suffix.
    static std::string Name(const Run& run) {
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
        return name;
    }

    std::map<std::string, double> seconds_;
};
