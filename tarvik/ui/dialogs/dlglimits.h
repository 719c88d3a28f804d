#pragma once

#include <QDialog>
#include <array>

#include "notice.h"

class WindowAlarms;
class QCheckBox;
class QLineEdit;

namespace limits_control {
inline constexpr int kCommand = 32812;  // "Настройка" → "Пределы каналов..."
inline constexpr int kExit = 2;
inline constexpr int kSave = 1000;
// Channel k (0..9): the check box kFirstRow + 10 k, then its four limits
// (temperature low, high, humidity low, high) at + 1 … + 4.
inline constexpr int kFirstRow = 1100;
inline constexpr int kRowStep = 10;
inline constexpr int kTemperatureHysteresis = 1200;
inline constexpr int kHumidityHysteresis = 1201;
}  // namespace limits_control

// The channel limits dialog: a row per channel with its check box and the
// lower and upper limits of its temperature and humidity, and the
// hysteresis. "Сохранить" checks every row (a limit that is no number, or
// an upper limit not above the lower one, is refused with a message naming
// the channel, and the dialog stays open), then writes Limits.ini and puts
// the limits in force, and closes.
class CDlgLimits : public QDialog {
    Q_OBJECT

public:
    CDlgLimits(WindowAlarms& alarms, Notice& notice, QWidget* parent = nullptr);
    ~CDlgLimits() override;

public slots:
    void OnSave();

private:
    struct Row {
        QCheckBox* enabled = nullptr;
        std::array<QLineEdit*, 4> limits{};
    };

    WindowAlarms& alarms_;
    Notice& notice_;
    std::array<Row, 10> rows_{};
    QLineEdit* temperatureHysteresis_ = nullptr;
    QLineEdit* humidityHysteresis_ = nullptr;
};
