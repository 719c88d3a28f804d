#include "capturejournal.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "alarmjournal.h"
#include "channels.h"
#include "fileresult.h"
#include "journalcodec.h"
#include "journalfile.h"

namespace {

using journal_format::Record;
using journal_format::RecordKind;

}  // namespace

CaptureJournal::CaptureJournal(const Clock& clock) : clock_(clock) {}

CaptureJournal::~CaptureJournal() {
    CloseFile(!keep_);
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (pusher_.joinable()) pusher_.join();
}

bool CaptureJournal::CreateIn(const std::string& folder, std::string* error) {
    if (!journal_file::MakeFolder(folder, error)) return false;
    // Process id and start time make the name; the create refuses a name
    // taken already, so a clash only costs another try.
    const std::string stem =
        folder + "/tarvik-" + std::to_string(getpid()) + "-" + std::to_string(clock_.Now());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = stem + (attempt ? "-" + std::to_string(attempt) : "") + ".journal";
        if (access(path.c_str(), F_OK) == 0) continue;
        return StartFile(path, error);
    }
    *error = stem + ": " + journal_file::SystemText(EEXIST);
    return false;
}

bool CaptureJournal::CreateAt(const std::string& path, std::string* error) {
    return StartFile(path, error);
}

bool CaptureJournal::StartFile(const std::string& path, std::string* error) {
    const int fd = journal_file::CreateLocked(path, error);
    if (fd < 0) return false;
    path_ = path;
    {
        std::lock_guard lock(mutex_);
        fd_ = fd;
    }
    humidityWritten_ = false;
    storeRecorded_ = false;
    lastPush_ = clock_.Now();
    if (!pusher_.joinable()) pusher_ = std::thread(&CaptureJournal::PushLoop, this);
    return true;
}

bool CaptureJournal::Ready() {
    if (fd_ >= 0) return true;
    if (path_.empty() || !error_.empty()) return false;  // off, or failed for good
    std::string error;
    if (!StartFile(path_, &error)) {
        error_ = error;
        return false;
    }
    return true;
}

void CaptureJournal::AppendSample(const CTarvikDoc& doc, int slot, std::uint16_t presentMask) {
    modified_ = true;
    samples_ = slot + 1;
    if (!Ready()) return;
    WriteHumidityIfDue();
    if (needsContent_) WriteContent(doc);  // the store as it stood at the save
    Record record;
    record.kind = RecordKind::Sample;
    record.presentMask = presentMask;
    record.slot = slot;
    record.stamp = doc.TimeStamps()[slot];
    for (int k = 0; k < CTarvikDoc::kChannels; ++k)
        record.temperatures[static_cast<std::size_t>(k)] = doc.Temperatures(k)[slot];
    std::uint8_t bytes[2 * journal_format::kRecordSize];
    journal_format::EncodeRecord(record, bytes);
    const bool held = HeldRecord(doc, slot, bytes + journal_format::kRecordSize);
    Write(bytes, (held ? 2 : 1) * journal_format::kRecordSize);
    PushIfDue();
}

bool CaptureJournal::HeldRecord(const CTarvikDoc& doc, int slot, std::uint8_t* out) {
    const std::uint16_t held = doc.HeldChannels()[slot];
    if (held == 0) return false;
    Record record;
    record.kind = RecordKind::Held;
    record.presentMask = held;
    record.slot = slot;
    journal_format::EncodeRecord(record, out);
    return true;
}

void CaptureJournal::RecordReset() {
    samples_ = 0;
    if (!Ready()) return;
    WriteHumidityIfDue();
    needsContent_ = false;  // nothing before a reset matters any more
    Record record;
    record.kind = RecordKind::Reset;
    record.presentMask = static_cast<std::uint16_t>(kAllChannelsMask);
    std::uint8_t bytes[journal_format::kRecordSize];
    journal_format::EncodeRecord(record, bytes);
    Write(bytes, sizeof bytes);
}

void CaptureJournal::RecordContent(const CTarvikDoc& doc) {
    modified_ = true;
    samples_ = doc.SampleCount();
    if (!Ready()) return;
    WriteHumidityIfDue();
    WriteContent(doc);
    Flush();  // a whole store is worth the wait; this is no tick
}

void CaptureJournal::RecordHumidity(const HumidityParameters& humidity) {
    // Without a wet channel (the tool without --wet) nothing is derived:
    // no record, as a reader would refuse it.
    if (humidity_ == humidity || !humidity.Usable()) return;
    humidity_ = humidity;
    humidityWritten_ = false;
    if (fd_ >= 0 && storeRecorded_) {
        WriteHumidityIfDue();
        PushIfDue();
    }
}

void CaptureJournal::WriteHumidityIfDue() {
    storeRecorded_ = true;  // a record of the store follows
    if (!humidity_ || humidityWritten_) return;
    humidityWritten_ = true;
    Record record;
    record.kind = RecordKind::Humidity;
    record.presentMask = static_cast<std::uint16_t>(kAllChannelsMask);
    record.humidity = *humidity_;
    std::uint8_t bytes[journal_format::kRecordSize];
    journal_format::EncodeRecord(record, bytes);
    Write(bytes, sizeof bytes);
}

void CaptureJournal::WriteContent(const CTarvikDoc& doc) {
    needsContent_ = false;
    const int count = doc.SampleCount();
    std::size_t records = 1 + static_cast<std::size_t>(count);
    for (int i = 0; i < count; ++i) records += doc.HeldChannels()[i] != 0 ? 1 : 0;
    // Each change of the parameters before the slot it holds from.
    std::vector<HumiditySince> changes;
    if (history_)
        for (const HumiditySince& since : *history_)
            if (since.slot < count && since.parameters.Usable()) changes.push_back(since);
    records += changes.size();
    if (!changes.empty()) changes.front().slot = 0;  // the first holds before it too
    auto nextChange = changes.begin();
    std::vector<std::uint8_t> bytes(journal_format::kRecordSize * records);
    Record record;
    record.kind = RecordKind::Content;
    record.presentMask = static_cast<std::uint16_t>(kAllChannelsMask);
    record.slot = count;
    record.stamp = doc.TimeStamps()[count];
    journal_format::EncodeRecord(record, bytes.data());
    record.kind = RecordKind::ContentSlot;
    std::uint8_t* out = bytes.data() + journal_format::kRecordSize;
    for (int i = 0; i < count; ++i) {
        for (; nextChange != changes.end() && nextChange->slot <= i; ++nextChange) {
            Record humidity;
            humidity.kind = RecordKind::Humidity;
            humidity.presentMask =
                static_cast<std::uint16_t>(kAllChannelsMask | journal_format::kHumiditySlotGiven);
            humidity.slot = i;
            humidity.humidity = nextChange->parameters;
            journal_format::EncodeRecord(humidity, out);
            out += journal_format::kRecordSize;
        }
        record.kind = RecordKind::ContentSlot;
        record.slot = i;
        record.stamp = doc.TimeStamps()[i];
        for (int k = 0; k < CTarvikDoc::kChannels; ++k)
            record.temperatures[static_cast<std::size_t>(k)] = doc.Temperatures(k)[i];
        journal_format::EncodeRecord(record, out);
        out += journal_format::kRecordSize;
        if (HeldRecord(doc, i, out)) out += journal_format::kRecordSize;
    }
    Write(bytes.data(), bytes.size());
}

void CaptureJournal::Write(const std::uint8_t* bytes, std::size_t size) {
    if (fd_ < 0) return;  // an earlier write of this change failed: its reason stays
    const int failed = WriteAll(fd_, bytes, size);
    if (failed == 0) {
        unpushed_ = true;
        return;
    }
    // A full disk or a vanished folder: stop here rather than leave records
    // out of step with their offsets; what was written stays readable.
    error_ = path_ + ": " + journal_file::SystemText(failed);
    CloseFile(false);
}

void CaptureJournal::PushIfDue() {
    if (fd_ < 0 || !unpushed_) return;
    const std::int64_t now = clock_.Now();
    if (now - lastPush_ < kPushSeconds && now >= lastPush_) return;
    lastPush_ = now;
    unpushed_ = false;
    ++pushesStarted_;
    {
        std::lock_guard lock(mutex_);
        pushWanted_ = true;
    }
    wake_.notify_one();
}

void CaptureJournal::Flush() {
    std::unique_lock lock(mutex_);
    WaitIdle(lock);
    if (fd_ >= 0) fdatasync(fd_);
    unpushed_ = false;
    lastPush_ = clock_.Now();
}

void CaptureJournal::MarkSaved() {
    modified_ = false;
    if (fd_ < 0) return;
    CloseFile(true);
    needsContent_ = true;
}

void CaptureJournal::DropStopped() {
    if (fd_ < 0 && !error_.empty() && !path_.empty()) unlink(path_.c_str());
}

void CaptureJournal::CloseFile(bool remove) {
    std::unique_lock lock(mutex_);
    WaitIdle(lock);
    if (fd_ < 0) return;
    if (!remove) fdatasync(fd_);
    // Unlinked before the lock goes, so no restore can take it in between.
    if (remove) unlink(path_.c_str());
    if (remove) alarm_journal::RemoveBeside(path_);  // its alarm lines go with it
    close(fd_);
    fd_ = -1;
}

void CaptureJournal::WaitIdle(std::unique_lock<std::mutex>& lock) {
    idle_.wait(lock, [this] { return !pushWanted_ && !pushing_; });
}

void CaptureJournal::PushLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pushWanted_ || stopping_; });
        if (!pushWanted_) return;
        pushWanted_ = false;
        pushing_ = true;
        const int fd = fd_;  // only closed while no push runs
        lock.unlock();
        if (fd >= 0) fdatasync(fd);
        lock.lock();
        pushing_ = false;
        idle_.notify_all();
    }
}
