#pragma once

#include <QWidget>
#include <array>

#include "colorchooser.h"
#include "panetexts.h"
#include "psychrometerproperties.h"

class WindowAlarms;
class CColorProperty;
class CLimitProperties;
class Notice;
class COptionsProperty;
class CPropertyGrid;
class ProgramState;
class QAction;
class QComboBox;
class QTimer;
class QToolBar;

// The channel properties pane ("Свойства"): for each channel, whether it is
// drawn and its colour, in a property grid. Every 300 ms it brings the grid
// and the program-wide mask and colours into step, trading two marks with
// the channel setup dialog: a change made there (settings-changed mark)
// overwrites the grid; otherwise a change in the grid is written to the
// shared values and the pane-edited mark is set.
class CPropertiesWnd : public QWidget {
    Q_OBJECT

public:
    explicit CPropertiesWnd(ProgramState& state, QWidget* parent = nullptr);

    // Timer 10000 on the pane.
    void OnSyncTick();

    void ExpandAll();           // 154
    void ToggleAlphabetical();  // 151

    // Channel k is 1 ... 10.
    COptionsProperty* EnableProperty(int channel) const;
    CColorProperty* ColorProperty(int channel) const;
    CPropertyGrid* Grid() const { return grid_; }
    QAction* Command(int number) const;
    // Adds the group of the channels' alarm limits, edited as in the limits
    // dialog; refusals go to notice.
    void AttachLimits(WindowAlarms& alarms, Notice& notice);
    CLimitProperties* LimitProperties() const { return limits_; }
    // Adds the group of the psychrometer: the chart's mode, the preset and
    // the ice bulb, shown and edited here.
    void AttachPsychrometer(AcquisitionSettings& settings, const GraphState& graph,
                            std::function<void(ShownQuantity)> chooseMode);
    CPsychrometerProperties* PsychrometerProperties() const { return psychrometer_; }
    // The colour chooser behind "Другое..." of every colour property.
    void SetColorChooser(const ColorChooser& chooser);

signals:
    // The pane has changed the mask or a colour: the chart redraws.
    void channelsChanged();

private:
    QAction* AddCommand(const QIcon& icon, const char* text, int number);
    void ReloadFromState();
    bool StoreIntoState();

    ProgramState& state_;
    std::array<COptionsProperty*, pane_control::kChannels> enable_{};
    std::array<CColorProperty*, pane_control::kChannels> colors_{};
    QComboBox* selector_;
    QToolBar* toolBar_;
    CPropertyGrid* grid_;
    QTimer* syncTimer_;
    CLimitProperties* limits_ = nullptr;
    CPsychrometerProperties* psychrometer_ = nullptr;
};
