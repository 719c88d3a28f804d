#pragma once

#include <QColor>
#include <functional>
#include <optional>

class QWidget;

// Asks the user for a colour, starting on `initial`; nothing when cancelled.
// The windows hold one of these so tests can answer in place of the dialog.
using ColorChooser = std::function<std::optional<QColor>(const QColor& initial, QWidget* parent)>;

// The standard chooser: Qt's colour dialog.
std::optional<QColor> AskColorDialog(const QColor& initial, QWidget* parent);
