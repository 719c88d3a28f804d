#include "storerotation.h"

#include <ctime>
#include <filesystem>

#include "monitorfiles.h"
#include "storedstamp.h"

std::string StoreRotation::LocalDay(std::int32_t stamp) {
    return LocalStampText(stamp, "%Y-%m-%d");
}

std::string StoreRotation::DatedPath(const std::string& path, const std::string& day) {
    const std::filesystem::path p(path);
    std::filesystem::path dated = p;
    dated.replace_filename(p.stem().string() + "-" + day + p.extension().string());
    return dated.string();
}

bool StoreRotation::SaveStore(const CTarvikDoc& doc) {
    if (doc.SampleCount() == 0) return true;
    const std::string day = LocalDay(doc.TimeStamps()[0]);
    // Both files of one store carry the same suffix, and none replaces a file.
    auto taken = [](const std::string& path, const std::string& suffix) {
        return !path.empty() && std::filesystem::exists(DatedPath(path, suffix));
    };
    std::string suffix = day;
    for (int n = 2; taken(krPath_, suffix) || taken(csvPath_, suffix); ++n)
        suffix = day + "-" + std::to_string(n);
    const bool ok =
        WriteMonitorFiles(krPath_.empty() ? "" : DatedPath(krPath_, suffix),
                          csvPath_.empty() ? "" : DatedPath(csvPath_, suffix), doc, log_);
    if (!ok) failed_ = true;
    return ok;
}

int StoreRotation::OnSampleStored(CTarvikDoc& doc, int slot) {
    if (slot == 0) return slot;
    const bool full = slot == CTarvikDoc::kLastSlot;
    const std::int32_t stamp = doc.TimeStamps()[slot];
    if (!full && LocalDay(stamp) == LocalDay(doc.TimeStamps()[0])) return slot;
    // After a failed save the samples stay in the store, and the next try is
    // when it is full (not at every sample, which would only repeat the error).
    if (!full && retryWhenFull_) return slot;

    // Keep the new sample aside, save the ones before it, start again with it.
    CTarvikDoc::ChannelValues temperatures{}, humidities{};
    const std::uint16_t held = doc.HeldChannels()[slot];
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        temperatures[static_cast<std::size_t>(k)] = doc.Temperatures(k)[slot];
        humidities[static_cast<std::size_t>(k)] = doc.Humidities(k)[slot];
    }
    // SampleCount() == slot: the new sample is not in the files.
    if (!SaveStore(doc)) {
        if (!full) {
            retryWhenFull_ = true;
            return slot;
        }
        log_.Error("the store is full and its files cannot be written: " + std::to_string(slot) +
                   " samples dropped");
    }
    retryWhenFull_ = false;
    doc.Clear();
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        doc.Temperatures(k)[0] = temperatures[static_cast<std::size_t>(k)];
        doc.Humidities(k)[0] = humidities[static_cast<std::size_t>(k)];
    }
    doc.SetTimeStamp(0, stamp);
    doc.HeldChannels()[0] = held;
    doc.SetSampleCount(0);
    return 0;
}
