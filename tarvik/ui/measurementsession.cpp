#include "measurementsession.h"

#include "runtimer.h"
#include "tarviktexts.h"

MeasurementSession::MeasurementSession(ProgramState& program, SerialLine& line, Notice& notice,
                                       const Clock& clock, QObject* parent)
    : QObject(parent),
      clock_(clock),
      program_(program),
      journal_(clock),
      runNotice_(notice, [this] { timer_->StopIfIdle(); }),
      run_(doc_, settings_, readings_, program, line, iniFile_, runNotice_, clock_),
      timer_(new RunTimer(
          AcquisitionRun::kTimerId, AcquisitionRun::kTickMs,
          [this] {
              const bool wasRunning = run_.Running();
              run_.Tick();
              // A run ended by a tick (failure limit, full store) is pushed
              // at once, as a stop is; otherwise the pusher runs when due.
              if (wasRunning && !run_.Running())
                  journal_.Flush();
              else
                  journal_.PushIfDue();
          },
          [this] { return run_.Running(); }, this)) {
    run_.onSampleStored = [this](int slot) {
        journal_.AppendSample(doc_, slot, readings_.presentMask);
        if (onSampleStored) onSampleStored(slot);
    };
}

// Closing the window during a run ends it without a message: the run's
// destructor releases the port.
MeasurementSession::~MeasurementSession() = default;

bool MeasurementSession::StartJournal(const std::string& folder) {
    std::string error;
    if (journal_.CreateIn(folder, &error)) return true;
    program_.Post(tarvik_text::kJournalOff + error, ProgramState::Severity::Warning);
    return false;
}

void MeasurementSession::StartStop() {
    if (run_.Running())
        Stop();
    else if (run_.Start())
        timer_->Start();
}

void MeasurementSession::Stop() {
    if (!run_.Running()) return;
    run_.Stop();
    timer_->Stop();
    journal_.Flush();
}

void MeasurementSession::Reset() {
    run_.Reset();
    journal_.RecordReset();
    if (onReset) onReset();
}

void MeasurementSession::Tick() {
    timer_->Tick();
}
