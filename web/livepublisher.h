#pragma once

#include <functional>
#include <optional>
#include <string>

#include "alarmmonitor.h"
#include "livehistory.h"
#include "livesnapshot.h"
#include "measuringsession.h"
#include "snapshotboard.h"

class ProgramState;

namespace web {

// What the network views are told of a session beyond its store.
struct PublisherSetup {
    std::string device;   // the device label
    int wetChannel = -1;  // 0..9; -1: no humidity is given
    // The alarm state of a channel's quantity after the latest sample, or
    // none when that quantity has no limits.
    std::function<std::optional<AlarmLevel>(int channel, alarm_limits::Quantity)> alarmLevel;
    // The session's own wet channel as it stands at each sample, in place of
    // wetChannel (the window's humidity dialog changes it during a run).
    bool wetFromSession = false;
};

// Follows a measuring session and puts a new snapshot on the board after
// every stored sample (the chart's history begins with what the store holds
// when it is made), after a reset and when the link's state or the
// failure count changes at a tick. It runs inside the tick: it builds the
// snapshot from the store and swaps it in, and never waits for a reader.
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

    // Alarm states from a monitor: a level for each quantity that has limits.
    static std::optional<AlarmLevel> LevelOf(const alarm_limits::AlarmMonitor& monitor, int channel,
                                             alarm_limits::Quantity quantity);

private:
    // A copy of the latest snapshot with what every snapshot carries set anew.
    LiveSnapshot Next() const;
    int WetChannel() const;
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
