#pragma once

#include <QDialog>
#include <string>

#include "acquisitionsettings.h"
#include "dialogtexts.h"
#include "humidityoptions.h"
#include "notice.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace humidity_control {
inline constexpr int kCommand = 32780;  // "Настройка" → "Параметры влажности"
inline constexpr int kExit = 2;
inline constexpr int kSave = 1000;
inline constexpr int kCoefficient = 1004;
inline constexpr int kPressure = 1005;
inline constexpr int kWetChannel = 1020;
inline constexpr int kStatus = 1007;   // says whether "Сохранить" took everything
inline constexpr int kPreset = 1021;   // psychrometer presets (ours)
inline constexpr int kIceBulb = 1022;  // the ice bulb check box (ours)
}  // namespace humidity_control

// The psychrometer coefficients people choose by their psychrometer's
// ventilation, A·10³ per K. FAO Irrigation and Drainage Paper 56 (Allen et
// al., 1998), chapter 3, note to equation 15: 0.000662 for ventilated
// (Assmann type) psychrometers, 0.000800 for naturally ventilated ones
// (about 1 m/s), 0.001200 for non-ventilated ones indoors. WMO-No. 8 (2008),
// Annex 4.B, gives the Assmann psychrometer 6.53e-4·(1 + 0.000944·tw), the
// same 0.66e-3 at the wet temperatures of use.
struct PsychrometerPreset {
    const char* name;
    float coefficient;
};
inline constexpr PsychrometerPreset kPsychrometerPresets[] = {
    {dialog_text::kPresetAspirated, humidity_rules::kAspiratedCoefficient},
    {dialog_text::kPresetScreen, humidity_rules::kScreenCoefficient},
    {dialog_text::kPresetIndoor, humidity_rules::kIndoorCoefficient},
};

// The humidity parameters dialog: wet channel (always one of the ten),
// psychrometric coefficient (0.6 to 0.8, or the value of a preset) with the
// presets that fill it, atmospheric pressure, and the ice bulb.
// "Сохранить" takes what it can into the dialog's copy of the settings and
// announces it; a coefficient out of range stores nothing at all, while a
// coefficient that is no number, and a pressure that is no number or lies
// outside 300...1100 hPa, are reported and skipped. Numbers are read by the
// rule of every typed number, the pressure's range is the command line's
// (humidityoptions.h). The status line under the fields says when
// everything was saved. The dialog stays open.
class CDlgSetParametrRh : public QDialog {
    Q_OBJECT

public:
    // A coefficient the dialog takes: within the bounds (the single-precision
    // value against the double bounds: 0.6 and 0.8 pass), or a preset's value
    // beyond them (1.2 indoors). Kept settings are read by the same rule.
    static bool CoefficientAllowed(float coefficient);
    // What the dialog says of a pressure it does not take.
    static std::string PressureProblemText();

    CDlgSetParametrRh(const AcquisitionSettings& settings, Notice& notice,
                      QWidget* parent = nullptr);
    ~CDlgSetParametrRh() override;

    // The settings as opened, with every saved value in them.
    const AcquisitionSettings& Settings() const { return settings_; }

signals:
    void settingsSaved(const AcquisitionSettings& settings);

public slots:
    void OnSave();

private:
    AcquisitionSettings settings_;
    Notice& notice_;
    QComboBox* wetChannel_ = nullptr;
    QLineEdit* coefficient_ = nullptr;
    QLineEdit* pressure_ = nullptr;
    QLineEdit* status_ = nullptr;
    QComboBox* preset_ = nullptr;
    QCheckBox* iceBulb_ = nullptr;

    void ShowPresetOf(const QString& coefficientText);
};
