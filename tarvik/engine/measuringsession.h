#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "acquisitionrun.h"
#include "capturejournal.h"
#include "derivedseries.h"
#include "fileresult.h"
#include "graphstate.h"
#include "journalformat.h"
#include "limitsfile.h"
#include "linkstate.h"
#include "sampleobserver.h"
#include "sampleview.h"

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
//   Stop                -> pushed to the disk, then the observers
//   Reset               -> recorded, then onReset and the observers
//   every tick          -> the observers, after the run's step
//   Adopt               -> the store's whole content recorded, the observers told,
//                          the earlier journal deleted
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
    // One stored sample as every view and output reads it. The newest
    // sample a run stored knows which channels its reply held; an older
    // slot (or a file's) counts each channel with a reading as measured
    // unless the store knows it held.
    SampleView ViewOf(int slot) const;
    // The sample the run stored last, with its alarm states; slot -1 before one.
    const SampleView& LatestView() const { return latest_; }
    // The link to the instrument: running, answered, and how the last run ended.
    LinkState Link() const { return run_.Link(); }

    // The alarm limits, weighed with every stored sample before the front
    // end and the observers hear of it, so each of them reads the same
    // states from LatestView(). New limits hold from the next sample.
    void SetAlarmLimits(const alarm_limits::LimitsSettings& limits);
    const alarm_limits::AlarmMonitor& Alarms() const { return alarms_; }
    // Whether any limit is set (the tool's lines then carry states).
    bool AlarmsWatched() const { return alarmsWatched_; }
    // Every channel normal again (the window's reset), so an alarm still
    // standing is told anew with the next sample.
    void ResetAlarms() {
        alarms_ = alarm_limits::AlarmMonitor();
        SetAlarmLimits(limits_);
    }
    // The events a stored sample made, in channel order; called after the
    // journal has the sample and before onSampleStored.
    std::function<void(const std::vector<alarm_limits::Event>& events, const SampleView& sample)>
        onAlarmEvents;

    // The humidity parameters each stored sample was taken with.
    const HumidityHistory& HumidityInForce() const { return humidityHistory_; }
    AcquisitionSettings& Settings() { return settings_; }
    Readings& LatestReadings() { return readings_; }
    GraphState& Graph() { return graph_; }
    CIniFile& IniFile() { return iniFile_; }
    const Clock& Time() const { return clock_; }
    // The calibration corrections the run applies to accepted readings.
    ChannelCorrections& Corrections() { return corrections_; }

    // The run and the journal are read here and changed only through the
    // session, so the journal's bookkeeping above holds whoever drives it.
    const AcquisitionRun& Run() const { return run_; }
    // Off until StartJournal() or StartJournalAt(); it still tracks unsaved
    // samples then.
    const CaptureJournal& Journal() const { return journal_; }
    // Starts this program's capture journal in folder; a failure is posted
    // as a warning and the program goes on without one.
    bool StartJournal(const std::string& folder);
    // Starts the journal at path (the tool's, beside its files); refused,
    // with the reason, when a file is there already.
    bool StartJournalAt(const std::string& path, std::string* error) {
        return journal_.CreateAt(path, error);
    }
    // An earlier program's journal taken up: restored into the store (as
    // Restore), then `restored` runs while the file is still there (what
    // lies beside it can be read), then it is deleted. On failure it stays,
    // for another try.
    std::optional<journal_format::Summary> Adopt(
        UnfinishedJournal& found, std::string* error,
        const std::function<void(const journal_format::Summary&)>& restored = {});
    // An earlier program's journal that is declined, or whose samples the
    // front end has put into files of its own: deleted.
    static void Discard(UnfinishedJournal& found);
    // Whether a sample arriving at a full store has a place all the same
    // (the tool's store rotation); none when null.
    void SetRoomWhenFull(std::function<bool()> roomWhenFull) {
        run_.roomWhenFull = std::move(roomWhenFull);
    }
    // What a tick does with a valid reply, the readings already in
    // LatestReadings(): stores them as the next sample, with all that
    // follows a stored sample. For benchmarks and tests that drive no line;
    // false when a full store ended the run instead.
    bool StoreLatestReadings() { return run_.StoreSample(); }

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
    // An earlier program's journal into the store, with the humidity
    // parameters it recorded (they are the settings' from then on) or, in
    // a journal without them, those of the settings; nullopt with the
    // reason, the store then as RestoreInto leaves it.
    std::optional<journal_format::Summary> Restore(const UnfinishedJournal& found,
                                                   std::string* error);
    void OnSampleStored(int slot);
    // The store was replaced by one whose samples take the parameters in force.
    void DeriveWholeStore();
    void TellReplaced();
    void Weigh(SampleView& view);

    const Clock& clock_;
    ProgramState& program_;
    CTarvikDoc doc_;
    DerivedSeries derived_{doc_};
    HumidityHistory humidityHistory_;
    bool runSamples_ = false;  // the store holds samples a run stored
    SampleView latest_;
    std::uint16_t latestPresent_ = 0;  // the channels of the reply stored last
    alarm_limits::LimitsSettings limits_;
    alarm_limits::AlarmMonitor alarms_;
    bool alarmsWatched_ = false;
    CaptureJournal journal_;
    AcquisitionSettings settings_;
    Readings readings_;
    GraphState graph_;
    CIniFile iniFile_;
    AcquisitionRun run_;
    std::vector<SampleObserver*> observers_;
    ChannelCorrections corrections_;
};
