#pragma once

#include <QDialog>

#include "acquisitionsettings.h"
#include "notice.h"

class QComboBox;
class QLineEdit;

namespace humidity_control {
inline constexpr int kCommand = 32780;  // "Настройка" → "Параметры влажности"
inline constexpr int kExit = 2;
inline constexpr int kSave = 1000;
inline constexpr int kCoefficient = 1004;
inline constexpr int kPressure = 1005;
inline constexpr int kWetChannel = 1020;
inline constexpr int kStatus = 1007;  // says whether "Сохранить" took everything
}  // namespace humidity_control

// The humidity parameters dialog: wet channel (always one of the ten),
// psychrometric coefficient (0.6 to 0.8) and atmospheric pressure.
// "Сохранить" takes what it can into the dialog's copy of the settings and
// announces it; a coefficient out of range stores nothing at all, while a
// coefficient or pressure that is no number is reported and skipped. A
// decimal comma is read as the point. The status line under the fields says
// when everything was saved. The dialog stays open.
class CDlgSetParametrRh : public QDialog {
    Q_OBJECT

public:
    // Bounds of the coefficient; the upper one lets a typed 0.8 through.
    static constexpr double kLowestCoefficient = 0.6;
    static constexpr double kHighestCoefficient = 0.800001;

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
};
