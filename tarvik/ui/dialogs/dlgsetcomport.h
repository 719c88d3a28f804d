#pragma once

#include <QDialog>

#include "inifile.h"
#include "notice.h"
#include "serialline.h"

class QComboBox;
class QLineEdit;

// Control numbers of the port settings dialog (objectNames of its widgets).
namespace comport_control {
inline constexpr int kCommand = 32771;  // "Настройка" → "Настройка порта"
inline constexpr int kExit = 2;
inline constexpr int kTest = 3;
inline constexpr int kSave = 1000;
inline constexpr int kSpeed = 1002;
inline constexpr int kPort = 1003;
inline constexpr int kStatus = 1004;
}  // namespace comport_control

// The port settings dialog: port and speed lists loaded from ComPort.ini,
// "Сохранить" writes them back, "Тест" tries opening the chosen port on the
// given line. The trial opens a line of its own and closes it at once, so a
// test made while a run holds the port leaves the run's connection alone
// (the trial open then fails).
// Saved settings take effect when the next run starts.
class CDlgSetComPort : public QDialog {
    Q_OBJECT

public:
    // Reads ComPort.ini at once (writing the defaults COM1 at 9600 when it
    // is missing). notice shows the port's and the file's message boxes.
    CDlgSetComPort(CIniFile& iniFile, SerialLine& line, Notice& notice, QWidget* parent = nullptr);
    ~CDlgSetComPort() override;

    int PortIndex() const;   // 0 = COM1
    int SpeedIndex() const;  // position in the speed list, 4 = 9600
    QString StatusText() const;

public slots:
    void OnSave();
    void OnTest();

private:
    void BuildControls();
    void ShowDevice();  // the device behind the chosen port name, as the lists' tool tip

    CIniFile& iniFile_;
    SerialLine& line_;
    Notice& notice_;
    QComboBox* port_ = nullptr;
    QComboBox* speed_ = nullptr;
    QLineEdit* status_ = nullptr;
};
