#pragma once

#include <QSettings>

#include "acquisitionsettings.h"
#include "graphstate.h"
#include "humidityparameters.h"
#include "programstate.h"
#include "webaccesssettings.h"

// What Tarvik keeps across starts beside the window's layout and look, in
// its Qt settings: the shown channels, the polling period, the Y range of
// the chart, the humidity parameters and "Веб-доступ". A first start (no
// value kept) has the program's defaults; a value that is missing or makes
// no sense (a hand-edited file) leaves the default in place.
namespace kept_settings {

// Reads the kept values into the program's, the session's and the chart's
// state.
void Read(const QSettings& settings, ProgramState& program, AcquisitionSettings& acquisition,
          GraphState& graph);
// Keeps the values in force (every change is written at once, so a crash
// loses none).
void Write(QSettings& settings, const ProgramState& program, const AcquisitionSettings& acquisition,
           const GraphState& graph);

// The humidity parameters alone: all of them go through these two.
void ReadHumidity(const QSettings& settings, HumidityParameters& humidity);
void WriteHumidity(QSettings& settings, const HumidityParameters& humidity);

// "Веб-доступ": off, port 9730 and this computer only until set.
WebAccessSettings ReadWebAccess(const QSettings& settings);
void WriteWebAccess(QSettings& settings, const WebAccessSettings& web);

}  // namespace kept_settings
