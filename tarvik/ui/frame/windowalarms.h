#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "alarmsample.h"
#include "limitsfile.h"

class ProgramState;

// The alarm limits of the measuring window and what they raise. It keeps
// the limits (read from Limits.ini at start, written back when the dialog or
// the properties pane changes them), weighs each stored sample, and for
// every transition posts a warning line to the message pane, keeps that
// line beside the capture journal, sends a desktop notification and rings
// the bell once. Without limits no sample raises anything.
class WindowAlarms : public QObject {
    Q_OBJECT

public:
    // limitsPath: Limits.ini in the working folder.
    WindowAlarms(ProgramState& program, std::string limitsPath, QObject* parent = nullptr);

    // Reads the limits file at start: a missing one is no limits; a bad one
    // is a warning line, and no limits.
    void Load();
    const alarm_limits::LimitsSettings& Settings() const { return settings_; }
    // Writes settings to the limits file and puts them in force from the
    // next sample; on a failed write nothing changes and the reason is
    // returned (empty when all went well).
    std::string Apply(const alarm_limits::LimitsSettings& settings);

    // One stored sample's accepted readings.
    void Weigh(const alarm_limits::AlarmSample& sample);
    // The store was cleared ("Сброс"): every channel starts normal again, so
    // an alarm still standing is told anew with the next sample.
    void Reset();
    bool InAlarm(int channel, alarm_limits::Quantity quantity) const;
    // The states after the latest sample weighed, for the network views.
    const alarm_limits::AlarmMonitor& Monitor() const { return monitor_; }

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
    void PostLine(const std::string& text);
    void Keep(const std::string& line);

    ProgramState& program_;
    std::string limitsPath_;
    alarm_limits::LimitsSettings settings_;
    alarm_limits::AlarmMonitor monitor_;
};
