// Draws Tarvik's windows for the manual: the main window over a fixed
// morning of samples, and the port, channel, humidity, web access and limits
// dialogs.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cmath>

#include "analysistexts.h"
#include "chartcursors.h"
#include "comport.h"
#include "dlglimits.h"
#include "dlgsetchannel.h"
#include "dlgsetcomport.h"
#include "dlgsetparametrrh.h"
#include "dlgwebaccess.h"
#include "graphstate.h"
#include "gridproperties.h"
#include "mainfrm.h"
#include "outputwnd.h"
#include "panetexts.h"
#include "picturesupport.h"
#include "programstate.h"
#include "propertieswnd.h"
#include "statisticspane.h"
#include "tarvikdoc.h"
#include "tarvikview.h"
#include "timedsession.h"
#include "tools.h"
#include "windowalarms.h"

namespace {

constexpr int kSamples = 95;
constexpr std::int32_t kFirstStamp = 1797498000;  // 17 December 2026, 09:00 UTC
constexpr int kPeriodSeconds = 10;

// A morning in a climate room: nine probes near 21 °C drifting apart slowly,
// channel 10 the wet bulb a few degrees lower, the humidities from them.
void FillMorning(CTarvikDoc& doc, const AcquisitionSettings& settings) {
    CTools tools;
    for (int i = 0; i < kSamples; ++i) {
        CTarvikDoc::ChannelValues values{};
        for (int channel = 0; channel < 9; ++channel) {
            const double drift = 0.6 * std::sin(i / 14.0 + channel * 0.7);
            values[static_cast<std::size_t>(channel)] = 19.5 + 0.45 * channel + drift + i * 0.012;
        }
        values[9] = values[0] - 3.6 + 0.3 * std::sin(i / 9.0);
        doc.StoreTemperatures(i, 0x3FF, values);
        doc.SetTimeStamp(i, kFirstStamp + i * kPeriodSeconds);
        for (int channel = 0; channel < 9; ++channel)
            doc.Humidities(channel)[i] =
                tools.RelativeHumidity(values[static_cast<std::size_t>(channel)], values[9],
                                       settings.coefficient, settings.pressure);
        doc.AdvanceSampleCount();
    }
}

// The measuring cursors over the same morning and the statistics pane
// between them.
bool DrawAnalysis(CMainFrame& frame, const QString& folder, QString* error) {
    auto* dock = frame.findChild<QDockWidget*>(QString::number(tarvik_command::kStatisticsPane));
    dock->show();
    dock->raise();
    // Tall enough for a row a shown channel; the chart from the morning's
    // start, so that both cursors stand on it.
    frame.resizeDocks({dock}, {190}, Qt::Vertical);
    QApplication::processEvents();
    frame.View()->horizontalScrollBar()->setValue(0);
    frame.View()->Relayout();
    frame.findChild<QAction*>(QString::number(tarvik_command::kCursors))->trigger();
    frame.Cursors()->Place(20, 60);
    frame.StatisticsPane()->SetRange(CStatisticsPane::Range::BetweenCursors);
    const bool saved = SaveWindowPicture(frame, folder, "tarvik-analysis.png", error);
    frame.Cursors()->SetOn(false);
    frame.MessagePane()->parentWidget()->raise();
    return saved;
}

bool DrawTarvik(const QString& folder, QString* error) {
    ProgramState program;
    SilentNotice notice;
    CComPort ports;  // no picture opens a port
    CMainFrame frame(program, ports, &notice);
    frame.resize(1100, 720);
    frame.show();  // laid out at its size before anything is drawn
    QApplication::processEvents();
    TimedSession& session = frame.Session();
    FillMorning(session.Doc(), session.Settings());
    session.Graph().yMax = 30.0;  // as a user sets «Парметры координат» for a room
    session.Graph().yMin = 10.0;
    // What a user sees: channels 1-3 chosen in the «Свойства» pane, which its
    // tick hands to the chart, as in the running program.
    for (int channel : {1, 2, 3})
        frame.PropertiesPane()->EnableProperty(channel)->SetValue(Text(pane_text::kEnabled));
    frame.PropertiesPane()->OnSyncTick();
    program.Post(" Запущен мониторинг", ProgramState::Severity::Info);
    frame.MessagePane()->OnDeliveryTick();
    frame.View()->Relayout();
    if (!SaveWindowPicture(frame, folder, "tarvik-main.png", error)) return false;
    if (!DrawAnalysis(frame, folder, error)) return false;

    CDlgSetComPort port(session.IniFile(), ports, notice, &frame);
    if (!SaveWindowPicture(port, folder, "port-dialog.png", error)) return false;
    CDlgSetChannel channels(program, &frame);
    if (!SaveWindowPicture(channels, folder, "channels-dialog.png", error)) return false;
    CDlgSetParametrRh humidity(session.Settings(), notice, &frame);
    if (!SaveWindowPicture(humidity, folder, "humidity-dialog.png", error)) return false;
    // Turned on, as a user leaves it: the address is a live link.
    CDlgWebAccess webAccess(WebAccessSettings{true, WebAccessSettings::kDefaultPort, true}, &frame);
    if (!SaveWindowPicture(webAccess, folder, "webaccess-dialog.png", error)) return false;
    // The limits of a cold room on channel 1 and a humid corner on channel 3,
    // kept in a folder of their own.
    alarm_limits::LimitsSettings limits;
    limits.channels[0] = {true, {2.0, 8.0}, {}};
    limits.channels[2] = {true, {std::nullopt, 25.5}, {std::nullopt, 60.0}};
    const QTemporaryDir scratch;
    WindowAlarms alarms(program, session.Engine(),
                        scratch.filePath(QStringLiteral("Limits.ini")).toStdString());
    alarms.Apply(limits);
    CDlgLimits dialog(alarms, notice, &frame);
    return SaveWindowPicture(dialog, folder, "limits-dialog.png", error);
}

}  // namespace

int main(int argc, char** argv) {
    return RunPictureProgram(argc, argv, DrawTarvik);
}
