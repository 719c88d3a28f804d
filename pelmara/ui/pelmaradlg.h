#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "archiverun.h"
#include "channelcorrections.h"
#include "inifile.h"
#include "messageboxnotice.h"
#include "notice.h"
#include "serialline.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// Control numbers; each widget carries its number as its objectName.
namespace pelmara_control {
inline constexpr int kExit = 2;
inline constexpr int kStart = 1000;
inline constexpr int kPort = 1001;
inline constexpr int kSpeed = 1002;
inline constexpr int kProgress = 1003;
inline constexpr int kFirstRecord = 1004;
inline constexpr int kDevice = 1005;
inline constexpr int kLastRecord = 1006;
inline constexpr int kStatus = 1007;
inline constexpr int kFileType = 1008;
inline constexpr int kBrowse = 1009;
inline constexpr int kFileName = 1010;
inline constexpr int kSaveKrFile = 1011;   // «Сохранить также файл .kr»
inline constexpr int kOpenInTarvik = 1012; // «Открыть в Tarvik»
inline constexpr int kApplyCorrections = 1013;  // «Применить поправки (Corrections.ini)»
inline constexpr int kAboutCommand = 16;
inline constexpr int kTimer = 100;
}  // namespace pelmara_control

// The archive reader's main window: port, device type, record range and
// output file, progress and status. Owns the archive reading run and drives
// it from a 100 ms timer.
class RunTimer;

class CPelmaraDlg : public QDialog {
    Q_OBJECT

public:
    // What the controls edit, exchanged with them by UpdateData.
    struct Settings {
        int speedIndex = CIniFile::kDefaultSpeed;
        int portIndex = CIniFile::kDefaultPort;
        int deviceIndex = 0;    // 0 = КЛВ 7306, 1 = КЛВ 7306-8
        int fileTypeIndex = 0;  // 0 = csv, 1 = txt
        int firstRecord = 0;
        int lastRecord = 150;
        QString fileName;
        QString status;
    };

    // line: where runs open their port. notice: where messages go; null
    // shows them as message boxes.
    explicit CPelmaraDlg(SerialLine& line, Notice* notice = nullptr, QWidget* parent = nullptr);
    ~CPelmaraDlg() override;

    // true: controls into the settings, stopping with "Введите целое число."
    // at a record box without an integer; false: settings into the controls.
    bool UpdateData(bool saveAndValidate);

    const Settings& CurrentSettings() const { return settings_; }
    ArchiveRun& Run() { return run_; }

public slots:
    void OnStart();
    void OnBrowse();
    void OnTick();
    void OnAbout();
    // Writes the reading's measurement file if it is not written yet and
    // starts Tarvik with it.
    void OnOpenInTarvik();

protected:
    // The save-file dialog; an empty result means cancelled.
    virtual QString AskSaveFileName(const QString& pattern);
    // Starts a program detached; false when it could not be started.
    virtual bool StartProgram(const QString& program, const QStringList& arguments);
    // "Выход", the close box and Esc: a run still going ends as an
    // interrupted one, so the records read so far are all in the file.
    void done(int result) override;

private:
    void BuildControls();
    bool ReadRecordNumber(QLineEdit* box, int* value);
    void ShowRunState();
    ArchiveSettings ToArchiveSettings() const;
    // After the last tick of a reading: the measurement file when asked for,
    // and «Открыть в Tarvik» once a group was written.
    void OnReadingEnded();
    // The reading's groups into the .kr file beside the output file; the
    // outcome goes to the status line after the run's own text.
    bool WriteMeasurementFile();
    QString MeasurementFileName() const;

    std::unique_ptr<Notice> ownNotice_;
    Notice& notice_;
    // Before a box of the run: timer 100 stopped when the box ends the run,
    // and the run's status and progress on screen.
    BeforeBoxNotice runNotice_;
    CIniFile iniFile_;
    ArchiveRun run_;
    RunTimer* timer_ = nullptr;  // timer 100: one exchange per tick
    Settings settings_;
    bool readingGoing_ = false;    // a reading started and its end not yet seen
    bool measurementWritten_ = false;  // the last reading's .kr is on disk

    QPushButton* start_ = nullptr;
    QPushButton* exit_ = nullptr;
    QComboBox* port_ = nullptr;
    QComboBox* speed_ = nullptr;
    QComboBox* device_ = nullptr;
    QComboBox* fileType_ = nullptr;
    QPushButton* browse_ = nullptr;
    QLineEdit* fileName_ = nullptr;
    QLineEdit* firstRecord_ = nullptr;
    QLineEdit* lastRecord_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLineEdit* status_ = nullptr;
    QCheckBox* saveKrFile_ = nullptr;
    QPushButton* openInTarvik_ = nullptr;
    // Off by default: the archive file is what the instrument stored.
    QCheckBox* applyCorrections_ = nullptr;
    ChannelCorrections corrections_;  // of the run being started
};
