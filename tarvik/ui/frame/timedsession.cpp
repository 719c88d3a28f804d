#include "timedsession.h"

#include "runtimer.h"

TimedSession::TimedSession(ProgramState& program, SerialLine& line, Notice& notice,
                           const Clock& clock, QObject* parent)
    : QObject(parent),
      runNotice_(notice, [this] { timer_->StopIfIdle(); }),
      engine_(program, line, runNotice_, clock),
      timer_(new RunTimer(
          AcquisitionRun::kTimerId, AcquisitionRun::kTickMs, [this] { engine_.Tick(); },
          [this] { return engine_.Running(); }, this)) {
    engine_.onSampleStored = [this](int slot) {
        if (onSampleStored) onSampleStored(slot);
    };
    engine_.onReset = [this] {
        if (onReset) onReset();
    };
}

// Closing the window during a run ends it without a message: the run's
// destructor releases the port.
TimedSession::~TimedSession() = default;

void TimedSession::StartStop() {
    if (engine_.StartStop())
        timer_->Start();
    else
        timer_->Stop();
}

void TimedSession::Stop() {
    if (!engine_.Running()) return;
    engine_.Stop();
    timer_->Stop();
}

void TimedSession::Tick() {
    timer_->Tick();
}
