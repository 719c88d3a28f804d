#pragma once

#include <QDialog>

#include "webaccesssettings.h"

class QCheckBox;
class QLabel;
class QSpinBox;

namespace web_access_control {
inline constexpr int kCommand = 32834;  // "Настройка" → "Веб-доступ..."
inline constexpr int kExit = 2;
inline constexpr int kSave = 1000;
inline constexpr int kOn = 1400;
inline constexpr int kPort = 1401;
inline constexpr int kLocalOnly = 1402;
inline constexpr int kLink = 1403;
}  // namespace web_access_control

// "Веб-доступ": the read-only view of the live values for a browser and for
// Prometheus. The page's address follows the port and the "this computer
// only" box as they are edited, as a link that opens it in the desktop's
// browser. "Сохранить" closes the dialog with Settings() to be put in force.
class CDlgWebAccess : public QDialog {
    Q_OBJECT

public:
    explicit CDlgWebAccess(const WebAccessSettings& settings, QWidget* parent = nullptr);
    ~CDlgWebAccess() override;

    // The settings as edited.
    WebAccessSettings Settings() const;

private:
    void ShowAddress();

    QCheckBox* on_ = nullptr;
    QSpinBox* port_ = nullptr;
    QCheckBox* localOnly_ = nullptr;
    QLabel* link_ = nullptr;
};
