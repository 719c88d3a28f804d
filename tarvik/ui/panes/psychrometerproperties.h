#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <functional>

#include "acquisitionsettings.h"
#include "graphstate.h"

class COptionsProperty;
class CPropertyGrid;

// The group "Психрометр" of the properties pane: what the chart shows
// (temperature, humidity or dew point), the psychrometer preset with its
// coefficient, and whether the wet bulb is taken as iced over below 0 °C.
// On the pane's sync tick a change made elsewhere (a command, the humidity
// dialog) is shown; otherwise an edit in the grid is put in force: the
// mode through chooseMode, the preset and the ice bulb into the settings.
class CPsychrometerProperties : public QObject {
    Q_OBJECT

public:
    CPsychrometerProperties(CPropertyGrid& grid, AcquisitionSettings& settings,
                            const GraphState& graph, QObject* parent = nullptr);

    void OnSyncTick();
    COptionsProperty* ModeProperty() const { return rows_[0]; }
    COptionsProperty* PsychrometerProperty() const { return rows_[1]; }
    COptionsProperty* IceBulbProperty() const { return rows_[2]; }

    std::function<void(ShownQuantity quantity)> chooseMode;

private:
    using Texts = std::array<QString, 3>;
    Texts TextsInForce() const;

    AcquisitionSettings& settings_;
    const GraphState& graph_;
    std::array<COptionsProperty*, 3> rows_{};
    Texts shown_;
};
