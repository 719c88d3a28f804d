#include "windowalarms.h"

#include <QApplication>

#include "alarmjournal.h"
#include "alarmline.h"
#include "desktopnotification.h"
#include "programstate.h"

using namespace alarm_limits;

namespace {

constexpr const char* kBadLimitsFile = "Пределы каналов не действуют: ";

// "Пределы канала 3 заданы, но не включены"; several channels in one line.
std::string NotEnabledLine(const std::vector<int>& channels) {
    std::string numbers;
    for (const int channel : channels)
        numbers += (numbers.empty() ? "" : ", ") + std::to_string(channel + 1);
    return std::string(channels.size() == 1 ? "Пределы канала " : "Пределы каналов ") + numbers +
           " заданы, но не включены";
}
constexpr const char* kAlarmSummary = "Tarvik: тревога";
constexpr const char* kNormalSummary = "Tarvik: в норме";

}  // namespace

WindowAlarms::WindowAlarms(ProgramState& program, std::string limitsPath, QObject* parent)
    : QObject(parent), program_(program), limitsPath_(std::move(limitsPath)) {
    notify = SendDesktopNotification;
    bell = [] { QApplication::beep(); };
}

void WindowAlarms::Load() {
    LimitsSettings read;
    const FileResult result = ReadLimitsFile(limitsPath_, true, read);
    if (!result.ok) {
        PostLine(kBadLimitsFile + result.message);
        read = LimitsSettings();
    }
    if (const std::vector<int> idle = ChannelsSetButNotEnabled(read); !idle.empty())
        PostLine(NotEnabledLine(idle));
    settings_ = read;
    PutInForce();
}

std::string WindowAlarms::Apply(const LimitsSettings& settings) {
    const FileResult written = WriteLimitsFile(limitsPath_, settings);
    if (!written.ok) return written.message;
    settings_ = settings;
    PutInForce();
    return {};
}

void WindowAlarms::PutInForce() {
    for (int channel = 0; channel < kChannelCount; ++channel)
        monitor_.SetLimits(channel, settings_.channels[static_cast<std::size_t>(channel)]);
    monitor_.SetHysteresis(settings_.hysteresis);
    emit limitsChanged();
}

void WindowAlarms::Reset() {
    monitor_ = AlarmMonitor();
    PutInForce();
    emit alarmsChanged();
}

void WindowAlarms::Weigh(const AlarmSample& sample) {
    const std::vector<Event> events = monitor_.Update(sample.temperatures, sample.humidities);
    if (events.empty()) return;
    bool alarmRaised = false;
    for (const Event& event : events) {
        const std::string text = AlarmLine(event);
        PostLine(text);
        Keep(alarm_journal::Dated(program_.pendingMessage, program_.PostClock().Now()));
        const bool raised = event.kind == Event::Kind::Transition && event.state != State::Normal;
        alarmRaised = alarmRaised || raised;
        if (notify)
            notify(QString::fromUtf8(event.state == State::Normal ? kNormalSummary : kAlarmSummary),
                   QString::fromStdString(text));
    }
    if (alarmRaised && bell) bell();
    emit alarmsChanged();
}

bool WindowAlarms::InAlarm(int channel, Quantity quantity) const {
    return monitor_.StateOf(channel, quantity) != State::Normal;
}

void WindowAlarms::ShowRestored(const std::string& restoredJournalPath) {
    const std::vector<std::string> lines = alarm_journal::Read(restoredJournalPath);
    if (lines.empty()) return;
    for (const std::string& line : lines) {
        // The line as it was posted, its time included; kept with its date.
        program_.Enqueue(alarm_journal::Undated(line), ProgramState::Severity::Warning);
        Keep(line);
    }
    emit posted();
}

void WindowAlarms::PostLine(const std::string& text) {
    program_.Post(text, ProgramState::Severity::Warning);
    emit posted();
}

void WindowAlarms::Keep(const std::string& line) {
    const std::string path = journalPath ? journalPath() : std::string();
    if (!path.empty()) alarm_journal::Append(path, line);
}
