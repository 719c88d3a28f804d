#include "monitorsession.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "monitorfiles.h"
#include "monitorjournal.h"
#include "speedlist.h"
#include "tarviktexts.h"
#include "utf8csv.h"

namespace {

// What the run publishes over MQTT, from its options.
mqtt::Plan MqttPlanOf(const MonitorOptions& options) {
    mqtt::Plan plan;
    plan.humidity = options.wetGiven;
    const auto& channels = options.alarms.settings.channels;
    for (std::size_t k = 0; k < channels.size(); ++k) {
        const alarm_limits::ChannelLimits& limits = channels[k];
        plan.temperatureLimits[k] = limits.enabled && limits.temperature.Any();
        plan.humidityLimits[k] = limits.enabled && limits.humidity.Any();
    }
    // A value is current for three polling periods, and never less than
    // half a minute, so a late sample does not make the sensors blink.
    plan.expireAfter = std::max(3 * options.period, 30);
    return plan;
}

}  // namespace

MonitorSession::MonitorSession(const MonitorOptions& options, const ConsoleLog& log, std::FILE* out,
                               const Clock& clock, SerialLine* line)
    : options_(options),
      log_(log),
      out_(out),
      notice_(log),
      port_(line ? nullptr : std::make_unique<CComPort>([this](const std::string& text) {
          PortError(text);
      })),
      session_(program_, line ? *line : *port_, notice_, clock),
      output_{options.format, options.name, options.wetGiven},
      rotation_(options.krFile, options.csvFile, log),
      keeper_(session_, options.port, SpeedText(options.speedIndex), log),
      alarms_(session_, options, log),
      mqtt_(options.mqtt.Enabled()
                ? std::make_unique<MqttPublisher>(options.mqtt, options.name, MqttPlanOf(options),
                                                  log.SeveritySink())
                : nullptr) {
    AcquisitionSettings& settings = session_.Settings();
    settings.pollingPeriod = options.period;
    settings.wetChannel = options.wetChannel;
    settings.coefficient = options.coefficient;
    settings.pressure = options.pressure;
    settings.iceBulb = options.iceBulb;
    session_.Corrections() = options.corrections.corrections;
    program_.onPost = [this](const std::string& text, ProgramState::Severity severity) {
        // With --reconnect a lost link stops the engine's run, not ours: the
        // keeper's loss line says what happens instead.
        const bool outage = options_.reconnect && text.ends_with(tarvik_text::kMonitoringStopped) &&
                            session_.Link().end == LinkState::End::LinkLost;
        if (!quiet_ && !outage) log_.Write(ConsoleLog::LevelOf(severity), text);
    };
    keeper_.setQuiet = [this](bool on) { quiet_ = notice_.quiet = on; };
    session_.placeSample = [this](int slot) { return PlaceSample(slot); };
    // A rotating run moves the sample that finds the store full into a fresh one.
    session_.SetRoomWhenFull([this] { return options_.Rotates(); });
    session_.onSampleStored = [this](int slot) { OnSampleStored(slot); };
    // Beside the live service: it publishes the session's view of each sample.
    if (mqtt_) mqtt_->Follow(session_);
}

bool MonitorSession::WritePlainCsv(const CTarvikDoc& doc) {
    if (options_.csvUtf8File.empty()) return true;
    const FileResult result = utf8_csv::Export(
        options_.csvUtf8File, doc, {utf8_csv::StoredChannelMask(doc), options_.wetGiven});
    if (!result.ok) {
        log_.Error("UTF-8 CSV file " + result.TextFor(options_.csvUtf8File));
        return false;
    }
    log_.Info("UTF-8 CSV file " + options_.csvUtf8File + ": " + std::to_string(doc.SampleCount()) +
              " samples");
    return true;
}

void MonitorSession::PortError(const std::string& text) {
    if (quiet_ || portErrorSaid_) return;
    portErrorSaid_ = true;
    log_.ErrorSink()(text);
}

bool MonitorSession::Begin(SteadyClock::time_point now) {
    if (mqtt_ && !mqtt_->Start()) return false;
    if (const std::uint32_t corrected = session_.Corrections().CorrectedMask())
        log_.Info("Calibration corrections on channels " + ChannelNumbersText(corrected));
    const std::string journalPath = monitor_journal::PathFor(
        options_.journalFile, options_.noJournal, options_.krFile, options_.csvFile);
    if (!journalPath.empty() && !monitor_journal::Start(session_, journalPath, log_,
                                                        options_.Rotates() ? &rotation_ : nullptr))
        return false;
    if (session_.Start(options_.port, SpeedText(options_.speedIndex))) return true;
    if (!options_.reconnect) return false;
    keeper_.LinkLost(now);
    return true;
}

int MonitorSession::PlaceSample(int slot) {
    keeper_.ReplyArrived();
    portErrorSaid_ = false;
    if (!options_.Rotates()) return slot;
    const int placed = rotation_.OnSampleStored(session_.Doc(), slot);
    // The day's files now hold what the journal held.
    if (placed != slot && !rotation_.Failed()) session_.MarkSaved();
    return placed;
}

void MonitorSession::OnSampleStored(int slot) {
    WatchJournal(slot);
    if (!outputFailed_) {
        const std::string lines = output_.Lines(session_.LatestView());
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
    const CaptureJournal& journal = session_.Journal();
    if (!journalStopped_.empty() || journal.Error().empty()) return;
    std::string holds = "it holds ";
    if (slot == 0) {
        holds += "no sample of this store";
    } else {
        holds += "the store's first " + std::to_string(slot) + " samples, to " +
                 LocalDateTime(session_.Doc().TimeStamps()[slot - 1]);
    }
    journalStopped_ = journal.Error() + "; " + holds;
    log_.Error("Journal write failed: " + journalStopped_ +
               "; later samples are kept in memory until the files are written");
}

bool MonitorSession::Step(SteadyClock::time_point now) {
    if (!session_.Running() && !keeper_.Reconnecting()) return false;
    session_.Tick();  // the MQTT publisher follows the link as the tick ends
    alarms_.Poll();
    if ((options_.samples > 0 && stored_ >= options_.samples) || outputFailed_) {
        session_.Stop();
        return false;
    }
    if (options_.reconnect) keeper_.Check(now);
    return session_.Running() || keeper_.Reconnecting();
}

int MonitorSession::Finish() {
    session_.Stop();  // a stop signal; the journal is pushed either way

    const bool linkLost = !options_.reconnect && session_.Link().end == LinkState::End::LinkLost;
    const CTarvikDoc& doc = session_.Doc();
    bool filesWritten = false;
    if (options_.Rotates()) {
        filesWritten = rotation_.SaveStore(doc) && !rotation_.Failed();
    } else {
        // Each file is tried, whatever became of the one before.
        const bool usual = WriteMonitorFiles(options_.krFile, options_.csvFile, doc, log_);
        filesWritten = WritePlainCsv(doc) && usual;
    }
    monitor_journal::Finish(session_, filesWritten, log_, journalStopped_);
    if (mqtt_) mqtt_->Finish();
    alarms_.Finish();  // last: a command that hangs holds up no file and no broker
    if (outputFailed_)
        log_.Error("Standard output " + outputError_ + ": the run stopped after " +
                   std::to_string(stored_) + " samples");
    return (linkLost || !filesWritten || outputFailed_) ? cli::kExitFailure : 0;
}
