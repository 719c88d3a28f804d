#include "windowalarms.h"

#include <QApplication>
#include <QPointer>

#include "alarmjournal.h"
#include "alarmline.h"
#include "desktopnotification.h"
#include "measuringsession.h"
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

WindowAlarms::WindowAlarms(ProgramState& program, MeasuringSession& session, std::string limitsPath,
                           QObject* parent)
    : QObject(parent), program_(program), session_(session), limitsPath_(std::move(limitsPath)) {
    notify = SendDesktopNotification;
    bell = [] { QApplication::beep(); };
    // Either may go first: the window's frame drops its session before its
    // children, a test the other way round.
    session_.onAlarmEvents = [alive = QPointer<WindowAlarms>(this)](
                                 const std::vector<Event>& events, const SampleView&) {
        if (alive) alive->Tell(events);
    };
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
    session_.SetAlarmLimits(settings_);
    emit limitsChanged();
}

void WindowAlarms::Reset() {
    session_.ResetAlarms();
    emit alarmsChanged();
}

void WindowAlarms::Tell(const std::vector<Event>& events) {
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
    return session_.Alarms().StateOf(channel, quantity) != State::Normal;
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
