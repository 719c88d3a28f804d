#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "acquisitionsettings.h"
#include "sampleview.h"
#include "shownquantity.h"

class QLineEdit;
class QTimer;

namespace currentvalue_control {
inline constexpr int kTemperatureCommand = 32783;  // "Управление" → "Текущая температура"
inline constexpr int kHumidityCommand = 32784;  // "Управление" → "Текущая Влажность"
inline constexpr int kExit = 2;
inline constexpr int kFirstChannelBox = 1004;  // channel k in box 1003 + k
inline constexpr int kTimer = 1010;
inline constexpr int kTickMs = 500;
}  // namespace currentvalue_control

// A small modeless window listing the latest value of each channel, or
// "Отключен" for a channel the instrument did not report. It never talks to
// the instrument: every 500 ms it reads the session's view of the newest
// stored sample (a held reading shows the value held), so it can stay open
// whether a run is going or not. A channel the sample gives no value of
// the quantity shows "—", as the statistics and the cursors do. "Выход",
// Escape and the close box hide it and emit closed(); the owner then drops
// it.
class CurrentValueWindow : public QDialog {
    Q_OBJECT

public:
    ~CurrentValueWindow() override;

    // What the 500 ms timer does: the texts from the readings, onto the screen.
    void Tick();
    QString ChannelText(int channel) const;  // channel 1..10
    // Whether channel 0..9 is out of its alarm limits: its row turns red
    // from the next tick on. Without one no row does.
    void SetAlarmSource(std::function<bool(int channel)> inAlarm);

signals:
    void closed();

public slots:
    void done(int result) override;

protected:
    // latest: the session's newest sample, read at every tick. wetChannel:
    // where "Влажный" goes (channel index 0..9), or null for none.
    CurrentValueWindow(const char* title, const SampleView& latest, ShownQuantity quantity,
                       const std::int32_t* wetChannel, QWidget* parent);
    void showEvent(QShowEvent* event) override;

private:
    void ShowAlarm(int channel, bool alarm);

    const SampleView& latest_;
    ShownQuantity quantity_;
    const std::int32_t* wetChannel_;
    std::array<QLineEdit*, 10> boxes_{};
    std::array<QWidget*, 10> labels_{};
    std::function<bool(int channel)> inAlarm_;
    QTimer* timer_ = nullptr;
};

// "Текущая температура": the current temperatures.
class CDlgTValue : public CurrentValueWindow {
    Q_OBJECT

public:
    explicit CDlgTValue(const SampleView& latest, QWidget* parent = nullptr);
};

// "Текущая точка росы": the dew points of the newest sample; the wet bulb,
// which has none of its own, marked "Влажный" as in the humidity window.
class CDlgTdValue : public CurrentValueWindow {
    Q_OBJECT

public:
    CDlgTdValue(const SampleView& latest, const AcquisitionSettings& settings,
                QWidget* parent = nullptr);
};

// "Текущая влажность": the current humidities, the wet channel marked
// "Влажный" whatever its reading.
class CDlgRhValue : public CurrentValueWindow {
    Q_OBJECT

public:
    CDlgRhValue(const SampleView& latest, const AcquisitionSettings& settings,
                QWidget* parent = nullptr);
};
