#include "measuringsession.h"

#include "derivedvalues.h"
#include "journalrestore.h"
#include "measurementfile.h"
#include "readingrule.h"
#include "spreadsheetexport.h"
#include "tarviktexts.h"

namespace {

// What the current-value windows show after a restore: the newest restored
// sample, each channel with a reading there counted as present.
void TakeNewestSample(const CTarvikDoc& doc, Readings& readings) {
    readings = Readings{};
    const int newest = doc.SampleCount() - 1;
    if (newest < 0) return;
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        const double temperature = doc.Temperatures(k)[newest];
        if (!(temperature > CTarvikDoc::kNoValue)) continue;
        const auto i = static_cast<std::size_t>(k);
        readings.presentMask = static_cast<std::uint16_t>(readings.presentMask | (1u << k));
        readings.currentTemperatures[i] = temperature;
    }
    readings.acceptedMask = readings.presentMask;
}

}  // namespace

MeasuringSession::MeasuringSession(ProgramState& program, SerialLine& line, Notice& notice,
                                   const Clock& clock)
    : clock_(clock),
      program_(program),
      journal_(clock),
      run_(doc_, settings_, readings_, program, line, iniFile_, notice, clock) {
    run_.onSampleStored = [this](int slot) { OnSampleStored(slot); };
    run_.corrections = &corrections_;
    run_.derived = &derived_;
    journal_.FollowHumidityHistory(&humidityHistory_);
}

void MeasuringSession::RecordHumidity() {
    journal_.RecordHumidity(settings_);
    if (runSamples_ || (humidityHistory_.size() == 1 &&
                        humidityHistory_.front().parameters == HumidityParameters(settings_)))
        return;
    DeriveWholeStore();
    TellReplaced();  // every humidity and dew point may have changed
}

void MeasuringSession::DeriveWholeStore() {
    humidityHistory_.clear();
    RecordChange(humidityHistory_, 0, settings_);
    derived_.Derive(humidityHistory_, doc_.SampleCount());
    runSamples_ = false;
}

SampleView MeasuringSession::ViewOf(int slot) const {
    SampleView view;
    if (slot < 0 || slot >= CTarvikDoc::kSlots) return view;
    view.slot = slot;
    view.stamp = doc_.TimeStamps()[slot];
    // The parameters this sample was derived with: the last change at or
    // before it (the first change holds before it too).
    HumidityParameters parameters = settings_;
    for (std::size_t i = 0; i < humidityHistory_.size(); ++i)
        if (i == 0 || humidityHistory_[i].slot <= slot) parameters = humidityHistory_[i].parameters;
    view.withHumidity = parameters.Usable();
    view.wetChannel = view.withHumidity ? parameters.wetChannel : -1;
    const bool live = slot == latest_.slot && runSamples_;
    const std::uint16_t held = doc_.HeldChannels()[slot];
    for (int k = 0; k < CTarvikDoc::kChannels; ++k) {
        ChannelView& channel = view.channels[static_cast<std::size_t>(k)];
        const double temperature = doc_.Temperatures(k)[slot];
        const bool present = live ? (latestPresent_ & (1u << k)) != 0 : true;
        if (!present || !IsReading(temperature)) continue;
        channel.reading =
            (held & (1u << k)) ? ChannelView::Reading::Held : ChannelView::Reading::Measured;
        channel.temperature = temperature;
        const double humidity = derived_.Humidities(k)[slot];
        channel.humidity = derived_values::ValueOf(humidity);
        channel.dewPoint = derived_values::ValueOf(derived_values::DewPoint(temperature, humidity));
        channel.absoluteHumidity = derived_values::AbsoluteHumidity(temperature, humidity);
    }
    if (view.wetChannel >= 0) {
        const bool wetMeasured = view[view.wetChannel].Measured();
        for (ChannelView& channel : view.channels)
            channel.humidityMeasured =
                wetMeasured && channel.Measured() && channel.humidity.has_value();
    }
    return view;
}

void MeasuringSession::SetAlarmLimits(const alarm_limits::LimitsSettings& limits) {
    limits_ = limits;
    alarmsWatched_ = false;
    for (int k = 0; k < kChannelCount; ++k) {
        const alarm_limits::ChannelLimits& channel = limits.channels[static_cast<std::size_t>(k)];
        alarms_.SetLimits(k, channel);
        alarmsWatched_ = alarmsWatched_ ||
                         (channel.enabled && (channel.temperature.Any() || channel.humidity.Any()));
    }
    alarms_.SetHysteresis(limits.hysteresis);
}

void MeasuringSession::Weigh(SampleView& view) {
    if (!alarmsWatched_) return;
    alarm_limits::SampleValues temperatures{};
    alarm_limits::SampleValues humidities{};
    for (std::size_t i = 0; i < view.channels.size(); ++i) {
        temperatures[i] = view.channels[i].MeasuredTemperature();
        humidities[i] = view.channels[i].MeasuredHumidity();
    }
    const std::vector<alarm_limits::Event> events = alarms_.Update(temperatures, humidities);
    for (int k = 0; k < kChannelCount; ++k) {
        const alarm_limits::ChannelLimits& limits = alarms_.LimitsOf(k);
        ChannelView& channel = view.channels[static_cast<std::size_t>(k)];
        if (limits.enabled && limits.temperature.Any())
            channel.temperatureAlarm = alarms_.StateOf(k, alarm_limits::Quantity::Temperature);
        if (limits.enabled && limits.humidity.Any() && view.withHumidity)
            channel.humidityAlarm = alarms_.StateOf(k, alarm_limits::Quantity::Humidity);
    }
    if (!events.empty() && onAlarmEvents) onAlarmEvents(events, view);
}

void MeasuringSession::TellReplaced() {
    for (SampleObserver* observer : observers_) observer->StoreReplaced();
}

void MeasuringSession::OnSampleStored(int slot) {
    if (placeSample) {
        const int placed = placeSample(slot);
        // Moved into a fresh store: derived there again.
        if (placed != slot) derived_.DeriveSlot(settings_, placed);
        slot = placed;
    }
    runSamples_ = true;
    RecordChange(humidityHistory_, slot, settings_);
    latestPresent_ = readings_.presentMask;
    latest_.slot = slot;
    latest_ = ViewOf(slot);
    journal_.RecordHumidity(
        settings_);  // whoever changed them last, the sample was computed with these
    journal_.AppendSample(doc_, slot, readings_.presentMask);
    Weigh(latest_);
    if (onSampleStored) onSampleStored(slot);
    for (SampleObserver* observer : observers_) observer->SampleStored(latest_);
}

void MeasuringSession::AddObserver(SampleObserver* observer) {
    observers_.push_back(observer);
}

void MeasuringSession::RemoveObserver(SampleObserver* observer) {
    std::erase(observers_, observer);
}

bool MeasuringSession::StartJournal(const std::string& folder) {
    std::string error;
    if (journal_.CreateIn(folder, &error)) return true;
    program_.Post(tarvik_text::kJournalOff + error, ProgramState::Severity::Warning);
    return false;
}

bool MeasuringSession::Start() {
    return run_.Start();
}

bool MeasuringSession::Start(const std::string& portName, const std::string& speedText) {
    return run_.Start(portName, speedText);
}

bool MeasuringSession::StartStop() {
    if (run_.Running())
        Stop();
    else
        run_.Start();
    return run_.Running();
}

void MeasuringSession::Stop() {
    run_.Stop();
    journal_.Flush();
    // The link's state changed between ticks: the observers hear of it now.
    for (SampleObserver* observer : observers_) observer->Ticked();
}

void MeasuringSession::Reset() {
    run_.Reset();
    humidityHistory_.clear();
    runSamples_ = false;
    latest_ = SampleView{};
    derived_.HumiditiesReplaced(0);
    journal_.RecordHumidity(settings_);
    journal_.RecordReset();
    if (onReset) onReset();
    for (SampleObserver* observer : observers_) observer->StoreReset();
}

bool MeasuringSession::Tick() {
    const bool wasRunning = run_.Running();
    run_.Tick();
    // A run ended by a tick (failure limit, full store) is pushed at once,
    // as a stop is; otherwise the pusher runs when due.
    if (wasRunning && !run_.Running())
        journal_.Flush();
    else
        journal_.PushIfDue();
    for (SampleObserver* observer : observers_) observer->Ticked();
    return run_.Running();
}

FileResult MeasuringSession::Open(const std::string& path, std::uint32_t* storedMask) {
    FileResult result = measurement_file::Open(path, doc_, clock_, storedMask);
    // Opened and not changed is saved: the journal starts again, with this
    // content, at the next change.
    if (result.ok) {
        DeriveWholeStore();
        journal_.MarkSaved();
        TellReplaced();
    }
    return result;
}

FileResult MeasuringSession::Save(const std::string& path, std::uint32_t channelMask) {
    FileResult result = measurement_file::Save(path, doc_, channelMask);
    if (result.ok) journal_.MarkSaved();
    return result;
}

void MeasuringSession::MarkSaved() {
    journal_.MarkSaved();
    journal_.DropStopped();
}

FileResult MeasuringSession::Export(const std::string& path) {
    return spreadsheet_export::Export(path, doc_);
}

std::optional<journal_format::Summary> MeasuringSession::Restore(const UnfinishedJournal& found,
                                                                 std::string* error) {
    std::optional<journal_format::Summary> restored = found.RestoreInto(doc_, &settings_, error);
    if (!restored) return restored;
    if (restored->humidity) static_cast<HumidityParameters&>(settings_) = *restored->humidity;
    // Each sample as it was shown live: with the parameters it was taken with.
    humidityHistory_ = restored->humidityHistory;
    if (humidityHistory_.empty()) RecordChange(humidityHistory_, 0, settings_);
    runSamples_ = true;
    derived_.HumiditiesReplaced(restored->samples);
    TakeNewestSample(doc_, readings_);
    // The newest sample's channels are those with a reading there, for
    // LatestView() and for every later view of that slot alike.
    latestPresent_ = readings_.presentMask;
    latest_ = SampleView{};
    latest_ = ViewOf(std::min(restored->samples, CTarvikDoc::kLastSlot) - 1);
    journal_.RecordHumidity(settings_);
    journal_.RecordContent(doc_);  // unsaved, and in this program's journal now
    TellReplaced();
    return restored;
}

std::optional<journal_format::Summary> MeasuringSession::Adopt(
    UnfinishedJournal& found, std::string* error,
    const std::function<void(const journal_format::Summary&)>& restored) {
    std::optional<journal_format::Summary> summary = Restore(found, error);
    if (!summary) return summary;
    if (restored) restored(*summary);
    // Its samples are in this program's journal now: taken up a second
    // time at the next start, they would be doubled.
    Discard(found);
    return summary;
}

void MeasuringSession::Discard(UnfinishedJournal& found) {
    found.Delete();
}
