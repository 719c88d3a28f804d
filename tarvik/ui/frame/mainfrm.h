#pragma once

#include <QHash>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <functional>
#include <memory>

#include "commandtable.h"
#include "programstate.h"
#include "serialline.h"
#include "shownquantity.h"
#include "timedsession.h"

class WindowAlarms;
class WindowWebAccess;
class ChartCursors;
class CStatisticsPane;
class ChartPicture;
class COutputWnd;
class CPropertiesWnd;
class CTarvikView;
class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QToolBar;

// Tarvik's main window: the menu bar, the tool bar "Стандартный", the status
// bar, the message pane at the bottom and the properties pane at the right,
// and the chart as the central widget. One QAction per command number (its
// objectName); every action's enabled, checked and text state comes from
// UpdateCommandState(), run after every command and tick, when a modeless
// window closes and when a menu opens.
//
// The frame owns the measurement session (store, settings, readings, graph
// state, port, run and its timer) and the chart; the program-wide state
// belongs to the application and is handed in.
class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    inline static const char* const kLookKey = "ApplicationLook";
    inline static const char* const kGeometryKey = "Workspace/Geometry";
    inline static const char* const kStateKey = "Workspace/State";

    // line: where runs and the port dialog open their port. notice: where
    // message boxes go; null shows them as message boxes over this window.
    // clock: the time of posts, samples and opened files.
    CMainFrame(ProgramState& program, SerialLine& line, Notice* notice = nullptr,
               const Clock& clock = SystemClock::Instance(), QWidget* parent = nullptr);
    ~CMainFrame() override;  // writes the channel colours to Color.ini

    QAction* Command(int number) const { return commands_.value(number); }
    TimedSession& Session() { return *session_; }
    CTarvikView* View() const { return view_; }
    COutputWnd* MessagePane() const { return outputWnd_; }
    WindowAlarms& Alarms() { return *alarms_; }
    WindowWebAccess& WebAccess() { return *webAccess_; }
    CPropertiesWnd* PropertiesPane() const { return propertiesWnd_; }
    ChartCursors* Cursors() const { return cursors_; }
    CStatisticsPane* StatisticsPane() const { return statisticsPane_; }
    int Look() const { return look_; }

    // The caption as the document/frame pair composes it: "<document> - v3.0 ".
    void SetDocumentName(const QString& name);
    // A file named on the command line: it becomes the document's name only;
    // measurements come from "Открыть" alone.
    void OpenDocumentFromCommandLine(const QString& path);
    // Loads the measurement file at path as "Открыть" does (the file a
    // desktop hands over with --open).
    void OpenMeasurements(const QString& path);

    // Sets every command's enabled, checked and text state from the rules.
    void UpdateCommandState();

    // At start, with the window up: offers each journal an earlier program
    // left behind (newest first) for restoring; restored or declined, it is
    // deleted. After a restore the others wait for the next start, so the
    // store just restored is never replaced.
    void OfferUnfinishedJournals();
    // Whether the program may end now: with unsaved samples, asks whether to
    // save them first. The close box, "Выход" and the session's end use it.
    bool AgreeToClose();

protected:
    // Seams for the tests: the modal dialogs, the file choosers and what the
    // shell would start.
    virtual int RunModal(QDialog& dialog);
    virtual QString AskSaveFileName(const QString& pattern, const QString& suffix);
    virtual QString AskOpenFileName(const QString& pattern, const QString& suffix);
    // Starts a program without waiting for it; false when it could not be
    // started (missing, not executable).
    virtual bool StartProgram(const QString& program);
    // The desktop's opener for a document; a failure is posted as an error.
    virtual void OpenDocumentFile(const QString& path);
    // A question in a message box over this window; the button chosen.
    virtual QMessageBox::StandardButton AskQuestion(const QString& question,
                                                    QMessageBox::StandardButtons buttons);

    void closeEvent(QCloseEvent* event) override;

private slots:
    // Handled here.
    void OnFileOpen();           // 57601
    void OnFileSave();           // 57603, see SaveMeasurements()
    void OnExport();             // 32804
    void OnReadArchive();        // 32807
    void OnManual();             // 32809
    void OnAbout();              // 57664
    void OnStartStop();          // 32772
    void OnReset();              // 32773
    void OnCustomize();          // 126
    void OnFileNew();            // 57600
    void OnLook(int number);     // 205-219
    void OnFocusPane(int step);  // 57680 / 57681

    // The dialogs' and current value windows' places: each opens its window.
    // The modeless ones (32778, 32783, 32784) keep it in the QPointer below,
    // which the update pass reads for the check mark.
    void OnPortSettings();        // 32771
    void OnPollingPeriod();       // 32774
    void OnYAxis();               // 32777
    void OnHumidityParameters();  // 32780
    void OnChannelSetup();        // 32778
    void OnCurrentTemperature();  // 32783
    void OnCurrentHumidity();     // 32784
    void OnChannelLimits();       // 32812
    // The chart as a picture (mainfrmanalysis.cpp).
    void OnSaveChartPicture();  // 32813
    void OnCopyChart();         // 32814
    // Dew point and calibration corrections (mainfrmhumidity.cpp).
    void OnCurrentDewPoint();     // 32831
    void OnExportUtf8();          // 32832
    void OnChannelCorrections();  // 32833
    // The live values for a browser and Prometheus (mainfrmweb.cpp).
    void OnWebAccess();  // 32834

private:
    // Save: the file, the channels, the writing; true once the file is written.
    bool SaveMeasurements();
    // Whether unsaved samples may be replaced (closing, "Открыть", "Сброс"):
    // true without any, else question asked: "Да" saves them first (a
    // cancelled or failed save keeps them), "Нет" lets them go, "Отмена" keeps them.
    // onAgreed runs once the user has not cancelled, before any save.
    bool AgreeToReplace(const char* question, const std::function<void()>& onAgreed = {});
    // A run going on stops as "Стоп" stops it, with its message.
    void StopRun();
    // After a file was opened: when none of its channels is shown, they are
    // shown, and the message pane says which they are.
    void ShowChannelsOfFile(std::uint32_t storedMask);
    // Keeps the shown channels, the polling period, the Y range and the
    // humidity parameters in force for the next start.
    void KeepSettings();
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void CreateDockingWindows();
    void ConnectCommands();
    void RestoreWorkspace();
    void SaveWorkspace();
    void StoreLook();
    void FillPaneMenu();
    QList<QAction*> PaneToggles() const;
    QMenu* AddMenu(QMenu* parent, const char* title);
    QAction* Add(int number, void (CMainFrame::*slot)());
    QString ExistingManual() const;
    void ReleaseDocumentOpeners();
    template <typename Window, typename Make>
    void ToggleWindow(QPointer<QWidget>& window, Make make);
    bool IsShown(const QPointer<QWidget>& window) const;
    // A command's enabled state and check mark by its table columns.
    bool IsEnabled(tarvik_command::Enabled rule) const;
    bool IsChecked(tarvik_command::Checked mark, int number) const;
    // The command that shows a quantity: the menu's and the properties
    // pane's way to set what the chart and the views beside it show.
    static int ModeCommand(ShownQuantity quantity);
    // The alarm limits: read at start, weighed with every stored sample,
    // drawn on the chart and edited in the pane (mainfrmalarms.cpp).
    void CreateAlarms();
    // Corrections.ini of the working folder into the session, said in the
    // message pane (mainfrmhumidity.cpp).
    void LoadCorrections();
    // The pane's psychrometer group, following the mode and the humidity
    // parameters (mainfrmhumidity.cpp).
    void AttachPsychrometer();
    // A current-value window's rows turn red while their quantity is in alarm.
    template <typename Window>
    Window* WithAlarms(Window* window, bool humidity);
    // "Веб-доступ" as kept, turned on when it was on (mainfrmweb.cpp).
    void CreateWebAccess();
    // The statistics pane, the measuring cursors and the picture commands
    // (mainfrmanalysis.cpp); before the layout is restored.
    void CreateAnalysis();
    // The chart as the window shows it, at `size`: the visible samples of
    // the shown quantity.
    ChartPicture ShownChart(QSize size) const;

    ProgramState& program_;
    SerialLine& line_;
    std::unique_ptr<Notice> ownNotice_;
    Notice& notice_;
    std::unique_ptr<TimedSession> session_;
    std::unique_ptr<WindowWebAccess> webAccess_;  // goes before the session it follows
    CTarvikView* view_ = nullptr;
    WindowAlarms* alarms_ = nullptr;
    QHash<int, QAction*> commands_;
    QToolBar* toolBar_ = nullptr;
    QMenu* paneMenu_ = nullptr;
    QLabel* capsIndicator_ = nullptr;
    QLabel* numIndicator_ = nullptr;
    QLabel* scrollIndicator_ = nullptr;
    int look_ = 210;
    QString documentName_;
    std::string journalFolder_;
    bool closeAgreed_ = false;  // answered once (the session's end): the close asks no more

    // The panes: COutputWnd goes into messageDock_ ("Сообщения", 149),
    // CPropertiesWnd into propertiesDock_ ("Свойства", 150).
    QDockWidget* messageDock_ = nullptr;
    QDockWidget* propertiesDock_ = nullptr;
    COutputWnd* outputWnd_ = nullptr;
    CPropertiesWnd* propertiesWnd_ = nullptr;
    // The modeless windows while they exist.
    QPointer<QWidget> channelSetupWindow_;
    QPointer<QWidget> currentTemperatureWindow_;
    QPointer<QWidget> currentHumidityWindow_;
    ChartCursors* cursors_ = nullptr;
    CStatisticsPane* statisticsPane_ = nullptr;
    QDockWidget* statisticsDock_ = nullptr;
    QPointer<QWidget> currentDewPointWindow_;
};
