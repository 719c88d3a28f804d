#pragma once

#include <QObject>
#include <functional>

#include "measuringsession.h"
#include "messageboxnotice.h"
#include "serialline.h"

class RunTimer;

// The measuring window's session: the engine's measuring session on the
// serial line the window is given, with the run's 250 ms timer 10000 and the
// boxes that stop it. The dialogs and panes reach the store, settings,
// readings and graph state through the references below; nothing here is
// copied.
class TimedSession : public QObject {
    Q_OBJECT

public:
    // line: where the run opens its port. notice: where the run's and the
    // port's boxes go. The timer is stopped before any box that ends a run,
    // so no tick falls due under it.
    TimedSession(ProgramState& program, SerialLine& line, Notice& notice,
                 const Clock& clock = SystemClock::Instance(), QObject* parent = nullptr);
    ~TimedSession() override;

    // The files, the restore and all the rest that is no window's work.
    MeasuringSession& Engine() { return engine_; }
    CTarvikDoc& Doc() { return engine_.Doc(); }
    const DerivedSeries& Derived() const { return engine_.Derived(); }
    AcquisitionSettings& Settings() { return engine_.Settings(); }
    Readings& LatestReadings() { return engine_.LatestReadings(); }
    GraphState& Graph() { return engine_.Graph(); }
    CIniFile& IniFile() { return engine_.IniFile(); }
    const Clock& Time() const { return engine_.Time(); }
    const AcquisitionRun& Run() const { return engine_.Run(); }
    RunTimer& Timer() { return *timer_; }
    const CaptureJournal& Journal() const { return engine_.Journal(); }

    // Starts this program's capture journal in folder; a failure is posted
    // as a warning and the program goes on without one.
    bool StartJournal(const std::string& folder) { return engine_.StartJournal(folder); }

    bool Running() const { return engine_.Running(); }
    // Command 32772: starts a run (and the timer) when idle, stops it otherwise.
    void StartStop();
    // The stop of a running run, as "Стоп" does it, with the journal pushed
    // to the disk; nothing when idle.
    void Stop();
    // Command 32773: clears the store; a running run goes on into slot 0.
    void Reset() { engine_.Reset(); }
    // One tick of timer 10000 (tests call it directly).
    void Tick();

    // Told of each stored sample, before the count advances, and after a reset.
    std::function<void(int slot)> onSampleStored;
    std::function<void()> onReset;

private:
    BeforeBoxNotice runNotice_;
    MeasuringSession engine_;
    RunTimer* timer_;
};
