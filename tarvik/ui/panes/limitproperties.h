#pragma once

#include <QObject>
#include <array>

#include "notice.h"

class WindowAlarms;
class COptionsProperty;
class CPropertyGrid;

// The group "Пределы каналов" of the properties pane: per channel whether
// its limits are on, and its temperature and humidity limits as
// "lower; upper" (a side left empty is no limit). On the pane's sync tick a
// change made elsewhere (the limits dialog) is shown; otherwise an edit is
// checked as the dialog checks it, then saved and put in force, or refused
// with the same message and taken back.
class CLimitProperties : public QObject {
    Q_OBJECT

public:
    CLimitProperties(CPropertyGrid& grid, WindowAlarms& alarms, Notice& notice,
                     QObject* parent = nullptr);

    void OnSyncTick();
    // Channel 1..10's rows.
    COptionsProperty* EnabledProperty(int channel) const;
    COptionsProperty* TemperatureProperty(int channel) const;
    COptionsProperty* HumidityProperty(int channel) const;

private:
    struct Rows {
        COptionsProperty* enabled = nullptr;
        COptionsProperty* temperature = nullptr;
        COptionsProperty* humidity = nullptr;
    };
    // The rows' texts for the limits in force.
    using Texts = std::array<std::array<QString, 3>, 10>;
    Texts TextsInForce() const;
    void Show(const Texts& texts);
    // The rows read into limits and applied; false (rows taken back) when refused.
    bool StoreEdits();

    WindowAlarms& alarms_;
    Notice& notice_;
    std::array<Rows, 10> rows_{};
    Texts shown_;
    bool refusing_ = false;  // a message box is up: ticks under it wait
};
