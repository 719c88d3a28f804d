#pragma once

#include <QDialog>
#include <array>

#include "colorchooser.h"
#include "panetexts.h"

class ProgramState;
class QCheckBox;
class QPushButton;
class QTimer;

// The channel setup dialog ("Настройка каналов"), modeless: per channel a
// button that picks its colour, a swatch of the colour and a check box that
// switches it on or off. Changes go straight into the program-wide mask and
// colours and raise the settings-changed mark for the properties pane; an
// edit made in the pane (pane-edited mark) is picked up every 500 ms.
class CDlgSetChannel : public QDialog {
    Q_OBJECT

public:
    explicit CDlgSetChannel(ProgramState& state, QWidget* parent = nullptr);

    // Timer 2000: reloads the check boxes and swatches after a pane edit.
    void OnReloadTick();
    void SetColorChooser(ColorChooser chooser) { chooser_ = std::move(chooser); }

    // Channel k is 1 ... 10.
    QCheckBox* CheckBox(int channel) const;
    QWidget* Swatch(int channel) const;
    QPushButton* ColorButton(int channel) const;

    // Ends the dialog ("Выход", Escape and the close box all come here).
    void done(int result) override;

signals:
    void channelsChanged();  // the mask or a colour changed: the chart redraws
    void closed();           // the frame unchecks "Настройка каналов"

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadFromState();
    void PaintSwatches();
    void OnCheckBoxClicked();
    void OnColorButtonClicked(int channel);

    ProgramState& state_;
    std::array<QPushButton*, pane_control::kChannels> buttons_{};
    std::array<QWidget*, pane_control::kChannels> swatches_{};
    std::array<QCheckBox*, pane_control::kChannels> checks_{};
    QTimer* reloadTimer_;
    ColorChooser chooser_ = AskColorDialog;
};
