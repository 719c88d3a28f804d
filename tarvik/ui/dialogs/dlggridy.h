#pragma once

#include <QDialog>

#include "graphstate.h"
#include "notice.h"

class QLineEdit;

namespace gridy_control {
inline constexpr int kCommand = 32777;  // "Настройка" → "Парметры координат"
inline constexpr int kExit = 2;
inline constexpr int kSave = 1000;
inline constexpr int kYMax = 1004;
inline constexpr int kYMin = 1005;
}  // namespace gridy_control

// The Y-axis limits dialog. "Сохранить" writes both limits into the graph
// state and marks its layout pending (the next acquisition tick lays the
// chart out again); the dialog stays open. Once it has closed, however it
// closed, the caller lays the chart out again itself.
class CDlgGridY : public QDialog {
    Q_OBJECT

public:
    CDlgGridY(GraphState& graph, Notice& notice, QWidget* parent = nullptr);
    ~CDlgGridY() override;

public slots:
    void OnSave();

private:
    GraphState& graph_;
    Notice& notice_;
    QLineEdit* yMax_ = nullptr;
    QLineEdit* yMin_ = nullptr;
};
