#pragma once

#include <QString>

// A desktop notification through the freedesktop notification service on
// the session bus. Sent without waiting for an answer: with no session bus
// or no such service nothing happens, and nothing is held up.
void SendDesktopNotification(const QString& summary, const QString& body);
