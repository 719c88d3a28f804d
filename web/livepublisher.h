#pragma once

#include <optional>
#include <string>

#include "livehistory.h"
#include "livesnapshot.h"
#include "measuringsession.h"
#include "snapshotboard.h"

class ProgramState;

namespace web {

// What the network views are told of a session beyond the session itself.
struct PublisherSetup {
    std::string device;  // the device label
    // Whether this front end gives humidities where the session derives
    // them: the tool gives none without --wet.
    bool humidity = true;
};

// Follows a measuring session and puts a new snapshot on the board after
// every stored sample (the chart's history begins with what the store holds
// when it is made), after a reset and when the link's state or the
// failure count changes at a tick. It runs inside the tick: it builds the
// snapshot from the session's view of the sample (its values, what the
// session derived and the alarm states it weighed) and swaps it in, and
// never waits for a reader.
class LivePublisher : public SampleObserver {
public:
    LivePublisher(MeasuringSession& session, const ProgramState& program, SnapshotBoard& board,
                  PublisherSetup setup);
    ~LivePublisher() override;
    LivePublisher(const LivePublisher&) = delete;
    LivePublisher& operator=(const LivePublisher&) = delete;

    void SampleStored(const SampleView& sample) override;
    void StoreReset() override;
    void StoreReplaced() override;
    void Ticked() override;

    // An alarm state as the views give it; none where the quantity has no limits.
    static std::optional<AlarmLevel> LevelOf(const std::optional<alarm_limits::State>& state);

private:
    // A copy of the latest snapshot with what every snapshot carries set anew.
    LiveSnapshot Next() const;
    // The history anew from what the store holds, published.
    void PublishStore();
    HistoryPoint PointAt(int slot, bool withHumidity) const;
    void Publish(LiveSnapshot snapshot);

    MeasuringSession& session_;
    const ProgramState& program_;
    SnapshotBoard& board_;
    PublisherSetup setup_;
    HistoryRecorder history_;
    SnapshotPtr latest_;
    std::int32_t lastFailureCount_ = 0;
};

}  // namespace web
