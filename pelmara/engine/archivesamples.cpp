#include "archivesamples.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "measurementfile.h"
#include "readingrule.h"
#include "tarvikdoc.h"

void ArchiveSamples::BeginRun(ArchiveDevice device) {
    device_ = device;
    clock_ = ArchiveClock{};
    samples_.clear();
    skipped_.clear();
    pending_ = false;
    pendingSample_.reset();
}

void ArchiveSamples::Add(const ArchiveRecord& record, std::int64_t recordNumber) {
    // The grouping of the spreadsheet file: a КЛВ 7306-8 record stands
    // alone; a ten-channel one closes the open group when its stamp differs.
    if (pending_ && (device_ == ArchiveDevice::Klv7306_8 || record.stamp != pendingStamp_))
        ClosePending();
    if (!pending_) OpenGroup(record, recordNumber);
    if (!pendingSample_) return;
    for (int i = 0; i < record.valueCount; ++i) {
        const int channel = record.firstChannel + i;
        if (channel < 1 || channel > kChannelCount) continue;  // 11 and 12 are no channels
        const double value = record.values[static_cast<std::size_t>(i)];
        // A later record of the group for the same channel replaces the value,
        // as in the spreadsheet file; "no value" replaces it too. What is no
        // reading (9999 as much as -1000) is no measurement, as live.
        pendingSample_->values[static_cast<std::size_t>(channel - 1)] =
            IsReading(value) ? value : CTarvikDoc::kNoValue;
    }
}

void ArchiveSamples::OpenGroup(const ArchiveRecord& record, std::int64_t recordNumber) {
    pending_ = true;
    pendingStamp_ = record.stamp;
    pendingSample_.reset();
    const auto instant = clock_.Read(record.stamp);
    if (!instant) {
        skipped_.push_back({recordNumber, Skip::NoDate});
        return;
    }
    // The files keep 32 bits read as unsigned: 1970 to 2106.
    if (instant->epoch < 0 || instant->epoch > std::numeric_limits<std::uint32_t>::max()) {
        skipped_.push_back({recordNumber, Skip::OutOfRange});
        return;
    }
    Sample sample;
    sample.stamp = static_cast<std::int32_t>(static_cast<std::uint32_t>(instant->epoch));
    sample.values.fill(CTarvikDoc::kNoValue);
    pendingSample_ = sample;
}

void ArchiveSamples::ClosePending() {
    if (!pending_) return;
    pending_ = false;
    if (pendingSample_) samples_.push_back(*pendingSample_);
    pendingSample_.reset();
}

std::string ArchiveSamples::PartName(const std::string& path, int part,
                                     const std::string& extension) {
    if (part <= 1) return path;
    const std::string suffix = "-" + std::to_string(part);
    const std::size_t slash = path.find_last_of('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    if (path.size() > base + extension.size() &&
        path.compare(path.size() - extension.size(), extension.size(), extension) == 0)
        return path.substr(0, path.size() - extension.size()) + suffix + extension;
    return path + suffix;
}

FileResult ArchiveSamples::Write(const std::string& path, std::vector<std::string>& written) const {
    written.clear();
    const auto doc = std::make_unique<CTarvikDoc>();
    std::size_t next = 0;
    int part = 1;
    do {  // an empty reading still writes one empty file
        const std::size_t count = std::min<std::size_t>(kSamplesPerFile, samples_.size() - next);
        doc->Clear();
        std::uint32_t mask = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const Sample& sample = samples_[next + i];
            const int slot = static_cast<int>(i);
            doc->SetTimeStamp(slot, sample.stamp);
            CTarvikDoc::ChannelValues values{};
            for (std::size_t k = 0; k < values.size(); ++k) {
                values[k] = sample.values[k];
                if (sample.values[k] > CTarvikDoc::kNoValue) mask |= 1u << k;
            }
            doc->StoreTemperatures(slot, static_cast<std::uint16_t>((1u << kChannelCount) - 1),
                                   values);
        }
        doc->SetSampleCount(static_cast<int>(count));
        const std::string name = PartName(path, part);
        const FileResult saved = measurement_file::Save(name, *doc, mask);
        if (!saved.ok) return saved;
        written.push_back(name);
        next += count;
        ++part;
    } while (next < samples_.size());
    return FileResult::Success();
}
