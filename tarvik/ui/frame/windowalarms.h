#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "limitsfile.h"

class MeasuringSession;
class ProgramState;

// The alarm limits of the measuring window and what they raise. It keeps
// the limits (read from Limits.ini at start, written back when the dialog or
// the properties pane changes them) and puts them in force in the session,
// which weighs each stored sample as it does for the tool; for every event
// the session tells of it posts a warning line to the message pane, keeps
// that line beside the capture journal, sends a desktop notification and
// rings the bell once. Without limits no sample raises anything.
class WindowAlarms : public QObject {
    Q_OBJECT

public:
    // limitsPath: Limits.ini in the working folder. The session's alarm
    // events come here while this lives; the session must outlive every
    // other call.
    WindowAlarms(ProgramState& program, MeasuringSession& session, std::string limitsPath,
                 QObject* parent = nullptr);

    // Reads the limits file at start: a missing one is no limits; a bad one
    // is a warning line, and no limits.
    void Load();
    const alarm_limits::LimitsSettings& Settings() const { return settings_; }
    // Writes settings to the limits file and puts them in force from the
    // next sample; on a failed write nothing changes and the reason is
    // returned (empty when all went well).
    std::string Apply(const alarm_limits::LimitsSettings& settings);

    // The store was cleared ("Сброс"): every channel starts normal again, so
    // an alarm still standing is told anew with the next sample.
    void Reset();
    // The session's state after the latest sample weighed.
    bool InAlarm(int channel, alarm_limits::Quantity quantity) const;

    // After a journal was restored: the alarm lines kept beside it are
    // posted again, as they were, and kept beside this program's journal.
    void ShowRestored(const std::string& restoredJournalPath);

    // Where the alarm lines are kept: the path of the live capture journal,
    // or empty while there is none.
    std::function<std::string()> journalPath;
    // The desktop notification and the bell; the window's defaults are the
    // session bus and QApplication::beep().
    std::function<void(const QString& summary, const QString& body)> notify;
    std::function<void()> bell;

signals:
    void limitsChanged();
    void alarmsChanged();
    // Lines were queued for the message pane.
    void posted();

private:
    void PutInForce();
    // What one stored sample changed.
    void Tell(const std::vector<alarm_limits::Event>& events);
    void PostLine(const std::string& text);
    void Keep(const std::string& line);

    ProgramState& program_;
    MeasuringSession& session_;
    std::string limitsPath_;
    alarm_limits::LimitsSettings settings_;
};
