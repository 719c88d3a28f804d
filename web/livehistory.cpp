#include "livehistory.h"

namespace web {

std::size_t HistoryView::Size() const {
    std::size_t size = tail_ ? tail_->size() : 0;
    if (full_)
        for (const auto& chunk : *full_) size += chunk->size();
    return size;
}

// The last chunk is copied with the new point, so a snapshot holding the
// old one keeps it whole; a full chunk joins the shared list, and chunks
// wholly older than a day behind the new point leave it.
void HistoryRecorder::Append(const HistoryPoint& point) {
    auto tail = std::make_shared<HistoryView::Chunk>();
    tail->reserve(kChunkPoints);
    *tail = *tail_;
    tail->push_back(point);
    if (tail->size() < kChunkPoints) {
        tail_ = std::move(tail);
        return;
    }
    auto full = std::make_shared<HistoryView::Chunks>();
    for (const auto& chunk : *full_)
        if (chunk->back().time > point.time - kKeptSeconds) full->push_back(chunk);
    full->push_back(std::move(tail));
    full_ = std::move(full);
    tail_ = std::make_shared<HistoryView::Chunk>();
}

void HistoryRecorder::Clear() {
    full_ = std::make_shared<HistoryView::Chunks>();
    tail_ = std::make_shared<HistoryView::Chunk>();
}

}  // namespace web
