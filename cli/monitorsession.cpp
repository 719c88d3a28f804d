#include "monitorsession.h"

#include <cerrno>
#include <cstring>

#include "monitorfiles.h"
#include "monitorjournal.h"
#include "speedlist.h"

namespace {

ConsoleLog::Level LevelOf(ProgramState::Severity severity) {
    switch (severity) {
        case ProgramState::Severity::Error:
            return ConsoleLog::Level::Error;
        case ProgramState::Severity::Warning:
            return ConsoleLog::Level::Warning;
        case ProgramState::Severity::Info:
            break;
    }
    return ConsoleLog::Level::Info;
}

}  // namespace

MonitorSession::MonitorSession(const MonitorOptions& options, const ConsoleLog& log, std::FILE* out,
                               const Clock& clock, SerialLine* line)
    : options_(options),
      log_(log),
      out_(out),
      notice_(log),
      port_(line ? nullptr
                 : std::make_unique<CComPort>(
                       notice_, [this](const std::string& text) { PortError(text); })),
      line_(line ? *line : *port_),
      run_(doc_, settings_, readings_, program_, line_, iniFile_, notice_, clock),
      journal_(clock),
      output_{options.format, options.name, options.wetGiven, options.wetChannel},
      rotation_(options.krFile, options.csvFile, log),
      keeper_(run_, options.port, SpeedText(options.speedIndex), log),
      alarms_(options, log) {
    settings_.pollingPeriod = options.period;
    settings_.wetChannel = options.wetChannel;
    settings_.coefficient = options.coefficient;
    settings_.pressure = options.pressure;
    program_.onPost = [this](const std::string& text, ProgramState::Severity severity) {
        if (!quiet_) log_.Write(LevelOf(severity), text);
    };
    keeper_.setQuiet = [this](bool on) { quiet_ = notice_.quiet = on; };
    run_.onSampleStored = [this](int slot) { OnSampleStored(slot); };
}

void MonitorSession::PortError(const std::string& text) {
    if (quiet_ || portErrorSaid_) return;
    portErrorSaid_ = true;
    log_.ErrorSink()(text);
}

bool MonitorSession::Begin(SteadyClock::time_point now) {
    const std::string journalPath = monitor_journal::PathFor(
        options_.journalFile, options_.noJournal, options_.krFile, options_.csvFile);
    if (!journalPath.empty() && !monitor_journal::Start(journal_, journalPath, log_,
                                                        options_.Rotates() ? &rotation_ : nullptr))
        return false;
    if (run_.Start(options_.port, SpeedText(options_.speedIndex))) return true;
    if (!options_.reconnect) return false;
    keeper_.LinkLost(now);
    return true;
}

void MonitorSession::OnSampleStored(int slot) {
    keeper_.ReplyArrived();
    portErrorSaid_ = false;
    if (options_.Rotates()) {
        const int before = slot;
        slot = rotation_.OnSampleStored(doc_, slot);
        // The day's files now hold what the journal held.
        if (slot != before && !rotation_.Failed()) {
            journal_.MarkSaved();
            monitor_journal::DropStopped(journal_);
        }
    }
    journal_.AppendSample(doc_, slot, readings_.presentMask);
    WatchJournal(slot);
    const auto* alarmStates = alarms_.Weigh(doc_, slot, readings_.acceptedMask);
    if (!outputFailed_) {
        const std::string lines = output_.Lines(doc_, readings_, slot, alarmStates);
        errno = 0;
        if (std::fwrite(lines.data(), 1, lines.size(), out_) != lines.size() ||
            std::fflush(out_) != 0) {
            outputFailed_ = true;
            outputError_ =
                errno == EPIPE ? "was closed" : std::string("failed: ") + std::strerror(errno);
        }
    }
    ++stored_;
}

// A failed journal write is told as it happens; the run goes on, its
// samples then kept in the store alone until the files are written.
void MonitorSession::WatchJournal(int slot) {
    if (!journalStopped_.empty() || journal_.Error().empty()) return;
    std::string holds = "it holds ";
    if (slot == 0) {
        holds += "no sample of this store";
    } else {
        holds += "the store's first " + std::to_string(slot) + " samples, to " +
                 LocalDateTime(doc_.TimeStamps()[slot - 1]);
    }
    journalStopped_ = journal_.Error() + "; " + holds;
    log_.Error("Journal write failed: " + journalStopped_ +
               "; later samples are kept in memory until the files are written");
}

bool MonitorSession::Step(SteadyClock::time_point now) {
    if (!run_.Running() && !keeper_.Reconnecting()) return false;
    run_.Tick();
    alarms_.Poll();
    journal_.PushIfDue();
    if ((options_.samples > 0 && stored_ >= options_.samples) || outputFailed_) {
        if (run_.Running()) run_.Stop();
        return false;
    }
    if (options_.reconnect) keeper_.Check(now);
    return run_.Running() || keeper_.Reconnecting();
}

int MonitorSession::Finish() {
    if (run_.Running()) run_.Stop();  // a stop signal
    journal_.Flush();

    const bool linkLost =
        !options_.reconnect && run_.FailureCount() >= AcquisitionRun::kFailureLimit;
    const bool filesWritten =
        options_.Rotates() ? rotation_.SaveStore(doc_) && !rotation_.Failed()
                           : WriteMonitorFiles(options_.krFile, options_.csvFile, doc_, log_);
    monitor_journal::Finish(journal_, filesWritten, log_, journalStopped_);
    if (outputFailed_)
        log_.Error("Standard output " + outputError_ + ": the run stopped after " +
                   std::to_string(stored_) + " samples");
    return (linkLost || !filesWritten || outputFailed_) ? cli::kExitFailure : 0;
}
