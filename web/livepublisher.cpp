/*
 * Turns the callbacks of a measuring session into snapshots handed to the board for its readers. A
 * change starts from a copy of the latest snapshot, so what a callback does not set carries over.
 * A stored sample adds one history point, a reset or replaced store rebuilds the history, and a
 * tick publishes only when the link or the failure count moved. The latest snapshot, the history
 * and the failure baseline are used here without a lock, so callbacks must not overlap.
 */
#include "livepublisher.h"

#include <limits>

#include "derivedvalues.h"
#include "programstate.h"
#include "readingrule.h"
#include "storedstamp.h"

namespace web {

namespace {

// A history point holds plain floats, so NaN marks a missing value; test for it with isnan, as NaN
// equals nothing, itself included.
float PointValue(const std::optional<double>& value) {
    return value ? static_cast<float>(*value) : std::numeric_limits<float>::quiet_NaN();
}

}  // namespace

// The session, program and board are held by reference and must outlive the publisher. latest_
// starts as an empty snapshot because Next() and Ticked() dereference it unchecked.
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

// No value and 0 differ: 0 means limits exist and the quantity is within them.
std::optional<AlarmLevel> LivePublisher::LevelOf(const std::optional<alarm_limits::State>& state) {
    if (!state) return std::nullopt;
    switch (*state) {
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
    // A period of 0 or below goes out as 1.
    next.pollingPeriod = std::max(1, static_cast<int>(session_.Settings().pollingPeriod));
    for (std::size_t k = 0; k < kChannelCount; ++k)
        next.colours[k] = static_cast<std::uint32_t>(program_.colors[k]);
    return next;
}

// What the store holds at slot and the session derived from it; a stored
// sample's own point holds the same numbers, taken from its view.
HistoryPoint LivePublisher::PointAt(int slot, bool withHumidity) const {
    // slot is not checked here: it must be from 0 to the sample count less one.
    const CTarvikDoc& doc = session_.Doc();
    const DerivedSeries& derived = session_.Derived();
    HistoryPoint point;
    point.time = static_cast<std::int64_t>(StampTime(doc.TimeStamps()[slot]));
    // Filled beforehand because the loop skips both humidity series when withHumidity is false.
    point.humidities.fill(std::numeric_limits<float>::quiet_NaN());
    point.dewPoints.fill(std::numeric_limits<float>::quiet_NaN());
    for (std::size_t k = 0; k < kChannelCount; ++k) {
        const int channel = static_cast<int>(k);
        const double temperature = doc.Temperatures(channel)[slot];
        point.temperatures[k] =
            PointValue(IsReading(temperature) ? std::optional(temperature) : std::nullopt);
        if (!withHumidity) continue;
        point.humidities[k] =
            PointValue(derived_values::ValueOf(derived.Humidities(channel)[slot]));
        point.dewPoints[k] = PointValue(derived_values::ValueOf(derived.DewPoints(channel)[slot]));
    }
    return point;
}

void LivePublisher::Publish(LiveSnapshot snapshot) {
    // Once shared, a snapshot is const: a change makes a new one, so a reader still holding the
    // old one sees it unaltered.
    latest_ = std::make_shared<const LiveSnapshot>(std::move(snapshot));
    board_.Publish(latest_);
}

void LivePublisher::SampleStored(const SampleView& sample) {
    LiveSnapshot next = Next();
    next.up = true;
    next.end = LinkState::End::None;
    // Raised only here, so a snapshot published for a tick or a rebuilt store keeps the previous
    // number.
    ++next.sequence;
    ++next.samples;
    next.withHumidity = setup_.humidity && sample.withHumidity;
    // Reads next.withHumidity at each call, so that flag must be set first.
    const auto humid = [&next](const std::optional<double>& value) {
        return next.withHumidity ? value : std::nullopt;
    };
    HistoryPoint point;
    point.time = static_cast<std::int64_t>(StampTime(sample.stamp));
    next.lastSampleTime = point.time;
    for (std::size_t k = 0; k < kChannelCount; ++k) {
        const ChannelView& values = sample.channels[k];
        // The chart draws what the store holds (a held value too).
        point.temperatures[k] = PointValue(values.temperature);
        point.humidities[k] = PointValue(humid(values.humidity));
        point.dewPoints[k] = PointValue(humid(values.dewPoint));
        LiveChannel& live = next.channels[k];
        // These come from the Measured accessors, not the stored values charted above, so the two
        // may differ for one sample.
        live.temperature = values.MeasuredTemperature();
        live.humidity = humid(values.MeasuredHumidity());
        live.dewPoint = humid(values.MeasuredDewPoint());
        live.absoluteHumidity = humid(values.MeasuredAbsoluteHumidity());
        live.temperatureAlarm = LevelOf(values.temperatureAlarm);
        live.humidityAlarm = LevelOf(next.withHumidity ? values.humidityAlarm : std::nullopt);
    }
    // Appended before the view is taken, so that this snapshot's history includes the new point.
    history_.Append(point);
    next.history = history_.View();
    Publish(std::move(next));
}

void LivePublisher::PublishStore() {
    // Without this, the loop below would append the stored samples after the points already there.
    history_.Clear();
    LiveSnapshot next = Next();
    // With 5 samples slot 4 decides for the whole history; with none, max(-1, 0) asks for slot 0.
    const int count = session_.Doc().SampleCount();
    // Humidities as the newest sample has them; an empty store as the next
    // sample will.
    next.withHumidity = setup_.humidity && session_.ViewOf(std::max(count - 1, 0)).withHumidity;
    for (int slot = 0; slot < count; ++slot) history_.Append(PointAt(slot, next.withHumidity));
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
    const LinkState link = session_.Link();
    // Only a rise counts: from 3 to 5 adds 2, while a count that restarts, from 5 to 0, adds 0, so
    // the published total never drops.
    const std::uint64_t added = link.failures > lastFailureCount_
                                    ? static_cast<std::uint64_t>(link.failures - lastFailureCount_)
                                    : 0;
    // Stored before the early return: after a restart from 5 to 0, the next failure must be
    // measured against 0, or it would go uncounted.
    lastFailureCount_ = link.failures;
    if (link.Up() == latest_->up && link.end == latest_->end && added == 0) return;
    LiveSnapshot next = Next();
    next.up = link.Up();
    next.end = link.end;
    next.exchangeFailures += added;
    Publish(std::move(next));
}

}  // namespace web
