#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "alarmhook.h"
#include "alarmmonitor.h"
#include "consolelog.h"
#include "measuringsession.h"
#include "monitoroptions.h"

// The alarm limits of a `klv7306 monitor` run: given to the session, which
// weighs each stored sample (the states are in its view of the sample);
// this logs every transition the session reports (a warning for an alarm
// and for a lost reading of a channel in alarm, information for the return
// to normal) and runs the --on-alarm command for each transition with
//   KLV_CHANNEL 1..10, KLV_QUANTITY temperature|humidity,
//   KLV_STATE above|below|normal, KLV_VALUE, KLV_LIMIT (the limit crossed,
//   empty for normal), KLV_TIME (the sample's local time, ISO 8601 with its
//   offset) and KLV_DEVICE (the device tag).
class AlarmWatch {
public:
    // Sets the limits on session and takes its alarm events; session
    // outlives this.
    AlarmWatch(MeasuringSession& session, const MonitorOptions& options, const ConsoleLog& log);
    ~AlarmWatch();
    AlarmWatch(const AlarmWatch&) = delete;
    AlarmWatch& operator=(const AlarmWatch&) = delete;

    // Reaps ended commands and starts waiting ones; at every tick.
    void Poll();
    // Whether an --on-alarm command runs or waits.
    bool HookBusy() const { return hook_ && hook_->Busy(); }
    // The end of the run: no --on-alarm command outlives it (AlarmHook::Finish).
    void Finish() {
        if (hook_) hook_->Finish();
    }

private:
    void Tell(const std::vector<alarm_limits::Event>& events, const SampleView& sample);

    MeasuringSession& session_;
    const MonitorOptions& options_;
    const ConsoleLog& log_;
    std::unique_ptr<AlarmHook> hook_;  // with --on-alarm
};

// "2026-12-16T03:00:05+03:00": the stamp's local time with its UTC offset.
std::string IsoLocalTime(std::int32_t stamp);
