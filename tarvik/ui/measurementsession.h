#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "acquisitionrun.h"
#include "capturejournal.h"
#include "graphstate.h"
#include "messageboxnotice.h"
#include "serialline.h"

class RunTimer;

// What the measuring window works on, held in one place: the sample store,
// the acquisition settings and latest readings, the chart's graph state, the
// settings files, the acquisition run on the given serial line with its 250 ms
// timer 10000, and the capture journal that follows every change of the
// store. The dialogs and panes reach these through the references below;
// nothing here is copied.
class MeasurementSession : public QObject {
    Q_OBJECT

public:
    // line: where the run opens its port. notice: where the run's and the
    // port's boxes go. The timer is stopped before any box that ends a run,
    // so no tick falls due under it.
    MeasurementSession(ProgramState& program, SerialLine& line, Notice& notice,
                       const Clock& clock = SystemClock::Instance(), QObject* parent = nullptr);
    ~MeasurementSession() override;

    CTarvikDoc& Doc() { return doc_; }
    AcquisitionSettings& Settings() { return settings_; }
    Readings& LatestReadings() { return readings_; }
    GraphState& Graph() { return graph_; }
    CIniFile& IniFile() { return iniFile_; }
    const Clock& Time() const { return clock_; }
    AcquisitionRun& Run() { return run_; }
    RunTimer& Timer() { return *timer_; }
    // Off until StartJournal(); it still tracks unsaved samples then.
    CaptureJournal& Journal() { return journal_; }

    // Starts this program's capture journal in folder; a failure is posted
    // as a warning and the program goes on without one.
    bool StartJournal(const std::string& folder);

    bool Running() const { return run_.Running(); }
    // Command 32772: starts a run (and the timer) when idle, stops it otherwise.
    void StartStop();
    // The stop of a running run, as "Стоп" does it, with the journal pushed
    // to the disk; nothing when idle.
    void Stop();
    // Command 32773: clears the store; a running run goes on into slot 0.
    void Reset();
    // One tick of timer 10000 (tests call it directly).
    void Tick();

    // Told of each stored sample, before the count advances, and after a reset.
    std::function<void(int slot)> onSampleStored;
    std::function<void()> onReset;

private:
    const Clock& clock_;
    ProgramState& program_;
    CTarvikDoc doc_;
    CaptureJournal journal_;
    AcquisitionSettings settings_;
    Readings readings_;
    GraphState graph_;
    CIniFile iniFile_;
    BeforeBoxNotice runNotice_;
    AcquisitionRun run_;
    RunTimer* timer_;
};
