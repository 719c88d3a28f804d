#pragma once

#include <QIcon>

// Our own drawings for the properties pane's tool bar, from SVG text.
QIcon ExpandAllIcon();
QIcon AlphabeticalIcon();
QIcon Spare1Icon();
QIcon Spare2Icon();
