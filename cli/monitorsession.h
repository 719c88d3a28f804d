#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "alarmwatch.h"
#include "comport.h"
#include "consolelog.h"
#include "consolenotice.h"
#include "linkkeeper.h"
#include "measuringsession.h"
#include "monitoroptions.h"
#include "mqttpublisher.h"
#include "sampleoutput.h"
#include "storerotation.h"

// One run of `klv7306 monitor`: the live program's measuring session, its
// journal kept where the run's files will be, with the tool's output, store
// rotation and link keeping around it.
// The command paces it with a 250 ms tick; tests call Step() directly.
//
//   Begin(now)   the journal (an interrupted run's recovered first) and the port
//   Step(now)    every kTickMs while it returns true
//   Finish()     the files, the end of the journal, the --on-alarm commands
//                still running waited for (or stopped); the exit code
class MonitorSession {
public:
    using SteadyClock = std::chrono::steady_clock;

    // line: the serial line to use; the serial port itself when null.
    MonitorSession(const MonitorOptions& options, const ConsoleLog& log, std::FILE* out,
                   const Clock& clock = SystemClock::Instance(), SerialLine* line = nullptr);
    MonitorSession(const MonitorSession&) = delete;
    MonitorSession& operator=(const MonitorSession&) = delete;

    // False when the run cannot start (the port, or the journal).
    bool Begin(SteadyClock::time_point now);
    // One tick; false once the run is over.
    bool Step(SteadyClock::time_point now);
    // Stops a run still going, writes the files, ends the journal and sees
    // the --on-alarm commands end.
    int Finish();

    CTarvikDoc& Doc() { return session_.Doc(); }
    // For outputs that follow the session (SampleObserver).
    MeasuringSession& Engine() { return session_; }
    const ProgramState& Program() const { return program_; }
    long Stored() const { return stored_; }
    // Where the serial port's own error texts go: one line between two valid
    // replies, so a dead line is told once per loss, not at every request.
    void PortError(const std::string& text);

private:
    // Where a stored sample lands (a rotation moves it), then what follows it.
    int PlaceSample(int slot);
    void OnSampleStored(int slot);
    void WatchJournal(int slot);
    bool WritePlainCsv(const CTarvikDoc& doc);  // --csv-utf8, logged

    const MonitorOptions& options_;
    const ConsoleLog& log_;
    std::FILE* out_;
    ProgramState program_;
    ConsoleNotice notice_;
    std::unique_ptr<CComPort> port_;
    MeasuringSession session_;
    SampleOutput output_;
    StoreRotation rotation_;
    LinkKeeper keeper_;
    bool quiet_ = false;
    bool portErrorSaid_ = false;
    std::string journalStopped_;  // what the journal holds, once a write to it failed
    long stored_ = 0;
    bool outputFailed_ = false;
    std::string outputError_;
    AlarmWatch alarms_;
    std::unique_ptr<MqttPublisher> mqtt_;  // with --mqtt: an observer of session_
};
