#pragma once

#include <QDialog>

#include "acquisitionsettings.h"
#include "notice.h"

class QLineEdit;

namespace period_control {
inline constexpr int kCommand = 32774;  // "Настройка" → "Период опроса"
inline constexpr int kExit = 2;
inline constexpr int kSave = 1000;
inline constexpr int kPeriod = 1004;
}  // namespace period_control

// The polling period dialog. "Сохранить" takes a whole number of seconds,
// at least 1, into the dialog's copy of the settings and announces it; it
// does not close the dialog. Enter closes it like "Выход", saving nothing.
class CDlgPeriod : public QDialog {
    Q_OBJECT

public:
    static constexpr std::int32_t kShortestPeriod = 1;  // seconds

    CDlgPeriod(const AcquisitionSettings& settings, Notice& notice, QWidget* parent = nullptr);
    ~CDlgPeriod() override;

    // The settings as opened, with every saved period in them.
    const AcquisitionSettings& Settings() const { return settings_; }

signals:
    void settingsSaved(const AcquisitionSettings& settings);

public slots:
    void OnSave();

private:
    AcquisitionSettings settings_;
    Notice& notice_;
    QLineEdit* period_ = nullptr;
};
