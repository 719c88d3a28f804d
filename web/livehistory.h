#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "channels.h"

namespace web {

// One stored sample as the chart and /api/history read it: what the store
// holds at its slot and the session derived from it (NaN where there is no
// value: no reading, or the wet bulb's own humidity and dew point).
struct HistoryPoint {
    std::int64_t time = 0;  // Unix seconds
    std::array<float, kChannelCount> temperatures{};
    std::array<float, kChannelCount> humidities{};
    std::array<float, kChannelCount> dewPoints{};
};

// A read-only view of the recorded samples, cheap to copy: full chunks are
// shared and never change, the last one is a copy of its own.
class HistoryView {
public:
    using Chunk = std::vector<HistoryPoint>;
    using Chunks = std::vector<std::shared_ptr<const Chunk>>;

    HistoryView() = default;
    HistoryView(std::shared_ptr<const Chunks> full, std::shared_ptr<const Chunk> tail)
        : full_(std::move(full)), tail_(std::move(tail)) {}

    // Calls visit for every point from time `from` on, oldest first.
    template <typename Visit>
    void ForEachSince(std::int64_t from, Visit visit) const {
        if (full_)
            for (const auto& chunk : *full_)
                if (!chunk->empty() && chunk->back().time >= from) VisitChunk(*chunk, from, visit);
        if (tail_) VisitChunk(*tail_, from, visit);
    }
    std::size_t Size() const;

private:
    template <typename Visitor>
    static void VisitChunk(const Chunk& chunk, std::int64_t from, Visitor& visit) {
        for (const HistoryPoint& point : chunk)
            if (point.time >= from) visit(point);
    }

    std::shared_ptr<const Chunks> full_;
    std::shared_ptr<const Chunk> tail_;
};

// The recorder the session appends to: keeps one day of samples (what the
// store holds at most), in chunks that snapshots share.
class HistoryRecorder {
public:
    static constexpr std::size_t kChunkPoints = 256;
    static constexpr std::int64_t kKeptSeconds = 86400;

    void Append(const HistoryPoint& point);
    void Clear();
    HistoryView View() const { return HistoryView(full_, tail_); }

private:
    std::shared_ptr<const HistoryView::Chunks> full_ = std::make_shared<HistoryView::Chunks>();
    std::shared_ptr<const HistoryView::Chunk> tail_ = std::make_shared<HistoryView::Chunk>();
};

}  // namespace web
