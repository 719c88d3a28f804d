#include "measurementsession.h"

#include "runtimer.h"

MeasurementSession::MeasurementSession(ProgramState& program, Notice& notice, const Clock& clock,
                                       QObject* parent)
    : QObject(parent),
      clock_(clock),
      runNotice_(notice, [this] { timer_->StopIfIdle(); }),
      port_(runNotice_),
      run_(doc_, settings_, readings_, program, port_, iniFile_, runNotice_, clock_),
      timer_(new RunTimer(
          AcquisitionRun::kTimerId, AcquisitionRun::kTickMs, [this] { run_.Tick(); },
          [this] { return run_.Running(); }, this)) {
    run_.onSampleStored = [this](int slot) {
        if (onSampleStored) onSampleStored(slot);
    };
}

// Closing the window during a run ends it without a message: the run's
// destructor releases the port.
MeasurementSession::~MeasurementSession() = default;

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
}

void MeasurementSession::Reset() {
    run_.Reset();
    if (onReset) onReset();
}

void MeasurementSession::Tick() {
    timer_->Tick();
}
