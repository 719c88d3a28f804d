#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "alarmhook.h"
#include "alarmmonitor.h"
#include "consolelog.h"
#include "monitoroptions.h"
#include "tarvikdoc.h"

// The alarm limits of a `klv7306 monitor` run: weighs each stored sample,
// logs every transition (a warning for an alarm and for a lost reading of a
// channel in alarm, information for the return to normal) and runs the
// --on-alarm command for each transition with
//   KLV_CHANNEL 1..10, KLV_QUANTITY temperature|humidity,
//   KLV_STATE above|below|normal, KLV_VALUE, KLV_LIMIT (the limit crossed,
//   empty for normal), KLV_TIME (the sample's local time, ISO 8601 with its
//   offset) and KLV_DEVICE (the device tag).
class AlarmWatch {
public:
    AlarmWatch(const MonitorOptions& options, const ConsoleLog& log);

    // Weighs the sample just stored in slot. The states after it, for the
    // output; null when no limit is set, so the output stays as without.
    const alarm_limits::AlarmMonitor* Weigh(const CTarvikDoc& doc, int slot,
                                            std::uint16_t acceptedMask);
    // The states after the latest sample; null when no limit is set.
    const alarm_limits::AlarmMonitor* States() const { return watching_ ? &monitor_ : nullptr; }
    // Reaps ended commands and starts waiting ones; at every tick.
    void Poll();
    // Whether an --on-alarm command runs or waits.
    bool HookBusy() const { return hook_ && hook_->Busy(); }
    // The end of the run: no --on-alarm command outlives it (AlarmHook::Finish).
    void Finish() {
        if (hook_) hook_->Finish();
    }

private:
    const MonitorOptions& options_;
    const ConsoleLog& log_;
    bool watching_;
    alarm_limits::AlarmMonitor monitor_;
    std::unique_ptr<AlarmHook> hook_;  // with --on-alarm
};

// "2026-12-16T03:00:05+03:00": the stamp's local time with its UTC offset.
std::string IsoLocalTime(std::int32_t stamp);
