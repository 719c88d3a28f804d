#include "livepublisher.h"

#include <cmath>
#include <limits>

#include "programstate.h"
#include "storedstamp.h"

namespace web {

namespace {

float StoredValue(double value) {
    return value > CTarvikDoc::kNoValue ? static_cast<float>(value)
                                        : std::numeric_limits<float>::quiet_NaN();
}

}  // namespace

LivePublisher::LivePublisher(MeasuringSession& session, const ProgramState& program,
                             SnapshotBoard& board, PublisherSetup setup)
    : session_(session),
      program_(program),
      board_(board),
      setup_(std::move(setup)),
      latest_(std::make_shared<const LiveSnapshot>()) {
    session_.AddObserver(this);
    // Made during a run or over an opened file: the page's chart starts
    // with the samples already stored.
    PublishStore();
}

LivePublisher::~LivePublisher() {
    session_.RemoveObserver(this);
}

std::optional<AlarmLevel> LivePublisher::LevelOf(const alarm_limits::AlarmMonitor& monitor,
                                                 int channel, alarm_limits::Quantity quantity) {
    const alarm_limits::ChannelLimits& limits = monitor.LimitsOf(channel);
    const alarm_limits::Limits& bounds =
        quantity == alarm_limits::Quantity::Temperature ? limits.temperature : limits.humidity;
    if (!limits.enabled || !bounds.Any()) return std::nullopt;
    switch (monitor.StateOf(channel, quantity)) {
        case alarm_limits::State::Above:
            return 1;
        case alarm_limits::State::Below:
            return -1;
        case alarm_limits::State::Normal:
            break;
    }
    return 0;
}

LiveSnapshot LivePublisher::Next() const {
    LiveSnapshot next = *latest_;
    next.device = setup_.device;
    next.withHumidity = WetChannel() >= 0;
    next.pollingPeriod = std::max(1, static_cast<int>(session_.Settings().pollingPeriod));
    for (std::size_t k = 0; k < kChannelCount; ++k)
        next.colours[k] = static_cast<std::uint32_t>(program_.colors[k]);
    return next;
}

int LivePublisher::WetChannel() const {
    return setup_.wetFromSession ? session_.Settings().wetChannel : setup_.wetChannel;
}

HistoryPoint LivePublisher::PointAt(int slot, bool withHumidity) const {
    const CTarvikDoc& doc = session_.Doc();
    HistoryPoint point;
    point.time = static_cast<std::int64_t>(StampTime(doc.TimeStamps()[slot]));
    for (std::size_t k = 0; k < kChannelCount; ++k) {
        const int channel = static_cast<int>(k);
        point.temperatures[k] = StoredValue(doc.Temperatures(channel)[slot]);
        point.humidities[k] = withHumidity ? StoredValue(doc.Humidities(channel)[slot])
                                           : std::numeric_limits<float>::quiet_NaN();
    }
    return point;
}

void LivePublisher::Publish(LiveSnapshot snapshot) {
    latest_ = std::make_shared<const LiveSnapshot>(std::move(snapshot));
    board_.Publish(latest_);
}

void LivePublisher::SampleStored(const SampleView& sample) {
    LiveSnapshot next = Next();
    next.up = true;
    ++next.sequence;
    ++next.samples;
    const HistoryPoint point = PointAt(sample.slot, next.withHumidity);
    next.lastSampleTime = point.time;
    for (std::size_t k = 0; k < kChannelCount; ++k) {
        const int channel = static_cast<int>(k);
        const ChannelView& values = sample.channels[k];
        LiveChannel& live = next.channels[k];
        live.temperature = values.MeasuredTemperature();
        live.humidity = next.withHumidity ? values.MeasuredHumidity() : std::nullopt;
        live.dewPoint = next.withHumidity ? values.MeasuredDewPoint() : std::nullopt;
        live.temperatureAlarm =
            setup_.alarmLevel ? setup_.alarmLevel(channel, alarm_limits::Quantity::Temperature)
                              : std::nullopt;
        live.humidityAlarm = setup_.alarmLevel && next.withHumidity
                                 ? setup_.alarmLevel(channel, alarm_limits::Quantity::Humidity)
                                 : std::nullopt;
    }
    history_.Append(point);
    next.history = history_.View();
    Publish(std::move(next));
}

void LivePublisher::PublishStore() {
    history_.Clear();
    LiveSnapshot next = Next();
    for (int slot = 0; slot < session_.Doc().SampleCount(); ++slot)
        history_.Append(PointAt(slot, next.withHumidity));
    next.history = history_.View();
    Publish(std::move(next));
}

void LivePublisher::StoreReset() {
    PublishStore();  // nothing stored
}

void LivePublisher::StoreReplaced() {
    PublishStore();
}

void LivePublisher::Ticked() {
    const AcquisitionRun& run = session_.Run();
    const std::int32_t failures = run.FailureCount();
    const bool up = run.Running() && failures == 0;
    const std::uint64_t added =
        failures > lastFailureCount_ ? static_cast<std::uint64_t>(failures - lastFailureCount_) : 0;
    lastFailureCount_ = failures;
    if (up == latest_->up && added == 0) return;
    LiveSnapshot next = Next();
    next.up = up;
    next.exchangeFailures += added;
    Publish(std::move(next));
}

}  // namespace web
