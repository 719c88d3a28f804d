#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "acquisitionrun.h"
#include "capturejournal.h"
#include "derivedseries.h"
#include "fileresult.h"
#include "graphstate.h"
#include "journalformat.h"
#include "sampleobserver.h"

class UnfinishedJournal;

// One measuring session: the sample store, the acquisition settings and
// latest readings, the chart's graph state, the settings files, the
// acquisition run on the given line, and the capture journal that follows
// every change of the store. The window and the command-line tool are two
// front ends on it: they own the timing (a timer, a paced loop, or a test's
// calls to Tick()) and how messages reach the user; the journal's
// bookkeeping is done here, so both keep it alike:
//
//   a stored sample     -> appended to the journal, then onSampleStored,
//                          then every observer
//   every tick          -> pushed to the disk when due; at once when the
//                          tick ended the run
//   Stop                -> pushed to the disk
//   Reset               -> recorded, then onReset and the observers
//   every tick          -> the observers, after the run's step
//   Restore             -> the store's whole content recorded, the observers told
//   Open, a successful  -> marked saved: the store holds what a file holds;
//                          the observers told
//   Save
//   MarkSaved           -> marked saved, a stopped journal deleted
//   KeepJournal         -> left behind at the end
//   the humidity        -> recorded when they change (RecordHumidity), and
//   parameters             checked with each of the above
class MeasuringSession {
public:
    // program, line, notice and clock outlive the session; notice gets the
    // run's and the port's boxes, program the message pane's lines.
    MeasuringSession(ProgramState& program, SerialLine& line, Notice& notice,
                     const Clock& clock = SystemClock::Instance());
    MeasuringSession(const MeasuringSession&) = delete;
    MeasuringSession& operator=(const MeasuringSession&) = delete;

    CTarvikDoc& Doc() { return doc_; }
    // The humidities and dew points of the store, derived here alone: with
    // each stored sample, and again whenever the store is replaced (an
    // opened file, a restore) or cleared.
    const DerivedSeries& Derived() const { return derived_; }
    // The humidity parameters each stored sample was taken with.
    const HumidityHistory& HumidityInForce() const { return humidityHistory_; }
    AcquisitionSettings& Settings() { return settings_; }
    Readings& LatestReadings() { return readings_; }
    GraphState& Graph() { return graph_; }
    CIniFile& IniFile() { return iniFile_; }
    const Clock& Time() const { return clock_; }
    AcquisitionRun& Run() { return run_; }
    // The calibration corrections the run applies to accepted readings.
    ChannelCorrections& Corrections() { return corrections_; }
    // Off until StartJournal() or Journal().CreateAt(); it still tracks
    // unsaved samples then.
    CaptureJournal& Journal() { return journal_; }

    // Starts this program's capture journal in folder; a failure is posted
    // as a warning and the program goes on without one.
    bool StartJournal(const std::string& folder);

    bool Running() const { return run_.Running(); }
    // Starts a run on the port named in ComPort.ini, or on an explicit port
    // and speed text; Running() after it.
    bool Start();
    bool Start(const std::string& portName, const std::string& speedText);
    // Command 32772: Start() when idle, Stop() otherwise; Running() after it.
    // The run's own start and stop are no command: a stop must push the
    // journal, so it goes through here.
    bool StartStop();
    // Ends a running run ("Мониторинг остановлен") and pushes the journal to
    // the disk, the end of a run that a tick ended included.
    void Stop();
    // Command 32773: clears the store; a running run goes on into slot 0.
    void Reset();
    // One 250 ms step of the run and of the journal's pushes; Running() after it.
    bool Tick();
    // The humidity parameters of Settings() have changed: the journal
    // records them now, so a restore computes with them. Samples a run
    // stored keep what they were taken with and the change holds from the
    // next one; a store from a file (or none) is derived again at once.
    void RecordHumidity();

    // The store's files. Open and Save leave the journal knowing what the
    // store holds; a failure's message is for the user's box. Open gives
    // the channels the file stores in storedMask, if asked.
    FileResult Open(const std::string& path, std::uint32_t* storedMask = nullptr);
    FileResult Save(const std::string& path, std::uint32_t channelMask);
    FileResult Export(const std::string& path);
    // An earlier program's journal into the store, with the humidity
    // parameters it recorded (they are the settings' from then on) or, in
    // a journal without them, those of the settings; nullopt with the
    // reason, the store then as RestoreInto leaves it and found kept for
    // another try.
    std::optional<journal_format::Summary> Restore(const UnfinishedJournal& found,
                                                   std::string* error);

    // The store's samples are in files the front end wrote itself (the
    // tool's day files, its files at the end): the journal is deleted as
    // after Save, and so is one that a failed write stopped, which nothing
    // else would delete; left behind, the next start would take its samples
    // up a second time.
    void MarkSaved();
    // The front end's files failed: the journal stays at the end, for
    // a later recovery.
    void KeepJournal() { journal_.Keep(); }

    // Called first with the slot of each stored sample (its time stamp set,
    // the count not yet advanced); returns the slot it sits in afterwards:
    // the tool's store rotation may move it to slot 0 of a fresh store. The
    // journal records it there.
    std::function<int(int slot)> placeSample;
    // Told of each stored sample once the journal has it, before the count
    // advances, and after a reset.
    std::function<void(int slot)> onSampleStored;
    std::function<void()> onReset;

    // Outputs beside the front end (network views, brokers); each outlives
    // the session or is removed first.
    void AddObserver(SampleObserver* observer);
    void RemoveObserver(SampleObserver* observer);

private:
    void OnSampleStored(int slot);
    // The store was replaced by one whose samples take the parameters in force.
    void DeriveWholeStore();
    void TellReplaced();

    const Clock& clock_;
    ProgramState& program_;
    CTarvikDoc doc_;
    DerivedSeries derived_{doc_};
    HumidityHistory humidityHistory_;
    bool runSamples_ = false;  // the store holds samples a run stored
    CaptureJournal journal_;
    AcquisitionSettings settings_;
    Readings readings_;
    GraphState graph_;
    CIniFile iniFile_;
    AcquisitionRun run_;
    std::vector<SampleObserver*> observers_;
    ChannelCorrections corrections_;
};
