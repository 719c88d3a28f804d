// The main frame and the alarm limits: the watch made at start (the session
// weighs each stored sample), the chart's limit lines, the pane's group, the
// dialog and the red rows of the current-value windows.
#include "dlgcurrentvalues.h"
#include "dlglimits.h"
#include "mainfrm.h"
#include "propertieswnd.h"
#include "tarvikview.h"
#include "windowalarms.h"

void CMainFrame::CreateAlarms() {
    alarms_ = new WindowAlarms(program_, session_->Engine(), alarm_limits::kLimitsFile, this);
    alarms_->journalPath = [this] {
        const CaptureJournal& journal = session_->Journal();
        return journal.Active() ? journal.Path() : std::string();
    };
    connect(alarms_, &WindowAlarms::limitsChanged, view_, &CTarvikView::Relayout);
    view_->SetLimits(&alarms_->Settings());
    alarms_->Load();
    propertiesWnd_->AttachLimits(*alarms_, notice_);

    auto cleared = std::move(session_->onReset);
    session_->onReset = [this, cleared = std::move(cleared)] {
        if (cleared) cleared();
        alarms_->Reset();
    };
}

template <typename Window>
Window* CMainFrame::WithAlarms(Window* window, bool humidity) {
    const auto quantity =
        humidity ? alarm_limits::Quantity::Humidity : alarm_limits::Quantity::Temperature;
    window->SetAlarmSource(
        [this, quantity](int channel) { return alarms_->InAlarm(channel, quantity); });
    return window;
}

template CDlgTValue* CMainFrame::WithAlarms(CDlgTValue*, bool);
template CDlgRhValue* CMainFrame::WithAlarms(CDlgRhValue*, bool);

void CMainFrame::OnChannelLimits() {
    CDlgLimits dialog(*alarms_, notice_, this);
    RunModal(dialog);
}
